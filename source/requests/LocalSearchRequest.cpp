#include "LocalSearchRequest.h"
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include "TessarinApp.h"
#include "Verity2.h"
#include "Verity4.h"
#include "resource.h"
#include "searchkit.h"

namespace {

const char kHighlightStart[] = "<Highlight>";
// The 3.x kit's version number, and its style file in a collection folder.
const int32_t kKitVersion3 = 0x311;
const char kStyleFileName[] = "style\\vgwfsys.cfg";

bool isServedCode(long code)
{
    switch (code) {
    case 5250: case 5301: case 5303: case 5304: case 5305: case 5307:
        return true;
    default:
        return false;
    }
}

// A decimal field; an empty field reads as 0.
long decimal(const CString& field)
{
    return strtol(field, nullptr, 10);
}

RFORMAT replyFormat(const CString& field)
{
    if (field.CompareNoCase("SFQL") == 0)
        return RFORMAT_SFQL;
    if (field.CompareNoCase("PLAIN") == 0)
        return RFORMAT_PLAIN;
    return RFORMAT_HTML;   // "HTML" and anything else
}

CPreferences* settings()
{
    CTessarinApp* app = GetTessarinApp();
    return app ? &app->m_prefs : nullptr;
}

} // namespace

extern "C" __declspec(dllexport) int TessarinCollectionTable(const collrec** ppEntries)
{
    CTessarinApp* app = GetTessarinApp();
    if (!ppEntries)
        return 0;
    *ppEntries = app ? app->m_pCollectionTable.get() : nullptr;
    return (app && app->m_pCollectionTable) ? app->m_nCollections : 0;
}

CLocalSearchRequest::CLocalSearchRequest(const char* lpszRequest, int nCode, int nServiceString)
    : CServerRequest(lpszRequest, nCode, nServiceString)
{
}

CLocalSearchRequest::~CLocalSearchRequest() = default;

bool CLocalSearchRequest::NextToken(const char* lpszText, CString& field)
{
    if (lpszText) {
        m_strTokenText = lpszText;
        m_nTokenPos = 0;
    }
    const int end = m_strTokenText.Find(';', m_nTokenPos);
    if (end < 0)
        return false;
    field = m_strTokenText.Mid(m_nTokenPos, end - m_nTokenPos);
    m_nTokenPos = end + 1;
    return true;
}

long CLocalSearchRequest::ClosedFieldsLeft() const
{
    long fields = 0;
    for (int at = m_nTokenPos; (at = m_strTokenText.Find(';', at)) >= 0; ++at)
        ++fields;
    return fields;
}

int CLocalSearchRequest::SearchEngineVersion(const char* lpszCollection)
{
    CPreferences* prefs = settings();
    CString folder = (prefs ? prefs->m_strRootPath : CString()) + "\\collect\\" + lpszCollection + "\\collect";
    // The index header names the kit version the collection was built with (the kit refuses a
    // collection whose style file says otherwise); without a readable index the style file tells.
    int32_t version = 0;
    if (kitCollectionVersion(folder, &version) == VdkSuccess)
        return version == kKitVersion3 ? 4 : 2;
    CString path = folder + "\\" + kStyleFileName;
    const DWORD attributes = GetFileAttributesA(path);
    return (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) ? 4 : 2;
}

int CLocalSearchRequest::Execute()
{
    m_strReply.Empty();
    m_nReplyLength = 0;
    m_nFailureMessage = 0;
    CPreferences* prefs = settings();
    if (!prefs)
        return REQ_FAILED;

    // The kit version of the first collection decides the wrapper for the whole request.
    CString code, count, first;
    CString text(m_szRequest);
    if (!NextToken(text, code) || !NextToken(nullptr, count) || !NextToken(nullptr, first))
        first.Empty();
    // Writable copies that live as long as the wrapper (it keeps the kit home's address).
    CString root = prefs->m_strRootPath;
    try {
        if (SearchEngineVersion(first) == 4) {
            CString home = prefs->m_strVdkHome4;
            Verity4 wrapper(root.GetBuffer(), home.GetBuffer());
            return Drive(wrapper);
        }
        CString home = prefs->m_strVdkHome2;
        Verity2 wrapper(root.GetBuffer(), home.GetBuffer());
        return Drive(wrapper);
    } catch (const std::bad_alloc&) {
        m_strReply.Empty();
        m_nReplyLength = 0;
        return REQ_FAILED;
    }
}

template <class Wrapper>
int CLocalSearchRequest::Drive(Wrapper& wrapper)
{
    CString field;
    if (!NextToken(m_szRequest, field))
        return REQ_FAILED;
    const long code = decimal(field);
    if (!isServedCode(code)) {
        CString message;
        message.Format("Invalid token encountered: %s", (const char*)field);
        AfxMessageBox(message, MB_OK);
        return REQ_FAILED;
    }

    if (!NextToken(nullptr, field))
        return REQ_FAILED;
    // A count is believed only as far as the text holds the names it counts: the wrapper
    // allocates by the count before any name is read. Six fields must follow the collections.
    const long collections = decimal(field);
    if (collections > 0 && collections > ClosedFieldsLeft() - kFieldsAfterCollections)
        return REQ_FAILED;
    if (collections > 0) {
        if (wrapper.initCollection(int(collections)) != 0)
            return REQ_FAILED;
        for (long i = 0; i < collections; ++i) {
            if (!NextToken(nullptr, field))
                return REQ_FAILED;
            wrapper.addCollection(field, int(i));
        }
    }

    if (!NextToken(nullptr, field))   // the document key
        return REQ_FAILED;
    if (!field.IsEmpty())
        wrapper.setDocid(field);
    if (!NextToken(nullptr, field))   // "MISC", not interpreted
        return REQ_FAILED;
    if (!NextToken(nullptr, field))
        return REQ_FAILED;
    const RFORMAT format = replyFormat(field);

    CString firstField, countField;
    if (!NextToken(nullptr, firstField) || !NextToken(nullptr, countField))
        return REQ_FAILED;
    const long long firstResult = decimal(firstField);
    long long lastResult = firstResult + decimal(countField) - 1;
    if (lastResult > INT_MAX)
        lastResult = INT_MAX;
    if (firstResult >= 0 && firstResult <= INT_MAX && lastResult >= firstResult)
        wrapper.setResultRange(int(firstResult), int(lastResult));

    if (!NextToken(nullptr, field))
        return REQ_FAILED;
    const long selectFields = decimal(field);
    if (selectFields > ClosedFieldsLeft())
        return REQ_FAILED;
    if (selectFields > 0) {
        if (wrapper.initSelectField(int(selectFields > SHRT_MAX ? -1 : selectFields)) != 0)
            return REQ_FAILED;
        for (long i = 0; i < selectFields; ++i) {
            if (!NextToken(nullptr, field))
                return REQ_FAILED;
            wrapper.addSelectField(field, int(i));
        }
    }

    // The sort phrase, when a ";" closes it; the query is everything behind that ";".
    if (NextToken(nullptr, field)) {
        if (!field.IsEmpty())
            wrapper.setSortPhrase(field);
        const CString query = m_strTokenText.Mid(m_nTokenPos);
        if (!query.IsEmpty())
            wrapper.setVqlcommand(query);
    }

    char* reply = nullptr;
    unsigned long length = 0;
    if (wrapper.search(code, format, &reply, &length) != 0) {
        // A query that breaks the kit's grammar fails in every collection alike: the query, not
        // the service, is at fault.
        // A collection whose folder the library lacks (a title in the collection list that
        // holds the list's separator gives one) is at fault too, not the service.
        CPreferences* prefs = settings();
        for (int i = 0; i < wrapper.numCollections(); ++i) {
            const collrec* rec = wrapper.collection(i);
            if (rec && rec->status == VdkErrBadQuery)
                m_nFailureMessage = IDS_QUERY_NOT_ACCEPTED;
            const char* folder = rec ? (rec->directory ? rec->directory : rec->name) : nullptr;
            if (!m_nFailureMessage && prefs && folder) {
                const DWORD attributes = GetFileAttributesA(prefs->m_strRootPath + "\\collect\\" + folder);
                if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                    m_nFailureMessage = IDS_COLLECTION_FOLDER_MISSING;
            }
        }
        return REQ_FAILED;
    }
    m_strReply = CString(reply ? reply : "", reply ? int(length) : 0);
    m_nReplyLength = reply ? length : 0;
    return REQ_OK;
}

int CLocalSearchRequest::GetResult(char** ppReply)
{
    if (!ppReply)
        return REQ_FAILED;
    if (m_strReply.Left(5) == "<XML>") {
        CPreferences* prefs = settings();
        const bool active = prefs && prefs->m_nOpenTo != 0;
        CString header;
        header.Format("<XML>\n<Body units=words color=#%s mode=%s version=2>\n", "FF0000",
                      active ? "active" : "passive");
        const int highlight = m_strReply.Find(kHighlightStart);
        m_strReply = header + (highlight >= 0 ? m_strReply.Mid(highlight) : CString());
        m_nReplyLength = static_cast<unsigned long>(m_strReply.GetLength());
    }
    *ppReply = m_strReply.GetBuffer();
    return static_cast<int>(m_nReplyLength);
}
