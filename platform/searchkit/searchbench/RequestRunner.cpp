#include "RequestRunner.h"
#include <windows.h>
#include <cstdlib>
#include "MountList.h"
#include "Verity2.h"
#include "Verity4.h"

namespace {

// The fields of a request text, each closed by ";"; a last field without ";" is not a field.
class Fields {
public:
    explicit Fields(const std::string& text) : m_text(text) {}
    bool Next(std::string* field)
    {
        size_t semi = m_text.find(';', m_pos);
        if (semi == std::string::npos) return false;
        *field = m_text.substr(m_pos, semi - m_pos);
        m_pos = semi + 1;
        return true;
    }
    std::string Rest() const { return m_text.substr(m_pos); }

private:
    const std::string& m_text;
    size_t m_pos = 0;
};

template <class Wrapper>
bool Drive(Wrapper& w, const std::string& text, unsigned long* length, std::string* error)
{
    Fields f(text);
    std::string code, field;
    if (!f.Next(&code)) { *error = "no request code"; return false; }
    long c = atol(code.c_str());
    if (c != 5250 && c != 5301 && c != 5303 && c != 5304 && c != 5305 && c != 5307) {
        *error = "Invalid token encountered: " + code;
        return false;
    }
    if (!f.Next(&field)) { *error = "no collection count"; return false; }
    int n = atoi(field.c_str());
    if (n > 0) {
        w.initCollection(n);
        for (int i = 0; i < n; ++i) {
            if (!f.Next(&field)) { *error = "a collection name is missing"; return false; }
            w.addCollection(field.c_str(), i);
        }
    }
    if (!f.Next(&field)) { *error = "no document key"; return false; }
    if (!field.empty()) w.setDocid(field.c_str());
    if (!f.Next(&field)) { *error = "no fixed token"; return false; }
    if (!f.Next(&field)) { *error = "no format"; return false; }
    RFORMAT format = _stricmp(field.c_str(), "SFQL") == 0 ? RFORMAT_SFQL
                     : _stricmp(field.c_str(), "PLAIN") == 0 ? RFORMAT_PLAIN : RFORMAT_HTML;
    std::string first, count;
    if (!f.Next(&first) || !f.Next(&count)) { *error = "no result range"; return false; }
    int from = atoi(first.c_str());
    w.setResultRange(from, from + atoi(count.c_str()) - 1);
    if (!f.Next(&field)) { *error = "no select field count"; return false; }
    int m = atoi(field.c_str());
    if (m > 0) {
        w.initSelectField(m);
        for (int i = 0; i < m; ++i) {
            if (!f.Next(&field)) { *error = "a select field is missing"; return false; }
            w.addSelectField(field.c_str(), i);
        }
    }
    if (f.Next(&field)) {
        if (!field.empty()) w.setSortPhrase(field.c_str());
        std::string query = f.Rest();
        if (!query.empty()) w.setVqlcommand(query.c_str());
    }
    char* reply = nullptr;
    *length = 0;
    if (w.search(c, format, &reply, length) != 0) {
        *error = "the wrapper failed";
        return false;
    }
    return true;
}

}  // namespace

RequestRunner::RequestRunner(std::string root, const std::string& collection) : m_root(std::move(root))
{
    // As the 5270 list fills the table: the folder is the name.
    MountList list(m_root + "\\collect\\mount.dat");
    for (const auto& p : list.Pairs()) m_names.push_back(p.second);
    bool listed = false;
    for (const std::string& name : m_names) listed = listed || name == collection;
    if (!listed && !collection.empty()) m_names.push_back(collection);
    m_names.push_back("dummyserver");
    for (size_t i = 0; i + 1 < m_names.size(); ++i) {
        collrec rec{};
        rec.name = rec.directory = &m_names[i][0];
        rec.server = &m_names.back()[0];
        m_table.push_back(rec);
    }
}

bool RequestRunner::IsVersion3(const std::string& collection) const
{
    std::string style = m_root + "\\collect\\" + collection + "\\collect\\style\\vgwfsys.cfg";
    return GetFileAttributesA(style.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RequestRunner::Run(const std::string& text, unsigned long* length, std::string* error)
{
    // The first collection named in the text chooses the wrapper class.
    Fields f(text);
    std::string field, first;
    f.Next(&field);
    f.Next(&field);
    f.Next(&first);
    std::string root = m_root;
    char home[] = "";
    if (IsVersion3(first)) {
        Verity4 w(&root[0], home);
        return Drive(w, text, length, error);
    }
    Verity2 w(&root[0], home);
    return Drive(w, text, length, error);
}
