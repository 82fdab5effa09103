/*
 * Turns text pages into PDF bytes in one pass, collecting them in a Document buffer that records
 * each object's byte offset when the object starts. The order is objects 1 to 4, the first page,
 * the information and hint objects, then the other pages. A cross-reference table built from the
 * recorded offsets follows. The trailer's /ID pairs a fingerprint of the seed with one of the
 * seed, title and text. Numbers known only at the end are first written as zero-filled fields of
 * fixed width and then overwritten in place, so no recorded offset moves.
 */
#include "PdfWriter.h"
#include <cstdint>
#include <cstdio>

namespace {

const size_t kWrap = 95;        // characters per line
const int kNumberWidth = 10;    // fixed width of the numbers patched into the first object

// Keeps a line printable inside a literal string: parentheses and backslash get a backslash,
// control bytes become spaces and bytes above 126 become "?", so "a(b)\t" turns into "a\(b\) ".
std::string Escape(const std::string& line)
{
    std::string out;
    for (unsigned char c : line) {
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 32) {
            out.push_back(' ');
        } else if (c > 126) {
            out.push_back('?');
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

// The page's lines, each cut at the last space within kWrap characters (or after kWrap
// characters when it has none there). Every cut only moves a position forward, so a line of any
// length is wrapped in time proportional to its length.
std::vector<std::string> Lines(const std::string& page)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t eol = page.find('\n', start);
        size_t end = eol == std::string::npos ? page.size() : eol;
        // A CR before the LF is dropped, so CRLF text wraps exactly like LF text.
        if (end > start && page[end - 1] == '\r') --end;
        size_t from = start;
        while (end - from > kWrap) {
            size_t cut = from + kWrap;
            while (cut > from && page[cut] != ' ') --cut;
            // No space was found, so the line is cut after kWrap characters and no character is
            // lost.
            if (cut == from) cut = from + kWrap;
            lines.push_back(page.substr(from, cut - from));
            from = cut == from + kWrap ? cut : cut + 1;
        }
        lines.push_back(page.substr(from, end - from));
        if (eol == std::string::npos) break;
        start = eol + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string Content(const std::string& page)
{
    // Sets Helvetica at 10 points with 12-point leading, starting near the top left; each Tj T*
    // shows one line and moves down to the next.
    std::string s = "BT\n/F1 10 Tf\n12 TL\n50 750 Td\n";
    for (const std::string& line : Lines(page)) s += "(" + Escape(line) + ") Tj T*\n";
    s += "ET\n";
    return s;
}

std::string Fixed(uint64_t n)
{
    char text[32];
    // Zero-padded to kNumberWidth digits, so 1234 becomes "0000001234" and the placeholder
    // Fixed(0) has the same width as any patched value.
    snprintf(text, sizeof text, "%0*llu", kNumberWidth, (unsigned long long)n);
    return text;
}

class Document {
public:
    // Starts object n at the current end and records its offset.
    void Begin(size_t n)
    {
        // Objects are started out of number order (7 before 5), so the table grows to fit and
        // keeps the offsets it already holds.
        if (offsets.size() <= n) offsets.resize(n + 1, 0);
        offsets[n] = bytes.size();
        bytes += std::to_string(n) + " 0 obj\n";
    }
    void End() { bytes += "endobj\n"; }
    void Patch(const std::string& key, uint64_t value)
    {
        // Only the first match is replaced; "/L ", "/E " and "/T " each first occur in object 1,
        // which comes before any other object.
        size_t at = bytes.find(key + " ");
        if (at != std::string::npos) bytes.replace(at + key.size() + 1, kNumberWidth, Fixed(value));
    }

    std::string bytes;
    std::vector<size_t> offsets;
};

}  // namespace

std::string PdfWriter::Fingerprint(const std::string& text)
{
    // Two 64-bit FNV-1a hashes with different starting values.
    uint64_t h1 = 1469598103934665603ull, h2 = 7809847782465536322ull;
    for (unsigned char c : text) {
        h1 = (h1 ^ c) * 1099511628211ull;
        h2 = (h2 ^ c) * 1099511628211ull;
    }
    // Mixes h1 into h2 so that the second half depends on both running hashes.
    h2 ^= h1 >> 29;
    char hex[33];
    snprintf(hex, sizeof hex, "%016llX%016llX", (unsigned long long)h1, (unsigned long long)h2);
    return hex;
}

std::string PdfWriter::Build(const std::vector<std::string>& pagesIn, const std::string& title,
                             const std::string& idSeed)
{
    std::vector<std::string> pages = pagesIn;
    // An empty document still gets one blank page, so the page tree and /O always name a real
    // page.
    if (pages.empty()) pages.emplace_back();
    const size_t n = pages.size();
    // Objects: 1 linearisation dictionary, 2 catalog, 3 page tree, 4 font, 5 information,
    // 6 hint stream, then per page its page object (7 + 2i) and content stream (8 + 2i).
    auto pageObj = [](size_t i) { return 7 + 2 * i; };
    // Object 0, six fixed objects and two per page: 3 pages give 13 entries, numbered 0 to 12.
    const size_t count = 7 + 2 * n;

    Document d;
    d.bytes = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    d.Begin(1);
    d.bytes += "<< /Linearized 1 /L " + Fixed(0) + " /H [ " + Fixed(0) + " " + Fixed(0) + " ] /O " +
               std::to_string(pageObj(0)) + " /E " + Fixed(0) + " /N " + std::to_string(n) + " /T " +
               Fixed(0) + " >>\n";
    d.End();
    d.Begin(2);
    d.bytes += "<< /Type /Catalog /Pages 3 0 R >>\n";
    d.End();
    d.Begin(3);
    d.bytes += "<< /Type /Pages /Count " + std::to_string(n) + " /Kids [";
    for (size_t i = 0; i < n; ++i) d.bytes += " " + std::to_string(pageObj(i)) + " 0 R";
    d.bytes += " ] >>\n";
    d.End();
    d.Begin(4);
    d.bytes += "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\n";
    d.End();

    auto writePage = [&](size_t i) {
        std::string content = Content(pages[i]);
        d.Begin(pageObj(i));
        d.bytes += "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
                   "/Contents " + std::to_string(pageObj(i) + 1) + " 0 R >>\n";
        d.End();
        d.Begin(pageObj(i) + 1);
        d.bytes += "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream\n";
        d.End();
    };
    writePage(0);
    // /E marks the offset just past the first page's content stream object.
    const size_t endOfFirstPage = d.bytes.size();

    d.Begin(5);
    d.bytes += "<< /Title (" + Escape(title) + ") /Producer (mkcoll) >>\n";
    d.End();
    const std::string hints(16, '\0');
    d.Begin(6);
    // The offset of object 6 and its length through endobj are the two numbers that later fill /H.
    const size_t hintOffset = d.offsets[6];
    d.bytes += "<< /Length " + std::to_string(hints.size()) + " /S 0 >>\nstream\n" + hints + "\nendstream\n";
    d.End();
    const size_t hintLength = d.bytes.size() - hintOffset;
    for (size_t i = 1; i < n; ++i) writePage(i);

    const size_t xref = d.bytes.size();
    // Entry 0 heads the free list; every other entry is exactly 20 bytes, built from the offsets
    // Begin recorded.
    d.bytes += "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
    for (size_t k = 1; k < count; ++k) {
        char entry[24];
        snprintf(entry, sizeof entry, "%010llu 00000 n \n", (unsigned long long)d.offsets[k]);
        d.bytes += entry;
    }
    std::string content;
    // Pages are joined with form feeds, so the second identifier changes when any page's text or a
    // page break changes.
    for (const std::string& p : pages) content += p + "\f";
    d.bytes += "trailer\n<< /Size " + std::to_string(count) + " /Root 2 0 R /Info 5 0 R /ID [<" +
               Fingerprint(idSeed) + "> <" + Fingerprint(idSeed + "\n" + title + "\n" + content) + ">] >>\n";
    d.bytes += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";

    // Patching runs after the last byte is written, so /L is the final length, and each overwrite
    // keeps the length, so the xref offsets and startxref stay valid.
    d.Patch("/L", d.bytes.size());
    d.Patch("/E", endOfFirstPage);
    d.Patch("/T", xref);
    // The two /H numbers are patched by position: they follow "/H [ " and are separated by one
    // space.
    size_t h = d.bytes.find("/H [ ");
    d.bytes.replace(h + 5, kNumberWidth, Fixed(hintOffset));
    d.bytes.replace(h + 6 + kNumberWidth, kNumberWidth, Fixed(hintLength));
    return d.bytes;
}
