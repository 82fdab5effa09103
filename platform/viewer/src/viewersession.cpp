/*
 * Turns a document's page and tells the plug-in host only when the page really changed.
 */
#include "viewersession.h"

#include "host/pluginhost.h"

namespace viewer {

bool GoToPage(ViewerSession& session, const DocumentPtr& doc, int page) {
    if (!doc) return false;
    int before = doc->currentPage();
    if (!doc->GoTo(page)) return false;
    if (session.host && page != before) session.host->PageChanged(doc);
    return true;
}

} // namespace viewer
