/*
 * Answers GetNumPages with the model's page count for one document; the arguments are ignored, and
 * any other id gives DISP_E_MEMBERNOTFOUND.
 */
#include "acropddoc.h"

#include "viewerauto.h"

namespace viewer {
namespace {

const DispatchMember kMembers[] = {
    {L"GetNumPages", kPDDocGetNumPages},
};

} // namespace

AcroPDDoc::AcroPDDoc(ViewerSession& session, DocumentPtr doc)
    : DocumentObject(session, kMembers, sizeof(kMembers) / sizeof(kMembers[0]), std::move(doc)) {}

HRESULT AcroPDDoc::Call(DISPID id, const DispatchArgs&, VARIANT& result, UINT&) {
    if (id != kPDDocGetNumPages) return DISP_E_MEMBERNOTFOUND;
    SetLong(result, doc_->pageCount());
    return S_OK;
}

} // namespace viewer
