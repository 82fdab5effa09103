#include "TessarinApp.h"

CTessarinApp::CTessarinApp() : CWinApp(nullptr), CProfile("Tessarin") {}

CTessarinApp::CTessarinApp(NoStartMutex) : CWinApp(nullptr), CProfile("Tessarin") {}

CTessarinApp::~CTessarinApp() { FreeCollectionTable(m_pCollectionTable, m_nCollections); }

int CTessarinApp::ShowPreferences() { return IDCANCEL; }

BOOL CTessarinApp::InitInstance() { return FALSE; }

int CTessarinApp::ExitInstance() { return 0; }
