// CAcroPDDoc: a document of the viewer, from a document window.
#pragma once
#include "framework.h"

class CAcroPDDoc : public COleDispatchDriver {
public:
    CAcroPDDoc() = default;
    explicit CAcroPDDoc(LPDISPATCH lpDispatch) : COleDispatchDriver(lpDispatch) {}
    long GetNumPages();
};
