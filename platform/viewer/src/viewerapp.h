// The viewer program: registration switches, the one running viewer per session, its document
// windows and its automation server.
#pragma once
#include <windows.h>
#include <deque>
#include <memory>
#include <string>

#include "appclassfactory.h"
#include "host/pluginhost.h"
#include "commandline.h"
#include "viewersession.h"
#include "winhandle.h"

namespace viewer {

class ViewerApp {
public:
    explicit ViewerApp(HINSTANCE instance);
    ~ViewerApp();
    // Runs the program; the result is the process exit code.
    int Run(const CommandLine& commandLine);

    // Opens path in a window of its own, or brings its open window to the front; an unreadable
    // or non-PDF file is reported and not opened.
    void OpenDocument(const std::string& path);

    ViewerSession& session() { return session_; }

private:
    int RunRegistration(bool install);
    // Becomes the session's running viewer, or hands files to it: true when this process is it.
    bool BecomeRunningViewer(const CommandLine& commandLine, bool& handedOver);
    bool CreateInstanceWindow(const char* className);
    static LRESULT CALLBACK InstanceWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void OpenPendingFiles();
    // The running viewer hosts the plug-ins of its folder; they go before OLE does.
    void StartPlugins();
    void StopPlugins();
    void AskForFile();

    HINSTANCE instance_;
    ViewerSession session_;
    std::unique_ptr<PluginHost> host_;
    AppClassFactory factory_;
    KernelHandle instanceMutex_;
    HWND instanceWindow_ = nullptr;
    bool running_ = false;   // this process is the session's running viewer
    std::deque<std::string> pending_;
    int nextShowCmd_ = SW_SHOWDEFAULT;
};

} // namespace viewer
