#include "StoredText.h"

#include <windows.h>

namespace plugin {
namespace {

const UINT kTableCodePage = 1252;   // the code page the tables declare
const char* const kMark = "+/v";    // how the UTF-7 of the byte order mark begins
const char* const kUtf16Mark = "\xFE\xFF";   // how the earlier UTF-16 form begins
const wchar_t kByteOrderMark = 0xFEFF;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// PDFDocEncoding where it is not Latin-1: 0x18-0x1F and 0x80-0xA0 (0x7F, 0x9F and 0xAD name no
// character and are taken as Latin-1).
wchar_t PdfDocChar(unsigned char c) {
    static const wchar_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    static const wchar_t kHigh[33] = {
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};
    if (c >= 0x18 && c <= 0x1F) return kLow[c - 0x18];
    if (c >= 0x80 && c <= 0xA0) return kHigh[c - 0x80];
    return c;
}

// Characters that PDFDocEncoding and Latin-1 both give by the same single byte.
bool SameInPdfDocAndLatin1(wchar_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF && c != 0xAD);
}

// Characters that the plain form keeps: printable in code page 1252 (no NUL, no memo end 0x1A,
// no C1 controls, which 1252 leaves undefined).
bool PlainCandidate(wchar_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || c >= 0x20;
}

std::wstring FromCodePage(UINT codePage, const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), &wide[0], n);
    return wide;
}

// The plain form's characters: code page 1252, whose five undefined bytes can only be the
// viewer's own PDFDocEncoding bytes that earlier versions stored as they were.
std::wstring PlainToUnicode(const std::string& bytes) {
    static const wchar_t k1252[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    std::wstring out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        unsigned char c = (unsigned char)b;
        if (c < 0x80 || c > 0x9F) out.push_back(c);
        else out.push_back(k1252[c - 0x80] ? k1252[c - 0x80] : PdfDocChar(c));
    }
    return out;
}

bool ToCodePage1252(const std::wstring& text, std::string* bytes) {
    bytes->clear();
    for (wchar_t c : text) {
        if (!PlainCandidate(c) || (c >= 0x7F && c <= 0x9F)) return false;
    }
    if (text.empty()) return true;
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(kTableCodePage, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), nullptr, 0,
                                nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return false;
    bytes->assign(size_t(n), '\0');
    WideCharToMultiByte(kTableCodePage, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), &(*bytes)[0], n,
                        nullptr, &usedDefault);
    // Only a form that reads back as the same characters is plain.
    return !usedDefault && PlainToUnicode(*bytes) == text;
}

// The byte of a character in PDFDocEncoding; false when it has none.
bool PdfDocByte(wchar_t c, char* byte) {
    if (c < 0x100 && PdfDocChar((unsigned char)c) == c) {
        *byte = char(c);
        return true;
    }
    for (unsigned b = 0x18; b <= 0xA0; ++b) {
        if (PdfDocChar((unsigned char)b) == c) {
            *byte = char(b);
            return true;
        }
    }
    return false;
}

// Single bytes that begin as a byte order mark would be read as Unicode.
bool BeginsAsAMark(const std::string& single) {
    return StartsWith(single, "\xFE\xFF") || StartsWith(single, "\xEF\xBB\xBF");
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// RFC 2152's directly encoded characters (set D and the blanks).
bool Direct(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')) return true;
    switch (c) {
    case L'\'': case L'(': case L')': case L',': case L'-': case L'.': case L'/': case L':': case L'?':
    case L' ': case L'\t': case L'\r': case L'\n':
        return true;
    default:
        return false;
    }
}

bool PairAt(const std::wstring& text, size_t i) {
    return text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

// The number of UTF-16 units of the first `chars` characters (a surrogate pair is one).
size_t UnitsOfChars(const std::wstring& text, size_t chars) {
    size_t i = 0;
    for (size_t k = 0; k < chars && i < text.size(); ++k) i += PairAt(text, i) ? 2 : 1;
    return i;
}

size_t CharCount(const std::wstring& text) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++chars) i += PairAt(text, i) ? 2 : 1;
    return chars;
}

// The UTF-16 units of UTF-7. strict: only as EncodeUtf7 writes it (directly encoded characters,
// "+-", and runs of base64 closed by "-" that end on a whole unit, fewer than 6 bits left over),
// false for any other text; else every byte not in a run is taken as a character of its own.
bool Utf7ToUnicode(const std::string& utf7, bool strict, std::wstring* text) {
    std::wstring& out = *text;
    out.clear();
    size_t i = 0;
    while (i < utf7.size()) {
        char c = utf7[i++];
        if (c != '+') {
            if (strict && ((unsigned char)c >= 0x80 || !Direct(wchar_t(c)))) return false;
            out.push_back(wchar_t((unsigned char)c));
            continue;
        }
        if (i < utf7.size() && utf7[i] == '-') {
            out.push_back(L'+');
            ++i;
            continue;
        }
        unsigned bits = 0, count = 0;
        size_t digits = 0;
        for (int v; i < utf7.size() && (v = Base64Value(utf7[i])) >= 0; ++i, ++digits) {
            bits = (bits << 6) | unsigned(v);
            count += 6;
            if (count >= 16) {
                count -= 16;
                out.push_back(wchar_t((bits >> count) & 0xFFFF));
            }
            bits &= (1u << count) - 1;
        }
        const bool closed = i < utf7.size() && utf7[i] == '-';
        // The bits after the last whole unit are dropped, whatever their value, as other
        // writers of the form may leave them.
        if (strict && (digits == 0 || count >= 6 || !closed)) return false;
        if (closed) ++i;
    }
    return true;
}

std::string StoredForm(const std::wstring& text) {
    std::string plain;
    if (ToCodePage1252(text, &plain) && !StartsWith(plain, kMark) && !StartsWith(plain, kUtf16Mark))
        return plain;
    return EncodeUtf7(std::wstring(1, kByteOrderMark) + text);
}

} // namespace

std::wstring PdfTextToUnicode(const std::string& pdf) {
    std::wstring out;
    if (pdf.size() >= 2 && (unsigned char)pdf[0] == 0xFE && (unsigned char)pdf[1] == 0xFF) {
        for (size_t i = 2; i + 1 < pdf.size(); i += 2)
            out.push_back(wchar_t(((unsigned char)pdf[i] << 8) | (unsigned char)pdf[i + 1]));
        return out;
    }
    if (StartsWith(pdf, "\xEF\xBB\xBF")) return FromCodePage(CP_UTF8, pdf.substr(3));
    for (char c : pdf) out.push_back(PdfDocChar((unsigned char)c));
    return out;
}

std::string UnicodeToUtf16Pdf(const std::wstring& text) {
    std::string out = "\xFE\xFF";
    for (wchar_t c : text) {
        out.push_back(char((c >> 8) & 0xFF));
        out.push_back(char(c & 0xFF));
    }
    return out;
}

std::string UnicodeToPdfText(const std::wstring& text) {
    std::string single;
    for (wchar_t c : text) {
        if (!SameInPdfDocAndLatin1(c)) return UnicodeToUtf16Pdf(text);
        single.push_back(char(c));
    }
    return BeginsAsAMark(single) ? UnicodeToUtf16Pdf(text) : single;
}

std::string UnicodeToPdfDocText(const std::wstring& text) {
    std::string single(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        if (!PdfDocByte(text[i], &single[i])) return UnicodeToUtf16Pdf(text);
    }
    return BeginsAsAMark(single) ? UnicodeToUtf16Pdf(text) : single;
}

std::string EncodeUtf7(const std::wstring& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        wchar_t c = text[i];
        if (Direct(c)) {
            out.push_back(char(c));
            ++i;
        } else if (c == L'+') {
            out += "+-";
            ++i;
        } else {
            // A run of the characters that are neither, as base64 of their UTF-16 units, always
            // closed by "-".
            out.push_back('+');
            unsigned bits = 0, count = 0;
            for (; i < text.size() && !Direct(text[i]) && text[i] != L'+'; ++i) {
                bits = (bits << 16) | unsigned(text[i]);
                count += 16;
                while (count >= 6) {
                    count -= 6;
                    out.push_back(kBase64[(bits >> count) & 0x3F]);
                }
                bits &= (1u << count) - 1;
            }
            if (count > 0) out.push_back(kBase64[(bits << (6 - count)) & 0x3F]);
            out.push_back('-');
        }
    }
    return out;
}

std::wstring DecodeUtf7(const std::string& utf7) {
    std::wstring text;
    Utf7ToUnicode(utf7, false, &text);
    return text;
}

std::string StoreText(const std::wstring& text, size_t maxChars, size_t maxBytes) {
    std::wstring kept = text.substr(0, UnitsOfChars(text, maxChars));
    for (;;) {
        std::string stored = StoredForm(kept);
        if (stored.size() <= maxBytes || kept.empty()) return stored.size() <= maxBytes ? stored : std::string();
        kept.resize(UnitsOfChars(kept, CharCount(kept) - 1));
    }
}

namespace {

// The characters of a text wholly in the marked form, the byte order mark first; false for any
// other text.
bool DecodeMarked(const std::string& stored, std::wstring* text) {
    std::wstring out;
    if (!StartsWith(stored, kMark) || !Utf7ToUnicode(stored, true, &out) || out.empty() || out[0] != kByteOrderMark)
        return false;
    text->assign(out, 1, std::wstring::npos);
    return true;
}

// The earlier UTF-16 form: UTF-16BE after its mark. A field drops trailing blanks, so a last
// unit that lost its low byte 0x20 gets it back.
std::wstring EarlierUtf16(const std::string& stored) {
    std::string units = stored.substr(2);
    if (units.size() % 2) units.push_back(' ');
    std::wstring out;
    for (size_t i = 0; i + 1 < units.size(); i += 2)
        out.push_back(wchar_t(((unsigned char)units[i] << 8) | (unsigned char)units[i + 1]));
    return out;
}

} // namespace

std::wstring StoredFieldToUnicode(const std::string& trimmed, size_t width) {
    if (StartsWith(trimmed, kUtf16Mark) && trimmed.size() % 2 && trimmed.size() >= width)
        return EarlierUtf16(trimmed.substr(0, trimmed.size() - 1));
    return StoredTextToUnicode(trimmed);
}

std::wstring StoredTextToUnicode(const std::string& stored) {
    if (StartsWith(stored, kUtf16Mark)) return EarlierUtf16(stored);
    std::wstring text;
    if (DecodeMarked(stored, &text)) return text;
    return PlainToUnicode(stored);
}

} // namespace plugin
