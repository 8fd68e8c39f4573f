// How a failure that ends the demo leaves: status 1, after its lines are on
// standard error. A platform whose viewer sees no standard error (Windows'
// windowed programs) shows them too.
#pragma once

// Ends the program with status 1; the reasons are already on standard error.
[[noreturn]] void exitWithFailure();
