/*
 * Opening a document always succeeds and reads nothing from the path.
 */
#include "TessBrowserDoc.h"

IMPLEMENT_DYNCREATE(CTessBrowserDoc, CDocument)

BOOL CTessBrowserDoc::OnOpenDocument(const char*) { return TRUE; }
