// The wrapper class, declared once for both builds: include it with VERITY_CLASS (the class
// name) and VERITY_API (its import/export attribute) defined. See Verity4.h and Verity2.h.
//
// One object answers one search request. Calling order: construct with the library root and the
// kit's home folder; initCollection and addCollection for every collection of the request;
// setDocid, setResultRange, initSelectField/addSelectField, setSortPhrase, setVqlcommand as the
// request needs; search once; delete. The setters return -1 and leave the member unchanged when
// a text does not fit its member; search then fails.

class VERITY_API VERITY_CLASS {
public:
    VERITY_CLASS(char* root, char* kitHome);
    VERITY_CLASS();
    ~VERITY_CLASS();
    VERITY_CLASS& operator=(const VERITY_CLASS& other);

    int initCollection(int n);
    int addCollection(const char* name, int i);
    int numCollections();
    int initSelectField(int m);
    int addSelectField(const char* name, int i);
    int setVqlcommand(const char* query);
    int setSortPhrase(const char* sort);
    int setDocid(const char* key);
    int setResultRange(int first, int last);
    int setParentpath(const char* path);
    int setHTTPSrv(const char* server);
    int setHTTPPort(const char* port);
    int setCGIDir(const char* dir);
    int setImgDir(const char* dir);
    int setHLColor(const char* colour);
    int setHLMode(const char* mode);
    // Runs the request: 0 with the reply (owned by this object) and its length, or -5.
    int search(long code, RFORMAT format, char** reply, unsigned long* length);
    int getError();
    _VdkQParser* DefineQParser(_VdkSession* session);

    // Read access for callers that check the state of the request (tests, tools).
    const collrec* collection(int i) const { return (i >= 0 && i < m_nCollections) ? &m_pCollections[i] : nullptr; }
    int firstResult() const { return m_nFirst; }
    int lastResult() const { return m_nLast; }
    const char* query() const { return m_pszQuery; }

private:
    int resetCollection(int i);
    int initVerity();
    int initSearch();
    int initBatchRead();
    int CheckRange();
    int GatherDocInfo();
    int GatherDocOccs();
    int GatherCollOccs();
    int GatherXMLOccs();
    int GatherPageOccs();
    int GatherWordOccs();
    int GatherHits();
    int GetDocCount();
    int ProcessXMLOccs(xmlrec* list, int pageCount);

    void freeCollections();
    void freeSelectFields();
    int setFixed(char* member, unsigned size, const char* text);
    void clear();
    void copyFrom(const VERITY_CLASS& other);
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
    Formatter* m_pFormatter;
    const char* m_pszKitHome;
    int m_bSettingTooLong;   // a text given to a setter did not fit its member
    int m_nFormCounter;      // anchors written into web-form cells of this reply
};
