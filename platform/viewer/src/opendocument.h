// Opening a PDF file: its bytes read once for the page count, the outline and the identifier, a
// window made for it, and the plug-ins told (of a failure as well).
#pragma once
#include <string>

#include "viewersession.h"

namespace viewer {

// Opens fullPath in a window of its own (shown with showCmd). Null, with why set to the reason,
// when the file cannot be read, is no PDF document or gets no window.
DocumentPtr OpenPdfDocument(ViewerSession& session, const std::string& fullPath, int showCmd, std::string& why);

} // namespace viewer
