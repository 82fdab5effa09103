/*
 * Reads and writes the program's settings through a profile object, which defaults to the running
 * application. Per-user values live in the Preferences section under HKEY_CURRENT_USER. Machine
 * values live in the Tessarin section under HKEY_LOCAL_MACHINE, and Save never writes them.
 * FindAcrobat works out the PDF helper program and its plug-in folder from the registered open
 * command, using ViewerProgramFromCommand to split that command.
 */
#include "Preferences.h"
#include "Profile.h"
#include "TessarinApp.h"
#include "resource.h"

IMPLEMENT_SERIAL(CPreferences, CObject, VERSIONABLE_SCHEMA | 1)

namespace {
const char kPrefs[] = "Preferences";
const char kMachine[] = "Tessarin";

// Keeps the low 16 bits as a signed value: 65535 gives -1 and 70000 gives 4464.
short low16(UINT v) { return static_cast<short>(static_cast<WORD>(v)); }
} // namespace

CPreferences::CPreferences()
    : m_bLoaded(0), m_nDataSrc(0), m_nTimeout(0), m_nServerDocTransferMode(0), m_nMaxServerCollections(0),
      m_nMultiSearchWords(0), m_nWindowSize(0), m_nWidth(0), m_nHeight(0), m_nOpenTo(0), m_nScale(0),
      m_nViewingMethod(0), m_bIsReader(0), m_nUseThesaurus(0), m_nQueryLineStart(0), m_nHistorySize(0),
      m_nSearchOccurOnTop(0), m_nAutoAcroLookup(0), m_nVdkDemarcation(0) {}

void CPreferences::Serialize(CArchive&) {}

CProfile* CPreferences::runningProfile() {
    CTessarinApp* app = GetTessarinApp();
    // CTessarinApp is itself a CProfile, so the application object serves as the default profile.
    return app ? static_cast<CProfile*>(app) : nullptr;
}

int CPreferences::Load(CProfile* p) {
    if (!p) p = runningProfile();
    // The profile keeps the chosen root, so each group of reads sets the root first.
    p->SetKey(HKEY_CURRENT_USER);
    m_nDataSrc = low16(p->GetProfileIntA(kPrefs, "DataSrc", 0));
    m_strServerIP = p->GetProfileStringA(kPrefs, "ServerIP", "127.0.0.1");
    m_strServerPort = p->GetProfileStringA(kPrefs, "ServerPort", "10243");
    m_nTimeout = static_cast<int>(p->GetProfileIntA(kPrefs, "Timeout", 90000));
    m_nServerDocTransferMode = low16(p->GetProfileIntA(kPrefs, "ServerDocTransferMode", 1));
    m_strServerDocRootPath = p->GetProfileStringA(kPrefs, "ServerDocRootPath", "");
    m_strRootPath = p->GetProfileStringA(kPrefs, "RootPath", "");
    m_strLanguage = p->GetProfileStringA(kPrefs, "Language", "English");
    m_nMultiSearchWords = low16(p->GetProfileIntA(kPrefs, "MultiSearchWords", 2));
    m_strIsNear = p->GetProfileStringA(kPrefs, "IsNear", "8");
    m_nWindowSize = low16(p->GetProfileIntA(kPrefs, "WindowSize", 0));
    m_nWidth = static_cast<int>(p->GetProfileIntA(kPrefs, "Width", 0));
    m_nHeight = static_cast<int>(p->GetProfileIntA(kPrefs, "Height", 0));
    m_nOpenTo = low16(p->GetProfileIntA(kPrefs, "OpenTo", 0));
    m_nScale = low16(p->GetProfileIntA(kPrefs, "Scale", 0));
    m_nViewingMethod = low16(p->GetProfileIntA(kPrefs, "ViewingMethod", 0));
    m_nUseThesaurus = static_cast<int>(p->GetProfileIntA(kPrefs, "UseThesaurus", 0));
    m_strUserName = p->GetProfileStringA(kPrefs, "UserName", "");
    m_strAlternateAddress = p->GetProfileStringA(kPrefs, "AlternateAddress", "");
    // These two are reset to zero on each load rather than read.
    m_nQueryLineStart = 0;
    m_nHistorySize = 0;
    m_nSearchOccurOnTop = static_cast<int>(p->GetProfileIntA(kPrefs, "SearchOccurOnTop", 1));
    m_nAutoAcroLookup = static_cast<int>(p->GetProfileIntA(kPrefs, "AutoAcroLookup", 1));

    p->SetKey(HKEY_LOCAL_MACHINE);
    m_nMaxServerCollections = low16(p->GetProfileIntA(kMachine, "MaxServerCollections", 15));
    m_nVdkDemarcation = static_cast<int>(p->GetProfileIntA(kMachine, "VdkDemarcation", 0));
    m_strVdkHome2 = p->GetProfileStringA(kMachine, "vdkhome2", "");
    m_strVdkHome4 = p->GetProfileStringA(kMachine, "vdkhome4", "");

    // With automatic lookup on, the helper fields are not read here and keep whatever values they
    // already hold.
    if (m_nAutoAcroLookup == 0) {
        p->SetKey(HKEY_CURRENT_USER);
        m_strHelperName = p->GetProfileStringA(kPrefs, "HelperName", "");
        m_strPluginLoc = p->GetProfileStringA(kPrefs, "PluginLoc", "");
    }
    m_bLoaded = 1;
    return 1;
}

int CPreferences::Save(CProfile* p) {
    if (!p) p = runningProfile();
    p->SetKey(HKEY_CURRENT_USER);
    // Each value goes back under the per-user key; the machine values that Load reads are never
    // written.
    p->WriteProfileInt(kPrefs, "DataSrc", m_nDataSrc);
    p->WriteProfileStringA(kPrefs, "ServerIP", m_strServerIP);
    p->WriteProfileStringA(kPrefs, "ServerPort", m_strServerPort);
    p->WriteProfileInt(kPrefs, "Timeout", m_nTimeout);
    p->WriteProfileInt(kPrefs, "ServerDocTransferMode", m_nServerDocTransferMode);
    p->WriteProfileStringA(kPrefs, "ServerDocRootPath", m_strServerDocRootPath);
    p->WriteProfileStringA(kPrefs, "RootPath", m_strRootPath);
    p->WriteProfileStringA(kPrefs, "Language", m_strLanguage);
    p->WriteProfileInt(kPrefs, "MultiSearchWords", m_nMultiSearchWords);
    p->WriteProfileStringA(kPrefs, "IsNear", m_strIsNear);
    p->WriteProfileInt(kPrefs, "WindowSize", m_nWindowSize);
    p->WriteProfileInt(kPrefs, "Width", m_nWidth);
    p->WriteProfileInt(kPrefs, "Height", m_nHeight);
    p->WriteProfileInt(kPrefs, "OpenTo", m_nOpenTo);
    p->WriteProfileInt(kPrefs, "Scale", m_nScale);
    p->WriteProfileInt(kPrefs, "ViewingMethod", m_nViewingMethod);
    p->WriteProfileInt(kPrefs, "UseThesaurus", m_nUseThesaurus);
    p->WriteProfileStringA(kPrefs, "UserName", m_strUserName);
    p->WriteProfileStringA(kPrefs, "AlternateAddress", m_strAlternateAddress);
    p->WriteProfileInt(kPrefs, "SearchOccurOnTop", m_nSearchOccurOnTop);
    p->WriteProfileInt(kPrefs, "AutoAcroLookup", m_nAutoAcroLookup);
    // The helper fields are written whatever AutoAcroLookup holds.
    p->WriteProfileStringA(kPrefs, "HelperName", m_strHelperName);
    p->WriteProfileStringA(kPrefs, "PluginLoc", m_strPluginLoc);
    return 1;
}

CString ViewerProgramFromCommand(const char* lpszCommand) {
    CString text(lpszCommand);
    CString program;
    // A command that starts with a quote yields the text between the first two quotes: from "X
    // Y.exe" "%1" it takes X Y.exe.
    if (text.GetLength() > 0 && text[0] == '"' && text.Find('"', 1) > 0) {
        program = text.Mid(1, text.Find('"', 1) - 1);
    } else {
        // Otherwise everything before the last blank is taken: X.exe %1 gives X.exe. With no
        // blank, the whole text is taken.
        int blank = text.ReverseFind(' ');
        program = blank >= 0 ? text.Left(blank) : text;
    }
    // Strips any quotes left at either end.
    program.TrimLeft('"');
    program.TrimRight('"');
    return program;
}

int CPreferences::FindAcrobat() {
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "AcroExch.Document\\shell\\open\\command", 0, KEY_READ, &hKey) !=
        ERROR_SUCCESS)
        return 0;
    char command[256];
    // One byte is held back so a terminator always fits.
    DWORD size = sizeof command - 1, type = 0;
    LONG rc = RegQueryValueExA(hKey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS) return 0;
    // Terminates at the returned size, capped at the buffer's last byte.
    command[size < sizeof command ? size : sizeof command - 1] = '\0';

    m_strHelperName = ViewerProgramFromCommand(command);
    // When the file is absent, m_strHelperName keeps the parsed path, and the plug-in location and
    // reader flag stay as they were.
    if (GetFileAttributesA(m_strHelperName) == INVALID_FILE_ATTRIBUTES) return 0;

    int slash = m_strHelperName.ReverseFind('\\');
    // The plug-in folder is the Browser folder beside the program.
    m_strPluginLoc = m_strHelperName.Left(slash) + "\\Browser";
    CString reader;
    reader.LoadString(IDS_ACROBAT_READER_EXE);
    // Set to 1 only when the program's file name matches the reader name from the resources,
    // ignoring case.
    m_bIsReader = m_strHelperName.Mid(slash + 1).CompareNoCase(reader) == 0 ? 1 : 0;
    return 1;
}

void RemoveTrailingBackslash(CString& rPath) {
    int last = rPath.GetLength() - 1;
    if (last >= 0 && rPath[last] == '\\') rPath = rPath.Left(last);
}
