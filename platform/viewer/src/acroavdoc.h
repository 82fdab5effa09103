// AcroExch.AVDoc: one document window.
#pragma once
#include "documentobject.h"

namespace viewer {

class AcroAVDoc : public DocumentObject {
public:
    AcroAVDoc(ViewerSession& session, DocumentPtr doc);
protected:
    HRESULT Call(DISPID id, const DispatchArgs& args, VARIANT& result, UINT& argErr) override;
};

} // namespace viewer
