// Texts of the viewer (titles, note texts) in the plug-ins' character fields and memos.
//
// The viewer hands PDF text: PDFDocEncoding bytes, or UTF-16BE (or UTF-8) after its byte order
// mark. UTF-16 holds NUL bytes, which no character field keeps, so a text is stored as Unicode
// in one of two forms, both valid in the tables' declared code page (1252) for any dBASE reader:
// - plain: its code page 1252 bytes, when that code page holds every character (ASCII and
//   Latin-1 titles are stored byte for byte as they always were);
// - marked: UTF-7 (RFC 2152, ASCII only) of the byte order mark and the text, so it begins with
//   "+/v", every run of base64 closed by "-"; for every other text, and for a plain text that
//   would itself begin with "+/v" or with the bytes FE FF.
// A stored text reads back as the same characters. Reading also takes what earlier versions
// stored: a text beginning FE FF is UTF-16BE after its byte order mark (a field's trailing blank
// lost from its last unit is put back); a text that is not wholly in the marked form is plain,
// and the bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), which only the viewer's
// own bytes stored as they were can hold, are read as PDFDocEncoding.
#pragma once
#include <cstddef>
#include <string>

namespace plugin {

// The characters of PDF text (PDFDocEncoding, or UTF-16BE or UTF-8 after their marks).
std::wstring PdfTextToUnicode(const std::string& pdf);
// PDF text of the characters: single bytes where PDFDocEncoding and Latin-1 agree on every
// character (so any reader of either takes them alike), else UTF-16BE after its mark.
std::string UnicodeToPdfText(const std::wstring& text);
// PDF text of the characters: PDFDocEncoding bytes where it holds every character (so text the
// viewer gave as single bytes goes back as the same bytes), else UTF-16BE after its mark.
std::string UnicodeToPdfDocText(const std::wstring& text);
// UTF-16BE after its mark.
std::string UnicodeToUtf16Pdf(const std::wstring& text);

// The stored form of the text's first maxChars characters, cut further at whole characters until
// it takes at most maxBytes bytes.
std::string StoreText(const std::wstring& text, size_t maxChars, size_t maxBytes);
// The characters of a stored text (either form, or the earlier UTF-16 form).
std::wstring StoredTextToUnicode(const std::string& stored);
// The same for a character field's text read over its whole width, trailing blanks taken off.
// The earlier UTF-16 form then ends in one of two ways: cut by the field's width (an odd byte
// count over the whole width: the half unit left is no character), or followed by blanks (an
// odd count after them: the last unit's low byte was a blank).
std::wstring StoredFieldToUnicode(const std::string& trimmed, size_t width);

// The UTF-7 of a text and back (the marked form without its mark); exposed for tests.
std::string EncodeUtf7(const std::wstring& text);
std::wstring DecodeUtf7(const std::string& utf7);

} // namespace plugin
