// CLocalSearchRequest: the "veritysrv" requests in local mode (DataSrc 1), answered in-process
// by the search-engine wrapper of the kit version that the first collection was built with, as
// its index header records it: Verity4 for the 3.x kit, else Verity2.
#pragma once
#include "ServerRequest.h"
#include "collrec.h"

class CLocalSearchRequest : public CServerRequest {
public:
    CLocalSearchRequest(const char* lpszRequest, int nCode, int nServiceString);
    ~CLocalSearchRequest() override;

    // 1 when the wrapper answered; 0 when the text is malformed, its code is not served locally,
    // or the wrapper or the kit failed.
    int Execute() override;
    // The reply and its length; a highlight reply gets the header that the viewer expects.
    int GetResult(char** ppReply) override;
    // IDS_QUERY_NOT_ACCEPTED after a search whose query the kit refused; otherwise 0.
    UINT GetFailureMessage() const override { return m_nFailureMessage; }

    // The field reader: with a text, starts reading it; with null, goes on where the last call
    // stopped. False when no ";" closes the next field (a last unclosed field is not returned).
    bool NextToken(const char* lpszText, CString& field);
    // The fields that NextToken can still return.
    long ClosedFieldsLeft() const;
    // 4 when the index of the collection's folder below RootPath was built by the 3.x kit, else
    // 2; when it has no readable index, 4 when the folder holds the 3.x kit's style file.
    static int SearchEngineVersion(const char* lpszCollection);

private:
    // The document key, "MISC", the reply format, the first result, the result count and the
    // select field count.
    enum { kFieldsAfterCollections = 6 };
    template <class Wrapper> int Drive(Wrapper& wrapper);

    CString m_strReply;
    unsigned long m_nReplyLength = 0;
    UINT m_nFailureMessage = 0;
    CString m_strTokenText;   // the text NextToken reads
    int m_nTokenPos = 0;      // where its next field begins
};

// The exported table of the running program, for the search wrapper (see collrec.h).
extern "C" __declspec(dllexport) int TessarinCollectionTable(const collrec** ppEntries);
