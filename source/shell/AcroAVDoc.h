// CAcroAVDoc: a document window of the viewer, from CAcroApp.
#pragma once
#include "framework.h"

class CAcroAVDoc : public COleDispatchDriver {
public:
    CAcroAVDoc() = default;
    explicit CAcroAVDoc(LPDISPATCH lpDispatch) : COleDispatchDriver(lpDispatch) {}
    CString GetTitle();
    LPDISPATCH GetPDDoc();
    LPDISPATCH GetAVPageView();
};
