// The library's collection list, collect\mount.dat: tokens separated by runs of ";", CR and LF,
// paired as title and folder. The program reads only the list's first kProgramBytes bytes and
// lists at most kProgramCollections of the pairs found there; what lies beyond is lost to it.
#pragma once
#include <string>
#include <utility>
#include <vector>

class MountList {
public:
    enum { kProgramBytes = 2400, kProgramCollections = 50 };

    // Reads the whole list; a missing file is an empty list.
    explicit MountList(std::string path);

    const std::vector<std::pair<std::string, std::string>>& Pairs() const { return m_pairs; }
    bool HasLoneTitle() const { return m_lone; }

    // Whether "title;folder" can stand in the list: true with *listed set when the folder is
    // listed under that title already, true when the line can be added where the program still
    // reads it; false with the reason when the folder is listed under another title, the list
    // ends with a lone title, or the line would lie beyond what the program reads.
    bool CanList(const std::string& title, const std::string& folder, bool* listed, std::string* error) const;
    // Appends "title;folder" on a line of its own.
    bool Append(const std::string& title, const std::string& folder);

private:
    std::string AppendedText(const std::string& title, const std::string& folder) const;

    std::string m_path, m_text;
    std::vector<std::pair<std::string, std::string>> m_pairs;
    bool m_lone = false;
};
