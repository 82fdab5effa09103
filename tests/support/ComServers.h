// Test support: forgetting the class registrations of COM servers that ended without revoking
// them (a viewer killed by a test, or by Tessarin at its exit as it does with the viewers it
// started).
#pragma once
#include <windows.h>

namespace testcom {

// Wine's COM service keeps the class registration of a server that died, ahead of those made
// later, so every later request for that class would go to the dead one: under Wine the service
// is restarted, which forgets every registration. Windows drops a dead server's registrations
// itself, so there nothing is done.
inline void ForgetDeadServers() {
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) return;
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm) return;
    SC_HANDLE service = OpenServiceA(scm, "RpcSs", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS);
    if (service) {
        SERVICE_STATUS status = {};
        // Started again at once, so that the next start of a server finds it running.
        auto waitFor = [&](DWORD state) {
            const DWORD start = GetTickCount();
            while (QueryServiceStatus(service, &status) && status.dwCurrentState != state && GetTickCount() - start < 5000)
                Sleep(20);
        };
        if (ControlService(service, SERVICE_CONTROL_STOP, &status)) waitFor(SERVICE_STOPPED);
        if (StartServiceA(service, 0, nullptr)) waitFor(SERVICE_RUNNING);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(scm);
}

}  // namespace testcom
