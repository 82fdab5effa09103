// Answers search request texts the way the program does in local mode: the request factory
// makes the local search request, which drives the wrapper of the first collection's kit
// version. The collection table is filled from the library's collection list first.
#pragma once
#include <string>

class RequestRunner {
public:
    // root: the library root (RootPath).
    explicit RequestRunner(const std::string& root);
    ~RequestRunner();
    RequestRunner(const RequestRunner&) = delete;
    RequestRunner& operator=(const RequestRunner&) = delete;

    // Runs one request text: true and the reply's length, or false with a reason.
    bool Run(const std::string& text, int* length, std::string* error);

private:
    class App;
    App* m_app;
};
