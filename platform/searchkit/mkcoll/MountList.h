// The library's collection list, collect\mount.dat: tokens separated by runs of ";", CR and LF,
// paired as title and folder; the program reads its first 2400 bytes.
#pragma once
#include <string>
#include <utility>
#include <vector>

class MountList {
public:
    // Reads the list; a missing file is an empty list.
    explicit MountList(std::string path);

    const std::vector<std::pair<std::string, std::string>>& Pairs() const { return m_pairs; }
    bool HasLoneTitle() const { return m_lone; }
    bool Contains(const std::string& title, const std::string& folder) const;
    // Appends "title;folder" on a line of its own.
    bool Append(const std::string& title, const std::string& folder);

private:
    std::string m_path, m_text;
    std::vector<std::pair<std::string, std::string>> m_pairs;
    bool m_lone = false;
};
