// tests/app/call_log.cpp -- appends the doubles' calls to their log file.
#include "tests/app/call_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void logCall(const char* logVariable, const char* format, ...) {
  const char* path = std::getenv(logVariable);
  if (path == nullptr) {
    return;
  }
  // Opened for each line: the process may end in exit() at any call.
  if (FILE* log = std::fopen(path, "a")) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log, format, arguments);
    va_end(arguments);
    std::fputc('\n', log);
    std::fclose(log);
  }
}
