// platform/windows/data_folder.cpp -- on Windows the data files are beside
// sanddemo.exe, as the zip and the installer lay them out.
#include "platform/data_folder.h"

const char* const kStartWhereTheDataIs =
    "start sanddemo.exe from the folder that holds them, where it was unzipped or installed, or "
    "from its Start-menu shortcut.";
