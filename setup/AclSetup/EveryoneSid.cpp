/*
 * Allocates the world identifier with one subauthority and releases it with FreeSid when the
 * holder goes.
 */
#include "EveryoneSid.h"

EveryoneSid::EveryoneSid() {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &m_pSid))
        m_pSid = nullptr;
}

EveryoneSid::~EveryoneSid() {
    if (m_pSid) FreeSid(m_pSid);
}
