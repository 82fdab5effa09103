// AcroExch.PDDoc: the document shown in a window.
#pragma once
#include "documentobject.h"

namespace viewer {

class AcroPDDoc : public DocumentObject {
public:
    AcroPDDoc(ViewerSession& session, DocumentPtr doc);
protected:
    HRESULT Call(DISPID id, const DispatchArgs& args, VARIANT& result, UINT& argErr) override;
};

} // namespace viewer
