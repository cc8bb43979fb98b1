// Where a file dialog opens: the folder of the file a path box names.
#pragma once

#include <string>

// The folder `pathText` names, or the folder of the file it names, when that
// folder exists; empty (the current folder) otherwise.
std::string DialogFolder(const std::string& pathText);
