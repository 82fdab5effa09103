/*
 * Builds plug-in error exceptions whose text is read from a module's string table, maps plug-in
 * error values to message ids, and shows the result. ReportPluginError ties these steps together;
 * when the text cannot be loaded, it reports the framework's exception instead.
 */
#include "PluginException.h"
#include "resource.h"
#include <cstring>

IMPLEMENT_DYNAMIC(CPluginException, CException)

CPluginException::CPluginException(UINT nMessageID, const char* lpszModuleName, BOOL bAutoDelete)
    : CException(bAutoDelete), m_pszMessage(new char[kTextSize]) {
    // The buffer starts as an empty string. If the constructor throws, the unique_ptr member still
    // frees it.
    m_pszMessage[0] = '\0';
    // Only the module's resources are wanted: it is mapped as data, never run.
    HMODULE hModule = ::LoadLibraryExA(lpszModuleName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!hModule) AfxThrowResourceException();
    int n = ::LoadStringA(hModule, nMessageID, m_pszMessage.get(), kTextSize);
    ::FreeLibrary(hModule);
    // The library is freed before this check, so both paths release it. LoadStringA returns 0 for
    // an absent id and cuts longer texts to 254 characters.
    if (n <= 0) AfxThrowResourceException();
}

int CPluginException::ShowMessage(UINT nType, UINT nMessageID) {
    // The constructor leaves a non-empty text or throws, so only SetText with an empty text
    // reaches ReportError.
    if (m_pszMessage[0] == '\0' && nMessageID != 0) return ReportError(nType, nMessageID);
    return AfxMessageBox(m_pszMessage.get(), nType);
}

BOOL CPluginException::GetMessageText(char* lpszBuffer, UINT nSize) {
    if (!lpszBuffer) return FALSE;
    if (nSize == 0) return TRUE;
    lstrcpynA(lpszBuffer, m_pszMessage.get(), int(nSize));
    return TRUE;
}

BOOL CPluginException::SetText(const char* lpszText) {
    size_t n = lpszText ? strlen(lpszText) : 0;
    // A 254-character text needs 255 bytes with its terminator and fits. A 255-character text is
    // refused and the old text is kept.
    if (n >= kTextSize) return FALSE;
    memcpy(m_pszMessage.get(), lpszText ? lpszText : "", n + 1);
    return TRUE;
}

UINT NPErrorMessageId(int nError) {
    static const UINT ids[] = {IDS_NPERR_NONE, IDS_NPERR_GENERIC, IDS_NPERR_INVALID_INSTANCE, IDS_NPERR_INVALID_FUNCTABLE,
                               IDS_NPERR_MODULE_LOAD, IDS_NPERR_OUT_OF_MEMORY, IDS_NPERR_INVALID_PLUGIN,
                               IDS_NPERR_INVALID_PLUGIN_DIR, IDS_NPERR_INCOMPATIBLE, IDS_NPERR_INVALID_PARAM,
                               IDS_NPERR_INVALID_URL, IDS_NPERR_FILE_NOT_FOUND, IDS_NPERR_NO_DATA, IDS_NPERR_NOT_SEEKABLE};
    static const UINT above257[] = {IDS_NPERR_258, IDS_NPERR_259, IDS_NPERR_260, IDS_NPERR_261, IDS_NPERR_262, IDS_NPERR_263};
    // Values 0 to 13 index ids, and 258 to 263 index above257, so 260 gives its third entry.
    // Values such as 14 or 257 give the unknown message.
    if (nError >= 0 && nError < int(sizeof ids / sizeof ids[0])) return ids[nError];
    if (nError >= 258 && nError <= 263) return above257[nError - 258];
    return IDS_NPERR_UNKNOWN;
}

CPluginException* MakePluginException(int nError) {
    return new CPluginException(NPErrorMessageId(nError), "tessarin.exe", TRUE);
}

void ReportPluginError(int nError) {
    try {
        CPluginException* e = MakePluginException(nError);
        // Type 0 gives a plain OK box, and id 0 means only the loaded text is shown.
        e->ShowMessage(0, 0);
        e->Delete();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
}

DWORD ShowLastError() {
    DWORD code = ::GetLastError();
    if (code == 0) return 0;
    char text[255] = "";
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text - 1, nullptr);
    // If FormatMessageA fails, the buffer stays empty and nothing is shown, but the code is still
    // returned.
    if (text[0]) AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    return code;
}
