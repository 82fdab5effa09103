// CTessarinDoc: one PDF document window's document.
#pragma once
#include "framework.h"

class CTessarinDoc : public CDocument {
    DECLARE_DYNCREATE(CTessarinDoc)
public:
    BOOL OnOpenDocument(const char* lpszPathName) override;
};
