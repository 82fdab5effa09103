// CDocumentSource: the bytes of one opened document, read as "5151" byte-range requests through
// the request factory. Open in mode 1 learns the document's length and the end of its first
// page from the linearisation hints of its first kilobyte.
#pragma once
#include "framework.h"
#include <cstdint>

class CTessarinDoc;

class CDocumentSource {
public:
    explicit CDocumentSource(CTessarinDoc* pDocument) : m_pDocument(pDocument) {}
    virtual ~CDocumentSource() = default;
    CDocumentSource(const CDocumentSource&) = delete;
    CDocumentSource& operator=(const CDocumentSource&) = delete;

    // Mode 1 reads the first kilobyte and needs both hints as positive numbers (else message
    // 5085); any other mode reads nothing. 1 or 0.
    virtual int Open(int nMode);
    // Places at most nLength bytes from nOffset in the buffer; the number placed, 0 for none.
    virtual int Read(char* pBuffer, long nOffset, long nLength);
    virtual int Close() { return 1; }
    // Tells the user why the last Read placed nothing (message 5156 with the reason); nothing
    // when the request layer has said it already or the read was abandoned.
    void ReportFailure() const;

    int32_t m_nDoubledEnd = 0;
    int32_t m_nLength = 0;
    CTessarinDoc* m_pDocument;
    // Why the last Read placed nothing: a reason of the request layer, IDS_DOCUMENT_NO_BYTES, or
    // 0 when there is nothing more to say.
    UINT m_nFailure = 0;
    // Handed to every request: once set, a read that waits gives up without a word.
    HANDLE m_hAbandon = nullptr;
    // Whether the last Read placed nothing because m_hAbandon was set.
    bool m_bGivenUp = false;

private:
    // "/" and the machine-wide Folimark in server mode, empty in local mode.
    static CString pathPrefix();
};

// The number that follows the first occurrence of the three-character key ("/L ", "/E ") among
// the bytes: at most 29 characters from the key on, cut at the first line feed, read as a decimal
// number with optional leading blanks and sign (0 when no digit follows; very long numbers
// saturate). False when the key does not occur.
// Shows message 5156 for the document key with the reason's text; nothing for reason 0.
void ReportDocumentNotRead(const char* lpszKey, UINT nReason);

bool FindLinearHint(const char* pData, int nCount, const char* lpszKey, long long& nValue);
