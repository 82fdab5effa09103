// One source text of the collection builder: header lines "Field: value", a blank line, the body.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct SourceDocument {
    std::vector<std::pair<std::string, std::string>> fields;  // as written, in order
    std::string body;

    // Parses the text; false with a reason when a header line is not "Field: value" for a known
    // text field.
    static bool Parse(const std::string& text, SourceDocument* doc, std::string* error);
    static bool Load(const std::string& path, SourceDocument* doc, std::string* error);

    // The body cut into pages at form feeds (a trailing form feed opens no page).
    std::vector<std::string> Pages() const;
};
