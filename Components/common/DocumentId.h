// The document identifier that keys the plug-ins' table rows: the first 5 bytes of a PDF's
// permanent file identifier, each written as an unsigned decimal number, concatenated
// (bytes 10, 255, 0, 123, 1 give "1025501231"; 5 to 15 characters).
#pragma once
#include <cstdint>
#include <string>

#include "viewerplugin.h"

namespace plugin {

constexpr int kDocumentIdBytes = 5;

std::string FormatDocumentId(const uint8_t bytes[kDocumentIdBytes]);

// Asks the viewer for 5 bytes of element 0 of the document's identifier (bytes it does not fill
// stay 0). A viewer error raised by the call goes to the caller's exception frame.
void ReadDocumentIdBytes(VpPDDoc doc, uint8_t bytes[kDocumentIdBytes]);

// Both steps: the identifier text of a document.
std::string DocumentId(VpPDDoc doc);

// The key of a document's rows: its identifier text; for a document without an identifier
// (many producers write none), the content key of its file, so that no two such documents share
// rows. Empty when the viewer gives neither.
std::string DocumentKey(VpPDDoc doc);

// The content key of a file: "F" and the first 19 hexadecimal digits of the SHA-256 digest of its
// bytes (20 characters, the width of the tables' identifier fields; an identifier text is digits
// only, so the two never meet). Empty when the file cannot be read.
std::string ContentKey(const std::string& path);
// Whether a key of rows is a content key.
bool IsContentKey(const std::string& key);

// The file name a document was opened by (the viewer's display path); empty when the viewer
// gives none.
std::string DocumentPath(VpPDDoc doc);
// The key of a file name: "N" and the first 19 hexadecimal digits of the SHA-256 digest of the
// path in capitals (a file's name in any case gives the same key); empty for an empty path.
std::string NameKey(const std::string& path);

} // namespace plugin
