/*
 * Hosts the viewer's plug-in libraries. It finds them in a folder, loads each through its main
 * entry, set-up and handshake, and runs their load steps under guarded calls. It then routes menu
 * commands and document events to their callbacks, and unloads them last-loaded first. A chain of
 * exception frames built on setjmp/longjmp lets any viewer entry raise an error back to the
 * GuardedCall that called into the plug-in. Callback handles resolve only while the extension that
 * made them is still in extensions_. current_ holds the most recently constructed host, which the
 * free entries MissingEntry, HostGetTable and RunPendingItems rely on.
 */
#include "pluginhost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <setjmp.h>

#include "entries.h"
#include "fwmodule.h"

namespace viewer {

// One loaded plug-in library. Its address is the VpExtension handle the plug-in gets at set-up,
// and the four callbacks are the load steps named in its handshake; a null one means that step is
// skipped.
struct PluginHost::Extension {
    HMODULE module = nullptr;
    std::string file;        // the library's file name
    std::string name;        // the name it gave at the handshake
    VpCallback exportTables = nullptr;
    VpCallback importReplaceRegister = nullptr;
    VpCallback init = nullptr;
    VpCallback unload = nullptr;
    // True when init returned nonzero or there was no init step; copied into session_.plugins.
    bool initialised = false;
};

PluginHost* PluginHost::current_ = nullptr;

namespace {

// An entry the viewer does not implement: calling it is a viewer error, never a jump into
// nowhere.
void VPAPI MissingEntry() {
    // Raises into the innermost frame, so the guarded call that reached an unimplemented slot
    // returns VP_ERR_GENERAL instead of crashing.
    PluginHost::Current()->Raise(VP_ERR_GENERAL);
}

std::string Hex(uint32_t v) {
    // Room for "0x", eight hex digits and the terminator, so any uint32_t fits; 255 gives "0xff".
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}

std::string FileNameOf(const std::string& path) {
    // Either separator counts: "a\\b/c.api" gives "c.api", and a path with neither comes back
    // unchanged.
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace

HostOptions HostOptions::ForProgram(const std::string& programFolder) {
    HostOptions o;
    o.pluginFolder = programFolder + "\\" + VP_PLUGIN_FOLDER;
    char value[MAX_PATH] = {};
    // The API returns 0 when the variable is unset and the needed size when the buffer is too
    // small, so only values that fit completely are used.
    DWORD n = GetEnvironmentVariableA("TESS_VIEWER_MAX_TABLE_VERSION", value, sizeof value);
    if (n > 0 && n < sizeof value) {
        char* end = nullptr;
        // Base 0 accepts decimal, "0x" hex or leading-zero octal, so "0x10" gives 16. If nothing
        // parses, end stays at value and no cap is set. The "*" key caps every table.
        unsigned long v = std::strtoul(value, &end, 0);
        if (end != value) o.maxTableVersion["*"] = static_cast<uint32_t>(v);
    }
    n = GetEnvironmentVariableA("TESS_VIEWER_PRINT_LOG", value, sizeof value);
    if (n > 0 && n < sizeof value) o.printLog = value;
    return o;
}

PluginHost::PluginHost(ViewerSession& session, HostOptions options)
    : arrowCursor(std::make_shared<Cursor>(LoadCursor(nullptr, IDC_ARROW))),
      waitCursor(std::make_shared<Cursor>(LoadCursor(nullptr, IDC_WAIT))), currentCursor(arrowCursor),
      session_(session), options_(std::move(options)) {
    // Set before the tables and menus are built, so entries called from here on find this host.
    current_ = this;
    session_.host = this;
    InstallTables();

    // The viewer's own menus; plug-ins find them and their items by name.
    auto file = menus.AddMenu("File", "&File");
    // Appends the item at the end of the menu (-1); a null action leaves the item to plug-in
    // callbacks.
    auto add = [&](Menu& menu, const char* name, const char* title, std::function<void()> action) {
        auto item = menus.NewItem(name, title);
        item->action = std::move(action);
        menus.Insert(menu, item, -1);
        return item;
    };
    // With no action, ItemEnabled reports this item disabled unless it has an enabled or execute
    // callback.
    add(*file, "Open", "&Open...", nullptr);
    add(*file, "Close", "&Close", [this] {
        if (DocumentPtr doc = session_.documents.Active()) RequestClose(doc);
    });
    // A "-" title marks a separator; MenuListing leaves these out.
    add(*file, "endOpenGroup", "-", nullptr);
    add(*file, "Print", "&Print...", [this] {
        // Prints every page, 0 through count-1, of the active document; a document with no pages
        // is skipped.
        if (DocumentPtr doc = session_.documents.Active())
            if (doc->pageCount() > 0) Print(doc, 0, doc->pageCount() - 1);
    });
    add(*file, "endPrintGroup", "-", nullptr);
    // Exit closes every document as the user would, then ends the viewer, also while automation
    // clients still hold its objects (their later calls fail).
    add(*file, "Quit", "E&xit", [this] {
        // Copied first because closing a document removes it from session_.documents, which would
        // shift the indices during the loop.
        std::vector<DocumentPtr> open;
        for (size_t i = 0; i < session_.documents.Count(); ++i) open.push_back(session_.documents.At((long)i));
        for (const DocumentPtr& doc : open) RequestClose(doc);
        PostQuitMessage(0);
    });
    menus.AddMenu("Tools", "&Tools");
}

PluginHost::~PluginHost() {
    UnloadPlugins();
    // These texts are released with std::free, so they must have been allocated with the malloc
    // family.
    for (char* text : handedTexts) std::free(text);
    // Clears the back-pointers only if they still point here, leaving a newer host's registration
    // intact.
    if (session_.host == this) session_.host = nullptr;
    if (current_ == this) current_ = nullptr;
}

PluginHost* PluginHost::Current() { return current_; }

void PluginHost::InstallTables() {
    // The version offered is the lowest of VP_VERSION_40000, the "*" cap and the table's own cap.
    // For example, "*" set to 16 and no per-table cap gives the smaller of VP_VERSION_40000 and
    // 16.
    auto cap = [&](const char* name) {
        uint32_t max = VP_VERSION_40000;
        auto all = options_.maxTableVersion.find("*");
        if (all != options_.maxTableVersion.end()) max = std::min(max, all->second);
        auto one = options_.maxTableVersion.find(name);
        if (one != options_.maxTableVersion.end()) max = std::min(max, one->second);
        return max;
    };
    // Every slot a table lacks an implementation for points at MissingEntry.
    VpProc missing = reinterpret_cast<VpProc>(&MissingEntry);
    tables.Add(VP_TABLE_CORE, VP_CORE_COUNT, entries::CoreEntries(), missing, cap(VP_TABLE_CORE));
    tables.Add(VP_TABLE_SUPPORT, VP_SUPPORT_COUNT, entries::SupportEntries(), missing, cap(VP_TABLE_SUPPORT));
    tables.Add(VP_TABLE_COS, VP_COS_COUNT, entries::CosEntries(), missing, cap(VP_TABLE_COS));
    tables.Add(VP_TABLE_PDMODEL, VP_PDMODEL_COUNT, entries::PDModelEntries(), missing, cap(VP_TABLE_PDMODEL));
    tables.Add(VP_TABLE_VIEW, VP_VIEW_COUNT, entries::ViewEntries(), missing, cap(VP_TABLE_VIEW));
    tables.Add(VP_TABLE_WIN, VP_WIN_COUNT, entries::WinEntries(), missing, cap(VP_TABLE_WIN));
}

// ---- Exception frames ---------------------------------------------------------------------

void PluginHost::PushFrame(VpExceptionFrame* frame) {
    // The new frame links to the previous top and starts with no error.
    frame->previous = top_;
    frame->errorCode = 0;
    top_ = frame;
}

void PluginHost::PopFrame() {
    // Popping an empty chain does nothing.
    if (top_) top_ = top_->previous;
}

void PluginHost::Raise(int32_t code) {
    lastError_ = code;
    VpExceptionFrame* frame = top_;
    if (!frame) {
        // Every call into a plug-in runs inside a frame of the host, so this means a plug-in
        // called the viewer from outside any call the viewer made: nothing can go on safely.
        FatalAppExitA(0, ("A plug-in raised viewer error " + std::to_string(code) + " outside any handler.").c_str());
        std::abort();
    }
    // The frame is unlinked before the jump, so a raise from its handler goes to the next outer
    // frame; longjmp makes that frame's setjmp return 1.
    top_ = frame->previous;
    frame->errorCode = code;
    longjmp(frame->jump, 1);
}

int32_t PluginHost::GuardedCall(const std::string& what, void (*thunk)(void*), void* arg) {
    VpExceptionFrame frame;
    PushFrame(&frame);
    // setjmp returns 0 on the first pass and nonzero when Raise jumps back, by which time Raise
    // has already unlinked this frame.
    if (setjmp(frame.jump) == 0) {
        thunk(arg);
        // A plug-in that left frames of its own pushed would make later errors jump into
        // returned calls: drop them with ours.
        if (top_ != &frame) {
            Log("A plug-in left a handler in place after " + what + "; it was removed.");
        }
        // Resets to the frame below ours even when the plug-in pushed extras, discarding them.
        top_ = frame.previous;
        return 0;
    }
    int32_t code = frame.errorCode;
    // Zeroed so the logged text is empty if the entry writes nothing.
    char text[256] = {};
    reinterpret_cast<VpSupport_GetErrorString_t>(tables.Entry(VP_TABLE_SUPPORT, VpSupportSel_GetErrorString))(
        code, text, sizeof text);
    Log("Viewer error " + std::to_string(code) + " (" + text + ") ended " + what + ".");
    return code;
}

// ---- Callbacks and notifications ---------------------------------------------------------

VpCallback PluginHost::NewCallback(VpExtension extension, void* proc) {
    // The handle is the address of the stored record; proc is not checked here.
    callbacks_.push_back(Callback{extension, proc});
    return reinterpret_cast<VpCallback>(&callbacks_.back());
}

void* PluginHost::CallbackProc(VpCallback callback) const {
    for (const Callback& c : callbacks_) {
        // Looks the handle up by comparing it with each record's address in turn.
        if (reinterpret_cast<VpCallback>(const_cast<Callback*>(&c)) != callback) continue;
        // A callback of a plug-in that is no longer loaded leads nowhere.
        return IsExtension(c.extension) ? c.proc : nullptr;
    }
    return nullptr;
}

bool PluginHost::IsExtension(VpExtension extension) const {
    // After an extension is removed, its handle no longer matches, so all its callbacks resolve to
    // null.
    for (const auto& e : extensions_)
        if (reinterpret_cast<VpExtension>(e.get()) == extension) return true;
    return false;
}

void PluginHost::RegisterNotification(int32_t notification, VpExtension extension, VpCallback callback,
                                      void* clientData) {
    // Registrations keep their order, and duplicates are kept.
    notifications_[notification].push_back(Registration{extension, callback, clientData});
}

std::vector<PluginHost::Registration> PluginHost::RegistrationsFor(int32_t notification) const {
    auto it = notifications_.find(notification);
    // Returns a copy, so the caller can iterate while callbacks register or unregister.
    return it == notifications_.end() ? std::vector<Registration>() : it->second;
}

VpProc PluginHost::ReplacedBy(VpCallback callback) const {
    auto it = replaced_.find(callback);
    // Null means the entry has not been replaced.
    return it == replaced_.end() ? nullptr : it->second;
}

// ---- Loading ---------------------------------------------------------------------------------

void PluginHost::LoadPlugins() {
    std::vector<std::string> files;
    WIN32_FIND_DATAA fd;
    // The pattern is the plug-in folder, "\\*" and the extension.
    HANDLE find = FindFirstFileA((options_.pluginFolder + "\\*" + VP_PLUGIN_EXTENSION).c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::string name = fd.cFileName;
            // The pattern also matches longer extensions ("x.apiold"): only ".api" is a plug-in.
            if (name.size() < 4 || lstrcmpiA(name.c_str() + name.size() - 4, VP_PLUGIN_EXTENSION) != 0) continue;
            files.push_back(name);
        } while (FindNextFileA(find, &fd));
        FindClose(find);
    }
    // Case-insensitive name order fixes the load order, and so the order of every later step,
    // whatever order the file system lists them in.
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    for (const std::string& f : files) LoadOne(options_.pluginFolder + "\\" + f);

    // Each step runs for every plug-in before the next step starts, so all tables are exported
    // before any plug-in imports.
    RunStep("export tables", &Extension::exportTables);
    RunStep("import, replace and register", &Extension::importReplaceRegister);
    for (const auto& e : extensions_) {
        // A plug-in without an init step counts as initialised.
        if (!e->init) {
            e->initialised = true;
            continue;
        }
        auto init = reinterpret_cast<VpLoadStepProc>(CallbackProc(e->init));
        VpBool ok = 0;
        // ok stays 0 when the callback no longer resolves or when the guarded call raised.
        if (init) Guarded("the init of " + e->file, [&] { ok = init(); });
        e->initialised = ok != 0;
        if (!ok) Log("The plug-in " + e->file + " did not initialise.");
    }
    // Rebuilt from scratch, so plug-ins refused during loading do not appear.
    session_.plugins.clear();
    for (const auto& e : extensions_)
        session_.plugins.push_back(LoadedPlugin{e->file, e->name, e->initialised});
}

// The member pointer picks which callback field to run. A failed step is only logged: the plug-in
// stays loaded and still gets the later steps.
void PluginHost::RunStep(const char* step, VpCallback Extension::*which) {
    for (const auto& e : extensions_) {
        VpCallback cb = (*e).*which;
        if (!cb) continue;
        auto proc = reinterpret_cast<VpLoadStepProc>(CallbackProc(cb));
        VpBool ok = 0;
        if (proc) Guarded(std::string(step) + " of " + e->file, [&] { ok = proc(); });
        if (!ok) Log("The plug-in " + e->file + " failed its step \"" + step + "\".");
    }
}

bool PluginHost::LoadOne(const std::string& path) {
    const std::string file = FileNameOf(path);
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        Log("The plug-in " + file + " cannot be loaded (error " + std::to_string(GetLastError()) + ").");
        return false;
    }
    auto main = reinterpret_cast<VpPlugInMainProc>(GetProcAddress(module, VP_PLUGIN_MAIN_NAME));
    if (!main) {
        Log("The plug-in " + file + " was not loaded: it has no entry " + VP_PLUGIN_MAIN_NAME + ".");
        FreeLibrary(module);
        return false;
    }
    // Registered before main runs, so its handle is valid and IsExtension holds during set-up and
    // handshake.
    extensions_.push_back(std::make_unique<Extension>());
    Extension* ext = extensions_.back().get();
    ext->module = module;
    ext->file = file;
    auto refuse = [&](const std::string& why) {
        Log("The plug-in " + file + " was not loaded: " + why);
        // ext is still the last entry here; destroying it makes every callback it created resolve
        // to null.
        extensions_.pop_back();   // its callbacks lead nowhere from now on
        FreeLibrary(module);
        return false;
    };

    // Gives the record size, the handshake version, the executable's module handle and the
    // plug-in's own module handle.
    VpMainData data = {sizeof(VpMainData), VP_HANDSHAKE_VERSION,
                       reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)), reinterpret_cast<uintptr_t>(module)};
    uint32_t spoken = 0;
    VpSetupProc setup = nullptr;
    VpBool ok = 0;
    Guarded("the entry of " + file, [&] { ok = main(VP_HANDSHAKE_VERSION, &spoken, &setup, &data); });
    if (!ok || !setup) return refuse("its entry refused the viewer.");
    // Only an exact match of the handshake version is accepted.
    if (spoken != VP_HANDSHAKE_VERSION) return refuse("it speaks handshake version " + Hex(spoken) + ".");

    // The plug-in starts with the core table at VP_VERSION_20000 and fetches other tables through
    // it. handshakeCallback starts null and is filled in by set-up.
    VpSetupRecord record = {sizeof(VpSetupRecord), VP_SETUP_VERSION, reinterpret_cast<VpExtension>(ext),
                            tables.Get(VP_TABLE_CORE, VP_VERSION_20000), nullptr};
    std::vector<std::string> missing;
    // Active only during set-up, so each table HostGetTable cannot supply is collected to explain
    // a refusal, e.g. "it asks for \"X\" 0x10, which this viewer does not offer."
    missingTables_ = &missing;
    ok = 0;
    Guarded("the set-up of " + file, [&] { ok = setup(VP_HANDSHAKE_VERSION, &record); });
    missingTables_ = nullptr;
    if (!ok) {
        std::string why = "its set-up failed.";
        if (!missing.empty()) {
            why = "it asks for";
            for (size_t i = 0; i < missing.size(); ++i) why += (i ? ", " : " ") + missing[i];
            why += ", which this viewer does not offer.";
        }
        return refuse(why);
    }
    auto handshake = reinterpret_cast<VpHandshakeProc>(CallbackProc(record.handshakeCallback));
    if (!handshake) return refuse("its set-up gave no handshake.");
    VpHandshakeRecord hs = {};
    hs.size = sizeof(VpHandshakeRecord);
    hs.version = VP_HANDSHAKE_VERSION;
    ok = 0;
    Guarded("the handshake of " + file, [&] { ok = handshake(VP_HANDSHAKE_VERSION, &hs); });
    if (!ok) return refuse("it refused the handshake.");
    const char* name = atoms.ToString(hs.extensionName);
    // An unknown atom leaves the name empty.
    ext->name = name ? name : "";
    ext->exportTables = hs.exportTables;
    ext->importReplaceRegister = hs.importReplaceRegister;
    ext->init = hs.init;
    ext->unload = hs.unload;
    return true;
}

void PluginHost::UnloadPlugins() {
    // Last loaded first: each runs its unload step while the others are still there.
    for (auto it = extensions_.rbegin(); it != extensions_.rend(); ++it) {
        Extension& e = **it;
        if (!e.unload) continue;
        auto unload = reinterpret_cast<VpLoadStepProc>(CallbackProc(e.unload));
        // Starts at 1, so an unload that no longer resolves, or one that raised (already logged by
        // GuardedCall), is not also reported as a failure.
        VpBool ok = 1;
        if (unload) Guarded("the unload of " + e.file, [&] { ok = unload(); });
        if (!ok) Log("The plug-in " + e.file + " reported a failure while unloading.");
    }
    // Modules are collected before the records are destroyed. The libraries are freed only after
    // notifications, replacements and tables drop their references, in reverse load order.
    std::vector<HMODULE> modules;
    for (const auto& e : extensions_) modules.push_back(e->module);
    extensions_.clear();
    notifications_.clear();
    replaced_.clear();
    tables.Reset();
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) FreeLibrary(*it);
    session_.plugins.clear();
}

VpTable VPAPI HostGetTable(VpAtom name, uint32_t version) {
    PluginHost* host = PluginHost::Current();
    const char* text = host->atoms.ToString(name);
    // An atom with no text yields no table, and the request is recorded with the name "?".
    VpTable table = text ? host->tables.Get(text, version) : nullptr;
    if (!table && host->missingTables_)
        host->missingTables_->push_back(std::string("\"") + (text ? text : "?") + "\" " + Hex(version));
    return table;
}

// ---- Menus -----------------------------------------------------------------------------------

bool PluginHost::ItemEnabled(UINT commandId) {
    std::shared_ptr<MenuItem> item = menus.FindItem(commandId);
    if (!item) return false;
    // Without an enabled callback, an item is enabled exactly when it has a built-in action or an
    // execute callback.
    if (!item->enabled) return item->action || item->execute;
    auto proc = reinterpret_cast<VpMenuEnabledProc>(CallbackProc(item->enabled));
    // An enabled test that belongs to an unloaded plug-in disables the item.
    if (!proc) return false;
    VpBool enabled = 0;
    void* data = item->enabledData;
    // If the test raises, enabled stays 0 and the item counts as disabled.
    Guarded("the enabled test of " + item->name, [&] { enabled = proc(data); });
    return enabled != 0;
}

void PluginHost::ExecuteItem(UINT commandId) {
    std::shared_ptr<MenuItem> item = menus.FindItem(commandId);
    // The item is checked again at execution time, so a disabled item does nothing even when its
    // command arrives.
    if (!item || !ItemEnabled(commandId)) return;
    if (item->action) {
        item->action();
        return;
    }
    auto proc = reinterpret_cast<VpMenuExecuteProc>(CallbackProc(item->execute));
    if (!proc) return;
    void* data = item->executeData;
    Guarded("the menu item " + item->name, [&] { proc(data); });
}

bool PluginHost::ExecuteItemLater(const std::string& name) {
    std::shared_ptr<MenuItem> item = menus.FindItem(name);
    if (!item || !ItemEnabled(item->commandId)) return false;
    pendingItems_.push_back(item->commandId);
    // A thread timer runs in whatever message loop the viewer is in, modal ones included.
    SetTimer(nullptr, 0, 0, &PluginHost::RunPendingItems);
    return true;
}

void CALLBACK PluginHost::RunPendingItems(HWND, UINT, UINT_PTR timer, DWORD) {
    // Killed at once, so each timer fires only once.
    KillTimer(nullptr, timer);
    PluginHost* host = Current();
    if (!host) return;
    std::vector<UINT> items;
    // Swapped out, so items queued while these run wait for the next timer.
    items.swap(host->pendingItems_);
    for (UINT id : items) host->ExecuteItem(id);
}

std::string PluginHost::MenuListing() {
    std::string out;
    for (const auto& m : menus.menus())
        for (const auto& i : m->items)
            if (i->title != "-")
                out += m->name + "\t" + i->name + "\t" + i->title + "\t" + (ItemEnabled(i->commandId) ? "1" : "0") + "\n";
    return out;
}

// ---- Documents ---------------------------------------------------------------------------

void PluginHost::DocumentOpened(const DocumentPtr& doc, int32_t error) {
    // The open result travels with the notification, so listeners also hear about failed opens.
    Notify(VpNotify_DocDidOpen, entries::FacetHandle<VpAVDoc>(doc, ObjectKind::AVDoc), error);
}

void PluginHost::DocumentActivated(const DocumentPtr& doc) {
    if (!doc || !doc->model()) return;
    Notify(VpNotify_DocDidActivate, entries::FacetHandle<VpAVDoc>(doc, ObjectKind::AVDoc));
}

void PluginHost::PageChanged(const DocumentPtr& doc) {
    if (!doc || !doc->model()) return;
    Notify(VpNotify_PageViewDidChange, entries::FacetHandle<VpPageView>(doc, ObjectKind::PageView),
           static_cast<int32_t>(VP_PAGEVIEW_PAGE_CHANGED));
}

bool PluginHost::RequestClose(const DocumentPtr& doc) {
    // The closing flag stops re-entry while CloseDocument runs.
    if (!doc || !doc->model() || doc->closing) return false;
    // Closing goes through the view table's DocClose entry, which a plug-in may have replaced.
    auto close = reinterpret_cast<VpView_DocClose_t>(tables.Entry(VP_TABLE_VIEW, VpViewSel_DocClose));
    VpAVDoc handle = entries::FacetHandle<VpAVDoc>(doc, ObjectKind::AVDoc);
    VpBool closed = 0;
    Guarded("closing " + doc->title(), [&] { closed = close(handle, 0); });
    // Whatever a replaced entry did, a window whose document closed does not stay behind.
    if (!doc->model() && doc->window()) DestroyWindow(doc->window());
    return closed != 0;
}

bool PluginHost::CloseDocument(const DocumentPtr& doc) {
    if (!doc || !doc->model() || doc->closing) return false;
    // The order matters: will-close notifications fire while the model and window exist, then the
    // window goes and the document leaves the list. Did-close fires before the model is dropped,
    // with the handle taken earlier.
    doc->closing = true;
    VpAVDoc avDoc = entries::FacetHandle<VpAVDoc>(doc, ObjectKind::AVDoc);
    Notify(VpNotify_DocWillClose, avDoc);
    Notify(VpNotify_PDDocWillClose, entries::FacetHandle<VpPDDoc>(doc, ObjectKind::PDDoc));
    if (HWND window = doc->window()) DestroyWindow(window);
    session_.documents.Remove(doc.get());
    Notify(VpNotify_DocDidClose, avDoc);
    doc->DropModel();
    return true;
}

void PluginHost::BookmarkChanged(const std::shared_ptr<Bookmark>& bookmark, const char* key) {
    // The key reaches listeners as an atom.
    Notify(VpNotify_BookmarkDidChange, HandleOf<VpBookmark>(bookmark), atoms.FromString(key));
}

void PluginHost::AnnotationCreated(const std::shared_ptr<Annotation>& annotation, const std::shared_ptr<Page>& page) {
    Notify(VpNotify_AnnotDidCreate, HandleOf<VpAnnot>(annotation), HandleOf<VpPDPage>(page));
}

int32_t PluginHost::Print(const DocumentPtr& doc, int32_t first, int32_t last) {
    if (!doc || !doc->model()) return VP_ERR_BAD_OBJECT;
    // For a 3-page document, 0..2 passes, while last 3, first -1 or first greater than last
    // returns VP_ERR_PRINT(1).
    if (first < 0 || last < first || last >= doc->pageCount()) return VP_ERR_PRINT(1);
    PrintRecord record{doc->path(), first, last, 1};
    session_.printRecords.push_back(record);
    if (!options_.printLog.empty()) {
        // The machines this runs on have no printer: the log is the printout.
        FILE* f = std::fopen(options_.printLog.c_str(), "ab");
        if (f) {
            std::fprintf(f, "%s\t%d\t%d\t%d\n", record.path.c_str(), record.firstPage, record.lastPage, record.copies);
            std::fclose(f);
        } else {
            Log("The print log " + options_.printLog + " cannot be written.");
        }
    }
    return 0;
}

// ---- Report ------------------------------------------------------------------------------

void PluginHost::Log(const std::string& line) {
    session_.messages.push_back(line);
    // Every message is both kept in the session and sent to the debugger output.
    OutputDebugStringA(("PDF Viewer: " + line + "\n").c_str());
}

int PluginHost::Alert(int32_t icon, const std::string& text) {
    Log("alert: " + text);
    UINT flags = MB_OK;
    // Unknown icon values fall back to the information icon.
    switch (icon) {
    case VP_ALERT_ERROR: flags |= MB_ICONSTOP; break;
    case VP_ALERT_WARNING: flags |= MB_ICONWARNING; break;
    case VP_ALERT_QUESTION: flags |= MB_ICONQUESTION; break;
    default: flags |= MB_ICONINFORMATION; break;
    }
    AfxShowMessageBox(nullptr, text.c_str(), "PDF Viewer", flags);
    // Returns 1 whatever the user does in the box.
    return 1;
}

} // namespace viewer
