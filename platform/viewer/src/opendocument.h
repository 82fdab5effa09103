// Opening a PDF file: its bytes read once for the page count, the outline and the identifier, a
// window made for it, and the plug-ins told (of a failure as well).
#pragma once
#include <string>

#include "pdfinfo.h"
#include "pdfstructure.h"
#include "viewersession.h"

namespace viewer {

// The pages of a document: the count its page tree claims, believed only as far as the file
// holds page objects (those its page tree leads to or the page dictionaries it holds, and room
// for those packed into compressed object streams); the pages found when it claims none.
int BelievedPageCount(const PdfInfo& info, const PdfStructure& structure);

// Opens fullPath in a window of its own (shown with showCmd). Null, with why set to the reason,
// when the file cannot be read, is no PDF document or gets no window.
DocumentPtr OpenPdfDocument(ViewerSession& session, const std::string& fullPath, int showCmd, std::string& why);

} // namespace viewer
