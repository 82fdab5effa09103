/*
 * Allocates a zero-filled block of the minimum descriptor size and initialises it, freeing it when
 * initialising fails or the holder goes; SetDacl attaches the caller's access list.
 */
#include "SecurityDescriptor.h"

SecurityDescriptor::SecurityDescriptor() {
    m_pSd = static_cast<PSECURITY_DESCRIPTOR>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    if (m_pSd && !InitializeSecurityDescriptor(m_pSd, SECURITY_DESCRIPTOR_REVISION)) {
        LocalFree(m_pSd);
        m_pSd = nullptr;
    }
}

SecurityDescriptor::~SecurityDescriptor() {
    if (m_pSd) LocalFree(m_pSd);
}

bool SecurityDescriptor::SetDacl(PACL pAcl) {
    return m_pSd && SetSecurityDescriptorDacl(m_pSd, TRUE, pAcl, FALSE);
}
