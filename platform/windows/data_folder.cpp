// platform/windows/data_folder.cpp -- on Windows the data files are beside
// sanddemo.exe, as the zip and the installer lay them out; a shortcut or a
// command prompt may start it anywhere.
#include "platform/data_folder.h"

#include <windows.h>

#include <string>

#include "platform/windows/program_folder.h"

const char* const kStartWhereTheDataIs =
    "start sanddemo.exe from the folder that holds them, or keep them beside sanddemo.exe, as it "
    "was unzipped or installed.";

void enterDataFolder(const char* probeFile) {
  const auto present = [](const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  const std::wstring probe(probeFile, probeFile + std::char_traits<char>::length(probeFile));
  if (present(probe)) {
    return;
  }
  const std::wstring folder = programFolder();
  if (!folder.empty() && present(folder + L"\\" + probe)) {
    SetCurrentDirectoryW(folder.c_str());
  }
}
