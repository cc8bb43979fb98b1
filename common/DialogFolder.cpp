/*
 * Picks the folder a file dialog opens in: the path itself when it is a folder, else its parent
 * folder when that exists, else empty.
 */
#include "DialogFolder.h"

#include <filesystem>
#include <system_error>

std::string DialogFolder(const std::string& pathText)
{
    namespace fs = std::filesystem;
    if (pathText.empty()) return "";
    std::error_code error;
    const fs::path path(pathText);
    if (fs::is_directory(path, error)) return path.string();
    const fs::path folder = path.parent_path();
    if (!folder.empty() && fs::is_directory(folder, error)) return folder.string();
    return "";
}
