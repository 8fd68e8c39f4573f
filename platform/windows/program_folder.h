// Where the running Windows program and its messages live: the .exe's own
// folder, and the per-user folder its messages fall back to.
#pragma once

#include <string>

// The folder of the running .exe, without a trailing backslash; empty when
// Windows cannot say.
std::wstring programFolder();

// Wide text as UTF-8, for the message files.
std::string toUtf8(const std::wstring& text);
