// The library's application object: the folder given to init and the settings object read from
// that folder's "tessarin.cfg". One per process, created and started by the first call of an
// export, never while the library loads.
#pragma once
#include <memory>
#include "framework.h"
#include "CPreferences.h"

class prefscann : public CWinApp {
public:
    // The running application object, started on first use.
    static prefscann& Get();

    // Start-up: no folder yet, the settings object empty.
    BOOL InitInstance() override;

    // Makes the folder current and reads its "tessarin.cfg"; 1 when the file was opened and
    // read, whatever its content, 0 otherwise (after a message).
    LONG Init(const char* lpszFolder);
    // One field by number: 2 number given, 1 string given, 0 invalid attribute, -1 before init.
    LONG GetAttribute(LONG* pnValue, char* lpszBuffer);
    // 1 when init was given a folder, 0 otherwise.
    LONG DumpToOutputWindow();

    const CPreferences& Preferences() const { return *m_pPrefs; }

private:
    prefscann() = default;

    // True when a folder was given; otherwise tells the script to call init first.
    bool checkInit();
    // Reads the settings object from the open file; 0 after a file error, 1 otherwise.
    LONG readPrefs(CFile& file);

    CString m_strFolder;
    std::unique_ptr<CPreferences> m_pPrefs;
};
