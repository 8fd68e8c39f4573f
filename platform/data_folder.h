// Where this platform's viewer finds the demo's data files: the folder the
// demo reads them from, and the end of the advice given when a data file
// cannot be opened there.
#pragma once

// "start it from ...": how to start the demo where its data files are.
extern const char* const kStartWhereTheDataIs;

// Makes the working directory the folder the data files are read from. A
// working directory holding `probeFile` is kept: the viewer chose it. Where
// a platform's programs carry their data (beside the .exe on Windows), the
// demo moves there when that folder holds it; elsewhere nothing changes.
void enterDataFolder(const char* probeFile);
