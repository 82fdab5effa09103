// PDF text strings: UTF-16BE with its byte order mark, UTF-8 with its byte order mark, or
// PDFDocEncoding (a single byte a character).
#pragma once
#include <string>

namespace pdf {

// The text as UTF-16.
std::wstring DecodeText(const std::string& bytes);

// UTF-16 text as a PDF text string: PDFDocEncoding where that holds every character the same
// way as Latin-1 does (ASCII and U+00A1 to U+00FF) and the bytes do not begin as a byte order
// mark ("\xfe\xff" or "\xef\xbb\xbf"), otherwise UTF-16BE with its byte order mark.
std::string EncodeText(const std::wstring& text);

// PDF text in UTF-16BE with its byte order mark when it is UTF-8 text (which readers of the
// older forms do not know); any other text as it is.
std::string WithoutUtf8(const std::string& bytes);

} // namespace pdf
