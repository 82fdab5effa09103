#include "opendocument.h"

#include "documentwindow.h"
#include "host/pluginhost.h"
#include "pdfinfo.h"
#include "pdfstructure.h"

namespace viewer {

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
            auto model = std::make_unique<DocumentModel>(ReadPdfStructure(bytes.data(), bytes.size()), info.pageCount);
            std::string().swap(bytes);
            doc = std::make_shared<ViewerDocument>(fullPath, std::move(model));
            if (!DocumentWindow::Open(session, doc, showCmd)) {
                why = "no window can be made for it";
                doc.reset();
            }
        }
    }
    if (session.host) session.host->DocumentOpened(doc, doc ? 0 : VP_ERR_PDMODEL(VP_ERR_GENERAL));
    return doc;
}

} // namespace viewer
