// The application object of the hosted-viewer tests: its settings are the tests' to set, and its
// last query is whatever a test says.
#pragma once
#include "TessarinApp.h"

class HostedViewerTestApp : public CTessarinApp {
public:
    HostedViewerTestApp() : CTessarinApp(NoStartMutex{}) {}
    CString GetLastQuery() override { return m_strQuery; }
    CString m_strQuery;
};

extern HostedViewerTestApp theApp;
