// CPreferences: the program's settings, held by value in the application object. Loaded from and
// saved to the registry through the application's profile store.
#pragma once
#include "framework.h"

class CProfile;

class CPreferences : public CObject {
    DECLARE_SERIAL(CPreferences)
public:
    CPreferences();

    // Reads every stored setting; always 1. The profile store is the running application's
    // unless one is given.
    int Load(CProfile* pProfile = nullptr);
    // Writes every HKEY_CURRENT_USER setting; always 1.
    int Save(CProfile* pProfile = nullptr);
    // Looks the viewer program up through its file-type registration; 1 when it exists.
    int FindAcrobat();
    CString GetLanguage() const { return m_strLanguage; }
    // The settings file is never read or written by the program itself.
    void Serialize(CArchive& ar) override;

    int m_bLoaded;
    short m_nDataSrc;
    CString m_strServerIP;
    CString m_strServerPort;
    int m_nTimeout;
    short m_nServerDocTransferMode;
    CString m_strServerDocRootPath;
    CString m_strRootPath;
    CString m_strLanguage;
    short m_nMaxServerCollections;
    short m_nMultiSearchWords;
    CString m_strIsNear;
    short m_nWindowSize;
    int m_nWidth;
    int m_nHeight;
    short m_nOpenTo;
    short m_nScale;
    short m_nViewingMethod;
    CString m_strHelperName;
    CString m_strPluginLoc;
    int m_bIsReader;
    int m_nUseThesaurus;
    CString m_strUserName;
    CString m_strAlternateAddress;
    int m_nQueryLineStart;
    int m_nHistorySize;
    int m_nSearchOccurOnTop;
    int m_nAutoAcroLookup;
    int m_nVdkDemarcation;
    CString m_strVdkHome2;
    CString m_strVdkHome4;

private:
    static CProfile* runningProfile();
};

// The viewer program named by a file-type registration command: a quoted first token up to its
// closing quote, otherwise the text before the last blank (the whole text when it has none),
// with double quotes stripped from both ends.
CString ViewerProgramFromCommand(const char* lpszCommand);

// Removes one backslash from the end of a folder path, when it ends with one.
void RemoveTrailingBackslash(CString& rPath);
