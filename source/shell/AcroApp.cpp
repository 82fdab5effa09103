/*
 * Calls the viewer application's automation methods by dispatch id through InvokeHelper. Names
 * travel as BSTR parameters and indexes as four-byte integers, and each method returns the value
 * the call gave back.
 */
#include "AcroApp.h"

BOOL CAcroApp::MenuItemRemove(const char* lpszMenuItemName) {
    // A failed dispatch call makes InvokeHelper throw, so FALSE here means only that the viewer
    // itself answered FALSE.
    BOOL result = FALSE;
    static const BYTE params[] = VTS_BSTR;
    InvokeHelper(10, DISPATCH_METHOD, VT_BOOL, &result, params, lpszMenuItemName);
    return result;
}

BOOL CAcroApp::ToolButtonRemove(const char* lpszButtonName) {
    BOOL result = FALSE;
    static const BYTE params[] = VTS_BSTR;
    InvokeHelper(8, DISPATCH_METHOD, VT_BOOL, &result, params, lpszButtonName);
    return result;
}

long CAcroApp::GetNumAVDocs() {
    long result = 0;
    InvokeHelper(13, DISPATCH_METHOD, VT_I4, &result, nullptr);
    return result;
}

// The index is passed as a four-byte integer (VTS_I4), matching the long that GetNumAVDocs
// returns.
LPDISPATCH CAcroApp::GetAVDoc(long nIndex) {
    LPDISPATCH result = nullptr;
    static const BYTE params[] = VTS_I4;
    InvokeHelper(14, DISPATCH_METHOD, VT_DISPATCH, &result, params, nIndex);
    return result;
}

LPDISPATCH CAcroApp::GetActiveDoc() {
    LPDISPATCH result = nullptr;
    InvokeHelper(15, DISPATCH_METHOD, VT_DISPATCH, &result, nullptr);
    return result;
}
