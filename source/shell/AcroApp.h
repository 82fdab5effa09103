// CAcroApp: the viewer's automation application object "AcroExch.App", called by dispatch id.
#pragma once
#include "framework.h"

class CAcroApp : public COleDispatchDriver {
public:
    BOOL MenuItemRemove(const char* lpszMenuItemName);
    BOOL ToolButtonRemove(const char* lpszButtonName);
    long GetNumAVDocs();
    // Document-window objects, each owned by the caller (attach with automatic release).
    LPDISPATCH GetAVDoc(long nIndex);
    LPDISPATCH GetActiveDoc();
};
