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

} // namespace plugin
