// The test doubles' call log: one line per call, appended to the file that an
// environment variable names, so a test reads what the real start-up asked
// of the sound layer and of SDL, and in which order. No variable, no log.
#pragma once

void logCall(const char* logVariable, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
