/*
 * Serves the GoTo and GetPageNum members of one document's page view to automation clients. The
 * name table maps each name to the id that Call switches on, and doc_ and session_ come from the
 * base classes.
 */
#include "acroavpageview.h"

#include "viewerauto.h"

namespace viewer {
namespace {

const DispatchMember kMembers[] = {
    {L"GoTo", kPageViewGoTo},
    {L"GetPageNum", kPageViewGetPageNum},
};

} // namespace

AcroAVPageView::AcroAVPageView(ViewerSession& session, DocumentPtr doc)
    : DocumentObject(session, kMembers, sizeof(kMembers) / sizeof(kMembers[0]), std::move(doc)) {}

HRESULT AcroAVPageView::Call(DISPID id, const DispatchArgs& args, VARIANT& result, UINT& argErr) {
    switch (id) {
    case kPageViewGoTo: {
        LONG page = 0;
        if (args.count() < 1) return DISP_E_BADPARAMCOUNT;
        // argErr 0 marks the first argument as the one that could not be read as a number.
        if (!args.Int(0, page)) { argErr = 0; return DISP_E_TYPEMISMATCH; }
        // A closed document gives false without calling GoToPage at all.
        SetBool(result, doc_->isOpen() && GoToPage(session_, doc_, (int)page));
        return S_OK;
    }
    case kPageViewGetPageNum:
        SetLong(result, doc_->currentPage());
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace viewer
