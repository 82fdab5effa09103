#include "acroavdoc.h"

#include "acroavpageview.h"
#include "acropddoc.h"
#include "viewerauto.h"

namespace viewer {
namespace {

const DispatchMember kMembers[] = {
    {L"GetPDDoc", kAVDocGetPDDoc},
    {L"GetAVPageView", kAVDocGetAVPageView},
    {L"GetTitle", kAVDocGetTitle},
};

} // namespace

AcroAVDoc::AcroAVDoc(ViewerSession& session, DocumentPtr doc)
    : DocumentObject(session, kMembers, sizeof(kMembers) / sizeof(kMembers[0]), std::move(doc)) {}

HRESULT AcroAVDoc::Call(DISPID id, const DispatchArgs&, VARIANT& result, UINT&) {
    switch (id) {
    case kAVDocGetTitle:
        return SetText(result, doc_->title());
    case kAVDocGetPDDoc:
        SetObject(result, doc_->isOpen() ? new (std::nothrow) AcroPDDoc(session_, doc_) : nullptr);
        return S_OK;
    case kAVDocGetAVPageView:
        SetObject(result, doc_->isOpen() ? new (std::nothrow) AcroAVPageView(session_, doc_) : nullptr);
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace viewer
