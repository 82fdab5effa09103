// A viewer installation of a test's own: the built viewer program with the dBASE library beside
// it and chosen plug-ins of the build in its plug_ins folder, in a folder the test gives. The
// viewer is started on a file as the shell's open command starts it, and driven through its
// automation server. Only one viewer runs per session: tests that start one take the ctest lock
// "viewer". Programs using this link tests/broker/ChildProcess.cpp and taeprobe_support.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ComServers.h"
#include "dispatchcall.h"
#include "viewerauto.h"

namespace testviewer {

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Waits, pumping this apartment's messages, until cond holds; false when ms passed first.
template <class F>
bool WaitFor(F cond, DWORD ms) {
    DWORD start = GetTickCount();
    while (!cond()) {
        if (GetTickCount() - start > ms) return false;
        PumpFor(30);
    }
    return true;
}

class ViewerInstallation {
public:
    ViewerInstallation() = default;
    ViewerInstallation(const ViewerInstallation&) = delete;
    ViewerInstallation& operator=(const ViewerInstallation&) = delete;
    // A viewer still running ends as its user would end it, or is killed.
    ~ViewerInstallation() {
        if (!End(15000)) Kill();
    }

    // folder\Viewer with Acrobat.exe, c4dll.dll and plug_ins\ holding the named plug-ins.
    bool Install(const std::string& folder, const std::vector<std::string>& plugins) {
        dir_ = folder + "\\Viewer";
        CreateDirectoryA(dir_.c_str(), nullptr);
        CreateDirectoryA(PluginFolder().c_str(), nullptr);
        for (const char* file : {"Acrobat.exe", "c4dll.dll"})
            if (!CopyFileA((BinFolder() + "Viewer\\" + file).c_str(), (dir_ + "\\" + file).c_str(), FALSE)) return false;
        for (const std::string& p : plugins)
            if (!CopyFileA((BinFolder() + "Plug_ins\\" + p).c_str(), (PluginFolder() + "\\" + p).c_str(), FALSE))
                return false;
        return true;
    }
    const std::string& Folder() const { return dir_; }
    std::string PluginFolder() const { return dir_ + "\\plug_ins"; }

    // Starts the viewer on file and takes its automation object once the document's window
    // shows. False when a viewer of an earlier start still runs, the window does not show within
    // ms or the automation server does not answer.
    bool Start(const std::string& file, DWORD ms) {
        if (!WaitFor([] { return !FindWindowA(viewer::kInstanceWindowClass, nullptr); }, ms)) return false;
        process_ = std::make_unique<CChildProcess>();
        if (!process_->Start(Quoted(dir_ + "\\Acrobat.exe") + " " + Quoted(file))) return false;
        const std::string title = file.substr(file.find_last_of('\\') + 1);
        if (!WaitFor([&] { return FindWindowA(viewer::kDocumentWindowClass, title.c_str()) != nullptr; }, ms))
            return false;
        return CoCreateInstance(viewer::kViewerAppClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&app_)) == S_OK;
    }

    // Hands another file to the running viewer, as a second start does.
    bool OpenAnother(const std::string& file, DWORD ms) {
        CChildProcess second;
        return second.Start(Quoted(dir_ + "\\Acrobat.exe") + " " + Quoted(file)) && second.WaitForExit(ms);
    }

    // The automation object of the running viewer (null before Start and after End).
    IDispatch* App() const { return app_; }
    // The document window object of the n-th open document (from 0), a reference of the caller's.
    IDispatch* Doc(LONG n) const { return app_ ? testdisp::CallObject(app_, viewer::kAppGetAVDoc, {testdisp::Long(n)}) : nullptr; }

    // The user closes every open document and the automation object is let go; true when the
    // viewer then ended within ms (or none ran).
    bool End(DWORD ms) {
        if (app_) {
            for (LONG n = testdisp::CallLong(app_, viewer::kAppGetNumAVDocs); n > 0; --n) {
                IDispatch* doc = Doc(0);
                if (!doc) break;
                testdisp::CallBool(doc, viewer::kAVDocClose, {});
                doc->Release();
            }
            app_->Release();
            app_ = nullptr;
        }
        if (!process_) return true;
        bool ended = process_->WaitForExit(ms);
        if (ended) process_.reset();
        return ended;
    }

    // Ends the viewer at once, as a crash would; then the automation object is let go.
    void Kill() {
        if (process_) {
            process_->Kill();
            process_.reset();
            testcom::ForgetDeadServers();
        }
        if (app_) app_->Release();
        app_ = nullptr;
    }

private:
    std::string dir_;
    std::unique_ptr<CChildProcess> process_;
    IDispatch* app_ = nullptr;
};

} // namespace testviewer
