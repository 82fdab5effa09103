/*
 * Reads a source text into header fields and a body. Parse takes lines until the first line that
 * is blank after trimming, and each such line must name a known document field. Everything after
 * that blank line becomes the body, unchanged. Load reads a file through Parse and puts the path
 * in front of any error. Pages later splits the kept body at form feeds.
 */
#include "SourceDocument.h"
#include <fstream>
#include <sstream>
#include "IndexWriter.h"

namespace {
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
}  // namespace

bool SourceDocument::Parse(const std::string& text, SourceDocument* doc, std::string* error)
{
    doc->fields.clear();
    doc->body.clear();
    size_t pos = 0;
    int line = 0;
    // The <= gives a text ending in "\n" one more pass with an empty line, which ends the header:
    // "Title: x\n" returns true with an empty body.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        std::string raw = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        ++line;
        std::string l = Trim(raw);
        pos = eol == std::string::npos ? text.size() + 1 : eol + 1;
        if (l.empty()) {
            // pos lies past the end when the blank line was the text's last, and then the body
            // stays empty.
            if (pos <= text.size()) doc->body = text.substr(pos);
            return true;
        }
        size_t colon = l.find(':');
        std::string name = colon == std::string::npos ? std::string() : Trim(l.substr(0, colon));
        bool known = false;
        // The loop stops before the last entry of kDocumentFields, so a source may not set that
        // field.
        for (int k = 0; k + 1 < searchkit::kDocumentFieldCount; ++k)
            known = known || name == searchkit::kDocumentFields[k];
        if (!known) {
            *error = "line " + std::to_string(line) +
                     (colon == std::string::npos ? ": expected \"Field: value\" or a blank line"
                                                 : ": unknown field \"" + name + "\"");
            return false;
        }
        // Values are trimmed, and a repeated field is kept each time, in order.
        doc->fields.emplace_back(name, Trim(l.substr(colon + 1)));
    }
    return true;  // a header without a body
}

bool SourceDocument::Load(const std::string& path, SourceDocument* doc, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), doc, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

std::vector<std::string> SourceDocument::Pages() const
{
    std::vector<std::string> pages;
    size_t start = 0;
    for (;;) {
        size_t ff = body.find('\f', start);
        pages.push_back(body.substr(start, ff == std::string::npos ? std::string::npos : ff - start));
        if (ff == std::string::npos) break;
        start = ff + 1;
    }
    // A body ending in "\f" or "\f\n" would leave a blank last page, which is dropped; a body that
    // is a single blank page still yields that one page.
    if (pages.size() > 1 && pages.back().find_first_not_of(" \t\r\n") == std::string::npos) pages.pop_back();
    return pages;
}
