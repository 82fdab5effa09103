// The wrapper class, declared once for both builds: include it with VERITY_CLASS (the class
// name) and VERITY_API (the import/export attribute of its exported methods) defined. See
// Verity4.h and Verity2.h.
//
// One object answers one search request. Calling order: construct with the library root and the
// kit's home folder; initCollection and addCollection for every collection of the request;
// setDocid, setResultRange, initSelectField/addSelectField, setSortPhrase, setVqlcommand as the
// request needs; search once; delete. The setters return -1 and leave the member unchanged when
// a text does not fit its member; search then fails.

class VERITY_CLASS {
public:
    VERITY_API VERITY_CLASS(char* root, char* kitHome);
    VERITY_API VERITY_CLASS();
    VERITY_API ~VERITY_CLASS();
    VERITY_API VERITY_CLASS& operator=(const VERITY_CLASS& other);

    VERITY_API int initCollection(int n);
    VERITY_API int addCollection(const char* name, int i);
    VERITY_API int numCollections();
    VERITY_API int initSelectField(int m);
    VERITY_API int addSelectField(const char* name, int i);
    VERITY_API int setVqlcommand(const char* query);
    VERITY_API int setSortPhrase(const char* sort);
    VERITY_API int setDocid(const char* key);
    VERITY_API int setResultRange(int first, int last);
    VERITY_API int setParentpath(const char* path);
    VERITY_API int setHTTPSrv(const char* server);
    VERITY_API int setHTTPPort(const char* port);
    VERITY_API int setCGIDir(const char* dir);
    VERITY_API int setImgDir(const char* dir);
    VERITY_API int setHLColor(const char* colour);
    VERITY_API int setHLMode(const char* mode);
    // Runs the request: 0 with the reply (owned by this object) and its length, or -5.
    VERITY_API int search(long code, RFORMAT format, char** reply, unsigned long* length);
    VERITY_API int getError();
    VERITY_API _VdkQParser* DefineQParser(_VdkSession* session);

    // Read access for callers that check the state of the request (tests, tools).
    const collrec* collection(int i) const { return (i >= 0 && i < m_nCollections) ? &m_pCollections[i] : nullptr; }
    int firstResult() const { return m_nFirst; }
    int lastResult() const { return m_nLast; }
    const char* query() const { return m_pszQuery; }

private:
    VERITY_API int resetCollection(int i);
    VERITY_API int initVerity();
    VERITY_API int initSearch();
    VERITY_API int initBatchRead();
    VERITY_API int CheckRange();
    VERITY_API int GatherDocInfo();
    VERITY_API int GatherDocOccs();
    VERITY_API int GatherCollOccs();
    VERITY_API int GatherXMLOccs();
    VERITY_API int GatherPageOccs();
    VERITY_API int GatherWordOccs();
    VERITY_API int GatherHits();
    VERITY_API int GetDocCount();
    VERITY_API int ProcessXMLOccs(xmlrec* list, int pageCount);
    // The walk of the routines that read every result's page map and hit list (Verity.cpp).
    template <class Visit>
    int walkResultPages(bool hitListFailureEndsRequest, Visit visit);

    void release();
    void freeCollections();
    void freeSelectFields();
    int setFixed(char* member, unsigned size, const char* text);
    void clear();
    void copyFrom(const VERITY_CLASS& other);
    void reserveRows(const collrec& rec, _VdkBatch* batch, int rows);
    int writeWebFormCells(const collrec& rec, const char* path);
    int writePageButtonCell(const char* path);
    void markFailed(int i, int status);
    long totalFound() const;

    collrec* m_pCollections;
    char* m_pszQuery;
    char m_szParentPath[255];
    char m_szHTTPSrv[16];
    char m_szHTTPPort[6];
    char m_szCGIDir[255];
    char m_szImgDir[255];
    char m_szHLColor[7];
    char m_szHLMode[10];
    char* m_pszSortPhrase;
    char* m_pszDocid;
    int m_nCollections;
    short m_nSelectFields;
    char** m_ppSelectFields;
    int m_nFirst;
    int m_nLast;
    int m_nRowCounter;
    int m_nRangeState;
    int m_nError;
    std::unique_ptr<Formatter> m_pFormatter;
    const char* m_pszKitHome;
    int m_bSettingTooLong;   // a text given to a setter did not fit its member
    int m_nFormCounter;      // anchors written into web-form cells of this reply
};
