/*
 * Fetches an opened document's bytes from the document server with one byte-range request per
 * Read. Each failed read records its reason in m_nFailure for ReportFailure to show later. When
 * the caller sets m_hAbandon, every request is handed it, and m_bGivenUp tells whether an empty
 * read came from it. Open in mode 1 fills m_nLength and m_nDoubledEnd from the hints in the first
 * kilobyte.
 */
#include "DocumentSource.h"
#include "DocumentRecord.h"
#include "RequestMessages.h"
#include "ServerRequest.h"
#include "TessarinApp.h"
#include "TessarinDoc.h"
#include "resource.h"
#include <climits>
#include <cstring>
#include <memory>

bool FindLinearHint(const char* pData, int nCount, const char* lpszKey, long long& nValue) {
    nValue = 0;
    const int keyLength = static_cast<int>(strlen(lpszKey));
    int at = -1;
    for (int i = 0; i + keyLength <= nCount; ++i) {
        if (memcmp(pData + i, lpszKey, keyLength) == 0) {
            at = i;
            break;
        }
    }
    if (at < 0) return false;
    // Digits are read only within 29 bytes of the key's start: with "/L " at offset 10 of 1024
    // bytes, the scan covers offsets 13 to 38.
    int end = at + 29 < nCount ? at + 29 : nCount;
    int p = at + keyLength;
    while (p < end && (pData[p] == ' ' || pData[p] == '\t')) ++p;
    bool negative = false;
    if (p < end && (pData[p] == '+' || pData[p] == '-')) negative = pData[p++] == '-';
    long long value = 0;
    for (; p < end && pData[p] >= '0' && pData[p] <= '9'; ++p) {
        // Once the value reaches LLONG_MAX / 10, further digits are skipped, so the value stops
        // growing rather than overflowing.
        if (value < LLONG_MAX / 10) value = value * 10 + (pData[p] - '0');
    }
    nValue = negative ? -value : value;
    return true;
}

int CDocumentSource::Open(int nMode) {
    // Any other mode succeeds without reading.
    if (nMode != 1) return 1;
    char first[1024];
    int got = Read(first, 0, sizeof first);
    // A failed read leaves its reason in m_nFailure for the caller.
    if (got < 1) return 0;
    long long length = 0, end = 0;
    if (!FindLinearHint(first, got, "/L ", length) || !FindLinearHint(first, got, "/E ", end)) {
        AfxMessageBox(IDS_NOT_LINEARISED, MB_OK | MB_ICONSTOP);
        return 0;
    }
    // Only positive numbers that the 32-bit members hold are hints; anything else would make a
    // copy of no bytes or a first part of no size. The document and the hint are named.
    const char* wrong = length < 1 || length > INT32_MAX ? "/L" : end < 1 || end > INT32_MAX ? "/E" : nullptr;
    if (wrong) {
        ShowRequestMessage(IDS_BAD_LINEAR_HINT, MB_OK | MB_ICONSTOP, (const char*)m_pDocument->m_pRecord->VdkVgwKey, wrong);
        return 0;
    }
    m_nLength = static_cast<int32_t>(length);
    // The doubled end is capped: end 1000 gives 2000, while end 1,500,000,000 would give
    // 3,000,000,000 and becomes INT32_MAX.
    m_nDoubledEnd = 2 * end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(2 * end);
    return 1;
}

void ReportDocumentNotRead(const char* lpszKey, UINT nReason) {
    // Reason 0 means there is nothing to tell.
    if (!nReason) return;
    CString reason;
    reason.LoadString(nReason);
    ShowRequestMessage(IDS_DOCUMENT_NOT_READ, MB_OK | MB_ICONSTOP, lpszKey ? lpszKey : "", (const char*)reason);
}

void CDocumentSource::ReportFailure() const {
    if (m_pDocument && m_pDocument->m_pRecord) ReportDocumentNotRead(m_pDocument->m_pRecord->VdkVgwKey, m_nFailure);
}

CString CDocumentSource::pathPrefix() {
    CTessarinApp* pApp = GetTessarinApp();
    if (pApp->m_prefs.m_nDataSrc == 1) return CString();
    // A copy of the profile store: worker threads read through it without changing the root key
    // that the user-interface thread's store has chosen.
    CProfile profile(*pApp);
    profile.SetKey(HKEY_LOCAL_MACHINE);
    return "/" + profile.GetProfileStringA("Tessarin", "Folimark", "");
}

int CDocumentSource::Read(char* pBuffer, long nOffset, long nLength) {
    // Cleared first, so no earlier read's reason is reported for this one.
    m_nFailure = 0;
    CTessarinApp* pApp = GetTessarinApp();
    if (!pApp || !m_pDocument || !m_pDocument->m_pRecord) return 0;
    // The key is a field of the request: one that would end the field or the line is never sent.
    if (!IsSafeRequestField(m_pDocument->m_pRecord->VdkVgwKey)) {
        m_nFailure = IDS_DOCUMENT_KEY_UNSENDABLE;
        return 0;
    }
    CString format, text;
    format.LoadString(IDS_REQ_DOCUMENT_BYTES);
    // The range's end is inclusive: offset 0 with length 1024 asks for bytes 0 to 1023.
    text.Format(format, (const char*)pathPrefix(), m_pDocument->m_pRecord->VdkVgwKey, nOffset, nOffset + nLength - 1);
    std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
    if (!request) return 0;
    request->AbandonWhen(m_hAbandon);
    m_bGivenUp = false;
    if (request->Execute() != 1) {
        m_nFailure = request->GetFailureMessage();
        // The event is polled with a zero timeout, so this is only true when it was already set as
        // the request returned.
        m_bGivenUp = m_hAbandon && ::WaitForSingleObject(m_hAbandon, 0) == WAIT_OBJECT_0;
        return 0;
    }
    char* reply = nullptr;
    int count = request->GetResult(&reply);
    if (count < 1) m_bGivenUp = m_hAbandon && ::WaitForSingleObject(m_hAbandon, 0) == WAIT_OBJECT_0;
    // A negative count carries the request layer's reason, and an empty reply gets
    // IDS_DOCUMENT_NO_BYTES.
    if (count < 0) m_nFailure = request->GetFailureMessage();
    else if (count < 1 || !reply) m_nFailure = IDS_DOCUMENT_NO_BYTES;
    if (count < 1 || !reply || nLength < 1) return 0;
    // A reply longer than asked for is cut to nLength bytes.
    int copied = count < nLength ? count : static_cast<int>(nLength);
    memcpy(pBuffer, reply, static_cast<size_t>(copied));
    return copied;
}
