// Connection points, their container, the two enumerators and the advise helpers.
#include "fwcom.h"

namespace fw {
namespace {

// An enumerator over a snapshot of items, each item holding its own references.
template <class IEnum, const IID* piidEnum, class Item>
class Enumerator : public IEnum {
public:
    // Takes items whose references are already counted.
    explicit Enumerator(std::vector<Item> items) : m_items(std::move(items)) {}
    // Each item carries a reference counted before construction, and the destructor drops them
    // all, so a snapshot keeps its sinks or points alive until the enumerator is deleted.
    virtual ~Enumerator() { for (Item& i : m_items) unknownOf(i)->Release(); }

    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (InlineIsEqualGUID(iid, IID_IUnknown) || InlineIsEqualGUID(iid, *piidEnum)) {
            *ppv = static_cast<IEnum*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // m_cRef starts at 0, and the creator's AddRef brings it to 1 before the pointer is handed
    // out.
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHOD_(ULONG, Release)() override {
        LONG n = InterlockedDecrement(&m_cRef);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    STDMETHOD(Next)(ULONG celt, Item* rgelt, ULONG* pceltFetched) override {
        // pceltFetched may be omitted only when asking for at most one item.
        if (!rgelt || (celt > 1 && !pceltFetched)) return E_POINTER;
        ULONG n = 0;
        // Each item copied out gets its own AddRef for the caller. Example: with 3 items, position
        // 2 and celt 2, one item is copied, *pceltFetched is 1 and the result is S_FALSE.
        while (n < celt && m_pos < m_items.size()) {
            rgelt[n] = m_items[m_pos++];
            unknownOf(rgelt[n])->AddRef();
            ++n;
        }
        if (pceltFetched) *pceltFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHOD(Skip)(ULONG celt) override {
        size_t left = m_items.size() - m_pos;
        // Skipping past the end leaves the position at the end and reports S_FALSE.
        if (celt > left) { m_pos = m_items.size(); return S_FALSE; }
        m_pos += celt;
        return S_OK;
    }
    STDMETHOD(Reset)() override { m_pos = 0; return S_OK; }
    STDMETHOD(Clone)(IEnum** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        *ppEnum = nullptr;
        // The constructor takes already-counted references, so every item is AddRef'd first and
        // released again if allocation fails.
        for (Item& i : m_items) unknownOf(i)->AddRef();
        Enumerator* e = new (std::nothrow) Enumerator(m_items);
        if (!e) {
            for (Item& i : m_items) unknownOf(i)->Release();
            return E_OUTOFMEMORY;
        }
        // The clone starts at this enumerator's position, not at the beginning.
        e->m_pos = m_pos;
        e->AddRef();
        *ppEnum = e;
        return S_OK;
    }

private:
    // These overloads let the template reach IUnknown for both item kinds: the sink inside a
    // CONNECTDATA, or the connection point itself.
    static IUnknown* unknownOf(const CONNECTDATA& cd) { return cd.pUnk; }
    static IUnknown* unknownOf(IConnectionPoint* cp) { return cp; }
    std::vector<Item> m_items;
    size_t m_pos = 0;
    volatile LONG m_cRef = 0;
};

typedef Enumerator<IEnumConnections, &IID_IEnumConnections, CONNECTDATA> ConnectionsEnum;
typedef Enumerator<IEnumConnectionPoints, &IID_IEnumConnectionPoints, IConnectionPoint*> PointsEnum;

} // namespace

// ---------------------------------------------------------------------------------------------
ConnectionPoint::~ConnectionPoint() {
    // Each remaining connection gives back its cookie and its sink reference.
    for (Connection& c : m_sinks) {
        ComCookieRelease(c.dwCookie);
        c.pSink->Release();
    }
}

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (InlineIsEqualGUID(iid, IID_IUnknown) || InlineIsEqualGUID(iid, IID_IConnectionPoint)) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* piid) {
    if (!piid) return E_POINTER;
    *piid = m_iid;
    return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (!ppCPC) return E_POINTER;
    *ppCPC = m_pContainer;
    // The caller receives its own reference to the container.
    m_pContainer->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::LocalAdvise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (!pUnkSink || !pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    IUnknown* pSink = nullptr;
    // The sink is queried for the event interface and that queried reference is the one kept; a
    // sink lacking the interface gets CONNECT_E_CANNOTCONNECT.
    HRESULT hr = pUnkSink->QueryInterface(m_iid, reinterpret_cast<void**>(&pSink));
    if (hr == E_NOINTERFACE) return CONNECT_E_CANNOTCONNECT;
    if (FAILED(hr)) return hr;
    DWORD cookie = 0;
    try {
        // ComCookieAcquire returns the same cookie when the same sink pointer is advised again and
        // counts each use.
        cookie = ComCookieAcquire(pSink);
        m_sinks.push_back(Connection{cookie, pSink});
    } catch (const std::bad_alloc&) {
        // If storing fails, the cookie use and the queried reference are undone and
        // CONNECT_E_ADVISELIMIT is reported.
        if (cookie) ComCookieRelease(cookie);
        pSink->Release();
        return CONNECT_E_ADVISELIMIT;
    }
    *pdwCookie = cookie;
    return S_OK;
}

HRESULT ConnectionPoint::LocalUnadvise(DWORD dwCookie, IUnknown** ppSink) {
    if (ppSink) *ppSink = nullptr;
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        // Only the first connection with this cookie is removed, so a sink advised twice shares
        // one cookie and needs two Unadvise calls.
        if (it->dwCookie != dwCookie) continue;
        IUnknown* pSink = it->pSink;
        m_sinks.erase(it);
        ComCookieRelease(dwCookie);
        // With ppSink the sink's reference passes to the caller instead of being released.
        if (ppSink) *ppSink = pSink;
        else pSink->Release();
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    std::vector<CONNECTDATA> items;
    try {
        // Reserving first means push_back below cannot throw after some sinks have been AddRef'd.
        items.reserve(m_sinks.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (Connection& c : m_sinks) {
        c.pSink->AddRef();
        items.push_back(CONNECTDATA{c.pSink, c.dwCookie});
    }
    // The enumerator holds a snapshot, so later Advise or Unadvise calls do not change what it
    // returns.
    ConnectionsEnum* e = new (std::nothrow) ConnectionsEnum(std::move(items));
    if (!e) return E_OUTOFMEMORY;
    e->AddRef();
    *ppEnum = e;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
STDMETHODIMP ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    std::vector<IConnectionPoint*> items;
    try {
        // As in EnumConnections, reserving first keeps the AddRef loop from throwing midway.
        items.reserve(m_points.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (ConnectionPoint* cp : m_points) {
        cp->AddRef();
        items.push_back(cp);
    }
    PointsEnum* e = new (std::nothrow) PointsEnum(std::move(items));
    if (!e) return E_OUTOFMEMORY;
    e->AddRef();
    *ppEnum = e;
    return S_OK;
}

STDMETHODIMP ConnectionPointContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    for (ConnectionPoint* cp : m_points) {
        // The first point whose IID matches is returned, with a reference for the caller.
        if (!InlineIsEqualGUID(riid, cp->GetIID())) continue;
        cp->AddRef();
        *ppCP = cp;
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

} // namespace fw

// ---------------------------------------------------------------------------------------------
// The connection point of an object for one event interface.
static HRESULT findConnectionPoint(IUnknown* pUnkCP, const IID& iid, fw::ComPtr<IConnectionPoint>& cp) {
    // The object must expose IConnectionPointContainer; a failed query's code is returned
    // unchanged.
    if (!pUnkCP) return E_INVALIDARG;
    fw::ComPtr<IConnectionPointContainer> cpc;
    HRESULT hr = cpc.QueryFrom(pUnkCP, IID_IConnectionPointContainer);
    if (FAILED(hr)) return hr;
    return cpc->FindConnectionPoint(iid, &cp);
}

HRESULT AtlAdvise(IUnknown* pUnkCP, IUnknown* pUnk, const IID& iid, LPDWORD pdw) {
    fw::ComPtr<IConnectionPoint> cp;
    HRESULT hr = findConnectionPoint(pUnkCP, iid, cp);
    // The connection point's reference is released when cp leaves scope, after Advise has run.
    return FAILED(hr) ? hr : cp->Advise(pUnk, pdw);
}

HRESULT AtlUnadvise(IUnknown* pUnkCP, const IID& iid, DWORD dw) {
    fw::ComPtr<IConnectionPoint> cp;
    HRESULT hr = findConnectionPoint(pUnkCP, iid, cp);
    return FAILED(hr) ? hr : cp->Unadvise(dw);
}
