// The four entries of the in-process server; in each the proxy/stub part comes first.
#include <windows.h>
#include "TAESvrApp.h"
#include "fwcom.h"

extern "C" {
HRESULT WINAPI PrxDllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
HRESULT WINAPI PrxDllCanUnloadNow(void);
HRESULT WINAPI PrxDllRegisterServer(void);
HRESULT WINAPI PrxDllUnregisterServer(void);
}

// The application object is set up first, so the proxy code has its instance handle. The
// proxy/stub class objects are tried before the coclasses.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    CTAESvrApp::Get();
    HRESULT hr = PrxDllGetClassObject(rclsid, riid, ppv);
    if (FAILED(hr)) hr = fw::ComGetModule().GetClassObject(rclsid, riid, ppv);
    return hr;
}

// The library can unload only when both the proxy/stub part and the module hold no locks.
STDAPI DllCanUnloadNow(void) {
    CTAESvrApp::Get();
    if (PrxDllCanUnloadNow() != S_OK) return S_FALSE;
    return fw::ComGetModule().GetLockCount() == 0 ? S_OK : S_FALSE;
}

// Registration stops at the first failure, and the coclasses are registered only after the
// proxy/stub part.
STDAPI DllRegisterServer(void) {
    CTAESvrApp::Get();
    HRESULT hr = PrxDllRegisterServer();
    if (FAILED(hr)) return hr;
    return fw::ComGetModule().RegisterServer(TRUE);
}

// Both parts are attempted and their results ignored, so this returns S_OK every time.
STDAPI DllUnregisterServer(void) {
    CTAESvrApp::Get();
    PrxDllUnregisterServer();
    fw::ComGetModule().UnregisterServer(TRUE);
    return S_OK;
}
