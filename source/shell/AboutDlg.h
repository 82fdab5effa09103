// CAboutDlg: the About box with the server's version (server mode) and the program's build.
#pragma once
#include "framework.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    BOOL OnInitDialog() override;
};
