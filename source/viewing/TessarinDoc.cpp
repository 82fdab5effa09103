#include "TessarinDoc.h"

IMPLEMENT_DYNCREATE(CTessarinDoc, CDocument)

BOOL CTessarinDoc::OnOpenDocument(const char*) { return TRUE; }
