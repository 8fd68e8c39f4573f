// platform/windows/message_files.cpp -- where a windowed Windows program's
// messages go: stdout.txt and stderr.txt beside the .exe, or, when that
// folder cannot be written (Program Files, a read-only share), in
// %LOCALAPPDATA%\Sand demo\, each file then opening with a line that says
// where the messages are. A file with nothing more in it is removed at exit.
// A failure that ends the program shows its lines in a message box too,
// unless SAND_NO_MESSAGE_BOX is set (tests, with no one to close it).
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/failure_exit.h"
#include "platform/windows/message_files.h"
#include "platform/windows/program_folder.h"

namespace {

constexpr const wchar_t* kMessageFolderName = L"Sand demo";
constexpr const wchar_t* kOutName = L"stdout.txt";
constexpr const wchar_t* kErrName = L"stderr.txt";
constexpr const wchar_t* kBoxTitle = L"Sand demo stopped";
constexpr size_t kBoxTextLimit = 2000;  // characters of stderr.txt shown in the box

std::wstring messageFolder;  // where stdout.txt and stderr.txt are, set once by WinMain
long headerBytes = 0;        // the where-line at the top of each file, 0 beside the .exe
bool redirected = false;     // whether the messages go to the files

bool writable(const std::wstring& folder) {
  for (const wchar_t* name : {kOutName, kErrName}) {
    FILE* file = _wfopen((folder + L"\\" + name).c_str(), L"w");
    if (file == nullptr) {
      return false;
    }
    std::fclose(file);
  }
  return true;
}

std::wstring localAppDataFolder() {
  wchar_t path[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path) !=
      S_OK) {
    return L"";
  }
  return std::wstring(path) + L"\\" + kMessageFolderName;
}

// A file still holding only its header is as empty as SDLmain's was.
void removeEmpty(FILE* stream, const wchar_t* name) {
  std::fflush(stream);
  const bool empty = std::ftell(stream) <= headerBytes;
  std::fclose(stream);
  if (empty) {
    DeleteFileW((messageFolder + L"\\" + name).c_str());
  }
}

void closeMessageFiles() {
  removeEmpty(stdout, kOutName);
  removeEmpty(stderr, kErrName);
}

std::wstring fromUtf8(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
  return wide;
}

// What the demo wrote to stderr.txt in this run, after the header.
std::string errorLines() {
  std::fflush(stderr);
  std::string text;
  FILE* file = _wfopen((messageFolder + L"\\" + kErrName).c_str(), L"rb");
  if (file == nullptr) {
    return text;
  }
  std::fseek(file, headerBytes, SEEK_SET);
  char buffer[kBoxTextLimit];
  text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
  std::fclose(file);
  return text;
}

}  // namespace

void openMessageFiles() {
  const std::wstring beside = programFolder();
  messageFolder = beside;
  std::string header;
  if (beside.empty() || !writable(beside)) {
    const std::wstring fallback = localAppDataFolder();
    CreateDirectoryW(fallback.c_str(), nullptr);
    if (fallback.empty() || !writable(fallback)) {
      return;  // nowhere to write: the messages go where Windows sends them
    }
    messageFolder = fallback;
    header = "The demo's messages are in " + toUtf8(fallback) + ", since its folder " +
             toUtf8(beside) + " cannot be written.\n";
  }
  if (_wfreopen((messageFolder + L"\\" + kOutName).c_str(), L"w", stdout) == nullptr ||
      _wfreopen((messageFolder + L"\\" + kErrName).c_str(), L"w", stderr) == nullptr) {
    return;
  }
  // The C runtime names the files as the process's standard handles too,
  // and a process started later is handed those (under wine, the desktop
  // process the first window starts, which outlives the demo): it would
  // hold the files open, and removeEmpty could not delete them. The C
  // runtime writes through its own descriptors, which keep the files.
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  SetStdHandle(STD_ERROR_HANDLE, nullptr);
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  std::fputs(header.c_str(), stdout);
  std::fputs(header.c_str(), stderr);
  std::fflush(stdout);
  headerBytes = std::ftell(stderr);
  redirected = true;
  std::atexit(closeMessageFiles);
}

void exitWithFailure() {
  const char* quiet = std::getenv("SAND_NO_MESSAGE_BOX");
  // A console program's standard error is seen already.
  if (redirected && (quiet == nullptr || quiet[0] == '\0')) {
    std::string text = errorLines();
    if (text.empty()) {
      text = "The demo could not go on.\n";
    }
    text += "\nIts messages are in " + toUtf8(messageFolder) + ", in stderr.txt and stdout.txt.";
    MessageBoxW(nullptr, fromUtf8(text).c_str(), kBoxTitle,
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  std::exit(1);
}
