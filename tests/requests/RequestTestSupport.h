// What the request tests share: an application object without the start-up mutex whose
// preferences sheet is scripted, and a recorder of message boxes with scripted answers.
#pragma once
#include "TessarinApp.h"
#include "ServerRequest.h"
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TestApp : public CTessarinApp {
public:
    TestApp() : CTessarinApp(NoStartMutex{}) {
        m_prefs.m_nDataSrc = 0;
        m_prefs.m_strServerIP = "127.0.0.1";
        m_prefs.m_strServerPort = "10243";
        m_prefs.m_nTimeout = 5000;
        m_prefs.m_nOpenTo = 0;
    }
    int ShowPreferences() override {
        ++preferencesShown;
        return onPreferences ? onPreferences(*this) : IDCANCEL;
    }
    int preferencesShown = 0;
    std::function<int(TestApp&)> onPreferences;
};

// Records every message box; answers from the script, then the unattended default.
class MessageRecorder {
public:
    MessageRecorder() {
        fw::SetMessageBoxHook([this](const fw::MessageBoxCall& call) {
            calls.push_back(call);
            lastTick = GetTickCount();
            if (!answers.empty()) {
                int a = answers.front();
                answers.pop_front();
                return a;
            }
            return fw::DefaultUnattendedAnswer(call.flags);
        });
    }
    ~MessageRecorder() { fw::SetMessageBoxHook(nullptr); }
    std::vector<UINT> ids() const {
        std::vector<UINT> v;
        for (const auto& c : calls) v.push_back(c.id);
        return v;
    }
    std::vector<fw::MessageBoxCall> calls;
    DWORD lastTick = 0;   // GetTickCount() at the latest call
    std::deque<int> answers;
};

// Runs a request the way the program does: create, Execute, GetResult when it returned 1.
struct RequestRun {
    int execute = -100;
    int result = -100;
    std::string reply;
    bool created = false;
};
inline RequestRun RunRequest(const std::string& text) {
    RequestRun run;
    std::unique_ptr<CServerRequest> req(CreateServerRequest(text.c_str()));
    if (!req) return run;
    run.created = true;
    run.execute = req->Execute();
    if (run.execute == 1) {
        char* p = nullptr;
        run.result = req->GetResult(&p);
        if (run.result > 0 && p) run.reply.assign(p, size_t(run.result));
    }
    return run;
}

// A folder of the test's own below the temporary folder, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    const std::string& path() const { return m_path; }
    // Writes a file below the folder (sub-folders are made as needed); returns its full path.
    std::string write(const std::string& relative, const std::string& bytes) const;
private:
    std::string m_path;
};

// One run of a console driver of build\bin, with its standard output and error.
struct ProcessRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
};
// Runs build\bin\EXE with the arguments, its standard output and error in files of its own.
ProcessRun RunDriver(const std::string& exe, const std::string& args);
