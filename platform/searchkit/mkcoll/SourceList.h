// The sources named on mkcoll's command line. Each argument is a text file, a folder (every
// "*.txt" file in it, in the byte order of the names), or "@FILE": a list of sources, one a line,
// each a file or a folder. So a collection of any size is built by one call, whatever the length
// of a command line the system allows.
#pragma once
#include <string>
#include <vector>

// Appends the sources that the arguments name; false with a reason when a list cannot be read
// or a folder holds no text file.
bool ExpandSources(const std::vector<std::string>& arguments, std::vector<std::string>* sources, std::string* error);
