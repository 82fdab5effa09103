/*
 * Serves one open document window to automation clients through a name-to-id table and a Call
 * switch. Bookmark, annotation and note changes go through the shared user-action functions with
 * the session and document. Reads fall back to empty values when the document has no model.
 * GetPDDoc and GetAVPageView create new wrapper objects over the same document, but only while it
 * is open.
 */
#include "acroavdoc.h"

#include "acroavpageview.h"
#include "acropddoc.h"
#include "useractions.h"
#include "viewerauto.h"

#include <oleauto.h>
#include <cstring>

namespace viewer {
namespace {

// Table of names clients may call, resolved to ids by DocumentObject.
const DispatchMember kMembers[] = {
    {L"GetPDDoc", kAVDocGetPDDoc},
    {L"GetAVPageView", kAVDocGetAVPageView},
    {L"GetTitle", kAVDocGetTitle},
    {L"Close", kAVDocClose},
    {L"GetAuxDataType", kAVDocGetAuxDataType},
    {L"GetAuxData", kAVDocGetAuxData},
    {L"GetBookmarks", kAVDocGetBookmarks},
    {L"AddBookmark", kAVDocAddBookmark},
    {L"RenameBookmark", kAVDocRenameBookmark},
    {L"DeleteBookmark", kAVDocDeleteBookmark},
    {L"GetAnnots", kAVDocGetAnnots},
    {L"AddTextNote", kAVDocAddTextNote},
};

// A one-dimensional array of the bytes, null when there is no memory.
SAFEARRAY* ByteArray(const std::string& bytes) {
    // For an empty string the array has zero elements and the copy below is skipped, so an empty
    // array is still returned rather than null.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array) return nullptr;
    void* data = nullptr;
    if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
        memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(array);
    }
    return array;
}

} // namespace

AcroAVDoc::AcroAVDoc(ViewerSession& session, DocumentPtr doc)
    : DocumentObject(session, kMembers, sizeof(kMembers) / sizeof(kMembers[0]), std::move(doc)) {}

HRESULT AcroAVDoc::Call(DISPID id, const DispatchArgs& args, VARIANT& result, UINT& argErr) {
    // Reads the arguments from first to given-1 as numbers and texts, as the member wants them.
    auto needInt = [&](unsigned i, LONG& v) { if (!args.Int(i, v)) { argErr = i; return false; } return true; };
    // Each helper writes the index of the failing argument into argErr, so callers can report
    // which position had the wrong type.
    auto needText = [&](unsigned i, std::string& v) { if (!args.Text(i, v)) { argErr = i; return false; } return true; };
    auto needWide = [&](unsigned i, std::wstring& v) { if (!args.WideText(i, v)) { argErr = i; return false; } return true; };
    // The model may be null, so every case that reads it substitutes an empty value instead.
    DocumentModel* model = doc_->model();
    switch (id) {
    case kAVDocClose:
        SetBool(result, CloseByUser(session_, doc_));
        return S_OK;
    case kAVDocGetAuxDataType:
        return SetText(result, model ? model->auxDataType : std::string());
    case kAVDocGetAuxData: {
        SAFEARRAY* array = ByteArray(model ? model->auxData : std::string());
        if (!array) return E_OUTOFMEMORY;
        // The VARIANT takes the array directly as a byte array, with no intermediate copy.
        V_VT(&result) = VT_ARRAY | VT_UI1;
        V_ARRAY(&result) = array;
        return S_OK;
    }
    case kAVDocGetBookmarks:
        return SetWideText(result, model ? BookmarkListing(*model) : std::wstring());
    case kAVDocAddBookmark: {
        std::wstring title;
        LONG page = 0, parent = 0;
        if (args.count() < 2) return DISP_E_BADPARAMCOUNT;
        // The optional third argument is the parent; when it is omitted, parent stays 0.
        if (!needWide(0, title) || !needInt(1, page) || (args.count() > 2 && !needInt(2, parent))) return DISP_E_TYPEMISMATCH;
        SetBool(result, AddBookmark(session_, doc_, title, (int)page, (int)parent));
        return S_OK;
    }
    case kAVDocRenameBookmark: {
        LONG index = 0;
        std::wstring title;
        if (args.count() < 2) return DISP_E_BADPARAMCOUNT;
        if (!needInt(0, index) || !needWide(1, title)) return DISP_E_TYPEMISMATCH;
        SetBool(result, RenameBookmark(session_, doc_, (int)index, title));
        return S_OK;
    }
    case kAVDocDeleteBookmark: {
        LONG index = 0;
        if (args.count() < 1) return DISP_E_BADPARAMCOUNT;
        if (!needInt(0, index)) return DISP_E_TYPEMISMATCH;
        SetBool(result, DeleteBookmark(session_, doc_, (int)index));
        return S_OK;
    }
    case kAVDocGetAnnots: {
        LONG page = 0;
        if (args.count() < 1) return DISP_E_BADPARAMCOUNT;
        if (!needInt(0, page)) return DISP_E_TYPEMISMATCH;
        return SetWideText(result, model ? AnnotationListing(*model, (int)page) : std::wstring());
    }
    case kAVDocAddTextNote: {
        // Default note rectangle used when only page, text and title are given.
        LONG page = 0, box[4] = {72, 720, 90, 702};
        std::wstring text, title;
        if (args.count() < 2) return DISP_E_BADPARAMCOUNT;
        if (!needInt(0, page) || !needWide(1, text) || (args.count() > 2 && !needWide(2, title)))
            return DISP_E_TYPEMISMATCH;
        if (args.count() > 3) {
            // The box is all-or-nothing: with 4 to 6 arguments the call fails, and with 7 or more,
            // arguments 3 to 6 replace the defaults in left, top, right, bottom order.
            if (args.count() < 7) return DISP_E_BADPARAMCOUNT;
            for (unsigned i = 0; i < 4; ++i)
                if (!needInt(3 + i, box[i])) return DISP_E_TYPEMISMATCH;
        }
        FixedRect rect;
        // Each coordinate is multiplied by 65536 (shifted left 16 bits), so the default left of 72
        // becomes 4718592.
        rect.left = box[0] * 65536;
        rect.top = box[1] * 65536;
        rect.right = box[2] * 65536;
        rect.bottom = box[3] * 65536;
        SetBool(result, AddTextNote(session_, doc_, (int)page, text, title, rect));
        return S_OK;
    }
    case kAVDocGetTitle:
        return SetText(result, doc_->title());
    case kAVDocGetPDDoc:
        // Returns a null object when the document is not open; an allocation failure also gives
        // null.
        SetObject(result, doc_->isOpen() ? new (std::nothrow) AcroPDDoc(session_, doc_) : nullptr);
        return S_OK;
    case kAVDocGetAVPageView:
        SetObject(result, doc_->isOpen() ? new (std::nothrow) AcroAVPageView(session_, doc_) : nullptr);
        return S_OK;
    }
    // Ids without a case here come back as unknown members.
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace viewer
