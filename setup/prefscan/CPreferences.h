// The settings object as the preferences file "tessarin.cfg" holds it: the user settings of the
// program, in the file's order. This library only reads it.
#pragma once
#include "framework.h"

class CPreferences : public CObject {
    DECLARE_SERIAL(CPreferences)
public:
    CPreferences() = default;

    // Loading reads the fields in file order, each one kept only once it was read whole, so that
    // an early end leaves the fields not reached as they were. Storing writes nothing.
    void Serialize(CArchive& ar) override;

    short m_DataSrc = 0;
    CString m_ServerIP;
    CString m_ServerPort;
    int m_Timeout = 0;
    short m_ServerDocTransferMode = 0;
    CString m_ServerDocRootPath;
    CString m_RootPath;
    CString m_Language;
    short m_MultiSearchWords = 0;
    CString m_IsNear;
    short m_WindowSize = 0;
    int m_Width = 0;
    int m_Height = 0;
    short m_OpenTo = 0;
    short m_Scale = 0;
    short m_ViewingMethod = 0;
    CString m_HelperName;
    CString m_PluginLoc;
    int m_UseThesaurus = 0;
    CString m_UserName;
    CString m_AlternateAddress;
};
