/*
 * Converts PDF text strings between bytes and UTF-16. DecodeText picks the form by the leading
 * bytes, and EncodeText writes single bytes only when they read back through the same mapping
 * unchanged, else switching to Utf16Be. WithoutUtf8 chains the two to rewrite UTF-8 strings.
 */
#include "pdftext.h"

#include <windows.h>

namespace pdf {
namespace {

// PDFDocEncoding's characters 0x18 to 0x1f and 0x80 to 0xa0 (0x7f, 0x9f and 0xad are not
// defined; the rest is Latin-1).
const wchar_t kAccents[8] = {0x02d8, 0x02c7, 0x02c6, 0x02d9, 0x02dd, 0x02db, 0x02da, 0x02dc};
const wchar_t kHigh[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203a, 0x2212,
    0x2030, 0x201e, 0x201c, 0x201d, 0x2018, 0x2019, 0x201a, 0x2122, 0xfb01, 0xfb02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017d, 0x0131, 0x0142, 0x0153, 0x0161, 0x017e, 0xfffd, 0x20ac};

// True only when the first three bytes are the UTF-8 byte order mark; shorter input is never
// marked.
bool HasUtf8Mark(const std::string& b) {
    return b.size() >= 3 && (unsigned char)b[0] == 0xef && (unsigned char)b[1] == 0xbb && (unsigned char)b[2] == 0xbf;
}

// Each unit goes high byte first after the mark, so empty text gives just the two mark bytes.
std::string Utf16Be(const std::wstring& text) {
    std::string out = "\xfe\xff";
    for (wchar_t c : text) {
        out.push_back(static_cast<char>((c >> 8) & 0xff));
        out.push_back(static_cast<char>(c & 0xff));
    }
    return out;
}

} // namespace

std::wstring DecodeText(const std::string& bytes) {
    std::wstring out;
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xfe && (unsigned char)bytes[1] == 0xff) {
        // The loop needs a full pair, so an odd trailing byte is dropped: "\xfe\xff\x00\x41\x00"
        // gives L"A".
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<wchar_t>(((unsigned char)bytes[i] << 8) | (unsigned char)bytes[i + 1]));
        return out;
    }
    if (HasUtf8Mark(bytes)) {
        const int length = static_cast<int>(bytes.size() - 3);
        // The first call only measures; a count of zero leaves out empty.
        int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, length, nullptr, 0);
        if (n > 0) {
            out.resize(static_cast<size_t>(n));
            MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, length, &out[0], n);
        }
        return out;
    }
    for (unsigned char c : bytes) {
        if (c >= 0x18 && c < 0x20) out.push_back(kAccents[c - 0x18]);
        else if (c >= 0x80 && c <= 0xa0) out.push_back(kHigh[c - 0x80]);
        else if (c == 0x7f || c == 0xad) out.push_back(0xfffd);
        else out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

std::string EncodeText(const std::wstring& text) {
    std::string single;
    for (wchar_t c : text) {
        // One character the byte mapping would alter sends the whole text to UTF-16, e.g. L"a€",
        // since 0x20ac is above 0xff.
        if ((c >= 0x18 && c < 0x20) || c == 0x7f || (c >= 0x80 && c <= 0xa0) || c == 0xad || c > 0xff) return Utf16Be(text);
        single.push_back(static_cast<char>(c));
    }
    // Single bytes that begin as a byte order mark would be read back as Unicode.
    if (single.compare(0, 2, "\xfe\xff") == 0 || HasUtf8Mark(single)) return Utf16Be(text);
    return single;
}

std::string WithoutUtf8(const std::string& bytes) {
    return HasUtf8Mark(bytes) ? Utf16Be(DecodeText(bytes)) : bytes;
}

} // namespace pdf
