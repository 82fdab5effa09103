// AcroExch.AVPageView: the page shown in a document window.
#pragma once
#include "documentobject.h"

namespace viewer {

class AcroAVPageView : public DocumentObject {
public:
    AcroAVPageView(ViewerSession& session, DocumentPtr doc);
protected:
    HRESULT Call(DISPID id, const DispatchArgs& args, VARIANT& result, UINT& argErr) override;
};

} // namespace viewer
