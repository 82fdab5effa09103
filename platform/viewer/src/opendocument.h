// Opening a PDF file: its bytes read once for the page count, the outline and the identifier, a
// window made for it, and the plug-ins told (of a failure as well), then of the page shown.
#pragma once
#include <string>

#include "pdfinfo.h"
#include "pdfstructure.h"
#include "viewersession.h"

namespace viewer {

// Opens fullPath in a window of its own (shown with showCmd), with the pages its page tree leads
// to. Null, with why set to the reason, when the file cannot be read, is no PDF document, needs
// a password, is encrypted in a way not read or with damaged encryption data, nests too deeply
// or gets no window. A damaged file
// opens with what could be recovered, and the viewer's log says so.
DocumentPtr OpenPdfDocument(ViewerSession& session, const std::string& fullPath, int showCmd, std::string& why);

} // namespace viewer
