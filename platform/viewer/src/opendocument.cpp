#include "opendocument.h"

#include <climits>
#include <string>

#include "documentwindow.h"
#include "host/pluginhost.h"
#include "pdfobjects.h"

namespace viewer {

int BelievedPageCount(const PdfInfo& info, const PdfStructure& structure) {
    const long long found = structure.pageCount;
    const long long seen = info.pageDictionaries > found ? info.pageDictionaries : found;
    const long long room = static_cast<long long>(structure.hiddenObjectRoom > INT_MAX ? INT_MAX : structure.hiddenObjectRoom);
    const long long held = seen + room;
    if (info.pageCount <= 0) return static_cast<int>(found);
    const long long pages = info.pageCount < held ? info.pageCount : held;
    return static_cast<int>(pages > INT_MAX ? INT_MAX : pages);
}

DocumentPtr OpenPdfDocument(ViewerSession& session, const std::string& fullPath, int showCmd, std::string& why) {
    std::string bytes;
    DocumentPtr doc;
    if (!ReadFileBytes(fullPath, bytes)) {
        why = "it cannot be found or read";
    } else {
        PdfInfo info = InspectPdf(bytes.data(), bytes.size());
        if (!info.isPdf) {
            why = "it is not a PDF document";
        } else {
            PdfStructure structure = ReadPdfStructure(bytes.data(), bytes.size());
            std::string().swap(bytes);
            if (structure.tooDeep) {
                why = "its objects nest more than " + std::to_string(pdf::kMaxNesting) + " levels deep";
            } else {
                auto model = std::make_unique<DocumentModel>(structure, BelievedPageCount(info, structure));
                doc = std::make_shared<ViewerDocument>(fullPath, std::move(model));
                if (!DocumentWindow::Open(session, doc, showCmd)) {
                    why = "no window can be made for it";
                    doc.reset();
                }
            }
        }
    }
    if (session.host) session.host->DocumentOpened(doc, doc ? 0 : VP_ERR_PDMODEL(VP_ERR_GENERAL));
    return doc;
}

} // namespace viewer
