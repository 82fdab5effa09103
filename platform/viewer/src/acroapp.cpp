/*
 * Exposes the viewer's application object to automation clients by mapping member names to
 * dispatch ids and handling each id in Call. Removal calls only record names in the session's
 * lists, and the getters report session state as newline-terminated text. The document getters
 * wrap session documents in new AcroAVDoc objects. Menu execution and listing go through the
 * session's host when one is set.
 */
#include "acroapp.h"

#include "acroavdoc.h"
#include "host/pluginhost.h"
#include "viewerauto.h"

namespace viewer {
namespace {

// Name-to-id table handed to DispatchObject, which resolves the names clients ask for into the ids
// that Call switches on.
const DispatchMember kMembers[] = {
    {L"ToolButtonRemove", kAppToolButtonRemove},
    {L"MenuItemRemove", kAppMenuItemRemove},
    {L"GetNumAVDocs", kAppGetNumAVDocs},
    {L"GetAVDoc", kAppGetAVDoc},
    {L"GetActiveDoc", kAppGetActiveDoc},
    {L"GetRemovedMenuItems", kAppGetRemovedMenuItems},
    {L"GetRemovedToolButtons", kAppGetRemovedToolButtons},
    {L"GetPlugins", kAppGetPlugins},
    {L"GetViewerLog", kAppGetViewerLog},
    {L"GetPrintRecords", kAppGetPrintRecords},
    {L"ExecuteMenuItem", kAppExecuteMenuItem},
    {L"GetMenuItems", kAppGetMenuItems},
};

// Ends every name with a newline, including the last, so {"A","B"} becomes "A\nB\n" and an empty
// list becomes "".
std::string JoinLines(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += n + "\n";
    return text;
}

} // namespace

// The element count is derived from the table's size, so entries added to kMembers are picked up
// automatically.
AcroApp::AcroApp(ViewerSession& session)
    : DispatchObject(session, kMembers, sizeof(kMembers) / sizeof(kMembers[0])) {}

// Ownership of the new object passes to the caller through the result VARIANT; an allocation
// failure also yields null.
IDispatch* AcroApp::WindowObject(const DocumentPtr& doc) {
    if (!doc) return nullptr;
    return new (std::nothrow) AcroAVDoc(session_, doc);
}

// When the first argument has the wrong type, argErr is set to 0 before DISP_E_TYPEMISMATCH is
// returned.
HRESULT AcroApp::Call(DISPID id, const DispatchArgs& args, VARIANT& result, UINT& argErr) {
    switch (id) {
    case kAppMenuItemRemove:
    // The name is appended without a duplicate check, and the call reports true whenever the
    // argument is valid text.
    case kAppToolButtonRemove: {
        std::string name;
        if (args.count() < 1) return DISP_E_BADPARAMCOUNT;
        if (!args.Text(0, name)) { argErr = 0; return DISP_E_TYPEMISMATCH; }
        (id == kAppMenuItemRemove ? session_.removedMenuItems : session_.removedToolButtons)
            .push_back(name);
        SetBool(result, true);
        return S_OK;
    }
    case kAppGetNumAVDocs:
        SetLong(result, (LONG)session_.documents.Count());
        return S_OK;
    // Index bounds are left to documents.At; a null document produces a null object in the result.
    case kAppGetAVDoc: {
        LONG index = 0;
        if (args.count() < 1) return DISP_E_BADPARAMCOUNT;
        if (!args.Int(0, index)) { argErr = 0; return DISP_E_TYPEMISMATCH; }
        SetObject(result, WindowObject(session_.documents.At(index)));
        return S_OK;
    }
    case kAppGetActiveDoc:
        SetObject(result, WindowObject(session_.documents.Active()));
        return S_OK;
    case kAppGetRemovedMenuItems:
        return SetText(result, JoinLines(session_.removedMenuItems));
    case kAppGetRemovedToolButtons:
        return SetText(result, JoinLines(session_.removedToolButtons));
    case kAppGetPlugins: {
        std::string text;
        // Each plugin becomes "file\tname\t1" or "file\tname\t0", depending on whether it is
        // initialised.
        for (const auto& p : session_.plugins) text += p.file + "\t" + p.name + "\t" + (p.initialised ? "1" : "0") + "\n";
        return SetText(result, text);
    }
    case kAppGetViewerLog:
        return SetText(result, JoinLines(session_.messages));
    case kAppGetPrintRecords: {
        std::string text;
        for (const auto& r : session_.printRecords)
            text += r.path + "\t" + std::to_string(r.firstPage) + "\t" + std::to_string(r.lastPage) + "\t" +
                    std::to_string(r.copies) + "\n";
        return SetText(result, text);
    }
    case kAppExecuteMenuItem: {
        std::string name;
        if (args.count() < 1) return DISP_E_BADPARAMCOUNT;
        if (!args.Text(0, name)) { argErr = 0; return DISP_E_TYPEMISMATCH; }
        // Returns false when there is no host or when the host rejects the name.
        SetBool(result, session_.host && session_.host->ExecuteItemLater(name));
        return S_OK;
    }
    case kAppGetMenuItems:
        return SetText(result, session_.host ? session_.host->MenuListing() : std::string());
    }
    // Any id without a case in the switch falls through to here.
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace viewer
