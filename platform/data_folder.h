// Where this platform's viewer finds the demo's data files: the end of the
// advice given when a data file cannot be opened from the working directory.
#pragma once

// "start it from ...": how to start the demo where its data files are.
extern const char* const kStartWhereTheDataIs;
