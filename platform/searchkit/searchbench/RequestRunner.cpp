#include "RequestRunner.h"
#include <cstdio>
#include <memory>
#include "ServerRequest.h"
#include "TessarinApp.h"

// The program's application object without the start-up mutex and without the preferences
// sheet, which a console cannot show.
class RequestRunner::App : public CTessarinApp {
public:
    App() : CTessarinApp(NoStartMutex{}) {}
    int ShowPreferences() override { return IDCANCEL; }
};

RequestRunner::RequestRunner(const std::string& root) : m_app(new App)
{
    fw::SetMessageBoxHook([](const fw::MessageBoxCall& call) {
        fprintf(stderr, "message %u: %s\n", call.id, (const char*)call.text);
        return fw::DefaultUnattendedAnswer(call.flags);
    });
    m_app->m_prefs.m_nDataSrc = 1;
    m_app->m_prefs.m_strRootPath = root.c_str();
    m_app->m_prefs.m_nOpenTo = 0;
    // As the collection dialog does: the collection list fills the table by folder name.
    std::unique_ptr<CServerRequest> list(CreateServerRequest("5270;;;"));
    if (list) list->Execute();
}

RequestRunner::~RequestRunner()
{
    delete m_app;
}

bool RequestRunner::Run(const std::string& text, int* length, std::string* error)
{
    std::unique_ptr<CServerRequest> request(CreateServerRequest(text.c_str()));
    if (!request) {
        *error = "no request for this text";
        return false;
    }
    if (request->Execute() != 1) {
        *error = "the request failed";
        return false;
    }
    char* reply = nullptr;
    *length = request->GetResult(&reply);
    return true;
}
