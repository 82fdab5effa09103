// Tessnotes32's place in the viewer: its handshake description, init and unload, and the
// handlers of the notifications it registers.
#include <string>
#include "DataFolder.h"
#include "NotesKeeper.h"
#include "PluginFrame.h"
#include "ViewerCall.h"
#include "fwapp.h"

using plugin::Viewer;
using plugin::ViewerError;

namespace {

class CTessnotes32App : public CWinApp {
public:
    CTessnotes32App() : CWinApp("Tessnotes32") {}
};

CTessnotes32App theApp;

// This must match the key that CollectNotes tests, because only annotations carrying it are
// stored.
const char* const kNewKey = "isNew";

std::string Message(UINT id)
{
    return plugin::LoadMessage(id);
}

// Every annotation created while the plug-in runs is marked new.
void VPAPI AnnotCreated(VpAnnot annot, VpPDPage /*page*/, void* /*clientData*/)
{
    try {
        Viewer([&] {
            VpCosDoc cosDoc = PDM(DocGetCosDoc)(VIEW(DocGetPDDoc)(VIEW(GetActiveDoc)()));
            // The annotation's dictionary gets the integer 1 under "isNew". The Cos document used
            // is that of the active document.
            COS(DictPut)(PDM(AnnotGetCosObj)(annot), plugin::Atom(kNewKey), COS(NewInteger)(cosDoc, 0, 1));
        });
    } catch (const ViewerError& e) {
        AlertException(Message(IDS_NOTES_ANNOT_CREATED).c_str(), e.code);
    } catch (...) {
        LogError("AnnotCreated", IDS_NOTES_GETTING_DOCUMENT);
    }
}

// Both handlers are registered but do nothing.
void VPAPI AnnotChanged(VpAnnot /*annot*/, VpAtom /*key*/, void* /*clientData*/) {}
void VPAPI PageDidRemoveAnnot(VpPDPage /*page*/, VpAnnot /*annot*/, void* /*clientData*/) {}

void VPAPI OnPageChanged(VpPageView pageView, int32_t flags, void* /*clientData*/)
{
    try {
        // Any failure is logged here, so no exception leaves the viewer's notification.
        PageChanged(pageView, flags);
    } catch (...) {
        LogError("PageChanged", IDS_NOTES_GETTING_DOCUMENT);
    }
}

void VPAPI OnDocWillClose(VpPDDoc doc, void* /*clientData*/)
{
    try {
        CDocIdBytes id;
        // When the identifier cannot be read, nothing is stored and the document's pending entries
        // stay queued.
        if (ReadIdBytes(doc, &id)) StorePendingPages(id, doc);
    } catch (...) {
        LogError("OnDocWillClose", IDS_NOTES_GETTING_DOCUMENT);
    }
}

VpBool VPAPI ReplacedClose(VpAVDoc doc, VpBool noSave)
{
    return CloseDocWithoutSave(doc, noSave);
}

void DBCompress()
{
    // The constructor opens the table at NotesState().annotPath.
    CNotesTable table;
    // A table that cannot be opened, or written, has said so: it is not compacted.
    if (!table.Writable()) return;
    // Compress gives 0 when the memo compression or the pack failed. A lock error shows the in-use
    // message, and any other error shows the not-compacted message.
    if (table.Compress() == 0) {
        // What went wrong: the library's error, not the viewer's (which has none here).
        const UINT why = table.errorCode == DbErrLock ? IDS_NOTES_TABLE_IN_USE : IDS_NOTES_NOT_COMPACTED;
        AlertText((Message(IDS_NOTES_NOT_REMOVED) + Message(why)).c_str());
    }
}

VpBool VPAPI PluginInit()
{
    CNotesState& s = NotesState();
    try {
        // The close entry is replaced first, so every close goes through CloseDocWithoutSave,
        // which stores pending pages.
        plugin::ReplaceCloseEntry(reinterpret_cast<void*>(ReplacedClose));
        std::string folder;
        // Without a data folder both paths stay empty, and LogError then writes nothing.
        if (!plugin::GetDataFolder(folder)) {
            AlertMessage(IDS_NOTES_NO_PATH);
        } else {
            // The log path is set before the folder is made, so it is set even when CreateFolder
            // fails.
            s.logPath = (folder + "\\AnnoLog.txt").c_str();
            if (!plugin::CreateFolder(folder)) AlertException(Message(IDS_NOTES_PLUGIN_INIT).c_str(), VP_ERR_GENERAL);
            s.annotPath = (folder + "\\tessanno.dbf").c_str();
        }
        // A viewer error in any registration ends init with 0.
        Viewer([&] {
            plugin::RegisterNotification(VpNotify_PageDidRemoveAnnot, reinterpret_cast<void*>(PageDidRemoveAnnot));
            plugin::RegisterNotification(VpNotify_PDDocWillClose, reinterpret_cast<void*>(OnDocWillClose));
            plugin::RegisterNotification(VpNotify_PageViewDidChange, reinterpret_cast<void*>(OnPageChanged));
            plugin::RegisterNotification(VpNotify_AnnotDidChange, reinterpret_cast<void*>(AnnotChanged));
            plugin::RegisterNotification(VpNotify_AnnotDidCreate, reinterpret_cast<void*>(AnnotCreated));
        });
        return 1;
    } catch (const ViewerError& e) {
        AlertException(Message(IDS_NOTES_PLUGIN_INIT).c_str(), e.code);
        return 0;
    }
}

VpBool VPAPI PluginUnload()
{
    CNotesState& s = NotesState();
    try {
        // Compaction runs before the paths are emptied, because the table opens at annotPath.
        DBCompress();
        s.annotPath.Empty();
        s.logPath.Empty();
        return 1;
    } catch (const ViewerError& e) {
        AlertException(Message(IDS_NOTES_UNLOAD).c_str(), e.code);
        return 0;
    }
}

}  // namespace

const plugin::Description kPluginDescription = {
    "TESSAnnotation",
    {VP_VERSION_40000, VP_VERSION_40000},
    {VP_VERSION_40000, VP_VERSION_40000},
    {VP_VERSION_40000, VP_VERSION_40000},
    {VP_VERSION_40000, VP_VERSION_40000},
    {VP_VERSION_40000, VP_VERSION_40000},
    PluginInit,
    PluginUnload,
    nullptr,
    nullptr,
};
