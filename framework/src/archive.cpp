/*
 * Buffers bytes between a CFile and typed values in one direction, chosen by the mode: Write fills
 * m_buf and Flush hands it to the file, while Read refills it through fillBuffer. On top of that
 * it writes and reads object graphs. Every class and object written gets the next index in
 * m_storeMap. Loading pushes one m_loadArray entry per new class and per new object in the same
 * order, so a later 16- or 32-bit tag can refer back to either by index. Strings carry a length
 * prefix of 1, 3 or 7 bytes, optionally after a wide-character marker.
 */
#include "fwfile.h"
#include <cstring>
#include <algorithm>

namespace {
const WORD kNullTag = 0;
const WORD kNewClassTag = 0xFFFF;
const WORD kClassTag = 0x8000;
const WORD kBigObjectTag = 0x7FFF;
const DWORD kBigClassTag = 0x80000000;
} // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void*)
    : m_nMode(nMode), m_pFile(pFile), m_buf(static_cast<size_t>(std::max(nBufSize, 128))) {
    m_strFileName = pFile ? pFile->GetFilePath() : CString();
    // Slot 0 is a placeholder so that load indices start at 1, the same as store indices, where 0
    // means not yet written and doubles as the null tag.
    m_loadArray.push_back({nullptr, 0, nullptr});
}

CArchive::~CArchive() {
    // Pending bytes are written unless the mode has bNoFlushOnDelete; a CException from that write
    // is deleted here so it never escapes the destructor.
    if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
        try { Flush(); } catch (CException* e) { e->Delete(); }
    }
}

void CArchive::Flush() {
    // Does nothing when loading or when the buffer is empty; after writing, the buffer starts over
    // at position 0.
    if (IsStoring() && m_pFile && m_nBufPos) {
        m_pFile->Write(m_buf.data(), static_cast<UINT>(m_nBufPos));
        m_nBufPos = 0;
    }
}

void CArchive::Close() {
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() {
    // Unlike Close, buffered bytes are dropped without being written, and the file is detached so
    // the destructor will not flush either.
    m_nBufPos = m_nBufEnd = 0;
    m_pFile = nullptr;
}

void CArchive::fillBuffer() {
    m_nBufPos = 0;
    // With no file attached m_nBufEnd becomes 0, which Read treats as end of input.
    m_nBufEnd = m_pFile ? m_pFile->Read(m_buf.data(), static_cast<UINT>(m_buf.size())) : 0;
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    // Copies from the buffer and refills it whenever it is used up, so fewer than nMax bytes come
    // back only at end of file. Example: 10 bytes asked with 4 left buffered gives 4 copied, a
    // refill, then 6 more.
    while (done < nMax) {
        if (m_nBufPos == m_nBufEnd) {
            fillBuffer();
            // A refill of 0 bytes means end of file, so the partial count is returned.
            if (m_nBufEnd == 0) break;
        }
        size_t n = std::min<size_t>(nMax - done, m_nBufEnd - m_nBufPos);
        memcpy(out + done, m_buf.data() + m_nBufPos, n);
        m_nBufPos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::readExact(void* p, UINT n) {
    // Turns a short read into an endOfFile exception for callers that need every byte.
    if (Read(p, n) != n) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    while (nMax) {
        // A full buffer is flushed before copying more, so a write larger than the buffer goes out
        // in buffer-sized pieces.
        if (m_nBufPos == m_buf.size()) Flush();
        size_t n = std::min<size_t>(nMax, m_buf.size() - m_nBufPos);
        memcpy(m_buf.data() + m_nBufPos, in, n);
        m_nBufPos += n;
        in += n;
        nMax -= static_cast<UINT>(n);
    }
}

BOOL CArchive::ReadString(CString& rString) {
    rString.Empty();
    char ch;
    bool any = false;
    // Reads one byte at a time up to and including '\n', which is not kept, and drops every '\r',
    // so "ab\r\n" yields "ab"; FALSE comes back only when not a single byte was left.
    while (Read(&ch, 1) == 1) {
        any = true;
        if (ch == '\n') break;
        if (ch != '\r') rString += ch;
    }
    return any;
}

void CArchive::WriteString(const char* lpsz) {
    // Only the characters go out, with no length prefix and no terminating zero.
    Write(lpsz, static_cast<UINT>(strlen(lpsz)));
}

UINT CArchive::storeIndex(const void* p) const {
    // Linear search over every class and object written so far; 0 means the pointer has not been
    // written yet.
    for (const auto& e : m_storeMap)
        if (e.first == p) return e.second;
    return 0;
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
    // A class whose m_wSchema is 0xFFFF cannot be written.
    if (pClassRef->m_wSchema == 0xFFFF) AfxThrowNotSupportedException();
    UINT index = storeIndex(pClassRef);
    if (index) {
        // Small indices fit a WORD with the class bit, so index 3 becomes 0x8003; from 0x7FFF up,
        // the 0x7FFF escape is followed by a DWORD with the high bit set.
        if (index < kBigObjectTag) *this << static_cast<WORD>(kClassTag | index);
        else *this << kBigObjectTag << static_cast<DWORD>(kBigClassTag | index);
        return;
    }
    *this << kNewClassTag;
    pClassRef->Store(*this);
    m_storeMap.emplace_back(pClassRef, static_cast<UINT>(m_storeMap.size() + 1));
}

void CArchive::WriteObject(const CObject* pOb) {
    if (!pOb) { *this << kNullTag; return; }
    UINT index = storeIndex(pOb);
    if (index) {
        // Object references carry no class bit, so index 5 is written as 0x0005.
        if (index < kBigObjectTag) *this << static_cast<WORD>(index);
        else *this << kBigObjectTag << static_cast<DWORD>(index);
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    // The object is indexed before Serialize runs, so a member that leads back to it writes a
    // reference instead of recursing; its index follows its class's, keeping store and load
    // numbering in step.
    m_storeMap.emplace_back(pOb, static_cast<UINT>(m_storeMap.size() + 1));
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema) {
    if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    WORD tag;
    *this >> tag;
    // A 0 tag has no class bit in its 32-bit form and is rejected as badClass by
    // readClassAfterTag.
    return readClassAfterTag(tag, readObTag(tag), pClassRefRequested, pSchema);
}

// The 32-bit form of a tag: a class reference has the high bit, an object reference not.
DWORD CArchive::readObTag(WORD tag) {
    // A new-class tag carries no index.
    if (tag == kNewClassTag) return 0;
    if (tag == kBigObjectTag) {
        DWORD big;
        *this >> big;
        return big;
    }
    // Moves the class bit from bit 15 to bit 31: 0x8003 becomes 0x80000003, while 0x0005 stays 5.
    return (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);
}

CRuntimeClass* CArchive::readClassAfterTag(WORD tag, DWORD obTag, const CRuntimeClass* pClassRefRequested,
                                           UINT* pSchema) {
    CRuntimeClass* pClass = nullptr;
    UINT nSchema = 0;
    if (tag == kNewClassTag) {
        pClass = CRuntimeClass::Load(*this, &nSchema);
        if (!pClass) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        // The stored schema must equal the class's own unless the class has VERSIONABLE_SCHEMA, in
        // which case any stored schema is accepted and passed on.
        UINT own = pClass->m_wSchema & ~VERSIONABLE_SCHEMA;
        if (own != nSchema && !(pClass->m_wSchema & VERSIONABLE_SCHEMA))
            AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
        m_loadArray.push_back({pClass, nSchema, nullptr});
    } else {
        if (!(obTag & kBigClassTag)) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        DWORD index = obTag & ~kBigClassTag;
        // Index 0 is the placeholder and an object slot has no pClass, so both are rejected.
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].pClass)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        pClass = m_loadArray[index].pClass;
        nSchema = m_loadArray[index].nSchema;
    }
    if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested))
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    // Without pSchema the schema goes to m_nObjectSchema for the Serialize code that follows.
    if (pSchema) *pSchema = nSchema;
    else m_nObjectSchema = nSchema;
    return pClass;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
    if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    WORD tag;
    *this >> tag;
    if (tag == kNullTag) return nullptr;

    // A reference to an object read before: its index, 16 or (after 0x7FFF) 32 bits.
    DWORD obTag = readObTag(tag);
    // A tag without the class bit that is not 0xFFFF refers to an object already loaded; a class
    // slot or the placeholder has no pObject and is rejected.
    if (tag != kNewClassTag && !(obTag & kBigClassTag)) {
        if (obTag == 0 || obTag >= m_loadArray.size() || !m_loadArray[obTag].pObject)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        CObject* pOb = m_loadArray[obTag].pObject;
        if (pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        return pOb;
    }

    UINT nSchema = 0;
    CRuntimeClass* pClass = readClassAfterTag(tag, obTag, pClassRefRequested, &nSchema);
    CObject* pOb = pClass->CreateObject();
    if (!pOb) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    // The slot is taken before Serialize so that references to this object read during its own
    // Serialize resolve to it.
    size_t slot = m_loadArray.size();
    m_loadArray.push_back({nullptr, 0, pOb});
    m_nObjectSchema = nSchema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // The slot is cleared first so no later lookup returns the deleted object, then the
        // exception is rethrown.
        m_loadArray[slot].pObject = nullptr;
        delete pOb;
        throw;
    }
    return pOb;
}

void CArchive::WriteStringLength(UINT nLength, bool bWide) {
    // The wide marker, 0xFF then the WORD 0xFFFE, comes ahead of the length itself.
    if (bWide) *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    // Lengths 0xFFFE and 0xFFFF would clash with the wide and 32-bit markers, so they take the
    // 7-byte form: 10 is 0x0A, 300 is 0xFF then WORD 0x012C, 70000 is 0xFF, WORD 0xFFFF, then the
    // DWORD.
    if (nLength < 255) {
        *this << static_cast<BYTE>(nLength);
    } else if (nLength < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(nLength);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(nLength);
    }
}

UINT CArchive::ReadStringLength(bool& bWide) {
    bWide = false;
    for (;;) {
        BYTE b;
        *this >> b;
        // Any byte below 0xFF is the whole length.
        if (b < 0xFF) return b;
        WORD w;
        *this >> w;
        if (w == 0xFFFE) {
            // A second wide marker in one prefix is rejected.
            if (bWide) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
            bWide = true;
            continue;
        }
        // After 0xFF, a WORD below 0xFFFF is the length; 0xFFFF escapes to a DWORD.
        if (w < 0xFFFF) return w;
        DWORD d;
        *this >> d;
        return d;
    }
}

CArchive& operator<<(CArchive& ar, const CString& s) {
    // Always the narrow form: the prefix, then the raw characters.
    ar.WriteStringLength(static_cast<UINT>(s.GetLength()), false);
    ar.Write(static_cast<const char*>(s), static_cast<UINT>(s.GetLength()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& s) {
    bool bWide = false;
    UINT n = ar.ReadStringLength(bWide);
    s.Empty();
    if (n == 0) return ar;
    if (!bWide) {
        // Read in pieces so that a damaged length cannot demand memory the file does not hold.
        char chunk[4096];
        for (UINT left = n; left;) {
            UINT k = std::min<UINT>(left, sizeof chunk);
            if (ar.Read(chunk, k) != k) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
            s += CString(chunk, static_cast<int>(k));
            left -= k;
        }
        return ar;
    }
    std::wstring w;
    WCHAR chunk[2048];
    // n counts WCHARs, so each piece reads 2 bytes per character.
    for (UINT left = n; left;) {
        UINT k = std::min<UINT>(left, 2048);
        if (ar.Read(chunk, k * 2) != k * 2) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        w.append(chunk, k);
        left -= k;
    }
    // The first call measures the size in the ANSI code page and the second converts into the
    // string's buffer; when measuring gives 0, the string stays empty.
    int len = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    if (len > 0) {
        char* p = s.GetBufferSetLength(len);
        WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), p, len, nullptr, nullptr);
        s.ReleaseBuffer(len);
    }
    return ar;
}
