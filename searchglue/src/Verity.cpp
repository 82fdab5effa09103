// The search wrapper, built twice: with SEARCHKIT_VERSION 0x311 as Verity4 (vdk4glue.dll, over
// libvdk30.dll) and with 0x240 as Verity2 (vdk2glue.dll, over vdk200.dll).
#include <windows.h>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "searchkit.h"
#include "Formatter.h"
#include "PageMap.h"
#include "WordList.h"

#if SEARCHKIT_VERSION == 0x311
#include "Verity4.h"
// The shared method bodies below are defined for whichever class the build selects through
// SEARCHKIT_VERSION.
#define VERITY_CLASS Verity4
// The 3.x kit counts highlight positions from 0, the 2.x kit from 1.
static const int kHighlightPositionBias = 0;
#else
#include "Verity2.h"
#define VERITY_CLASS Verity2
static const int kHighlightPositionBias = 1;
#endif

namespace {

// Returns a malloc'd copy including the terminator, to be released with free; a null text or a
// failed allocation gives nullptr.
char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = strlen(text) + 1;
    char* p = static_cast<char*>(malloc(n));
    if (p)
        memcpy(p, text, n);
    return p;
}

// The old value is freed only once the copy exists, so a null text or a failed allocation leaves
// the member holding what it held before.
void replaceText(char*& member, const char* text)
{
    char* p = copyText(text);
    if (p) {
        free(member);
        member = p;
    }
}

// Every kit argument record here passes through this before its fields are set: all fields zero,
// then the size and version stamps the kit reads.
template <class T>
void clearRecord(T& rec)
{
    memset(&rec, 0, sizeof rec);
    rec.argSize = sizeof rec;
    rec.version = VDK_VERSION;
}

// Each message ends with a newline and is flushed at once, so it reaches stdout even if the
// process stops soon after.
void trace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
    fflush(stdout);
}

// A text as a quoted value of the kit's query language that matches exactly that text: a
// backslash before every quote, backslash and wildcard, so that no key changes the query.
std::string quotedLiteral(const char* text)
{
    std::string quoted = "\"";
    // For the key a"b* this yields "a\"b\*".
    for (const char* p = text; *p; ++p) {
        if (strchr("\"\\*?", *p))
            quoted += '\\';
        quoted += *p;
    }
    return quoted + "\"";
}

// The program's collection table, through the export of the program that loaded us.
int programCollectionTable(const collrec** ppEntries)
{
    *ppEntries = nullptr;
    // GetModuleHandleA(nullptr) is the executable itself, so the table comes from the host
    // program; a host without the export gives an empty table.
    auto get = reinterpret_cast<PFNCOLLECTIONTABLE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), kCollectionTableExport)));
    if (!get)
        return 0;
    int count = get(ppEntries);
    // A count is trusted only when the export also handed back an entries pointer.
    return *ppEntries ? count : 0;
}

// Returns the text after the given number of slashes, or "" when there are fewer: "a/b/c.pdf" with
// 2 gives "c.pdf", "a/b" with 2 gives "".
const char* pathAfterSlash(const char* path, int slashes)
{
    const char* p = path;
    for (int i = 0; i < slashes; ++i) {
        p = strchr(p, '/');
        if (!p)
            return "";
        ++p;
    }
    return p;
}

// The hit records of one result, linked in the order they were added; they go with the list.
class XmlList {
public:
    XmlList() = default;
    XmlList(const XmlList&) = delete;
    XmlList& operator=(const XmlList&) = delete;

    xmlrec* head = nullptr;

    // False when the record could not be stored; the list then stays as it was. A new record is
    // linked after the tail, or becomes the head when the list is empty.
    bool Append(int page, int position)
    {
        try {
            records.push_back(xmlrec{page, position, nullptr});
        } catch (const std::bad_alloc&) {
            return false;
        }
        xmlrec* rec = &records.back();
        (tail ? tail->next : head) = rec;
        tail = rec;
        return true;
    }

private:
    xmlrec* tail = nullptr;
    // A deque keeps existing elements in place on push_back, which the next pointers between
    // records depend on.
    std::deque<xmlrec> records;   // a record stays where it is as others are added
};

// Kit results owned by one small object each, released when it goes.
struct DocReadResult {
    // Stays null when the kit returned nothing; the destructor then frees nothing.
    VdkDocReadResult* p = nullptr;
    ~DocReadResult() { if (p) kitFreeDocRead(p); }
};
struct OccResult {
    VdkDocOccResult* p = nullptr;
    ~OccResult() { if (p) kitFreeDocOccurrences(p); }
};

// Reads the page map of result j of a search. 0; -1 for a kit failure (its status in *status);
// -5 when no memory could be had.
int readPageMap(VdkSession session, VdkSearch search, int j, PageMap& pages, int* status)
{
    // Turns the result's position in the search into the document id that VdkDocRead needs.
    VdkDocId docId = 0;
    *status = VdkSearchNthtoDocId(search, j, &docId, 0);
    if (*status != VdkSuccess) {
        trace("VdkSearchNthtoDocId ERROR %d", *status);
        return -1;
    }
    VdkDocReadArg arg;
    clearRecord(arg);
    arg.docId = docId;
    arg.fieldName = "PageMap";
    arg.readMode = 2;
    DocReadResult read;
    *status = VdkDocRead(session, &arg, &read.p);
    if (*status != VdkSuccess || !read.p) {
        trace("VdkDocRead ERROR %d", *status);
        return -1;
    }
    // The page map keeps its own table, so the kit's result can be released when read goes out of
    // scope.
    return pages.Load(read.p->value, read.p->valueLength) ? 0 : -5;
}

// The hit list of result j of a search, with each hit's offset and word.
int readHits(VdkSession session, VdkSearch search, int j, OccResult& occ)
{
    VdkDocOccArg arg;
    clearRecord(arg);
    arg.occFlags = VdkOccOffsets | VdkOccWords;
    arg.search = search;
    arg.resultIndex = j;
    const int status = kitDocOccurrences(session, &arg, &occ.p);
    // A success without a result becomes VdkErrFail, so callers can judge the read by its status
    // alone.
    return (status == VdkSuccess && !occ.p) ? VdkErrFail : status;
}

// Reads result j's page map and hit list: 0; -1 when the page map could not be read and 1 when
// the hit list could not be read (the kit's status in *status); -5 when no memory could be had.
int readResult(VdkSession session, VdkSearch search, int j, PageMap& pages, OccResult& occ, int* status)
{
    // The hit list is read only after the page map succeeded; a page-map failure returns its -1 or
    // -5 directly.
    if (int rc = readPageMap(session, search, j, pages, status))
        return rc;
    *status = readHits(session, search, j, occ);
    return *status == VdkSuccess ? 0 : 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, configuration and the collection records

void VERITY_CLASS::clear()
{
    // Sets every member to its empty value without freeing anything, so it runs only on a new
    // object or after release().
    m_pCollections = nullptr;
    m_pszQuery = nullptr;
    m_szParentPath[0] = m_szHTTPSrv[0] = m_szHTTPPort[0] = m_szCGIDir[0] = m_szImgDir[0] = '\0';
    m_szHLColor[0] = m_szHLMode[0] = '\0';
    m_pszSortPhrase = nullptr;
    m_pszDocid = nullptr;
    m_nCollections = 0;
    m_nSelectFields = 0;
    m_ppSelectFields = nullptr;
    // -1 for both means no result range: CheckRange then lets every row through.
    m_nFirst = m_nLast = -1;
    m_nRowCounter = 0;
    m_nRangeState = 0;
    m_nError = 0;
    m_pFormatter = nullptr;
    m_pszKitHome = nullptr;
    // While set, search refuses to run at all.
    m_bSettingTooLong = 0;
    m_nFormCounter = 0;
}

VERITY_CLASS::VERITY_CLASS()
{
    clear();
}

VERITY_CLASS::VERITY_CLASS(char* root, char* kitHome)
{
    clear();
    // A root that does not fit sets the flag, so every later search of this object fails.
    if (root && setFixed(m_szParentPath, sizeof m_szParentPath, root) != 0)
        m_bSettingTooLong = 1;
    setHLColor("FF0000");
    setHLMode("active");
    // The kit home is kept as the caller's pointer, not a copy, and release never frees it; the
    // caller's text must stay alive as long as the object.
    m_pszKitHome = kitHome;
}

VERITY_CLASS::~VERITY_CLASS()
{
    release();
}

// Frees what the object holds; the members are left for clear().
void VERITY_CLASS::release()
{
    // freeCollections closes each collection's kit handles before freeing its texts.
    freeCollections();
    freeSelectFields();
    m_pFormatter.reset();
    free(m_pszQuery);
    free(m_pszSortPhrase);
    free(m_pszDocid);
}

void VERITY_CLASS::freeCollections()
{
    for (int i = 0; i < m_nCollections; ++i) {
        resetCollection(i);
        free(m_pCollections[i].name);
        free(m_pCollections[i].directory);
        free(m_pCollections[i].server);
    }
    free(m_pCollections);
    m_pCollections = nullptr;
    m_nCollections = 0;
}

void VERITY_CLASS::freeSelectFields()
{
    for (int i = 0; i < m_nSelectFields; ++i)
        free(m_ppSelectFields[i]);
    free(m_ppSelectFields);
    m_ppSelectFields = nullptr;
    m_nSelectFields = 0;
}

// A copy takes the configuration of the other object; its kit handles, counts and reply stay
// with the other object, so each object releases only what it opened.
VERITY_CLASS& VERITY_CLASS::operator=(const VERITY_CLASS& other)
{
    if (this != &other) {
        // The object is emptied and reset first, so copyFrom fills an object holding nothing.
        release();
        clear();
        copyFrom(other);
    }
    return *this;
}

void VERITY_CLASS::copyFrom(const VERITY_CLASS& other)
{
    memcpy(m_szParentPath, other.m_szParentPath, sizeof m_szParentPath);
    memcpy(m_szHTTPSrv, other.m_szHTTPSrv, sizeof m_szHTTPSrv);
    memcpy(m_szHTTPPort, other.m_szHTTPPort, sizeof m_szHTTPPort);
    memcpy(m_szCGIDir, other.m_szCGIDir, sizeof m_szCGIDir);
    memcpy(m_szImgDir, other.m_szImgDir, sizeof m_szImgDir);
    memcpy(m_szHLColor, other.m_szHLColor, sizeof m_szHLColor);
    memcpy(m_szHLMode, other.m_szHLMode, sizeof m_szHLMode);
    m_pszQuery = copyText(other.m_pszQuery);
    m_pszSortPhrase = copyText(other.m_pszSortPhrase);
    m_pszDocid = copyText(other.m_pszDocid);
    // initCollection allocates zeroed records, so the copy starts with no handles, counts or
    // status of its own.
    if (other.m_nCollections > 0 && initCollection(other.m_nCollections) == 0) {
        for (int i = 0; i < m_nCollections; ++i) {
            const collrec& from = other.m_pCollections[i];
            collrec& to = m_pCollections[i];
            to.name = copyText(from.name);
            to.server = copyText(from.server);
            to.directory = copyText(from.directory);
            // Any state but unavailable becomes added, so this object opens its own sessions on
            // its next search.
            to.state = from.state == COLL_UNAVAILABLE ? COLL_UNAVAILABLE : COLL_ADDED;
        }
    }
    if (other.m_nSelectFields > 0 && initSelectField(other.m_nSelectFields) == 0) {
        for (int i = 0; i < m_nSelectFields; ++i)
            m_ppSelectFields[i] = copyText(other.m_ppSelectFields[i]);
    }
    // The formatter, row counter and error stay as clear() left them; only configuration moves
    // across.
    m_nFirst = other.m_nFirst;
    m_nLast = other.m_nLast;
    m_pszKitHome = other.m_pszKitHome;
    m_bSettingTooLong = other.m_bSettingTooLong;
}

int VERITY_CLASS::initCollection(int n)
{
    // The old collections are dropped, their handles closed, even when n turns out to be invalid.
    freeCollections();
    if (n < 0)
        return -1;
    if (n == 0)
        return 0;
    // calloc zeroes every record, so handles start null and freeing a never-set text is harmless.
    m_pCollections = static_cast<collrec*>(calloc(size_t(n), sizeof(collrec)));
    if (!m_pCollections)
        return -1;
    m_nCollections = n;
    return 0;
}

int VERITY_CLASS::addCollection(const char* name, int i)
{
    if (i < 0 || i >= m_nCollections || !name)
        return -1;
    collrec& rec = m_pCollections[i];
    free(rec.name);
    free(rec.server);
    free(rec.directory);
    rec.name = copyText(name);
    rec.server = rec.directory = nullptr;
    // The record starts unavailable with only its name; it becomes added only when the program's
    // table has an entry of that name.
    rec.state = COLL_UNAVAILABLE;

    const collrec* table = nullptr;
    const int count = programCollectionTable(&table);
    // The loop does not stop at a match, so with duplicate names the last matching entry supplies
    // server and directory. The call returns 0 even with no match; the state tells.
    for (int e = 0; e < count; ++e) {
        const collrec& entry = table[e];
        if (!entry.name || strcmp(entry.name, name) != 0)
            continue;
        free(rec.server);
        free(rec.directory);
        rec.server = copyText(entry.server);
        rec.directory = copyText(entry.directory);
        free(rec.name);
        rec.name = copyText(entry.name);
        rec.state = COLL_ADDED;
    }
    return 0;
}

int VERITY_CLASS::numCollections()
{
    return m_nCollections;
}

int VERITY_CLASS::initSelectField(int m)
{
    freeSelectFields();
    // The upper bound matches the short the count is stored in below.
    if (m < 0 || m > 0x7FFF)
        return -1;
    if (m == 0)
        return 0;
    m_ppSelectFields = static_cast<char**>(calloc(size_t(m), sizeof(char*)));
    if (!m_ppSelectFields)
        return -1;
    m_nSelectFields = short(m);
    return 0;
}

int VERITY_CLASS::addSelectField(const char* name, int i)
{
    if (i < 0 || i >= m_nSelectFields || !name)
        return -1;
    replaceText(m_ppSelectFields[i], name);
    return m_ppSelectFields[i] ? 0 : -1;
}

// An empty or null query is ignored and the previous one kept; the call always returns 0. The sort
// and key setters below keep the same rule.
int VERITY_CLASS::setVqlcommand(const char* query)
{
    if (query && *query)
        replaceText(m_pszQuery, query);
    return 0;
}

int VERITY_CLASS::setSortPhrase(const char* sort)
{
    if (sort && *sort)
        replaceText(m_pszSortPhrase, sort);
    return 0;
}

int VERITY_CLASS::setDocid(const char* key)
{
    if (key && *key)
        replaceText(m_pszDocid, key);
    return 0;
}

int VERITY_CLASS::setResultRange(int first, int last)
{
    // An invalid range, negative first or last before first, is dropped silently and the previous
    // range stays.
    if (first >= 0 && last >= first) {
        m_nFirst = first;
        m_nLast = last;
    }
    return 0;
}

// Copies a text into a fixed member. An empty text is ignored; a text that does not fit leaves
// the member unchanged, returns -1 and makes the search fail.
int VERITY_CLASS::setFixed(char* member, unsigned size, const char* text)
{
    if (!text || !*text)
        return 0;
    const size_t n = strlen(text);
    // The text must leave room for its terminator: a member of size 8 takes at most 7 characters.
    if (n >= size) {
        // The flag stays set until clear() runs, or assignment copies another object's flag.
        m_bSettingTooLong = 1;
        return -1;
    }
    memcpy(member, text, n + 1);
    return 0;
}

int VERITY_CLASS::setParentpath(const char* path) { return setFixed(m_szParentPath, sizeof m_szParentPath, path); }
int VERITY_CLASS::setHTTPSrv(const char* server) { return setFixed(m_szHTTPSrv, sizeof m_szHTTPSrv, server); }
int VERITY_CLASS::setHTTPPort(const char* port) { return setFixed(m_szHTTPPort, sizeof m_szHTTPPort, port); }
int VERITY_CLASS::setCGIDir(const char* dir) { return setFixed(m_szCGIDir, sizeof m_szCGIDir, dir); }
int VERITY_CLASS::setImgDir(const char* dir) { return setFixed(m_szImgDir, sizeof m_szImgDir, dir); }
int VERITY_CLASS::setHLColor(const char* colour) { return setFixed(m_szHLColor, sizeof m_szHLColor, colour); }
int VERITY_CLASS::setHLMode(const char* mode) { return setFixed(m_szHLMode, sizeof m_szHLMode, mode); }

int VERITY_CLASS::getError()
{
    return m_nError;
}

int VERITY_CLASS::resetCollection(int i)
{
    // An index out of range is ignored and still returns 0.
    if (i < 0 || i >= m_nCollections)
        return 0;
    collrec& rec = m_pCollections[i];
    // Handles are released in reverse order of opening: batch, search, collection, session. The
    // state is left for the caller to set.
    if (rec.batch)
        kitFreeBatch(reinterpret_cast<VdkBatch>(rec.batch));
    if (rec.search)
        kitFreeSearch(rec.search);
    if (rec.collection)
        kitCloseCollection(rec.collection);
    if (rec.session)
        kitCloseSession(rec.session);
    rec.batch = nullptr;
    rec.search = nullptr;
    rec.collection = nullptr;
    rec.session = nullptr;
    return 0;
}

// The kit status stays in the record; the failed state makes every later stage skip the
// collection.
void VERITY_CLASS::markFailed(int i, int status)
{
    m_pCollections[i].status = status;
    m_pCollections[i].state = COLL_FAILED;
    resetCollection(i);
}

long VERITY_CLASS::totalFound() const
{
    // Sums found over every record, whatever its state.
    long total = 0;
    for (int i = 0; i < m_nCollections; ++i)
        total += m_pCollections[i].found;
    return total;
}

// ---------------------------------------------------------------------------------------------
// Dispatch

int VERITY_CLASS::search(long code, RFORMAT format, char** reply, unsigned long* length)
{
    if (m_bSettingTooLong)
        return -5;
    if (format != RFORMAT_SFQL && format != RFORMAT_HTML && format != RFORMAT_PLAIN)
        return -5;

    // GatherDocOccs reads the key and score as values[0] and values[1], so these two select fields
    // replace any set before.
    if (code == 5303) {
        if (initSelectField(2) != 0 || addSelectField("VdkVgwKey", 0) != 0 || addSelectField("Score", 1) != 0)
            return -5;
    }
    // The previous reply is freed here; a buffer pointer handed out by an earlier search is no
    // longer valid.
    m_pFormatter.reset();
    m_pFormatter.reset(new (std::nothrow) Formatter(format == RFORMAT_PLAIN ? Formatter::MODE_PLAIN : Formatter::MODE_HTML));
    if (!m_pFormatter)
        return -5;

    // Order matters: initVerity moves added collections to open, initSearch moves open ones to
    // searched, initBatchRead reads batches for searched ones. Each step skips other states, so a
    // failure at one stage drops the collection from the later ones.
    initVerity();
    initSearch();
    initBatchRead();

    // A request whose collections could none of them be searched has no answer: the caller must
    // not take it for "nothing found".
    bool searched = m_nCollections == 0;
    for (int i = 0; i < m_nCollections; ++i)
        searched = searched || m_pCollections[i].state == COLL_SEARCHED;
    if (!searched)
        return -5;

    // Reset per request so CheckRange counts rows from 1 and form indexes start at 0.
    m_nRowCounter = 0;
    m_nRangeState = 0;
    m_nFormCounter = 0;
    int result = 0;
    switch (code) {
    case 5250: result = GatherXMLOccs(); break;
    case 5301: result = GatherDocInfo(); break;
    case 5302: result = GatherCollOccs(); break;
    case 5303: result = GatherDocOccs(); break;
    case 5304: result = GatherWordOccs(); break;
    case 5305: result = GatherPageOccs(); break;
    case 5306: result = GatherHits(); break;
    case 5307: result = GetDocCount(); break;
    // An unknown code writes nothing: the call still succeeds, handing back the buffer of a
    // formatter no write has touched.
    default: break;
    }
    m_nError = result;
    if (m_nError != 0)
        return -5;
    // The reply stays owned by this object and lasts until the next search or the object's end.
    if (reply)
        *reply = const_cast<char*>(m_pFormatter->buffer());
    if (length)
        *length = static_cast<unsigned long>(m_pFormatter->length());
    return 0;
}

int VERITY_CLASS::initVerity()
{
    for (int i = 0; i < m_nCollections; ++i) {
        collrec& rec = m_pCollections[i];
        if (rec.state != COLL_ADDED)
            continue;

        VdkSessionNewArg sessionArg;
        clearRecord(sessionArg);
        sessionArg.home = m_pszKitHome;
        VdkSession session = nullptr;
        // Each failure below marks only this collection failed and goes on with the next.
        rec.status = kitOpenSession(&session, &sessionArg);
        // The handle is stored before the status is checked, so resetCollection closes whatever
        // the kit handed back.
        rec.session = session;
        if (rec.status != VdkSuccess) {
            markFailed(i, rec.status);
            continue;
        }

        // With parent path /data and directory news the path is /data/collect/news/collect.
        std::string path = std::string(m_szParentPath) + "/collect/" + (rec.directory ? rec.directory : "") + "/collect";
        VdkCollectionOpenArg openArg;
        clearRecord(openArg);
        openArg.path = path.c_str();
        openArg.openMode = 1;
        VdkCollection collection = nullptr;
        rec.status = kitOpenCollection(rec.session, &collection, &openArg);
        rec.collection = collection;
        if (rec.status != VdkSuccess) {
            markFailed(i, rec.status);
            continue;
        }

        VdkCollectionGetInfoArg infoArg;
        clearRecord(infoArg);
        VdkCollectionInfo* info = nullptr;
        rec.status = kitCollectionInfo(rec.collection, &infoArg, &info);
        // The info is freed whatever it said; only ready == 1 makes the collection usable.
        const bool ready = rec.status == VdkSuccess && info && info->ready == 1;
        if (info)
            kitFreeCollectionInfo(info);
        if (ready) {
            rec.state = COLL_OPEN;
        } else {
            // A collection that is not ready becomes unavailable rather than failed, its handles
            // closed.
            rec.state = COLL_UNAVAILABLE;
            resetCollection(i);
        }
    }
    return 0;
}

// Returns a new parser, or nullptr when the kit refuses; its options are the same for every
// collection.
_VdkQParser* VERITY_CLASS::DefineQParser(_VdkSession* session)
{
    VdkQParserNewArg arg;
    clearRecord(arg);
    arg.languageId = -1;
    arg.wordOperator = 11;
    arg.phraseOperator = 11;
    arg.nearLimit = 10;
    VdkQParser parser = nullptr;
    if (kitNewQueryParser(session, &parser, &arg) != VdkSuccess)
        return nullptr;
    return parser;
}

int VERITY_CLASS::initSearch()
{
    std::string query;
    const bool haveKey = m_pszDocid && *m_pszDocid;
    const bool haveQuery = m_pszQuery && *m_pszQuery;
    // With key K and query Q the text is VdkVgwKey <MATCHES> "K" <AND> Q: the key is quoted, the
    // query goes in as given. With neither, the fixed query is used.
    if (haveKey && haveQuery)
        query = "VdkVgwKey <MATCHES> " + quotedLiteral(m_pszDocid) + " <AND> " + m_pszQuery;
    else if (haveKey)
        query = "VdkVgwKey <MATCHES> " + quotedLiteral(m_pszDocid);
    else if (haveQuery)
        query = m_pszQuery;
    else
        query = "Exists <CONTAINS> 1";
    // The combined text is kept in m_pszQuery, which each collection's search below reads.
    replaceText(m_pszQuery, query.c_str());

    for (int i = 0; i < m_nCollections; ++i) {
        collrec& rec = m_pCollections[i];
        if (rec.state != COLL_OPEN)
            continue;
        VdkSearchNewArg arg;
        clearRecord(arg);
        arg.query = m_pszQuery;
        arg.parser = DefineQParser(rec.session);
        arg.maxDocs = -1;
        arg.sortSpec = m_pszSortPhrase;
        VdkSearch searchHandle = nullptr;
        rec.status = kitNewSearch(rec.session, &searchHandle, &arg);
        rec.search = searchHandle;
        if (rec.status != VdkSuccess) {
            markFailed(i, rec.status);
            continue;
        }
        VdkSearchGetInfoArg infoArg;
        clearRecord(infoArg);
        VdkSearchInfo* info = nullptr;
        rec.status = kitSearchInfo(rec.search, &infoArg, &info);
        // When the info cannot be had the collection stays open, not searched, so no gathering
        // routine visits it and its status holds the kit's error.
        if (rec.status == VdkSuccess && info) {
            rec.state = COLL_SEARCHED;
            // documents starts as the hit count and is narrowed to the batch's rows below; the
            // result walks iterate over documents.
            rec.found = info->docsFound;
            rec.documents = info->docsFound;
        }
    }
    return 0;
}

int VERITY_CLASS::initBatchRead()
{
    // Without select fields no batch is read, so batch stays null and GatherDocInfo writes no
    // rows.
    if (m_nSelectFields == 0)
        return 0;
    for (int i = 0; i < m_nCollections; ++i) {
        collrec& rec = m_pCollections[i];
        if (rec.state != COLL_SEARCHED)
            continue;
        VdkBatchReadArg arg;
        clearRecord(arg);
        arg.search = rec.search;
        if (m_nFirst >= 0) {
            // The range counts results from 1: first 3 and last 5 read rows from 2, three of them.
            arg.firstRow = m_nFirst - 1;
            arg.rowCount = m_nLast - m_nFirst + 1;
        } else {
            // No range: every result, as far as one batch holds them.
            arg.firstRow = 0;
            // For 100000 results only 32767 rows are read.
            arg.rowCount = rec.found < 0x7FFF ? rec.found : 0x7FFF;
        }
        if (arg.firstRow < 0) {
            // A range from 0 starts at the first result.
            arg.rowCount += arg.firstRow;
            arg.firstRow = 0;
        }
        arg.numFields = m_nSelectFields;
        arg.fieldNames = m_ppSelectFields;
        VdkBatch batch = nullptr;
        rec.status = kitBatchRead(rec.session, &arg, &batch);
        rec.batch = batch;
        if (rec.status != VdkSuccess || !batch) {
            markFailed(i, rec.status);
            continue;
        }
        // documents now counts the rows the batch holds.
        rec.documents = batch->numRows;
    }
    return 0;
}

int VERITY_CLASS::CheckRange()
{
    // Without a range no row is counted and every row passes.
    if (m_nFirst < 0)
        return 0;
    // For first 3 and last 5, rows 1 and 2 give 2 (skip), rows 3 to 5 give 0 (write) and row 6
    // gives 1 (stop).
    ++m_nRowCounter;
    if (m_nRowCounter < m_nFirst)
        m_nRangeState = 2;
    else if (m_nRowCounter > m_nLast)
        m_nRangeState = 1;
    else
        m_nRangeState = 0;
    return m_nRangeState;
}

// ---------------------------------------------------------------------------------------------
// Gathering routines

int VERITY_CLASS::GetDocCount()
{
    // Only the total of found documents is written; the formatter's results are not checked.
    m_pFormatter->initHeader();
    m_pFormatter->addCount(totalFound());
    return 0;
}

int VERITY_CLASS::GatherDocInfo()
{
    m_pFormatter->initHeader();
    m_pFormatter->addCount(totalFound());
    int vgwPathField = -1;
    // When several fields are named VgwPath, the last one supplies the path.
    for (int f = 0; f < m_nSelectFields; ++f)
        if (strcmp(m_ppSelectFields[f], "VgwPath") == 0)
            vgwPathField = f;

    for (int i = 0; i < m_nCollections; ++i) {
        collrec& rec = m_pCollections[i];
        if (rec.state != COLL_SEARCHED)
            continue;
        const int before = m_pFormatter->length();
        // Without select fields no batch was read: there are no rows to write.
        VdkBatch batch = reinterpret_cast<VdkBatch>(rec.batch);
        const int rows = batch ? batch->numRows : 0;
        reserveRows(rec, batch, rows);
        for (int r = 0; r < rows; ++r) {
            // The batch holds its values row by row, m_nSelectFields to a row.
            char** values = batch->values + size_t(r) * size_t(m_nSelectFields);
            const char* path = vgwPathField >= 0 && values[vgwPathField] ? values[vgwPathField] : "";
            m_pFormatter->beginRow();
            m_pFormatter->addText(rec.name, "CollectionName");
            for (int f = 0; f < m_nSelectFields; ++f) {
                // A VgwPath field writes two cells and a PageButn field one form cell; any other
                // field writes its value, or "" when it has none.
                if (strcmp(m_ppSelectFields[f], "VgwPath") == 0)
                    writeWebFormCells(rec, path);
                else if (strcmp(m_ppSelectFields[f], "PageButn") == 0)
                    writePageButtonCell(path);
                else
                    m_pFormatter->addText(values[f] ? values[f] : "", m_ppSelectFields[f]);
            }
            m_pFormatter->endRow();
        }
        // rows and bytes record how much of the reply this collection produced.
        rec.rows = rows;
        rec.bytes = m_pFormatter->length() - before;
    }
    // The row writes above are not checked; only the closing tag's result is returned.
    return m_pFormatter->endTable();
}

// Makes room for the rows' plain cells at once, so that the reply grows in one step rather than
// chunk by chunk; the form cells, whose length is known only as they are written, grow it later.
void VERITY_CLASS::reserveRows(const collrec& rec, VdkBatch batch, int rows)
{
    // A row of collection name news (4 bytes) and plain values of 10 and 3 bytes counts 17 text
    // bytes in 3 cells.
    long long bytes = 0;
    const long long name = rec.name ? (long long)strlen(rec.name) : 0;
    for (int r = 0; r < rows; ++r) {
        char** values = batch->values + size_t(r) * size_t(m_nSelectFields);
        long long text = name;
        int cells = 1;
        for (int f = 0; f < m_nSelectFields; ++f) {
            if (strcmp(m_ppSelectFields[f], "VgwPath") == 0 || strcmp(m_ppSelectFields[f], "PageButn") == 0)
                continue;
            text += values[f] ? (long long)strlen(values[f]) : 0;
            ++cells;
        }
        bytes += m_pFormatter->rowSize(text, cells);
    }
    // The bound keeps the conversion to int, and the room grow adds for the terminator, within int
    // range.
    if (bytes > 0 && bytes < INT_MAX / 2)
        m_pFormatter->grow(int(bytes));   // without the room the rows grow the reply as they go
}

// Writes two cells for one path: a form that opens the document and a form that asks for its
// information.
int VERITY_CLASS::writeWebFormCells(const collrec& rec, const char* path)
{
    const std::string q = "\"";
    const std::string v = path;
    const char* firstSlash = strchr(path, '/');
    const std::string d = firstSlash ? firstSlash : "";
    // For the path a/b/c.pdf, d is /b/c.pdf and the link text l is c.pdf.
    const std::string l = pathAfterSlash(path, 2);
    const std::string name = rec.name ? rec.name : "";

    // Each form takes the next form index, matching its place among the page's forms since forms
    // are written in order and the counter restarts with each search.
    std::string cell = "<FORM METHOD=POST><INPUT NAME=PdfPath TYPE=hidden Value=" + q + "http://" + m_szHTTPSrv +
        ":" + m_szHTTPPort + "/" + m_szCGIDir + "/pdfcgi" + m_szParentPath + "/" + "collect" + "/" +
        (rec.directory ? rec.directory : "") + d + q + "> " +
        "<INPUT NAME=CurrCollName TYPE=hidden Value=" + q + name + q + "> " +
        "<INPUT NAME=CurrDocName TYPE=hidden Value=" + q + v + q + "> " +
        "<A NAME=PdfBtn onMouseOver=" + q + "top.status='';return true;" + q + " HREF=" + q +
        "JavaScript:viewPDF(document.forms[" + std::to_string(m_nFormCounter++) + "])" + q + ">" + l + "</A></FORM> ";
    int rc = m_pFormatter->addText(cell.c_str(), "VgwPath");

    // The information query carries 1, the collection name and the path, separated by semicolons.
    cell = "<FORM><INPUT NAME=InfoQuery TYPE=hidden Value=" + q + "1;" + name + ";" + v + q + ">" +
        "<A onMouseOver=" + q + "top.status=''; return true;" + q + " NAME=InfoBtn HREF=" + q +
        "JavaScript:doInfo(document.forms[" + std::to_string(m_nFormCounter++) + "]);" + q + ">" + l + "</A></FORM> ";
    int rc2 = m_pFormatter->addText(cell.c_str(), "Doc Info");
    // The first failure of the two cells is the one returned.
    return rc ? rc : rc2;
}

int VERITY_CLASS::writePageButtonCell(const char* path)
{
    const std::string q = "\"";
    const std::string l = pathAfterSlash(path, 2);
    // The hidden token asks for code 5305, the page-occurrence routine, for this document.
    std::string cell = "<FORM><INPUT NAME=token TYPE=hidden Value=" + q + "5305" + q + ">" +
        "<INPUT NAME=CURRDOCNAME TYPE=hidden Value=" + q + path + q + ">" +
        "<INPUT NAME=UseCookie TYPE=hidden VALUE=true> " +
        "<A onMouseOver=" + q + "top.status=''; return true;" + q + " NAME=PageBtn HREF=" + q +
        "JavaScript:doForm(document.forms[" + std::to_string(m_nFormCounter++) + "]);" + q + ">" + l + "</A></FORM> ";
    return m_pFormatter->addText(cell.c_str(), "Page Btn");
}

int VERITY_CLASS::GatherDocOccs()
{
    if (m_pFormatter->initHeader() != 0)
        return -5;
    // Once a row passes the last of the range, no later collection is visited.
    for (int i = 0; i < m_nCollections && m_nRangeState != 1; ++i) {
        collrec& rec = m_pCollections[i];
        if (rec.state != COLL_SEARCHED)
            continue;
        const int before = m_pFormatter->length();
        VdkBatch batch = reinterpret_cast<VdkBatch>(rec.batch);
        const int rows = batch ? batch->numRows : 0;
        for (int r = 0; r < rows; ++r) {
            // The range counts the candidate rows of all collections together.
            const int range = CheckRange();
            if (range == 1)
                break;
            if (range == 2)
                continue;
            VdkDocOccArg arg;
            clearRecord(arg);
            arg.search = rec.search;
            // The result index is the batch's first row plus r, so the hit count belongs to the
            // same document as the row's key and score.
            arg.resultIndex = batch->firstRow + r;
            OccResult occ;
            const int status = kitDocOccurrences(rec.session, &arg, &occ.p);
            // A failed hit-list read stops only this collection; the routine still ends with the
            // closing tag.
            if (status != VdkSuccess || !occ.p) {
                m_nError = status;
                markFailed(i, status);
                break;
            }
            char** values = batch->values + size_t(r) * size_t(m_nSelectFields);
            // Any formatter failure ends the routine with -5, without the closing tag.
            if (m_pFormatter->beginRow() || m_pFormatter->addText(rec.name, "CollectionName") ||
                m_pFormatter->addText(values[0] ? values[0] : "", "VdkVgwKey") ||
                m_pFormatter->addText(values[1] ? values[1] : "", "Score") ||
                m_pFormatter->addNumber(occ.p->numHits, "Occs") || m_pFormatter->endRow())
                return -5;
        }
        // rows is the batch row count, including rows the range skipped.
        rec.rows = rows;
        rec.bytes = m_pFormatter->length() - before;
    }
    return m_pFormatter->endTable();
}

// Writes one row per searched collection with its document count; the range counts collections,
// not documents.
int VERITY_CLASS::GatherCollOccs()
{
    if (m_pFormatter->initHeader() != 0)
        return -5;
    for (int i = 0; i < m_nCollections && m_nRangeState != 1; ++i) {
        collrec& rec = m_pCollections[i];
        if (rec.state != COLL_SEARCHED)
            continue;
        const int before = m_pFormatter->length();
        const int range = CheckRange();
        if (range == 1)
            break;
        if (range == 2)
            continue;
        if (m_pFormatter->beginRow() || m_pFormatter->addText(rec.name, "CollectionName") ||
            m_pFormatter->addNumber(rec.documents, "Docs") || m_pFormatter->endRow())
            return -5;
        rec.rows = 1;
        rec.bytes = m_pFormatter->length() - before;
    }
    return m_pFormatter->endTable();
}

int VERITY_CLASS::ProcessXMLOccs(xmlrec* list, int /*pageCount*/)
{
    // snprintf cuts output that would not fit the buffer, so the text is shortened rather than
    // overrun.
    char text[160];
    snprintf(text, sizeof text, "<XML>\n<Body units=words color=#%s mode=%s version=2>\n<Highlight>\n",
             m_szHLColor, m_szHLMode);
    if (m_pFormatter->addText(text, "Highlight"))
        return -5;
    for (xmlrec* hit = list; hit; hit = hit->next) {
        // Pages go out counted from 0: a hit on page 2 at position 1 writes pg=1, with pos=1 from
        // the 3.x kit and pos=0 from the 2.x kit.
        snprintf(text, sizeof text, "<loc pg=%ld pos=%ld>\n", long(hit->page - 1),
                 long(hit->position - kHighlightPositionBias));
        if (m_pFormatter->addText(text, "loc"))
            return -5;
    }
    return m_pFormatter->addText("</Highlight>\n</Body>\n</XML>", "Highlight");
}

// Reads every result of every searched collection, in order, and hands each with its page map
// and hit list to visit(rec, pages, occ); a nonzero answer of visit ends the walk and is the
// routine's. A result whose page map cannot be read ends the request (-1, or -5 without
// memory). One whose hit list cannot be read ends the request as well (-1) when
// hitListFailureEndsRequest, else marks its collection failed and the walk goes on with the
// next collection. On every failure the kit's status is kept in m_nError. The walk stops once
// a range check has passed the last row asked for.
template <class Visit>
int VERITY_CLASS::walkResultPages(bool hitListFailureEndsRequest, Visit visit)
{
    for (int i = 0; i < m_nCollections && m_nRangeState != 1; ++i) {
        collrec& rec = m_pCollections[i];
        if (rec.state != COLL_SEARCHED)
            continue;
        const int before = m_pFormatter->length();
        rec.rows = 0;
        // The walk of a collection also stops when the collection has just been marked failed or
        // the range has been passed.
        for (int j = 0; j < rec.documents && rec.state == COLL_SEARCHED && m_nRangeState != 1; ++j) {
            PageMap pages;
            OccResult occ;
            int status = VdkSuccess;
            const int read = readResult(rec.session, rec.search, j, pages, occ, &status);
            // The kit status is kept before the failure is handled either way.
            if (read != 0)
                m_nError = status;
            if (read == 1 && !hitListFailureEndsRequest) {
                markFailed(i, status);
                break;
            }
            // A page-map failure returns its -1 or -5; a hit-list failure that ends the request
            // returns -1.
            if (read != 0)
                return read == 1 ? -1 : read;
            if (const int rc = visit(rec, pages, occ))
                return rc;
        }
        // Recorded also for a collection whose walk stopped at a failure.
        rec.bytes = m_pFormatter->length() - before;
    }
    return 0;
}

int VERITY_CLASS::GatherXMLOccs()
{
    trace("Entering GatherXMLOccs");
    if (m_pFormatter->initHeader() != 0)
        return -5;
    trace("Formatter initHeader OK");
    // Writes one highlight block per result, in result order. Hits that lie on no page of the map
    // are left out of the block.
    const int walked = walkResultPages(false, [this](collrec&, const PageMap& pages, const OccResult& occ) {
        XmlList hits;
        for (const VdkHit* hit = occ.p->hits; hit; hit = hit->next) {
            uint32_t position = 0;
            const int page = pages.Locate(hit->offset, &position);
            if (page > 0 && !hits.Append(page, int(position)))
                return -5;
        }
        // The hit records go when the list leaves scope, after the block has been written.
        return ProcessXMLOccs(hits.head, pages.Pages()) != 0 ? -5 : 0;
    });
    if (walked != 0)
        return walked;
    trace("Exiting GatherXMLOccs");
    return m_pFormatter->endTable();
}

int VERITY_CLASS::GatherPageOccs()
{
    if (m_pFormatter->initHeader() != 0)
        return -5;
    // Writes one row per page that has hits, with the page and its hit count; the range counts
    // such rows across all results. With hits on pages 1, 1 and 3 the rows are (1, 2) and (3, 1).
    const int walked = walkResultPages(false, [this](collrec& rec, const PageMap& pages, const OccResult& occ) {
        std::vector<int> perPage;
        try {
            // Index 0 stays unused, so a page number indexes its own count.
            perPage.assign(size_t(pages.Pages()) + 1, 0);
        } catch (const std::bad_alloc&) {
            return -5;
        }
        for (const VdkHit* hit = occ.p->hits; hit; hit = hit->next) {
            const int page = pages.Locate(hit->offset, nullptr);
            if (page > 0)
                ++perPage[size_t(page)];
        }
        for (int page = 1; page <= pages.Pages(); ++page) {
            if (perPage[size_t(page)] == 0)
                continue;
            const int range = CheckRange();
            // This leaves only the current result; the range state then stops the walk.
            if (range == 1)
                break;
            if (range == 2)
                continue;
            if (m_pFormatter->beginRow() || m_pFormatter->addNumber(page, "Page") ||
                m_pFormatter->addNumber(perPage[size_t(page)], "Occs") || m_pFormatter->endRow())
                return -5;
            ++rec.rows;
        }
        return 0;
    });
    return walked != 0 ? walked : m_pFormatter->endTable();
}

// All hit lists of all collections are gathered first and the reply started only afterwards; a
// single unreadable hit list ends the request with -1.
int VERITY_CLASS::GatherWordOccs()
{
    WordList words;
    for (int i = 0; i < m_nCollections; ++i) {
        collrec& rec = m_pCollections[i];
        if (rec.state != COLL_SEARCHED)
            continue;
        for (int j = 0; j < rec.documents; ++j) {
            OccResult occ;
            const int status = readHits(rec.session, rec.search, j, occ);
            if (status != VdkSuccess || !occ.p) {
                m_nError = status;
                return -1;
            }
            if (!words.AddHits(occ.p->hits))
                return -5;
        }
    }

    if (m_pFormatter->initHeader() != 0)
        return -5;
    int failure = 0;
    int inRange = 0;
    for (int w = 0; w < words.Count(); ++w) {
        const int range = CheckRange();
        if (range == 1)
            break;
        if (range == 2)
            continue;
        ++inRange;
        // After a formatter failure the loop still runs, so inRange counts every row the range let
        // through.
        if (failure)
            continue;
        const wordrec& rec = words.At(w);
        failure = m_pFormatter->beginRow();
        if (!failure)
            failure = m_pFormatter->addText(rec.word, "Word");
        if (!failure)
            failure = m_pFormatter->addNumber(rec.count, "Occs");
        if (!failure)
            failure = m_pFormatter->endRow();
    }
    // The words come from all collections together, so each record gets the same row count and the
    // whole reply's length.
    for (int i = 0; i < m_nCollections; ++i) {
        m_pCollections[i].rows = inRange;
        m_pCollections[i].bytes = m_pFormatter->length();
    }
    if (failure)
        return failure;
    return m_pFormatter->endTable();
}

// Writes one row per hit that lies on a page: its word, length, position on the page and page
// number, the range counting hits across all results.
int VERITY_CLASS::GatherHits()
{
    if (m_pFormatter->initHeader() != 0)
        return -5;
    // Here a hit list that cannot be read ends the request.
    const int walked = walkResultPages(true, [this](collrec& rec, const PageMap& pages, const OccResult& occ) {
        for (const VdkHit* hit = occ.p->hits; hit; hit = hit->next) {
            uint32_t position = 0;
            // The position is the offset less the words of all earlier pages.
            const int page = pages.Locate(hit->offset, &position);
            if (page == 0)
                continue;   // a hit on no page of the map has no page to show
            const int range = CheckRange();
            if (range == 1)
                break;
            if (range == 2)
                continue;
            if (m_pFormatter->beginRow() || m_pFormatter->addText(hit->word, "Word") ||
                m_pFormatter->addNumber(hit->length, "Length") ||
                m_pFormatter->addNumber(long(position), "WordCount") ||
                m_pFormatter->addNumber(page, "Page") || m_pFormatter->endRow())
                return -5;
            ++rec.rows;
        }
        return 0;
    });
    return walked != 0 ? walked : m_pFormatter->endTable();
}
