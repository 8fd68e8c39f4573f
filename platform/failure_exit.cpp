// platform/failure_exit.cpp -- on Linux and in the browser standard error is
// seen where the demo was started (a terminal, the page): nothing to add.
#include "platform/failure_exit.h"

#include <cstdlib>

void exitWithFailure() {
  std::exit(1);
}
