/*
 * Calls the viewer document window's automation methods by dispatch id through InvokeHelper, each
 * returning the value the call gave back.
 */
#include "AcroAVDoc.h"

CString CAcroAVDoc::GetTitle() {
    CString result;
    InvokeHelper(11, DISPATCH_METHOD, VT_BSTR, &result, nullptr);
    return result;
}

LPDISPATCH CAcroAVDoc::GetPDDoc() {
    LPDISPATCH result = nullptr;
    InvokeHelper(2, DISPATCH_METHOD, VT_DISPATCH, &result, nullptr);
    return result;
}

LPDISPATCH CAcroAVDoc::GetAVPageView() {
    LPDISPATCH result = nullptr;
    InvokeHelper(3, DISPATCH_METHOD, VT_DISPATCH, &result, nullptr);
    return result;
}
