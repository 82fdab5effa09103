// The COM module object, class factories, interface lookup, cookies and error information.
#include "fwcom.h"
#include <map>
#include <mutex>


namespace fw {

HRESULT ComInternalQueryInterface(void* pThis, const ComInterfaceEntry* pEntries, REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An empty table answers nothing, not even IUnknown.
    if (!pEntries || !pEntries->piid) return E_NOINTERFACE;
    const ComInterfaceEntry* hit = nullptr;
    // IUnknown always maps to the first entry, so every IUnknown query on the object yields the
    // same pointer.
    if (InlineIsEqualGUID(iid, IID_IUnknown)) hit = pEntries;
    // The table ends at the first entry with a null piid.
    for (const ComInterfaceEntry* e = pEntries; !hit && e->piid; ++e)
        if (InlineIsEqualGUID(iid, *e->piid)) hit = e;
    if (!hit) return E_NOINTERFACE;
    // The entry's offset is added to pThis: an offset of 8 gives the interface pointer 8 bytes
    // past the object's start.
    IUnknown* p = reinterpret_cast<IUnknown*>(static_cast<BYTE*>(pThis) + hit->dwOffset);
    p->AddRef();
    *ppv = p;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
ComModule& ComGetModule() {
    // Constructed on first call and shared by every caller in the module.
    static ComModule module;
    return module;
}

void ComModule::Init(const ComClassEntry* pObjMap, HINSTANCE hInstance) {
    m_pObjMap = pObjMap;
    m_hInst = hInstance;
}

void ComModule::Term() {
    // After Term, GetClassObject finds no class and the register loops do nothing.
    m_pObjMap = nullptr;
}

HRESULT ComModule::GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (const ComClassEntry* e = m_pObjMap; e && e->pclsid; ++e) {
        if (!InlineIsEqualGUID(rclsid, *e->pclsid)) continue;
        // A fresh factory is made for each request.
        ComClassFactory* f = new (std::nothrow) ComClassFactory(e->pfnCreateInstance);
        if (!f) return E_OUTOFMEMORY;
        // AddRef, query, Release: on success the caller's reference keeps the factory alive, and
        // on failure the Release deletes it.
        f->AddRef();
        HRESULT hr = f->QueryInterface(riid, ppv);
        f->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComModule::UpdateRegistryFromResource(UINT nResId, BOOL bRegister) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(m_hInst, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, so it counts as a failure.
    if (n == 0 || n >= MAX_PATH) return HRESULT_FROM_WIN32(GetLastError());
    ComRegistrar reg;
    // The registry script's MODULE placeholder is replaced with this module's file path.
    reg.AddReplacement("MODULE", path);
    return reg.ResourceRegister(m_hInst, nResId, "REGISTRY", bRegister);
}

HRESULT ComModule::RegisterServer(BOOL bRegTypeLib) {
    for (const ComClassEntry* e = m_pObjMap; e && e->pclsid; ++e) {
        // Classes with a registry id of 0 are skipped.
        if (!e->nRegistryId) continue;
        HRESULT hr = UpdateRegistryFromResource(e->nRegistryId, TRUE);
        // Registration stops at the first failing class, while UnregisterServer goes through every
        // class and ignores failures.
        if (FAILED(hr)) return hr;
    }
    return bRegTypeLib ? RegisterTypeLib() : S_OK;
}

HRESULT ComModule::UnregisterServer(BOOL bUnRegTypeLib) {
    for (const ComClassEntry* e = m_pObjMap; e && e->pclsid; ++e)
        if (e->nRegistryId) UpdateRegistryFromResource(e->nRegistryId, FALSE);
    return bUnRegTypeLib ? UnRegisterTypeLib() : S_OK;
}

namespace {
// Type library 1 of the module, loaded without registering it.
HRESULT loadOwnTypeLib(HINSTANCE hInst, ITypeLib** ppTL, WCHAR* path) {
    DWORD n = GetModuleFileNameW(hInst, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return HRESULT_FROM_WIN32(GetLastError());
    // path must hold MAX_PATH WCHARs; RegisterTypeLib uses it afterwards.
    return LoadTypeLibEx(path, REGKIND_NONE, ppTL);
}
} // namespace

HRESULT ComModule::RegisterTypeLib() {
    WCHAR path[MAX_PATH];
    ComPtr<ITypeLib> tl;
    HRESULT hr = loadOwnTypeLib(m_hInst, &tl, path);
    if (FAILED(hr)) return hr;
    return ::RegisterTypeLib(tl, path, nullptr);
}

HRESULT ComModule::UnRegisterTypeLib() {
    WCHAR path[MAX_PATH];
    ComPtr<ITypeLib> tl;
    HRESULT hr = loadOwnTypeLib(m_hInst, &tl, path);
    if (FAILED(hr)) return hr;
    TLIBATTR* attr = nullptr;
    hr = tl->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    hr = ::UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
    // The attributes are released after their fields have been used, whatever the result.
    tl->ReleaseTLibAttr(attr);
    return hr;
}

// ---------------------------------------------------------------------------------------------
ComClassFactory::ComClassFactory(Creator pfn) : m_pfn(pfn) { ComGetModule().Lock(); }
// Each factory holds one module lock from construction to destruction.
ComClassFactory::~ComClassFactory() { ComGetModule().Unlock(); }

STDMETHODIMP ComClassFactory::QueryInterface(REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (InlineIsEqualGUID(iid, IID_IUnknown) || InlineIsEqualGUID(iid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ComClassFactory::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) ComClassFactory::Release() {
    LONG n = InterlockedDecrement(&m_cRef);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

STDMETHODIMP ComClassFactory::CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return m_pfn(pOuter, riid, ppv);
}

STDMETHODIMP ComClassFactory::LockServer(BOOL fLock) {
    if (fLock) ComGetModule().Lock();
    else ComGetModule().Unlock();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
namespace {
struct CookieTable {
    std::mutex lock;
    // uses counts the Acquire calls for one pointer that Release has not yet matched.
    struct Slot { DWORD token; LONG uses; };
    std::map<IUnknown*, Slot> byPointer;
    std::map<DWORD, IUnknown*> byToken;
    // The last token handed out; as a DWORD it wraps from 0xFFFFFFFF to 0, which the loop skips.
    DWORD next = 0;
};
CookieTable& cookies() {
    static CookieTable t;
    return t;
}
} // namespace

DWORD ComCookieAcquire(IUnknown* p) {
    if (!p) return 0;
    CookieTable& t = cookies();
    std::lock_guard<std::mutex> guard(t.lock);
    // The same pointer gets back its current token with one more use.
    auto it = t.byPointer.find(p);
    if (it != t.byPointer.end()) {
        ++it->second.uses;
        return it->second.token;
    }
    // 0 is never a cookie; a token in use is never handed out twice.
    do { ++t.next; } while (t.next == 0 || t.byToken.count(t.next));
    // Example: with tokens 1 and 2 in use and next wrapped to 0, the loop passes 1 and 2 and picks
    // 3.
    t.byPointer[p] = CookieTable::Slot{t.next, 1};
    t.byToken[t.next] = p;
    return t.next;
}

void ComCookieRelease(DWORD dwCookie) {
    CookieTable& t = cookies();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.byToken.find(dwCookie);
    // An unknown cookie, including 0, is ignored.
    if (it == t.byToken.end()) return;
    auto slot = t.byPointer.find(it->second);
    // The token stays mapped until its last use is released: two Acquires of one pointer followed
    // by one Release leave uses at 1 and the token still valid.
    if (slot != t.byPointer.end() && --slot->second.uses > 0) return;
    if (slot != t.byPointer.end()) t.byPointer.erase(slot);
    t.byToken.erase(it);
}

} // namespace fw
