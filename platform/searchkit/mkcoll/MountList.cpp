/*
 * Loads the collection list once, keeps its bytes and the title/folder pairs cut from them, then
 * checks and appends a new pair. CanList works on that loaded state and should run before Append.
 * Append rewrites the whole file as the kept text plus the new line, then updates the kept text
 * and pairs, so the object stays in step with what it wrote. Both use AppendedText, so the length
 * CanList measures is the length Append writes.
 */
#include "MountList.h"
#include <windows.h>
#include <fstream>
#include <sstream>

MountList::MountList(std::string path) : m_path(std::move(path))
{
    std::ifstream in(m_path, std::ios::binary);
    if (in) {
        std::ostringstream s;
        s << in.rdbuf();
        m_text = s.str();
    }
    std::vector<std::string> tokens;
    std::string t;
    // The extra ";" ends the last token when the file has no final separator; empty tokens from
    // runs of separators are dropped, so ";;\r\n" counts as one break.
    for (char c : m_text + ";") {
        if (c == ';' || c == '\r' || c == '\n') {
            if (!t.empty()) tokens.push_back(t);
            t.clear();
        } else {
            t.push_back(c);
        }
    }
    // Tokens pair up in order: "A;b;C" gives the pair (A, b), and C is left over, which m_lone
    // records.
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) m_pairs.emplace_back(tokens[i], tokens[i + 1]);
    m_lone = tokens.size() % 2 != 0;
}

std::string MountList::AppendedText(const std::string& title, const std::string& folder) const
{
    std::string text = m_text;
    // A separator is added only when the text lacks one, so the new title never fuses with the
    // last token.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r' && text.back() != ';') text += "\r\n";
    return text + title + ";" + folder + "\r\n";
}

bool MountList::CanList(const std::string& title, const std::string& folder, bool* listed, std::string* error) const
{
    *listed = false;
    for (const auto& p : m_pairs) {
        // Folder names are compared as the file system does, without regard to case.
        if (lstrcmpiA(p.second.c_str(), folder.c_str()) != 0) continue;
        if (p.first == title) {
            *listed = true;
            return true;
        }
        *error = m_path + " lists the folder " + p.second + " already, under the title \"" + p.first +
                 "\"; build it again with that title, or change that line first";
        return false;
    }
    if (m_lone) {
        *error = m_path + " ends with a title that has no folder";
        return false;
    }
    if (m_pairs.size() >= size_t(kProgramCollections)) {
        *error = m_path + " lists " + std::to_string(m_pairs.size()) + " collections already; Tessarin lists at most " +
                 std::to_string(int(kProgramCollections));
        return false;
    }
    // The new line's last byte (before its line end) must lie within what the program reads.
    const size_t end = AppendedText(title, folder).size() - 2;
    if (end > size_t(kProgramBytes)) {
        *error = "the line \"" + title + ";" + folder + "\" would end at byte " + std::to_string(end) + " of " + m_path +
                 ", but Tessarin reads only the first " + std::to_string(int(kProgramBytes)) +
                 " bytes of the collection list; choose a shorter title or folder name";
        return false;
    }
    return true;
}

bool MountList::Append(const std::string& title, const std::string& folder)
{
    std::string text = AppendedText(title, folder);
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    // On a failed flush, m_text and m_pairs keep the list as loaded.
    if (!out.flush()) return false;
    m_text = text;
    m_pairs.emplace_back(title, folder);
    return true;
}
