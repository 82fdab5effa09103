// An absolute security descriptor (revision 1) in the local heap that carries one access list.
#pragma once
#include <windows.h>

class SecurityDescriptor {
public:
    SecurityDescriptor();
    virtual ~SecurityDescriptor();
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

    // Null when the block could not be allocated or initialised.
    PSECURITY_DESCRIPTOR Get() const { return m_pSd; }
    // Sets the access list, present and not defaulted; the list must outlive the descriptor's use.
    bool SetDacl(PACL pAcl);

private:
    PSECURITY_DESCRIPTOR m_pSd = nullptr;
};
