// COM objects for in-process servers and their clients: interface pointers, the module object
// with its lock count and object map, class factories, interface maps, connection points and
// their container, error-info support, registry scripts and the advise helpers.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>
#include <new>
#include <utility>
#include <vector>
#include "fwexcept.h"
#include "fwstring.h"

namespace fw {

// ---------------------------------------------------------------------------------------------
// Owns one interface pointer.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }
    ComPtr(const ComPtr& o) : ComPtr(o.m_p) {}
    ComPtr(ComPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    ~ComPtr() { if (m_p) m_p->Release(); }
    ComPtr& operator=(ComPtr o) noexcept { std::swap(m_p, o.m_p); return *this; }

    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    T* get() const { return m_p; }
    // For out-parameters: drops what is held first.
    T** operator&() { Release(); return &m_p; }
    // Takes a reference that is already counted.
    void Attach(T* p) { Release(); m_p = p; }
    T* Detach() { T* p = m_p; m_p = nullptr; return p; }
    void Release() { if (m_p) { T* p = m_p; m_p = nullptr; p->Release(); } }
    HRESULT QueryFrom(IUnknown* pUnk, REFIID riid) {
        Release();
        return pUnk ? pUnk->QueryInterface(riid, reinterpret_cast<void**>(&m_p)) : E_POINTER;
    }
private:
    T* m_p = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Interface maps: a table of (interface identifier, offset of that interface in the object).
// The first entry also answers IUnknown.
struct ComInterfaceEntry {
    const IID* piid;
    DWORD_PTR dwOffset;
};

HRESULT ComInternalQueryInterface(void* pThis, const ComInterfaceEntry* pEntries, REFIID iid, void** ppv);

#define FW_COM_OFFSET(Itf, Cls) \
    (reinterpret_cast<DWORD_PTR>(static_cast<Itf*>(reinterpret_cast<Cls*>(8))) - 8)

#define FW_BEGIN_COM_MAP(Cls) \
    typedef Cls _FwComMapClass; \
public: \
    static const ::fw::ComInterfaceEntry* _FwGetEntries() { \
        static const ::fw::ComInterfaceEntry entries[] = {
#define FW_COM_INTERFACE_ENTRY_IID(iid, Itf) { &(iid), FW_COM_OFFSET(Itf, _FwComMapClass) },
#define FW_COM_INTERFACE_ENTRY(Itf) FW_COM_INTERFACE_ENTRY_IID(__uuidof(Itf), Itf)
#define FW_END_COM_MAP() \
            { nullptr, 0 } }; \
        return entries; \
    } \
    HRESULT InternalQueryInterface(REFIID iid, void** ppv) { \
        return ::fw::ComInternalQueryInterface(this, _FwGetEntries(), iid, ppv); \
    } \
    /* The object's identity: its first interface. */ \
    IUnknown* GetUnknown() { \
        return reinterpret_cast<IUnknown*>(reinterpret_cast<BYTE*>(this) + _FwGetEntries()->dwOffset); \
    }

// ---------------------------------------------------------------------------------------------
// The module object of a server: lock count, object map and registration. Each module that
// links the framework has its own (ComGetModule).
struct ComClassEntry {
    const CLSID* pclsid;
    UINT nRegistryId;   // resource of type "REGISTRY" run by (un)registration; 0 for none
    HRESULT (*pfnCreateInstance)(IUnknown* pOuter, REFIID riid, void** ppv);
};

class ComModule {
public:
    // The object map ends with an entry whose pclsid is null.
    void Init(const ComClassEntry* pObjMap, HINSTANCE hInstance);
    void Term();
    LONG Lock() { return InterlockedIncrement(&m_nLockCnt); }
    LONG Unlock() { return InterlockedDecrement(&m_nLockCnt); }
    LONG GetLockCount() const { return m_nLockCnt; }
    HINSTANCE GetModuleInstance() const { return m_hInst; }

    // The class factory of a class of the object map.
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
    // Runs every registry script of the map, then registers type library 1 of the module.
    HRESULT RegisterServer(BOOL bRegTypeLib);
    HRESULT UnregisterServer(BOOL bUnRegTypeLib);
    // Runs one registry script with %MODULE% standing for the module's path.
    HRESULT UpdateRegistryFromResource(UINT nResId, BOOL bRegister);
    HRESULT RegisterTypeLib();
    HRESULT UnRegisterTypeLib();

private:
    const ComClassEntry* m_pObjMap = nullptr;
    HINSTANCE m_hInst = nullptr;
    volatile LONG m_nLockCnt = 0;
};

ComModule& ComGetModule();

// ---------------------------------------------------------------------------------------------
// Heap object around a class that has an interface map. Apartment objects count without
// interlocking; objects called from any thread use ComObjectThreadSafe. An object holds a lock
// on the module for its lifetime. Base may define FinalConstruct() and FinalRelease().
struct ComObjectRoot {
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
};

template <class Base, bool bThreadSafe>
class ComObjectT final : public Base {
public:
    ComObjectT() { ComGetModule().Lock(); }
    ~ComObjectT() { ComGetModule().Unlock(); }
    STDMETHOD_(ULONG, AddRef)() override {
        return bThreadSafe ? static_cast<ULONG>(InterlockedIncrement(&m_cRef)) : static_cast<ULONG>(++m_cRef);
    }
    STDMETHOD_(ULONG, Release)() override {
        ULONG n = bThreadSafe ? static_cast<ULONG>(InterlockedDecrement(&m_cRef)) : static_cast<ULONG>(--m_cRef);
        if (n == 0) {
            m_cRef = 1;   // guards against a release that runs again from FinalRelease
            this->FinalRelease();
            delete this;
        }
        return n;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override { return this->InternalQueryInterface(iid, ppv); }

    // Makes an object and runs its FinalConstruct; the object holds one reference on return.
    static HRESULT Create(ComObjectT** pp) {
        *pp = nullptr;
        ComObjectT* p = new (std::nothrow) ComObjectT;
        if (!p) return E_OUTOFMEMORY;
        p->AddRef();
        HRESULT hr = p->FinalConstruct();
        if (FAILED(hr)) { p->Release(); return hr; }
        *pp = p;
        return S_OK;
    }
    // The creator a class entry of the object map takes.
    static HRESULT WINAPI CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (pOuter) return CLASS_E_NOAGGREGATION;
        ComObjectT* p = nullptr;
        HRESULT hr = Create(&p);
        if (FAILED(hr)) return hr;
        hr = p->QueryInterface(riid, ppv);
        p->Release();
        return hr;
    }
private:
    volatile LONG m_cRef = 0;
};

template <class Base> using ComObject = ComObjectT<Base, false>;
template <class Base> using ComObjectThreadSafe = ComObjectT<Base, true>;

// ---------------------------------------------------------------------------------------------
// Class factory over a creator function; it keeps the module locked while it exists.
class ComClassFactory : public IClassFactory {
public:
    typedef HRESULT (*Creator)(IUnknown* pOuter, REFIID riid, void** ppv);
    explicit ComClassFactory(Creator pfn);
    virtual ~ComClassFactory();
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(CreateInstance)(IUnknown* pOuter, REFIID riid, void** ppv) override;
    STDMETHOD(LockServer)(BOOL fLock) override;
private:
    Creator m_pfn;
    volatile LONG m_cRef = 0;
};

// ---------------------------------------------------------------------------------------------
// Connection cookies are 32 bits. Each one is a token that stands for a sink's interface
// pointer in this module: the same pointer gets the same token while any connection holds it.
DWORD ComCookieAcquire(IUnknown* p);
void ComCookieRelease(DWORD dwCookie);

// ---------------------------------------------------------------------------------------------
// A connection point with its list of locally advised sinks. It is a part of its container
// object: AddRef and Release go to the container; QueryInterface answers IUnknown and
// IConnectionPoint with the connection point itself.
class ConnectionPoint : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* pContainer, const IID& iid) : m_pContainer(pContainer), m_iid(iid) {}
    virtual ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override { return m_pContainer->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_pContainer->Release(); }
    STDMETHOD(GetConnectionInterface)(IID* piid) override;
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override;
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override { return LocalAdvise(pUnkSink, pdwCookie); }
    STDMETHOD(Unadvise)(DWORD dwCookie) override { return LocalUnadvise(dwCookie); }
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override;

    const IID& GetIID() const { return m_iid; }
    size_t GetConnectionCount() const { return m_sinks.size(); }

protected:
    // E_POINTER for a null pointer; the sink answers the connection's interface (E_NOINTERFACE
    // becomes CONNECT_E_CANNOTCONNECT) and joins the list; its cookie stands for that pointer.
    HRESULT LocalAdvise(IUnknown* pUnkSink, DWORD* pdwCookie);
    // CONNECT_E_NOCONNECTION for a cookie that is not in the list. With ppSink the caller gets
    // the sink's reference that the list held, else it is released.
    HRESULT LocalUnadvise(DWORD dwCookie, IUnknown** ppSink = nullptr);

private:
    struct Connection { DWORD dwCookie; IUnknown* pSink; };
    IConnectionPointContainer* m_pContainer;
    const IID& m_iid;
    std::vector<Connection> m_sinks;
};

// The container's side: finds and enumerates the connection points that the object adds.
class ConnectionPointContainer : public IConnectionPointContainer {
public:
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override;
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override;
protected:
    void AddConnectionPoint(ConnectionPoint* pCP) { m_points.push_back(pCP); }
private:
    std::vector<ConnectionPoint*> m_points;
};

// ---------------------------------------------------------------------------------------------
// ISupportErrorInfo for one interface.
template <const IID* piid>
class SupportErrorInfoImpl : public ISupportErrorInfo {
public:
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override {
        return InlineIsEqualGUID(riid, *piid) ? S_OK : S_FALSE;
    }
};

// ---------------------------------------------------------------------------------------------
// Registry scripts: a text of keys in braces below a root key (HKCR, HKCU, HKLM, HKU).
//   HKCR { NoRemove CLSID { ForceRemove {guid} = s 'Name' { InprocServer32 = s '%MODULE%'
//          { val ThreadingModel = s 'Apartment' } } } }
// A key may be marked NoRemove (kept by unregistration) or ForceRemove (replaced whole by
// registration); "= s 'text'" or "= d 123" sets its default value, "val Name = ..." a named one.
// %NAME% stands for a replacement, %% for a percent sign.
class ComRegistrar {
public:
    void AddReplacement(const char* lpszKey, const char* lpszItem);
    HRESULT RegisterText(const char* lpszScript, BOOL bRegister);
    HRESULT ResourceRegister(HMODULE hModule, UINT nResId, const char* lpszType, BOOL bRegister);
private:
    struct Replacement { CString key, item; };
    std::vector<Replacement> m_replacements;
};

} // namespace fw

// Advises a sink to the connection point of an object for the interface; the cookie comes back.
HRESULT AtlAdvise(IUnknown* pUnkCP, IUnknown* pUnk, const IID& iid, LPDWORD pdw);
HRESULT AtlUnadvise(IUnknown* pUnkCP, const IID& iid, DWORD dw);
