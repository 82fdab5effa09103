#include "TessarinApp.h"

CTessarinApp::CTessarinApp() : CWinApp(nullptr), CProfile("Tessarin") {}

CTessarinApp::~CTessarinApp() = default;

BOOL CTessarinApp::InitInstance() { return FALSE; }

int CTessarinApp::ExitInstance() { return 0; }
