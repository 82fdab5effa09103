#include "opendocument.h"

#include <climits>
#include <string>

#include "documentwindow.h"
#include "host/pluginhost.h"
#include "pdfvalue.h"

namespace viewer {

DocumentPtr OpenPdfDocument(ViewerSession& session, const std::string& fullPath, int showCmd, std::string& why) {
    std::string bytes;
    DocumentPtr doc;
    if (!ReadFileBytes(fullPath, bytes)) {
        why = "it cannot be found or read";
    } else {
        // Whether it is a PDF file is told by its first kilobyte; the reader below reads the rest.
        PdfInfo info = InspectPdf(bytes.data(), bytes.size() < kPdfHeaderRoom ? bytes.size() : kPdfHeaderRoom);
        if (!info.isPdf) {
            why = "it is not a PDF document";
        } else {
            PdfStructure structure = ReadPdfStructure(bytes.data(), bytes.size());
            std::string().swap(bytes);
            if (structure.tooDeep) {
                why = "its objects nest more than " + std::to_string(pdf::kMaxNesting) + " levels deep";
            } else if (structure.needsPassword) {
                why = "it is protected by a password";
            } else if (structure.unsupportedEncryption) {
                why = "it is encrypted in a way this viewer cannot read";
            } else if (structure.damagedEncryption) {
                why = "its encryption data is damaged";
            } else {
                if (structure.damaged) {
                    const std::string line = "The file \"" + fullPath +
                                             "\" is damaged: its pages and bookmarks were recovered from the objects it holds.";
                    if (session.host) session.host->Log(line);
                    else session.messages.push_back(line);
                }
                auto model = std::make_unique<DocumentModel>(structure, structure.pageCount);
                doc = std::make_shared<ViewerDocument>(fullPath, std::move(model));
                if (!DocumentWindow::Open(session, doc, showCmd)) {
                    why = "no window can be made for it";
                    doc.reset();
                }
            }
        }
    }
    if (session.host) {
        session.host->DocumentOpened(doc, doc ? 0 : VP_ERR_PDMODEL(VP_ERR_GENERAL));
        // The page view's first drawing is a change of page as any later one: the plug-ins learn
        // of the page shown at opening (unless a handler closed the document meanwhile).
        if (doc && doc->pageCount() > 0) session.host->PageChanged(doc);
    }
    return doc;
}

} // namespace viewer
