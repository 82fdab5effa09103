// CTessBrowserDoc: the browser's pseudo-document; it stores nothing.
#pragma once
#include "framework.h"

class CTessBrowserDoc : public CDocument {
    DECLARE_DYNCREATE(CTessBrowserDoc)
public:
    BOOL OnOpenDocument(const char* lpszPathName) override;
    void Serialize(CArchive&) override {}
};
