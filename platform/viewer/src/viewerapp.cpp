/*
 * Runs the viewer process: registration switches, one running viewer per session, the automation
 * server and the opening of documents. Run handles the registration switches first; otherwise it
 * starts OLE and tries to become the running viewer through a named mutex, or hands its files to
 * the running viewer by WM_COPYDATA. A hidden instance window follows, whose class name tells
 * other processes whether this one is the running viewer or only an automation server. Then come
 * the plug-ins, the class factory and the files, and the message loop runs until the session's
 * lifetime falls to 0 and posts WM_QUIT. Files received by WM_COPYDATA queue in pending_ and open
 * from a posted message; shutdown revokes the factory, stops the plug-ins, destroys the window and
 * ends OLE.
 */
#include "viewerapp.h"

#include <ole2.h>
#include <commdlg.h>
#include <cstring>

#include "documentwindow.h"
#include "fwmodule.h"
#include "opendocument.h"
#include "registration.h"
#include "viewerauto.h"

namespace viewer {
namespace {

// The tag in dwData that marks a path to open; a copy-data message with any other tag is refused.
constexpr ULONG_PTR kOpenFileData = 0x54564f46;   // WM_COPYDATA: a path to open
constexpr UINT kOpenPendingMessage = WM_APP + 1;   // open what WM_COPYDATA queued
constexpr UINT_PTR kIdleTimer = 1;
// One-shot wait after an automation start; the process ends when no client has locked the lifetime
// by then.
constexpr UINT kIdleTimeoutMs = 60000;             // automation start that no client claims
// How long a starting viewer keeps trying to hand its files over before opening them itself.
constexpr DWORD kHandOverWaitMs = 10000;
// The hidden window of a viewer that serves automation but is not the session's running viewer.
constexpr const char* kServerWindowClass = "TessViewerServer";

std::string ProgramPath() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // n equal to MAX_PATH means the path was cut off; the empty result then makes registration
    // fail.
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

std::string FolderOf(const std::string& path) {
    size_t pos = path.find_last_of('\\');
    // A path without a backslash has no folder and gives an empty string.
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH * 2] = {};
    DWORD n = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    // When the call fails or the result would not fit, the path is returned as given.
    return n > 0 && n < sizeof(full) ? std::string(full, n) : path;
}

void ReportError(const std::string& text) {
    AfxShowMessageBox(nullptr, text.c_str(), "PDF Viewer", MB_OK | MB_ICONSTOP);
}

} // namespace

ViewerApp::ViewerApp(HINSTANCE instance)
    : instance_(instance), session_([] { PostQuitMessage(0); }), factory_(session_) {}

ViewerApp::~ViewerApp() {
    if (instanceWindow_) DestroyWindow(instanceWindow_);
}

int ViewerApp::RunRegistration(bool install) {
    RegistryRoots roots;
    if (!RegistryRoots::FromEnvironment(roots)) return 1;
    std::string program = ProgramPath();
    if (program.empty()) return 1;
    // Unregistering leaves the plug-in and browser folders in place.
    if (!install) return UnregisterViewer(roots, program) ? 0 : 1;
    std::string folder = FolderOf(program);
    // The results are not checked, so a folder that already exists does not stop registration.
    CreateDirectoryA((folder + "\\" + kPluginFolder).c_str(), nullptr);
    CreateDirectoryA((folder + "\\" + kBrowserFolder).c_str(), nullptr);
    return RegisterViewer(roots, program) ? 0 : 1;
}

int ViewerApp::Run(const CommandLine& commandLine) {
    if (commandLine.registerServer) return RunRegistration(true);
    if (commandLine.unregisterServer) return RunRegistration(false);

    if (FAILED(OleInitialize(nullptr))) return 1;
    bool handedOver = false;
    running_ = BecomeRunningViewer(commandLine, handedOver);
    // Handing the files over counts as success; otherwise the exit code stays 1 unless the server
    // block below gets going.
    int exitCode = handedOver ? 0 : 1;
    // Automation is served by the running viewer, and by any process COM started for it.
    if ((running_ || commandLine.automation) &&
        CreateInstanceWindow(running_ ? kInstanceWindowClass : kServerWindowClass) &&
        DocumentWindow::RegisterWindowClass(instance_)) {
        exitCode = 0;
        // Only the running viewer hosts plug-ins and opens command-line files; a process COM
        // started beside it serves automation only.
        if (running_) StartPlugins();
        factory_.Register();
        if (running_)
            for (const auto& file : commandLine.files) OpenDocument(file);
        // Nothing has locked the lifetime yet, so the timer ends the process when no client claims
        // it within the timeout.
        if (commandLine.automation && !session_.lifetime.everHeld())
            SetTimer(instanceWindow_, kIdleTimer, kIdleTimeoutMs, nullptr);
        // With nothing holding the lifetime and no automation (for instance every file failed to
        // open), the loop is skipped, because no last release would ever post WM_QUIT.
        if (session_.lifetime.count() > 0 || commandLine.automation) {
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        // The factory is revoked before the plug-ins stop and OLE ends, so no new client arrives
        // during shutdown.
        factory_.Revoke();
    }
    // Also reached when the server block was skipped; StopPlugins returns at once without a host.
    StopPlugins();
    if (instanceWindow_) DestroyWindow(instanceWindow_);
    instanceWindow_ = nullptr;
    OleUninitialize();
    return exitCode;
}

bool ViewerApp::BecomeRunningViewer(const CommandLine& commandLine, bool& handedOver) {
    handedOver = false;
    // The mutex is not owned on creation; ownership is taken by the zero-timeout wait below.
    instanceMutex_.reset(CreateMutexA(nullptr, FALSE, kInstanceMutexName));
    if (!instanceMutex_.valid()) return true;  // no way to tell: run on our own
    DWORD start = GetTickCount();
    for (;;) {
        DWORD wait = WaitForSingleObject(instanceMutex_.get(), 0);
        // WAIT_ABANDONED means the earlier owner ended while holding it; this process owns it now
        // all the same.
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return true;
        // Another process holds the mutex but may not have made its window yet, so the loop
        // retries until the window appears.
        HWND running = FindWindowA(kInstanceWindowClass, nullptr);
        if (running) {
            bool all = true;
            for (const auto& file : commandLine.files) {
                // Paths go as full paths because the running viewer resolves relative ones against
                // its own current directory.
                std::string full = FullPath(file);
                // cbData counts the terminating null.
                COPYDATASTRUCT cds = {kOpenFileData, (DWORD)full.size() + 1, (void*)full.c_str()};
                DWORD_PTR answer = 0;
                // Each file gets up to 5 s; no reply or an answer other than TRUE means the files
                // were not all taken.
                if (!SendMessageTimeoutA(running, WM_COPYDATA, 0, (LPARAM)&cds, SMTO_ABORTIFHUNG,
                                         5000, &answer) || answer != TRUE)
                    all = false;
            }
            // With no files the loop sends nothing, so finding the window alone counts as handing
            // over; a COM-started process still serves automation in Run.
            if (all) {
                handedOver = true;
                instanceMutex_.reset();
                return false;
            }
        }
        // The unsigned subtraction stays right when the tick count wraps.
        if (GetTickCount() - start > kHandOverWaitMs) {
            instanceMutex_.reset();
            return true;  // the running viewer does not answer: open the files here
        }
        // Retries every 50 ms, about 200 times within the 10 s wait.
        Sleep(50);
    }
}

bool ViewerApp::CreateInstanceWindow(const char* className) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ViewerApp::InstanceWindowProc;
    wc.hInstance = instance_;
    wc.lpszClassName = className;
    // A class left registered by an earlier call is accepted.
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    // The app pointer travels as the create parameter; the zero-sized window is never shown.
    instanceWindow_ = CreateWindowExA(0, className, "PDF Viewer", WS_OVERLAPPED, 0, 0, 0, 0,
                                      nullptr, nullptr, instance_, this);
    return instanceWindow_ != nullptr;
}

LRESULT CALLBACK ViewerApp::InstanceWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE brings the create parameter and the pointer is stored for later messages;
    // messages before it find no pointer and go to DefWindowProcA.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<ViewerApp*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_COPYDATA: {
        // Only a running viewer takes files, and it opens them after this message returns, so
        // that the sender never waits on what opening shows.
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!self->running_ || !cds || cds->dwData != kOpenFileData || !cds->lpData ||
            cds->cbData == 0 || cds->cbData > 32768)
            return FALSE;
        const char* text = static_cast<const char*>(cds->lpData);
        // strnlen keeps the read within cbData, so data without a terminator is still read safely.
        std::string path(text, strnlen(text, cds->cbData));
        if (path.empty()) return FALSE;
        self->pending_.push_back(path);
        // Opening runs after this handler returns, so the sender's SendMessageTimeoutA is answered
        // at once.
        PostMessageA(hwnd, kOpenPendingMessage, 0, 0);
        return TRUE;
    }
    case kOpenPendingMessage:
        self->OpenPendingFiles();
        return 0;
    case WM_TIMER:
        if (wParam == kIdleTimer) {
            KillTimer(hwnd, kIdleTimer);
            // When something locked the lifetime at any time, its last release ends the process
            // instead.
            if (!self->session_.lifetime.everHeld()) PostQuitMessage(0);
            return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void ViewerApp::StartPlugins() {
    host_ = std::make_unique<PluginHost>(session_, HostOptions::ForProgram(FolderOf(ProgramPath())));
    // The "Open" menu item is bound to the file dialog before the plug-ins load; the lambda holds
    // this, and host_ goes in StopPlugins.
    if (std::shared_ptr<MenuItem> open = host_->menus.FindItem("Open")) open->action = [this] { AskForFile(); };
    host_->LoadPlugins();
}

void ViewerApp::StopPlugins() {
    if (!host_) return;
    // Documents still open close as the user would close them, so plug-ins see them go.
    for (size_t n = session_.documents.Count(); n > 0; --n) {
        DocumentPtr doc = session_.documents.At(0);
        if (!doc || !host_->RequestClose(doc)) break;
    }
    host_.reset();
}

void ViewerApp::AskForFile() {
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    DocumentPtr active = session_.documents.Active();
    ofn.hwndOwner = active ? active->window() : nullptr;
    // Each filter is a name and a pattern, each ending in a null, with a further null ending the
    // list.
    ofn.lpstrFilter = "PDF documents (*.pdf)\0*.pdf\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (GetOpenFileNameA(&ofn)) OpenDocument(file);
}

void ViewerApp::OpenPendingFiles() {
    while (!pending_.empty()) {
        std::string path = pending_.front();
        // Each path is taken off the queue before it is opened, so a path added while one opens is
        // still picked up by this loop.
        pending_.pop_front();
        OpenDocument(path);
    }
}

void ViewerApp::OpenDocument(const std::string& path) {
    std::string full = FullPath(path);
    // Documents are matched by full path, so a second open only shows and activates the existing
    // window.
    if (DocumentPtr open = session_.documents.FindByPath(full)) {
        if (open->window()) {
            ShowWindow(open->window(), IsIconic(open->window()) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(open->window());
        }
        session_.documents.SetActive(open.get());
        return;
    }
    // Keep the viewer running while the document opens (a failure must not end it half-way).
    session_.lifetime.Lock();
    std::string why;
    // nextShowCmd_ starts as SW_SHOWDEFAULT, so the first document that opens takes the start-up
    // show state; after that every window opens normally, while a failure keeps the value for the
    // next try.
    if (!OpenPdfDocument(session_, full, nextShowCmd_, why))
        ReportError("The file \"" + full + "\" cannot be opened: " + why + ".");
    else
        nextShowCmd_ = SW_SHOWNORMAL;
    session_.lifetime.Unlock();
}

} // namespace viewer
