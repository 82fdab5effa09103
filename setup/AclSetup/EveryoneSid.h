// The security identifier of the group Everyone (S-1-1-0), released with the system's call.
#pragma once
#include <windows.h>

class EveryoneSid {
public:
    EveryoneSid();
    virtual ~EveryoneSid();
    EveryoneSid(const EveryoneSid&) = delete;
    EveryoneSid& operator=(const EveryoneSid&) = delete;

    // Null when the identifier could not be made.
    PSID Get() const { return m_pSid; }
    DWORD Length() const { return m_pSid ? GetLengthSid(m_pSid) : 0; }

private:
    PSID m_pSid = nullptr;
};
