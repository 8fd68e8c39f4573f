// platform/data_folder.cpp -- on Linux the data files are in the source
// tree's data/ folder, and scripts/run.sh starts the demo there.
#include "platform/data_folder.h"

const char* const kStartWhereTheDataIs =
    "start it from the folder that holds them (data/ in the source tree), or with scripts/run.sh.";

void enterDataFolder(const char*) {}
