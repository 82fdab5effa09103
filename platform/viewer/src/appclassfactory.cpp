/*
 * Serves as the class object through which COM creates AcroApp objects for automation clients.
 * Register publishes it under kViewerAppClsid and keeps the cookie that Revoke needs to withdraw
 * it. Each CreateInstance builds a new AcroApp on the shared session, and LockServer forwards to
 * the session's lifetime counter so a client can keep the viewer running.
 */
#include "appclassfactory.h"

#include <new>

#include "acroapp.h"
#include "viewerauto.h"

namespace viewer {

HRESULT AppClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT AppClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Aggregation is not supported, so any outer object is refused.
    if (outer) return CLASS_E_NOAGGREGATION;
    AcroApp* app = new (std::nothrow) AcroApp(session_);
    if (!app) return E_OUTOFMEMORY;
    HRESULT hr = app->QueryInterface(riid, ppv);
    // After QueryInterface, the caller holds whatever reference it handed out; the creation
    // reference is given up here.
    app->Release();
    return hr;
}

HRESULT AppClassFactory::LockServer(BOOL lock) {
    if (lock) session_.lifetime.Lock();
    else session_.lifetime.Unlock();
    return S_OK;
}

HRESULT AppClassFactory::Register() {
    return CoRegisterClassObject(kViewerAppClsid, static_cast<IClassFactory*>(this),
                                 CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
}

void AppClassFactory::Revoke() {
    if (cookie_) CoRevokeClassObject(cookie_);
    // Clearing the cookie makes a second Revoke do nothing.
    cookie_ = 0;
}

} // namespace viewer
