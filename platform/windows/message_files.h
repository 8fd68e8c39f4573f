// Where a windowed Windows program's messages go, which a viewer can always
// find: stdout.txt and stderr.txt beside the .exe, or in the per-user
// %LOCALAPPDATA%\Sand demo\ when its folder cannot be written. Also the
// Windows exitWithFailure (platform/failure_exit.h).
#pragma once

// Sends standard output and error to the message files, once, first thing;
// at exit a file left with nothing to say is removed.
void openMessageFiles();
