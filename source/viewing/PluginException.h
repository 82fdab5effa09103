// CPluginException: an error value of the hosted viewer plug-in, with the message text that the
// program's own string table gives it.
#pragma once
#include "framework.h"
#include "browserplugin.h"
#include <memory>

class CPluginException : public CException {
    DECLARE_DYNAMIC(CPluginException)
public:
    // Loads the text of nMessageID from the string table of the module of that file name; when
    // the module or the string cannot be loaded, the framework's resource exception is raised.
    CPluginException(UINT nMessageID, const char* lpszModuleName, BOOL bAutoDelete);

    // Shows the text; an empty text with a message id runs the framework's report instead.
    virtual int ShowMessage(UINT nType, UINT nMessageID);
    virtual BOOL GetMessageText(char* lpszBuffer, UINT nSize);
    // Keeps a text of 1 to 254 characters (none: empty); returns 0 for a longer one.
    virtual BOOL SetText(const char* lpszText);

private:
    static const UINT kTextSize = 255;
    std::unique_ptr<char[]> m_pszMessage;
};

// The message that tells the user about a plug-in error value.
UINT NPErrorMessageId(int nError);
// A new auto-deleting exception for the error value, its text from "tessarin.exe".
CPluginException* MakePluginException(int nError);
// Shows the plug-in error's message (or what stands in for it when its text cannot be loaded).
void ReportPluginError(int nError);
// Shows the system's text of the thread's last error when there is one; returns the code.
DWORD ShowLastError();
