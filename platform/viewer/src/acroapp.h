// AcroExch.App: the viewer's application object (documents, menu item and tool button removal).
#pragma once
#include "dispatchobject.h"

namespace viewer {

class AcroApp : public DispatchObject {
public:
    explicit AcroApp(ViewerSession& session);
protected:
    HRESULT Call(DISPID id, const DispatchArgs& args, VARIANT& result, UINT& argErr) override;
private:
    // A new AcroAVDoc for doc, or null for none.
    IDispatch* WindowObject(const DocumentPtr& doc);
};

} // namespace viewer
