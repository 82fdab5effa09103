/*
 * Turns command-line arguments into an ordered list of source paths. ExpandSources passes each
 * plain argument to AddPath, or reads an @-list and passes each trimmed, non-empty line to
 * AddPath. AddPath keeps a file path as given and hands a folder to AddFolder. AddFolder collects
 * the non-folder entries whose names end in ".txt", sorts them and appends each one joined to the
 * folder. Subfolders are not entered, and the first failure stops the whole expansion with its
 * reason.
 */
#include "SourceList.h"
#include <windows.h>
#include <algorithm>
#include <fstream>

namespace {

bool IsFolder(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    // A path that does not exist is not a folder, so AddPath keeps it as a file and leaves its
    // absence to whoever reads it.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool EndsWithTxt(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    // The comparison ignores case, so "NOTES.TXT" counts, and so does a name that is exactly
    // ".txt".
    for (char& c : tail) c = char(tolower((unsigned char)c));
    return tail == ".txt";
}

bool AddFolder(const std::string& folder, std::vector<std::string>* sources, std::string* error)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // The pattern is checked here: "*.txt" would also match longer extensions through
            // the files' short names.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWithTxt(fd.cFileName))
                names.push_back(fd.cFileName);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    if (names.empty()) {
        *error = folder + ": the folder holds no *.txt source";
        return false;
    }
    // Byte order puts upper case first: "B.txt" sorts before "a.txt".
    std::sort(names.begin(), names.end());  // the system lists a folder in no fixed order
    std::string base = folder;
    // A separator is added only when the folder lacks one, so "docs\" and "docs" give the same
    // paths.
    if (base.back() != '\\' && base.back() != '/') base += '\\';
    for (const std::string& name : names) sources->push_back(base + name);
    return true;
}

bool AddPath(const std::string& path, std::vector<std::string>* sources, std::string* error)
{
    if (IsFolder(path)) return AddFolder(path, sources, error);
    sources->push_back(path);
    return true;
}

}  // namespace

bool ExpandSources(const std::vector<std::string>& arguments, std::vector<std::string>* sources, std::string* error)
{
    for (const std::string& argument : arguments) {
        // A lone "@" and any argument not starting with "@" are taken as paths; "@list.txt" names
        // a list file.
        if (argument.size() < 2 || argument[0] != '@') {
            if (!AddPath(argument, sources, error)) return false;
            continue;
        }
        const std::string listFile = argument.substr(1);
        std::ifstream in(listFile, std::ios::binary);
        if (!in) {
            *error = listFile + ": cannot read the list of sources";
            return false;
        }
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
            if (line.empty()) continue;
            if (!AddPath(line, sources, error)) return false;
        }
    }
    return true;
}
