// Writes a small PDF document: one page of plain text lines per given page, laid out as a
// linearised file whose first object is the linearisation dictionary (file length /L, end of the
// first page /E, ...), with a permanent file identifier /ID made from the given seed.
#pragma once
#include <string>
#include <vector>

class PdfWriter {
public:
    static std::string Build(const std::vector<std::string>& pages, const std::string& title,
                             const std::string& idSeed);

    // 16 bytes derived from the text, as 32 hexadecimal digits.
    static std::string Fingerprint(const std::string& text);
};
