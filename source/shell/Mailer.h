// CMailer: sends a comment on a listed document; made on first need by the application.
#pragma once
#include "framework.h"

class CMailer {
public:
    virtual ~CMailer() = default;
    virtual BOOL Logon() = 0;
    virtual void Logoff() = 0;
};

// The mailer of this workstation, or null when none can be made.
CMailer* CreateMailer();
