#include "MountList.h"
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
    for (char c : m_text.substr(0, 2400) + ";") {
        if (c == ';' || c == '\r' || c == '\n') {
            if (!t.empty()) tokens.push_back(t);
            t.clear();
        } else {
            t.push_back(c);
        }
    }
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) m_pairs.emplace_back(tokens[i], tokens[i + 1]);
    m_lone = tokens.size() % 2 != 0;
}

bool MountList::Contains(const std::string& title, const std::string& folder) const
{
    for (const auto& p : m_pairs)
        if (p.first == title && p.second == folder) return true;
    return false;
}

bool MountList::Append(const std::string& title, const std::string& folder)
{
    std::string text = m_text;
    if (!text.empty() && text.back() != '\n' && text.back() != '\r' && text.back() != ';') text += "\r\n";
    text += title + ";" + folder + "\r\n";
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out.flush()) return false;
    m_text = text;
    m_pairs.emplace_back(title, folder);
    return true;
}
