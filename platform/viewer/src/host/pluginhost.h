// The viewer's plug-in host: it loads the plug-in libraries of the plug-in folder, runs their
// loading steps, serves the function tables, keeps the callbacks, notifications, exception
// frames and menus, and reports what went wrong.
//
// The function tables hold plain functions without a context argument, so the entries reach the
// host through PluginHost::Current(): there is one host per viewer process, made by the viewer
// at start and destroyed at its end.
#pragma once
#include <windows.h>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "atomtable.h"
#include "docmodel.h"
#include "functiontables.h"
#include "hostobject.h"
#include "menumodel.h"
#include "viewerplugin.h"
#include "viewersession.h"

namespace viewer {

// A cursor plug-ins can set.
class Cursor : public HostObject {
public:
    explicit Cursor(HCURSOR cursor) : HostObject(ObjectKind::Cursor), cursor(cursor) {}
    const HCURSOR cursor;
};

struct HostOptions {
    std::string pluginFolder;   // the folder whose *.api libraries are loaded
    // The highest version each table is offered at, by table name; "*" caps every table.
    // Tables not named are offered at every version up to 0x40000.
    std::map<std::string, uint32_t> maxTableVersion;
    std::string printLog;       // file the print records are appended to; empty for none

    // Options of the viewer program: the "plug_ins" folder beside it; the variables
    // TESS_VIEWER_MAX_TABLE_VERSION (a number, caps every table) and TESS_VIEWER_PRINT_LOG.
    static HostOptions ForProgram(const std::string& programFolder);
};

class PluginHost {
public:
    PluginHost(ViewerSession& session, HostOptions options);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // The process's host; null when there is none.
    static PluginHost* Current();

    // Loads every plug-in library of the folder (in file-name order) through its loading steps.
    void LoadPlugins();
    // Runs each plug-in's unload step, last loaded first, and releases the libraries.
    void UnloadPlugins();

    // ---- Exception frames -----------------------------------------------------------------
    void PushFrame(VpExceptionFrame* frame);
    void PopFrame();
    // Jumps to the handler of the innermost frame with code. Call it only where nothing that
    // needs destroying lives on the stack between here and that frame.
    [[noreturn]] void Raise(int32_t code);
    int32_t LastError() const { return lastError_; }
    // Runs f inside a frame of the host's own; a viewer error raised inside it (and not handled
    // by the plug-in) ends f and is reported with what. Returns the error, 0 when none.
    template <class F>
    int32_t Guarded(const std::string& what, F&& f) {
        return GuardedCall(what, [](void* p) { (*static_cast<F*>(p))(); }, &f);
    }

    // ---- Callbacks, notifications -----------------------------------------------------------
    VpCallback NewCallback(VpExtension extension, void* proc);
    // The procedure of a callback the host made; null for anything else.
    void* CallbackProc(VpCallback callback) const;
    bool IsExtension(VpExtension extension) const;
    void RegisterNotification(int32_t notification, VpExtension extension, VpCallback callback, void* clientData);
    // Calls every handler registered for notification, in registration order, each inside a
    // frame of its own: handler(args..., clientData).
    template <class... Args>
    void Notify(int32_t notification, Args... args) {
        for (const Registration& r : RegistrationsFor(notification)) {
            typedef void(VPAPI * Handler)(Args..., void*);
            Handler handler = reinterpret_cast<Handler>(CallbackProc(r.callback));
            if (!handler) continue;
            void* client = r.clientData;
            Guarded("notification " + std::to_string(notification), [&] { handler(args..., client); });
        }
    }

    // ---- Entries the host keeps ----------------------------------------------------------
    AtomTable atoms;
    HandleTable handles;
    FunctionTables tables;
    MenuModel menus;
    // The standard cursors and the one set last.
    const std::shared_ptr<Cursor> arrowCursor, waitCursor;
    std::shared_ptr<Cursor> currentCursor;
    // Display paths handed to plug-ins and not yet released (freed with the host at the latest).
    std::set<char*> handedTexts;
    // Records a replacement of an entry; the callback finds the entry it replaced.
    void RememberReplaced(VpCallback callback, VpProc previous) { replaced_[callback] = previous; }
    VpProc ReplacedBy(VpCallback callback) const;

    // ---- Menus -------------------------------------------------------------------------------
    // Whether the item of a command can be chosen (its enabled procedure, if it has one).
    bool ItemEnabled(UINT commandId);
    // Runs the item of a command: the viewer's own action or the plug-in's execute procedure.
    void ExecuteItem(UINT commandId);
    // Runs the item of that name once the current message has been handled (as a click on it
    // would); false when no enabled item has that name.
    bool ExecuteItemLater(const std::string& name);
    // Every menu item: menu name, item name, title and enabled (0 or 1), tab-separated, a line each.
    std::string MenuListing();

    // ---- Documents -----------------------------------------------------------------------
    ViewerSession& session() { return session_; }
    // A document window opened (error 0), or a file could not be opened (doc null, error set).
    void DocumentOpened(const DocumentPtr& doc, int32_t error);
    void DocumentActivated(const DocumentPtr& doc);
    void PageChanged(const DocumentPtr& doc);
    // Closes a document through the viewer's close entry, replaced or not, as the user does.
    bool RequestClose(const DocumentPtr& doc);
    // What the viewer's own close entry does: the closing notifications, the window, the model.
    bool CloseDocument(const DocumentPtr& doc);
    // A user changed a bookmark (key: what changed, "Title") or made an annotation.
    void BookmarkChanged(const std::shared_ptr<Bookmark>& bookmark, const char* key);
    void AnnotationCreated(const std::shared_ptr<Annotation>& annotation, const std::shared_ptr<Page>& page);
    // Prints pages first to last (from 0) of doc into the print records; a viewer error code
    // when the range lies outside the document, else 0.
    int32_t Print(const DocumentPtr& doc, int32_t first, int32_t last);

    // Handles of a document's objects.
    template <class H>
    H HandleOf(const std::shared_ptr<HostObject>& object) {
        return reinterpret_cast<H>(handles.HandleOf(object));
    }

    // ---- Report ----------------------------------------------------------------------------
    // One line of the host's log (loading failures, alerts, errors no plug-in handled).
    void Log(const std::string& line);
    // An alert: a message box through the framework's seam, and a line of the log.
    int Alert(int32_t icon, const std::string& text);

private:
    struct Extension;
    struct Registration {
        VpExtension extension;
        VpCallback callback;
        void* clientData;
    };
    struct Callback {
        VpExtension extension;
        void* proc;
    };

    int32_t GuardedCall(const std::string& what, void (*thunk)(void*), void* arg);
    std::vector<Registration> RegistrationsFor(int32_t notification) const;
    void InstallTables();
    bool LoadOne(const std::string& file);
    void RunStep(const char* step, VpCallback Extension::*which);
    std::string ExtensionLabel(VpExtension extension) const;

    static PluginHost* current_;
    ViewerSession& session_;
    HostOptions options_;
    VpExceptionFrame* top_ = nullptr;
    int32_t lastError_ = 0;
    std::vector<std::unique_ptr<Extension>> extensions_;
    std::deque<Callback> callbacks_;
    std::map<int32_t, std::vector<Registration>> notifications_;
    std::map<VpCallback, VpProc> replaced_;
    // While a plug-in's set-up runs: the tables it asked for that the viewer lacks.
    std::vector<std::string>* missingTables_ = nullptr;
    std::vector<UINT> pendingItems_;
    static void CALLBACK RunPendingItems(HWND, UINT, UINT_PTR timer, DWORD);
    friend VpTable VPAPI HostGetTable(VpAtom name, uint32_t version);
};

// The "Core" entry that hands out tables (also used by the host itself).
VpTable VPAPI HostGetTable(VpAtom name, uint32_t version);

} // namespace viewer
