// Files: CFile over a Win32 file handle, CMemFile over a growing memory block, and CArchive,
// the framework's binary serialisation over either.
#pragma once
#include "fwobject.h"
#include "fwstring.h"
#include "fwexcept.h"
#include "fwcoll.h"

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030, shareDenyNone = 0x0040, modeNoInherit = 0x0080,
        modeCreate = 0x1000, modeNoTruncate = 0x2000, typeText = 0x4000, typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
    static const HANDLE hFileNull;

    CFile() = default;
    explicit CFile(HANDLE hFile) : m_hFile(hFile) {}
    // Opens the file or throws CFileException.
    CFile(const char* lpszFileName, UINT nOpenFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    virtual void Close();
    virtual void Abort();   // closes without throwing
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    CString GetFileName() const;
    CString GetFilePath() const { return m_strFileName; }
    HANDLE GetHandle() const { return m_hFile; }

    static void Remove(const char* lpszFileName);
    static void Rename(const char* lpszOldName, const char* lpszNewName);

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
protected:
    CString m_strFileName;
    BOOL m_bCloseOnDelete = FALSE;
};

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024) : m_nGrowBytes(nGrowBytes ? nGrowBytes : 1024) {}
    // Works on the caller's buffer; with nGrowBytes 0 the file cannot grow past it.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Gives up the buffer: the caller owns it from now on (free()).
    BYTE* Detach();

    BOOL Open(const char*, UINT, CFileException* = nullptr) override { return FALSE; }
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG dwNewLen) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }
    const BYTE* GetBuffer() const { return m_lpBuffer; }

protected:
    void GrowFile(SIZE_T dwNewLen);
    UINT m_nGrowBytes;
    SIZE_T m_nPosition = 0;
    SIZE_T m_nBufferSize = 0;
    SIZE_T m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_nMode & load) != 0; }
    bool IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }
    void Flush();
    void Close();
    void Abort();

    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    // Text lines (CR LF ended): false at the end of the file.
    BOOL ReadString(CString& rString);
    void WriteString(const char* lpsz);

    // Objects with class tags: a new class is written once (0xFFFF, schema, name), later
    // references to it as 0x8000 | index; an object already written as its index; null as 0.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    void WriteObject(const CObject* pOb);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr);
    void WriteClass(const CRuntimeClass* pClassRef);
    UINT GetObjectSchema() { UINT n = m_nObjectSchema; m_nObjectSchema = (UINT)-1; return n; }
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // The framework's length prefix of strings: 1 byte below 255, else 0xFF and 16 bits below
    // 0xFFFE, else 0xFF 0xFFFF and 32 bits. 0xFF 0xFFFE before it marks 16-bit characters.
    void WriteStringLength(UINT nLength, bool bWide);
    UINT ReadStringLength(bool& bWide);

    CArchive& operator<<(BYTE b) { Write(&b, 1); return *this; }
    CArchive& operator<<(char c) { Write(&c, 1); return *this; }
    CArchive& operator<<(WORD w) { Write(&w, 2); return *this; }
    CArchive& operator<<(short s) { Write(&s, 2); return *this; }
    CArchive& operator<<(int i) { Write(&i, 4); return *this; }
    CArchive& operator<<(LONG l) { Write(&l, 4); return *this; }
    CArchive& operator<<(DWORD d) { Write(&d, 4); return *this; }
    CArchive& operator<<(UINT u) { Write(&u, 4); return *this; }
    CArchive& operator<<(float f) { Write(&f, 4); return *this; }
    CArchive& operator<<(double d) { Write(&d, 8); return *this; }
    CArchive& operator<<(const CObject* pOb) { WriteObject(pOb); return *this; }
    CArchive& operator>>(BYTE& b) { readExact(&b, 1); return *this; }
    CArchive& operator>>(char& c) { readExact(&c, 1); return *this; }
    CArchive& operator>>(WORD& w) { readExact(&w, 2); return *this; }
    CArchive& operator>>(short& s) { readExact(&s, 2); return *this; }
    CArchive& operator>>(int& i) { readExact(&i, 4); return *this; }
    CArchive& operator>>(LONG& l) { readExact(&l, 4); return *this; }
    CArchive& operator>>(DWORD& d) { readExact(&d, 4); return *this; }
    CArchive& operator>>(UINT& u) { readExact(&u, 4); return *this; }
    CArchive& operator>>(float& f) { readExact(&f, 4); return *this; }
    CArchive& operator>>(double& d) { readExact(&d, 8); return *this; }
    CArchive& operator>>(CObject*& pOb) { pOb = ReadObject(nullptr); return *this; }

    UINT m_nObjectSchema = (UINT)-1;
    CString m_strFileName;

private:
    void readExact(void* p, UINT n);
    void fillBuffer();
    UINT m_nMode;
    CFile* m_pFile;
    std::vector<BYTE> m_buf;
    size_t m_nBufPos = 0;       // loading: next byte to hand out; storing: bytes held
    size_t m_nBufEnd = 0;       // loading: bytes held
    // What each tag index read so far stands for (index 0 is null): a class with its schema,
    // or an object.
    struct LoadEntry { CRuntimeClass* pClass; UINT nSchema; CObject* pObject; };
    std::vector<LoadEntry> m_loadArray;
    DWORD readObTag(WORD tag);
    CRuntimeClass* readClassAfterTag(WORD tag, DWORD obTag, const CRuntimeClass* pClassRefRequested, UINT* pSchema);
    std::vector<std::pair<const void*, UINT>> m_storeMap;
    UINT storeIndex(const void* p) const;
};

CArchive& operator<<(CArchive& ar, const CString& s);
CArchive& operator>>(CArchive& ar, CString& s);
