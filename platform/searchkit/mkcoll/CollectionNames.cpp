/*
 * Decides whether names taken from a build's options and from a recorded path may become files and
 * paths without leaving their place. IsDeviceName cuts a name to the part before its first "." or
 * ":", drops trailing spaces, and matches what is left without regard to case against fixed device
 * names and four-character port names. PlainName applies it to one name. PathInsideCollection
 * applies it to each component after the collection's folder.
 */
#include "CollectionNames.h"
#include <windows.h>
#include <cstring>
#include <vector>

namespace {

bool SameText(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = path.find_first_of("\\/", start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

bool IsDeviceName(const std::string& name)
{
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    // For "com1.txt" the stem is "com1" and for "nul:" it is "nul"; a name with neither "." nor
    // ":" keeps its whole length, because npos takes the rest.
    std::string stem = name.substr(0, name.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : kDevices)
        if (SameText(stem, device)) return true;
    if (stem.size() != 4) return false;
    const unsigned char last = static_cast<unsigned char>(stem[3]);
    const bool port = SameText(stem.substr(0, 3), "COM") || SameText(stem.substr(0, 3), "LPT");
    return port && ((last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3);
}

bool PlainName(const std::string& s)
{
    if (s.empty() || s == "." || s == ".." || s.size() > 200 || IsDeviceName(s)) return false;
    for (unsigned char c : s)
        if (c < 32 || strchr("\\/:*?\"<>|;", c)) return false;
    return true;
}

bool PathInsideCollection(const std::string& path, const std::string& folder)
{
    const std::vector<std::string> parts = Components(path);
    // Components always returns at least one part, so parts[0] exists even for an empty path,
    // which then matches only an empty folder name.
    if (!SameText(parts[0], folder.c_str())) return false;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        // A ":" in any later component could name a drive or a stream, so it is refused outright.
        if (p.find(':') != std::string::npos || IsDeviceName(p)) return false;
        // "." stays; "..", and any other name of dots and spaces the system may shorten to it,
        // could climb out.
        if (p != "." && !p.empty() && p.find_first_not_of(". ") == std::string::npos) return false;
    }
    return true;
}
