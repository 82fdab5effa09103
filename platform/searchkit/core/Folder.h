// Folders of the collection files: made with their parents, removed with their contents.
#pragma once
#include <string>

namespace searchkit {

bool MakeFolder(const std::string& path);
void RemoveTree(const std::string& path);

}  // namespace searchkit
