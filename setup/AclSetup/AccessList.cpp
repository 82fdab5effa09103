#include "AccessList.h"

AccessList::AccessList(DWORD cbSize) {
    m_pAcl = static_cast<PACL>(LocalAlloc(LMEM_FIXED, cbSize));
    if (m_pAcl && !InitializeAcl(m_pAcl, cbSize, ACL_REVISION)) {
        LocalFree(m_pAcl);
        m_pAcl = nullptr;
    }
}

AccessList::~AccessList() {
    if (m_pAcl) LocalFree(m_pAcl);
}

bool AccessList::Allow(PSID pSid, DWORD dwMask, DWORD dwFlags) {
    return m_pAcl && AddAccessAllowedAceEx(m_pAcl, ACL_REVISION, dwFlags, dwMask, pSid);
}

DWORD AccessList::SizeFor(DWORD nEntries, DWORD cbSid) {
    // Each entry: its header and mask, then the identifier in place of the mask's trailing word.
    DWORD cbEntry = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + cbSid;
    return sizeof(ACL) + nEntries * cbEntry;
}
