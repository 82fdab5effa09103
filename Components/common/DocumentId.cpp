#include "DocumentId.h"

#include <cstdio>
#include <cstring>

#include "PluginFrame.h"

namespace plugin {

std::string FormatDocumentId(const uint8_t bytes[kDocumentIdBytes]) {
    std::string id;
    for (int i = 0; i < kDocumentIdBytes; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%i", static_cast<int>(bytes[i]));
        id += number;
    }
    return id;
}

void ReadDocumentIdBytes(VpPDDoc doc, uint8_t bytes[kDocumentIdBytes]) {
    std::memset(bytes, 0, kDocumentIdBytes);
    VP_ENTRY(PDModel, DocGetID, tables().pdmodel)(doc, 0, bytes, kDocumentIdBytes);
}

std::string DocumentId(VpPDDoc doc) {
    uint8_t bytes[kDocumentIdBytes];
    ReadDocumentIdBytes(doc, bytes);
    return FormatDocumentId(bytes);
}

} // namespace plugin
