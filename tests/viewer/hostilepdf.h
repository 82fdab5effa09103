// Hostile PDF files made at test time, each small on disk and built to make a careless reader
// crash, hang or take memory out of all proportion: reference chains, shared trees, decodes that
// fail or give too much, predictor rows, cross-reference rows, strings shared by reference,
// missing "endstream", broken encryption, bytes before the header, chains of updates too long
// or looping, and countless tiny values. The reader's promise for
// a file of N bytes: it opens or is refused at once, in memory of at most N x 16 and 128 MB.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hostilepdf {

// zlib data of the bytes.
inline std::string Deflate(const std::string& data, int level = 9) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), level) != Z_OK)
        return std::string();
    out.resize(size);
    return out;
}

// zlib data made from pieces given one after another; the last piece finishes it.
class Deflater {
public:
    explicit Deflater(int level) { deflateInit(&m_z, level); }
    ~Deflater() { deflateEnd(&m_z); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void Add(const char* data, size_t size, bool last) {
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_z.avail_in = static_cast<uInt>(size);
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        char buffer[65536];
        int rc;
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(buffer);
            m_z.avail_out = sizeof buffer;
            rc = deflate(&m_z, flush);
            m_out.append(buffer, sizeof buffer - m_z.avail_out);
        } while (m_z.avail_out == 0 || (last && rc == Z_OK));
    }
    std::string& Out() { return m_out; }

private:
    z_stream m_z = {};
    std::string m_out;
};

// zlib data of prefix followed by count copies of unit and then suffix, made a mebibyte at a
// time.
inline std::string DeflatedRepeat(const std::string& unit, size_t count, std::string prefix = "",
                                  const std::string& suffix = "") {
    Deflater z(9);
    std::string chunk;
    for (size_t i = 0; i < (1u << 20) / unit.size() + 1; ++i) chunk += unit;
    z.Add(prefix.data(), prefix.size(), false);
    for (size_t left = count * unit.size(); left > 0;) {
        const size_t n = left < chunk.size() ? left : chunk.size();
        left -= n;
        z.Add(chunk.data(), n, false);
    }
    z.Add(suffix.data(), suffix.size(), true);
    return std::move(z.Out());
}

inline std::string Stream(const std::string& entries, const std::string& data) {
    return "<</Length " + std::to_string(data.size()) + entries + ">>\nstream\n" + data + "\nendstream";
}

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "<";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// Objects numbered from 1 in the order added, written with a classic cross-reference table.
struct Pdf {
    std::vector<std::string> objects;

    int Add(const std::string& body) {
        objects.push_back(body);
        return static_cast<int>(objects.size());
    }
    // The header and the objects; at[k] is where object k + 1 starts.
    std::string Body(std::vector<size_t>& at) const {
        std::string out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
        for (size_t k = 0; k < objects.size(); ++k) {
            at.push_back(out.size());
            out += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
        }
        return out;
    }
    std::string Write(const std::string& trailer = "") const {
        std::vector<size_t> at;
        std::string out = Body(at);
        const size_t table = out.size();
        out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t offset : at) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            out += entry;
        }
        out += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R" + trailer + ">>\nstartxref\n" +
               std::to_string(table) + "\n%%EOF\n";
        return out;
    }
};

// Objects 1 to 3: the catalogue (with more entries), the page tree (its kids given) and one page
// (with more entries).
inline Pdf Skeleton(const std::string& kids = "[3 0 R]", const std::string& catalogue = "",
                    const std::string& page = "") {
    Pdf pdf;
    pdf.Add("<</Type/Catalog/Pages 2 0 R" + catalogue + ">>");
    pdf.Add("<</Type/Pages/Kids " + kids + "/Count 1>>");
    pdf.Add("<</Type/Page/Parent 2 0 R/MediaBox [0 0 612 792]" + page + ">>");
    return pdf;
}

// A cross-reference stream (object `number`, the last of pdf) with the rows given after the rows
// of the objects, /W [1 4 2]; the file written with it alone.
inline std::string WithXrefStream(Pdf pdf, const std::string& extraRows, const std::string& entries,
                                  const std::string& index, bool deflate, const std::string& parms = "") {
    const int self = static_cast<int>(pdf.objects.size()) + 1;
    pdf.objects.push_back("");
    std::vector<size_t> at;
    std::string out = pdf.Body(at);
    out.resize(at.back());   // the stream's own object is written below
    auto row = [](int kind, size_t f2, int f3) {
        std::string r(1, static_cast<char>(kind));
        for (int b = 3; b >= 0; --b) r += static_cast<char>((f2 >> (8 * b)) & 0xff);
        r += static_cast<char>((f3 >> 8) & 0xff);
        r += static_cast<char>(f3 & 0xff);
        return r;
    };
    std::string rows = row(0, 0, 0xffff);
    for (size_t k = 0; k + 1 < at.size(); ++k) rows += row(1, at[k], 0);
    rows += row(1, at.back(), 0);
    rows += extraRows;
    const std::string data = deflate ? Deflate(rows) : rows;
    out += std::to_string(self) + " 0 obj\n" +
           Stream("/Type/XRef/Size " + std::to_string(self + 1) + "/W [1 4 2]/Root 1 0 R" +
                      (index.empty() ? "" : "/Index " + index) + (deflate ? "/Filter/FlateDecode" : "") + parms + entries,
                  data) +
           "\nendobj\nstartxref\n" + std::to_string(at.back()) + "\n%%EOF\n";
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    int pages;              // the pages the viewer and the plug-in give; -1: refused
    const char* message;    // the viewer's reason for a refusal
    bool damaged;           // the viewer calls it damaged
    // What the plug-in shows: the first line of the first page and the last line of the last
    // (null: not asked), and how many lines the last page has (-1: not asked).
    const char* firstLine = nullptr;
    const char* lastLine = nullptr;
    int lastPageLines = -1;
};

inline const char* kDamagedEncryption = "its encryption data is damaged";
// What the plug-in shows atop a page of which it keeps only part of the text.
inline const char* kTextNotKeptNote = "[This page holds more than the viewer reads: some of its text is not shown.]";
inline const char* kUnsupportedEncryption = "it is encrypted in a way this viewer cannot read";

// links stream objects, each /Length referring to the next, the page the first.
inline std::string LengthChain(int links) {
    Pdf pdf = Skeleton();
    pdf.objects[2] = "<</Type/Page/Parent 2 0 R/Length 4 0 R>>\nstream\nxx\nendstream";
    for (int k = 0; k < links; ++k)
        pdf.Add("<</Length " + std::to_string(k + 1 < links ? 5 + k : 4) + " 0 R>>\nstream\nxx\nendstream");
    return pdf.Write();
}

// Objects 1 and 2: the catalogue and a page tree of count pages, objects firstPage on.
inline Pdf FlatPageTree(int firstPage, int count) {
    Pdf pdf;
    pdf.Add("<</Type/Catalog/Pages 2 0 R>>");
    std::string kids = "[";
    for (int k = 0; k < count; ++k) kids += std::to_string(firstPage + k) + " 0 R ";
    pdf.Add("<</Type/Pages/Kids " + kids + "]/Count " + std::to_string(count) + ">>");
    return pdf;
}

// count pages whose objects are stream dictionaries with no "endstream" anywhere after them.
inline std::string NoEndstream(int count) {
    Pdf pdf = FlatPageTree(3, count);
    for (int k = 0; k < count; ++k) pdf.Add("<</Type/Page/Parent 2 0 R/Length 99999999>>\nstream\nBT ET");
    return pdf.Write();
}

// count pages sharing one content stream that inflates past what any stream may give.
inline std::string SharedOversizedContent(int count) {
    Pdf pdf = FlatPageTree(4, count);
    pdf.Add(Stream("/Filter/FlateDecode", DeflatedRepeat(std::string(1, ' '), (65u << 20))));
    for (int k = 0; k < count; ++k) pdf.Add("<</Type/Page/Parent 2 0 R/Contents 3 0 R>>");
    return pdf.Write();
}

// count objects packed in one object stream that inflates past the budget of kept streams.
inline std::string OversizedObjectStream(int count) {
    Pdf pdf;
    pdf.Add("<</Type/Catalog/Pages 2 0 R>>");
    std::string kids = "[3 0 R ", header;
    for (int k = 0; k < count; ++k) {
        kids += std::to_string(10 + k) + " 0 R ";
        header += std::to_string(10 + k) + " 0 ";
    }
    pdf.Add("<</Type/Pages/Kids " + kids + "]/Count 1>>");
    pdf.Add("<</Type/Page/Parent 2 0 R>>");
    // The header, then spaces far past the file's size and 16 MB.
    const size_t first = header.size();
    pdf.Add(Stream("/Type/ObjStm/N " + std::to_string(count) + "/First " + std::to_string(first) + "/Filter/FlateDecode",
                   DeflatedRepeat(std::string(4096, ' '), 5000, header)));
    // Rows of objects 5 to 9 (free) and 10 on (packed in object 4).
    std::string rows;
    for (int k = 0; k < count; ++k) rows += std::string("\x02\x00\x00\x00\x04", 5) + char((k >> 8) & 0xff) + char(k & 0xff);
    return WithXrefStream(pdf, rows, "", "[0 6 10 " + std::to_string(count) + "]", true);
}

// sections chained through /Prev, each naming one cross-reference stream that inflates past
// what any stream may give.
inline std::string SectionsNamingAnOversizedStream(int sections) {
    Pdf pdf = Skeleton();
    std::vector<size_t> at;
    std::string out = pdf.Body(at);
    const size_t stream = out.size();
    out += "4 0 obj\n" + Stream("/Type/XRef/Size 5/W [1 4 2]/Filter/FlateDecode",
                                 DeflatedRepeat(std::string(1, '\0'), (65u << 20))) + "\nendobj\n";
    size_t prev = out.size();
    out += "xref\n0 4\n0000000000 65535 f \n";
    for (int k = 0; k < 3; ++k) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at[k]);
        out += entry;
    }
    out += "trailer\n<</Size 4/Root 1 0 R/XRefStm " + std::to_string(stream) + ">>\n";
    for (int k = 1; k < sections; ++k) {
        const size_t here = out.size();
        out += "xref\n0 0\ntrailer\n<</Size 4/Root 1 0 R/Prev " + std::to_string(prev) + "/XRefStm " + std::to_string(stream) +
               ">>\n";
        prev = here;
    }
    return out + "startxref\n" + std::to_string(prev) + "\n%%EOF\n";
}

// count outline items whose titles all refer to one string of titleBytes bytes.
inline std::string SharedTitle(int count, size_t titleBytes) {
    Pdf pdf = Skeleton("[3 0 R]", "/Outlines 4 0 R");
    pdf.Add("<</Type/Outlines/First 6 0 R/Last " + std::to_string(5 + count) + " 0 R/Count " + std::to_string(count) + ">>");
    pdf.Add("(" + std::string(titleBytes, 'T') + ")");
    for (int k = 0; k < count; ++k) {
        std::string item = "<</Title 5 0 R/Parent 4 0 R/Dest [3 0 R /Fit]";
        if (k + 1 < count) item += "/Next " + std::to_string(7 + k) + " 0 R";
        pdf.Add(item + ">>");
    }
    return pdf.Write();
}

// A trailer /ID of count elements, all the one string of idBytes bytes.
inline std::string SharedIdElements(int count, size_t idBytes) {
    Pdf pdf = Skeleton();
    std::string elements = "[";
    for (int k = 0; k < count; ++k) elements += "5 0 R ";
    pdf.Add(elements + "]");
    pdf.Add("(" + std::string(idBytes, 'I') + ")");
    return pdf.Write("/ID 4 0 R");
}

// zlib data of the lines line(0) to line(count - 1), made a mebibyte at a time at a fast level.
template <typename Line>
std::string DeflatedLines(size_t count, Line line) {
    Deflater z(1);
    std::string chunk;
    for (size_t k = 0;;) {
        chunk.clear();
        while (k < count && chunk.size() < (1u << 20)) chunk += line(k++);
        z.Add(chunk.data(), chunk.size(), k == count);
        if (k == count) return std::move(z.Out());
    }
}

// A manual of count pages as TeX writes one: each word a few strings of one to four letters
// between kerning offsets in TJ arrays, each page's content compressed. Each page ends with the
// line "End of page N". With hex, as LuaTeX and XeTeX write one: the strings hexadecimal, two
// bytes a glyph, in a Type 0 font whose /ToUnicode map gives the letters.
inline std::string TexLikeManual(int count, bool hex = false) {
    Pdf pdf = FlatPageTree(3, count);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    auto text = [hex](const std::string& letters) {
        if (!hex) return "(" + letters + ")";
        std::string out = "<";
        for (char c : letters) {
            char code[8];
            std::snprintf(code, sizeof code, "%04x", unsigned(c) + 0x100);
            out += code;
        }
        return out + ">";
    };
    const int firstContent = 3 + count, font = 3 + 2 * count;
    const std::string resources = hex ? "/Resources <</Font <</F1 " + std::to_string(font) + " 0 R>>>>" : "";
    for (int k = 0; k < count; ++k)
        pdf.Add("<</Type/Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents " + std::to_string(firstContent + k) + " 0 R" +
                resources + ">>");
    for (int k = 0; k < count; ++k) {
        std::string content = "BT\n/F1 9.963 Tf 72 720 Td\n";
        for (int line = 0; line < 52; ++line) {
            content += "[";
            for (int word = 0; word < 11; ++word) {
                const int letters = 2 + int(next(9));
                for (int done = 0; done < letters;) {
                    const int piece = std::min(letters - done, 1 + int(next(4)));
                    std::string chars;
                    for (int c = 0; c < piece; ++c) chars += char('a' + next(26));
                    content += text(chars);
                    done += piece;
                    if (done < letters) content += std::to_string(int(next(60)) - 30);
                }
                content += "-333";
            }
            content += "]TJ 0 -11.955 Td\n";
        }
        content += text("End") + "Tj 18 0 Td " + text("of") + "Tj 12 0 Td " + text("page") + "Tj 22 0 Td " +
                   text(std::to_string(k + 1)) + "Tj\nET\n";
        pdf.Add(Stream("/Filter/FlateDecode", Deflate(content, 6)));
    }
    if (hex) {
        // Codes 0x0100 on: the byte's character.
        const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                "1 beginbfrange <0120> <017e> <0020> endbfrange\nendcmap end end\n";
        pdf.Add("<</Type/Font/Subtype/Type0/BaseFont/LMRoman10-Regular/Encoding/Identity-H/DescendantFonts [" +
                std::to_string(font + 1) + " 0 R]/ToUnicode " + std::to_string(font + 2) + " 0 R>>");
        pdf.Add("<</Type/Font/Subtype/CIDFontType0/BaseFont/LMRoman10-Regular/DW 500"
                "/CIDSystemInfo <</Registry (Adobe)/Ordering (Identity)/Supplement 0>>>>");
        pdf.Add(Stream("", map));
    }
    return pdf.Write();
}

// count pages of scans as inline images of imageBytes bytes each (data holding "(", ")", and
// " EI " where the image gives its /L), between a line of text before and after each.
inline std::string InlineImages(int count, size_t imageBytes) {
    Pdf pdf = FlatPageTree(3, count);
    const int firstContent = 3 + count;
    for (int k = 0; k < count; ++k)
        pdf.Add("<</Type/Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents " + std::to_string(firstContent + k) + " 0 R>>");
    std::string data;
    for (size_t i = 0; i < imageBytes; ++i) data += "(ABC) EI Tj)"[i % 12];
    // Without a length, the data ends at the first "EI" between spaces: it holds none.
    std::string binary;
    for (size_t i = 0; i < imageBytes; ++i) binary += i % 7 ? "(ABC) Tj)E"[i % 10] : char(0x80 + i % 100);
    for (int k = 0; k < count; ++k) {
        // The first image gives its length (its data holds " EI "), the second does not.
        std::string content = "BT 72 720 Td (Scan " + std::to_string(k + 1) + ") Tj ET\n";
        content += "q 100 0 0 100 72 600 cm BI /W " + std::to_string(imageBytes) + " /H 1 /BPC 8 /CS /G /L " +
                   std::to_string(imageBytes) + " ID " + data + " EI Q\n";
        content += "q 100 0 0 100 72 400 cm BI /W 100 /H 1 /BPC 8 /CS /G ID\n" + binary.substr(0, binary.size() - 4) +
                   "\nEI Q\n";
        content += "BT 72 300 Td (after the images) Tj ET\n";
        pdf.Add(Stream("", content));
    }
    return pdf.Write();
}

// A page whose one content stream inflates to about `bytes` bytes of short text lines, then a
// page of one line.
inline std::string LargeContent(size_t bytes) {
    Pdf pdf = FlatPageTree(3, 2);
    pdf.Add("<</Type/Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents 5 0 R>>");
    pdf.Add("<</Type/Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents 6 0 R>>");
    auto line = [](size_t k) {
        char text[64];
        std::snprintf(text, sizeof text, "BT 72 %zu Td (Line %zu) Tj ET\n", 700 - (k * 7919) % 600, k + 1);
        return std::string(text);
    };
    pdf.Add(Stream("/Filter/FlateDecode", DeflatedLines(bytes / line(1000000).size(), line)));
    pdf.Add(Stream("", "BT 72 720 Td (The next page) Tj ET"));
    return pdf.Write();
}

// A page drawing the first of `count` forms, each drawing the next `fanOut` times (and showing
// "Form N" first): read as often as drawn, the forms would take fanOut to the power of their
// depth.
inline std::string FormTree(int count, int fanOut) {
    Pdf pdf = Skeleton("[3 0 R]", "", "/Contents 4 0 R/Resources <</XObject <</X 5 0 R>>>>");
    pdf.Add(Stream("", "q /X Do Q"));
    for (int k = 0; k < count; ++k) {
        std::string content = "BT 72 " + std::to_string(700 - 12 * (k % 50)) + " Td (Form " + std::to_string(k + 1) + ")Tj ET\n";
        for (int d = 0; d < fanOut; ++d) content += "q /X Do Q\n";
        const std::string next = k + 1 < count ? std::to_string(6 + k) + " 0 R" : "null";
        pdf.Add(Stream("/Type/XObject/Subtype/Form/BBox [0 0 612 792]/Resources <</XObject <</X " + next + ">>>>", content));
    }
    return pdf.Write();
}

// count pages, each showing content in a font of its own (font: its dictionary, where "SHARED"
// stands for a reference to the object shared that follows the fonts).
inline std::string PagesWithAFontEach(int count, const std::string& content, const std::string& font,
                                      const std::string& shared) {
    Pdf pdf = FlatPageTree(3, count);
    const int first = 3 + count;
    const std::string reference = std::to_string(first + 2 * count) + " 0 R";
    for (int k = 0; k < count; ++k)
        pdf.Add("<</Type/Page/Parent 2 0 R/Contents " + std::to_string(first + 2 * k) + " 0 R/Resources <</Font <</F " +
                std::to_string(first + 2 * k + 1) + " 0 R>>>>>>");
    std::string dictionary = font;
    dictionary.replace(dictionary.find("SHARED"), 6, reference);
    for (int k = 0; k < count; ++k) {
        pdf.Add(Stream("", content));
        pdf.Add(dictionary);
    }
    pdf.Add(shared);
    return pdf.Write();
}

// count pages, each showing the code 1 in a font of its own; every font names one /ToUnicode
// map that inflates to about `bytes` bytes of entries (the first maps the code 1 to "A").
inline std::string FontsSharingAMap(int count, size_t bytes) {
    const std::string head = "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                             "100 beginbfchar <0001> <0041>\n";
    return PagesWithAFontEach(count, "BT /F 10 Tf 72 700 Td <0001>Tj ET",
                              "<</Type/Font/Subtype/Type0/BaseFont/F/Encoding/Identity-H/ToUnicode SHARED"
                              "/DescendantFonts [<</Type/Font/Subtype/CIDFontType2/BaseFont/F>>]>>",
                              Stream("/Filter/FlateDecode", DeflatedRepeat("<0002> <0042>\n", bytes / 14, head)));
}

// count pages, each showing text in a Type 1 font of its own whose encoding is built into one
// embedded program shared by all, whose clear-text part claims a megabyte of "dup" lines.
inline std::string FontsSharingAProgram(int count) {
    return PagesWithAFontEach(count, "BT /F 10 Tf 72 700 Td (A)Tj ET",
                              "<</Type/Font/Subtype/Type1/BaseFont/F/FontDescriptor <</Type/FontDescriptor/FontFile SHARED>>>>",
                              Stream("/Length1 1048576/Length2 0/Length3 0/Filter/FlateDecode",
                                     DeflatedRepeat("dup 66 /B put\n", (1u << 20) / 14, "/Encoding 256 array\ndup 65 /Z put\n")));
}

// A page whose content, compressed, is prefix, count copies of unit and suffix.
inline std::string RepeatedContent(const std::string& prefix, const std::string& unit, size_t count,
                                   const std::string& suffix) {
    Pdf pdf = Skeleton("[3 0 R]", "", "/Contents 4 0 R");
    pdf.Add(Stream("/Filter/FlateDecode", DeflatedRepeat(unit, count, prefix, suffix)));
    return pdf.Write();
}

inline std::string WithEncryption(const std::string& dictionary) {
    Pdf pdf = Skeleton();
    pdf.Add(dictionary);
    return pdf.Write("/Encrypt 4 0 R/ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
}

// A one-page file with one outline item, followed by `updates` incremental updates each
// rewriting its information dictionary (object 6). With loop, the oldest update's /Prev leads
// back to the newest instead of to the file's own section.
inline std::string Updates(int updates, bool loop) {
    Pdf pdf = Skeleton("[3 0 R]", "/Outlines 4 0 R");
    pdf.Add("<</Type/Outlines/First 5 0 R/Last 5 0 R/Count 1>>");
    pdf.Add("<</Title (Only)/Parent 4 0 R/Dest [3 0 R /Fit]>>");
    pdf.Add("<</Title (Version 0)>>");
    std::string out = pdf.Write("/Info 6 0 R");
    size_t prev = std::stoul(out.substr(out.rfind("startxref\n") + 10));
    const std::string slot = "/Prev 0000000000";
    size_t firstSlot = std::string::npos;
    for (int k = 1; k <= updates; ++k) {
        const size_t object = out.size();
        out += "6 0 obj\n<</Title (Version " + std::to_string(k) + ")>>\nendobj\n";
        const size_t table = out.size();
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object);
        out += "xref\n0 1\n0000000000 65535 f \n6 1\n" + std::string(entry) + "trailer\n<</Size 7/Root 1 0 R/Info 6 0 R";
        if (firstSlot == std::string::npos) firstSlot = out.size();
        char previous[32];
        std::snprintf(previous, sizeof previous, "/Prev %010zu", prev);
        out += previous + std::string(">>\nstartxref\n") + std::to_string(table) + "\n%%EOF\n";
        prev = table;
    }
    if (loop && firstSlot != std::string::npos) {
        char previous[32];
        std::snprintf(previous, sizeof previous, "/Prev %010zu", prev);
        out.replace(firstSlot, slot.size(), previous);
    }
    return out;
}

// One page whose dictionary holds, under /Junk, arrays of 100,000 copies of unit each, about
// `bytes` of them in all: countless tiny values.
inline std::string FlatArrays(const std::string& unit, size_t bytes) {
    const size_t perArray = 100000, arrays = bytes / (unit.size() * perArray) + 1;
    std::string one = "[";
    for (size_t k = 0; k < perArray; ++k) one += unit;
    one += "]\n";
    std::string junk = "[";
    junk.reserve(arrays * one.size() + 2);
    for (size_t k = 0; k < arrays; ++k) junk += one;
    return Skeleton("[3 0 R]", "", "/Junk " + junk + "]").Write();
}

// A page tree whose kids are an array of exactly `items` zeros and then the one page.
inline std::string KidsAfterAnArrayOf(size_t items) {
    std::string zeros = "[";
    zeros.reserve(items * 2 + 2);
    for (size_t k = 0; k < items; ++k) zeros += "0 ";
    return Skeleton("[" + zeros + "] 3 0 R]").Write();
}

inline std::vector<Case> Cases() {
    std::vector<Case> cases;
    const std::string key32 = Hex(std::string(32, 'k'));
    // Cross-reference streams whose two-byte rows fill 30 MB: free, then all in use at offset 0.
    const std::string freeRows = DeflatedRepeat(std::string(2, '\0'), (15u << 20));
    const std::string usedRows = DeflatedRepeat(std::string("\x01\x00", 2), (15u << 20));
    auto rowsAfterUse = [&](const std::string& rows) {
        // The objects' own rows are in an older section, reached through /Prev.
        std::string out = WithXrefStream(Skeleton(), "", "", "", true);
        const size_t older = out.rfind("startxref\n");
        const size_t olderAt = std::stoul(out.substr(older + 10));
        out.resize(older);
        const size_t newer = out.size();
        out += "9 0 obj\n" + Stream("/Type/XRef/Size 100000000/W [1 1 0]/Filter/FlateDecode/Prev " + std::to_string(olderAt), rows) +
               "\nendobj\nstartxref\n" + std::to_string(newer) + "\n%%EOF\n";
        return out;
    };
    Pdf sharedKids = Skeleton("5 0 R");
    sharedKids.Add("null");
    sharedKids.Add("[<</Kids 5 0 R>> <</Kids 5 0 R>> 3 0 R]");
    Pdf sharedDests = Skeleton("[3 0 R]", "/Names <</Dests 4 0 R>>/Outlines 6 0 R");
    sharedDests.Add("<</Kids 5 0 R>>");
    sharedDests.Add("[<</Kids 5 0 R>> <</Kids 5 0 R>> <</Names [(here) [3 0 R /Fit]]>>]");
    sharedDests.Add("<</Type/Outlines/First 7 0 R/Last 7 0 R/Count 1>>");
    sharedDests.Add("<</Title (Here)/Parent 6 0 R/Dest (here)>>");
    Pdf predictor = Skeleton("[3 0 R]", "", "/Contents 4 0 R");
    const std::string bigRows = "/DecodeParms <</Predictor 12/Colors 32/BitsPerComponent 16/Columns 16777216>>";
    predictor.Add(Stream("/Filter/FlateDecode" + bigRows, Deflate(std::string(1, '\2'))));
    Pdf emptyStrings = Skeleton("[3 0 R]", "", "/Contents 4 0 R");
    emptyStrings.Add(Stream("/Filter/FlateDecode", DeflatedRepeat("()", (60u << 20) / 2)));
    std::string junk(129, 'J');
    junk[128] = '\n';

    cases.push_back({"3,000 streams each of whose /Length refers to the next", LengthChain(3000), 1, "", false});
    cases.push_back({"a page tree whose nodes share one array of kids", sharedKids.Write(), 1, "", false});
    cases.push_back({"a destination name tree whose nodes share one array of kids", sharedDests.Write(), 1, "", false});
    cases.push_back({"2,000 objects in an object stream inflating too far", OversizedObjectStream(2000), 1, "", false});
    cases.push_back({"1,000 sections naming one oversized cross-reference stream", SectionsNamingAnOversizedStream(1000), 1, "", false});
    cases.push_back({"5,000 pages sharing one oversized content stream", SharedOversizedContent(5000), 5000, "", false});
    cases.push_back({"a predictor row of a gibibyte from one byte",
                     WithXrefStream(predictor, "", "", "", true, bigRows), 1, "", true});
    cases.push_back({"30 MB of free cross-reference rows", rowsAfterUse(freeRows), 1, "", false});
    cases.push_back({"30 MB of cross-reference rows in use", rowsAfterUse(usedRows), 1, "", true});
    cases.push_back({"4,000 outline titles sharing a 250 KB string", SharedTitle(4000, 250000), 1, "", false});
    cases.push_back({"100,000 /ID elements sharing a 100 KB string", SharedIdElements(100000, 100000), 1, "", false});
    cases.push_back({"a content stream of 30 million empty strings", emptyStrings.Write(), 1, "", false});
    cases.push_back({"20,000 pages with no endstream after them", NoEndstream(20000), 20000, "", false});
    cases.push_back({"encryption without /O and /U", WithEncryption("<</Filter/Standard/V 1/R 2/P -4>>"), -1,
                     kDamagedEncryption, false});
    cases.push_back({"encryption with a one-byte /O",
                     WithEncryption("<</Filter/Standard/V 2/R 3/Length 128/O (x)/U " + key32 + "/P -4>>"), -1,
                     kDamagedEncryption, false});
    cases.push_back({"revision 6 encryption with junk values",
                     WithEncryption("<</Filter/Standard/V 5/R 6/Length 256/O (x)/U (u)/OE (o)/UE (e)/P -4"
                                    "/CF <</StdCF <</CFM/AESV3/Length 32>>>>/StmF/StdCF/StrF/StdCF>>"),
                     -1, kDamagedEncryption, false});
    cases.push_back({"AES-256 under revision 4",
                     WithEncryption("<</Filter/Standard/V 4/R 4/Length 128/O " + key32 + "/U " + key32 +
                                    "/P -4/CF <</StdCF <</CFM/AESV3/Length 32>>>>/StmF/StdCF/StrF/StdCF>>"),
                     -1, kUnsupportedEncryption, false});
    cases.push_back({"permissions of 1e300",
                     WithEncryption("<</Filter/Standard/V 2/R 3/Length 128/O " + key32 + "/U " + key32 + "/P 1e300>>"),
                     -1, kDamagedEncryption, false});
    cases.push_back({"129 bytes before the header", junk + Skeleton().Write(), 1, "", false});

    // Update chains too long or looping, countless tiny values, and encryption told by its cause.
    // The chains and the values past what the file's size may hold are read as a damaged file is.
    cases.push_back({"1,023 incremental updates", Updates(1023, false), 1, "", false});
    cases.push_back({"1,024 incremental updates", Updates(1024, false), 1, "", true});
    cases.push_back({"a /Prev loop of 7,000 sections", Updates(7000, true), 1, "", true});
    cases.push_back({"2 MB of empty arrays in a page", FlatArrays("[] ", 2u << 20), 1, "", true});
    cases.push_back({"2 MB of small numbers in a page", FlatArrays("7 ", 2u << 20), 1, "", true});
    cases.push_back({"2 MB of strings and names in a page", FlatArrays("(s)/n ", 2u << 20), 1, "", true});
    cases.push_back({"kids after an array of 1,048,576 zeros", KidsAfterAnArrayOf(1u << 20), 1, "", true});
    cases.push_back({"encryption /V 3 /R 3",
                     WithEncryption("<</Filter/Standard/V 3/R 3/Length 128/O " + key32 + "/U " + key32 + "/P -4>>"), -1,
                     kUnsupportedEncryption, false});
    {
        Pdf missing = Skeleton();
        cases.push_back({"/Encrypt naming an object the file does not define",
                         missing.Write("/Encrypt 9 0 R/ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]"),
                         1, "", false});
        Pdf null = Skeleton();
        null.Add("null");
        cases.push_back({"/Encrypt naming an object defined as null",
                         null.Write("/Encrypt 4 0 R/ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]"),
                         1, "", false});
    }
    // The page text the plug-in shows.
    cases.push_back({"a TeX-like manual of 800 pages", TexLikeManual(800), 800, "", false, nullptr, "End of page 800"});
    cases.push_back({"1 MB of inline images", InlineImages(16, 32768), 16, "", false, "Scan 1", "after the images", 2});
    cases.push_back({"a content stream inflating to 80 MB", LargeContent(80u << 20), 2, "", false, kTextNotKeptNote,
                     "The next page", 1});
    cases.push_back({"a LuaTeX-like manual of 800 pages", TexLikeManual(800, true), 800, "", false, nullptr, "End of page 800"});
    // The walks of the page text: forms in forms, fonts and their maps and programs, strings,
    // saved states.
    cases.push_back({"forms each drawing the next eight times, 1,000 deep", FormTree(1000, 8), 1, "", false, "Form 1",
                     "Form 16", 16});
    cases.push_back({"5,000 fonts sharing one map of 60 MB", FontsSharingAMap(5000, 60u << 20), 5000, "", false, "A", "A", 1});
    cases.push_back({"5,000 fonts sharing one embedded program of a megabyte", FontsSharingAProgram(5000), 5000, "", false,
                     "Z", "Z", 1});
    cases.push_back({"10 million saved states", RepeatedContent("BT 72 700 Td (Saved)Tj ET\n", "q ", 10000000, ""), 1, "",
                     false, "Saved", "Saved", 1});
    cases.push_back({"a string of 60 MB shown",
                     RepeatedContent("BT 72 700 Td (", "A", 60u << 20, ")Tj 0 -20 Td (After)Tj ET"), 1, "", false, nullptr,
                     "After", 2});
    return cases;
}

} // namespace hostilepdf
