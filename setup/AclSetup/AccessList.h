// A discretionary access list in a fixed block of the local heap, begun empty (revision 2).
#pragma once
#include <windows.h>

class AccessList {
public:
    explicit AccessList(DWORD cbSize);
    virtual ~AccessList();
    AccessList(const AccessList&) = delete;
    AccessList& operator=(const AccessList&) = delete;

    // Null when the block could not be allocated or initialised.
    PACL Get() const { return m_pAcl; }
    // Appends an access-allowed entry; false (last error set) when it does not fit.
    bool Allow(PSID pSid, DWORD dwMask, DWORD dwFlags);

    // The size of a list of nEntries access-allowed entries for one identifier of cbSid bytes.
    static DWORD SizeFor(DWORD nEntries, DWORD cbSid);

private:
    PACL m_pAcl = nullptr;
};
