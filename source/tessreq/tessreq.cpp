// tessreq: sends one request text the way the program does (CreateServerRequest, Execute,
// GetResult) with settings given on the command line, writes the reply bytes to standard output
// and "execute=N result=M" to standard error. Message boxes become "message ID: TEXT" lines on
// standard error, answered with Cancel or No where offered. Exit code 0 exactly when Execute
// returned 1 and GetResult handed out a reply (of any length, none included).
#include "TessarinApp.h"
#include "ServerRequest.h"
#include "fwsocket.h"
#include "resource.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <memory>

namespace {

const char kUsage[] =
    "usage: tessreq.exe [--server HOST PORT] [--local ROOT] [--timeout MS] [--user NAME] [--password PW] "
    "[--folimark NAME] TEXT\n";

// The program's application object without the start-up mutex, so it runs beside Tessarin,
// and without the preferences sheet, which a console cannot show.
class CRequestDriverApp : public CTessarinApp {
public:
    CRequestDriverApp() : CTessarinApp(NoStartMutex{}) {}
    int ShowPreferences() override { return IDCANCEL; }
    CString m_strFolimark;
};

struct Options {
    bool ok = true;
    const char* text = nullptr;
};

bool parseNumber(const char* s, int& value) {
    char* end = nullptr;
    long v = strtol(s, &end, 10);
    if (end == s || *end || v < 0) return false;
    value = static_cast<int>(v);
    return true;
}

Options parse(int argc, char** argv, CRequestDriverApp& app) {
    Options o;
    CPreferences& prefs = app.m_prefs;
    for (int i = 1; i < argc && o.ok; ++i) {
        const char* a = argv[i];
        auto need = [&](int n) {
            if (i + n >= argc) o.ok = false;
            return o.ok;
        };
        if (!strcmp(a, "--server")) {
            if (!need(2)) break;
            prefs.m_nDataSrc = 0;
            prefs.m_strServerIP = argv[++i];
            prefs.m_strServerPort = argv[++i];
            int port = 0;
            if (!parseNumber(argv[i], port) || port < 1 || port > 65535) o.ok = false;
        } else if (!strcmp(a, "--local")) {
            if (!need(1)) break;
            prefs.m_nDataSrc = 1;
            prefs.m_strRootPath = argv[++i];
        } else if (!strcmp(a, "--timeout")) {
            if (!need(1) || !parseNumber(argv[++i], prefs.m_nTimeout)) o.ok = false;
        } else if (!strcmp(a, "--user")) {
            if (!need(1)) break;
            app.m_strUserName = argv[++i];
            prefs.m_strUserName = app.m_strUserName;
        } else if (!strcmp(a, "--password")) {
            if (!need(1)) break;
            app.m_strPassword = argv[++i];
        } else if (!strcmp(a, "--folimark")) {
            if (!need(1)) break;
            app.m_strFolimark = argv[++i];
        } else if (a[0] == '-' && a[1] == '-') {
            o.ok = false;
        } else if (o.text) {
            o.ok = false;
        } else {
            o.text = a;
        }
    }
    if (!o.text) o.ok = false;
    return o;
}

// Local searches find their collections in the table that the collection list fills, as the
// collection dialog fills it in the program.
void fillCollectionTable(CRequestDriverApp& app, const char* text) {
    if (app.m_prefs.m_nDataSrc != 1) return;
    if (ServiceOfRequestCode(strtol(text, nullptr, 10)) != IDS_SERVICE_VERITYSRV) return;
    CString list;
    list.Format("5270;%s;%s;", (const char*)app.m_strUserName, (const char*)app.m_strPassword);
    std::unique_ptr<CServerRequest> req(CreateServerRequest(list));
    if (req) req->Execute();
}

} // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);   // lines end in LF, as the tools reading them expect
    fw::SetMessageBoxHook([](const fw::MessageBoxCall& call) {
        fprintf(stderr, "message %u: %s\n", call.id, (const char*)call.text);
        fflush(stderr);
        return fw::DefaultUnattendedAnswer(call.flags);
    });

    CRequestDriverApp app;
    CPreferences& prefs = app.m_prefs;
    prefs.m_nDataSrc = 0;
    prefs.m_strServerIP = "127.0.0.1";
    prefs.m_strServerPort = "10243";
    prefs.m_nTimeout = 90000;
    prefs.m_nServerDocTransferMode = 1;
    prefs.m_nOpenTo = 0;

    Options o = parse(argc, argv, app);
    if (!o.ok) {
        fputs(kUsage, stderr);
        return 2;
    }
    if (!AfxSocketInit()) {
        fputs("tessreq: Windows Sockets cannot start\n", stderr);
        return 1;
    }

    fillCollectionTable(app, o.text);
    std::unique_ptr<CServerRequest> req(CreateServerRequest(o.text));
    if (!req) {
        fputs("tessreq: no request for this text\n", stderr);
        fputs("execute=none result=none\n", stderr);
        return 1;
    }
    int execute = req->Execute();
    char* reply = nullptr;
    int result = req->GetResult(&reply);
    const bool answered = execute == 1 && result >= 0 && reply;
    if (answered && result > 0) {
        fwrite(reply, 1, static_cast<size_t>(result), stdout);
        fflush(stdout);
    }
    fprintf(stderr, "execute=%d result=%d\n", execute, result);
    req.reset();
    WSACleanup();
    return answered ? 0 : 1;
}
