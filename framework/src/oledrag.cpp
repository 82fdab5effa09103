// Drag and drop: the data object of a data source, the drop source of its drag, and the drop
// target that hands OLE's calls to a COleDropTarget. The COM objects count their references and
// delete themselves; their owners hold one reference each and cut the link back when they go.
#include "fwole.h"
#include <shlobj.h>

namespace {

// The shared Release: deletes the object when the count reaches zero and returns the new count.
template <class T>
ULONG release(T* self, LONG& refs) {
    LONG n = ::InterlockedDecrement(&refs);
    if (n == 0) delete self;
    return (ULONG)n;
}

} // namespace

// Keeps the wanted effect only if every bit is allowed; a move falls back to copy when copy is
// allowed; anything else gives none. Wanted MOVE with COPY|LINK allowed gives COPY; wanted
// COPY|LINK with only COPY allowed gives NONE, since only a move has a fallback.
DROPEFFECT AfxFilterDropEffect(DROPEFFECT wanted, DROPEFFECT allowed) {
    if (wanted == DROPEFFECT_NONE) return DROPEFFECT_NONE;
    if ((wanted & allowed) == wanted) return wanted;
    if ((wanted & DROPEFFECT_MOVE) && (allowed & DROPEFFECT_COPY)) return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

// ------------------------------------------------------------------ data object
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
    // Any pointer held before is dropped (released only if it was owned) before the new one is
    // stored.
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

// Hands the pointer to the caller without releasing it; the auto-release flag is left as it was.
LPDATAOBJECT COleDataObject::Detach() {
    LPDATAOBJECT p = m_lpDataObject;
    m_lpDataObject = nullptr;
    return p;
}

void COleDataObject::Release() {
    if (m_lpDataObject && m_bAutoRelease) m_lpDataObject->Release();
    m_lpDataObject = nullptr;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const {
    if (!m_lpDataObject) return FALSE;
    // Only an HGLOBAL medium of content aspect, at any index, is asked for.
    FORMATETC fe{cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return m_lpDataObject->QueryGetData(&fe) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat) const {
    if (!m_lpDataObject) return nullptr;
    FORMATETC fe{cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(m_lpDataObject->GetData(&fe, &medium))) return nullptr;
    // Data offered only in another medium is released and reported as absent.
    if (medium.tymed != TYMED_HGLOBAL) {
        ::ReleaseStgMedium(&medium);
        return nullptr;
    }
    // A block that another object still answers for is copied; otherwise it is ours.
    if (!medium.pUnkForRelease) return medium.hGlobal;
    // Either way the caller owns the handle returned, which is null if the copy fails.
    HGLOBAL copy = (HGLOBAL)::OleDuplicateData(medium.hGlobal, cfFormat, GMEM_MOVEABLE);
    ::ReleaseStgMedium(&medium);
    return copy;
}

// ------------------------------------------------------------------ data source
class COleDataSource::Impl : public IDataObject, public IDropSource {
public:
    // Destroying the object frees every cached block.
    ~Impl() { Empty(); }

    // Frees every cached block and forgets the formats; the object itself stays usable.
    void Empty() {
        for (Entry& e : m_entries) ::GlobalFree(e.hGlobal);
        m_entries.clear();
    }
    // Takes ownership of h. A format already cached has its old block freed and replaced, so each
    // format appears at most once.
    void Cache(CLIPFORMAT cf, HGLOBAL h) {
        for (Entry& e : m_entries) {
            if (e.cf == cf) {
                ::GlobalFree(e.hGlobal);
                e.hGlobal = h;
                return;
            }
        }
        m_entries.push_back({cf, h});
    }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // IUnknown is answered through the IDataObject side, so every request for IUnknown returns
        // the same pointer.
        if (riid == IID_IUnknown || riid == IID_IDataObject) *ppv = static_cast<IDataObject*>(this);
        else if (riid == IID_IDropSource) *ppv = static_cast<IDropSource*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)::InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override { return release(this, m_refs); }

    // IDataObject
    STDMETHODIMP GetData(FORMATETC* pfe, STGMEDIUM* pMedium) override {
        if (!pfe || !pMedium) return E_INVALIDARG;
        const Entry* e = find(pfe);
        if (!e) return DV_E_FORMATETC;
        // Each caller gets its own copy with no release object, so the receiver frees it; the
        // cached block stays with the source.
        HGLOBAL copy = (HGLOBAL)::OleDuplicateData(e->hGlobal, e->cf, GMEM_MOVEABLE);
        if (!copy) return E_OUTOFMEMORY;
        pMedium->tymed = TYMED_HGLOBAL;
        pMedium->hGlobal = copy;
        pMedium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Uses the same matching rules as GetData.
    STDMETHODIMP QueryGetData(FORMATETC* pfe) override { return find(pfe) ? S_OK : DV_E_FORMATETC; }
    // Every format is reported as already canonical, with no target device.
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut) override {
        if (pOut) pOut->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        *ppEnum = nullptr;
        // Only the get direction can be listed, as SetData is not supported.
        if (dwDirection != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        for (const Entry& e : m_entries) formats.push_back({e.cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        // Formats are listed in the order they were cached.
        return ::SHCreateStdEnumFmtEtc((UINT)formats.size(), formats.data(), ppEnum);
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // IDropSource: the drag ends with Escape (cancelled) or the release of the left button.
    STDMETHODIMP QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override {
        // Escape is checked first, so it cancels even if the button was released in the same poll.
        if (fEscapePressed) return DRAGDROP_S_CANCEL;
        if (!(grfKeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    struct Entry {
        CLIPFORMAT cf;
        HGLOBAL hGlobal;
    };
    const Entry* find(const FORMATETC* pfe) const {
        // The request must include HGLOBAL among its media and ask for the content aspect; the
        // index and target device are not checked.
        if (!pfe || !(pfe->tymed & TYMED_HGLOBAL) || pfe->dwAspect != DVASPECT_CONTENT) return nullptr;
        for (const Entry& e : m_entries)
            if (e.cf == pfe->cfFormat) return &e;
        return nullptr;
    }
    // Starts at 1, for the reference held by the COleDataSource, which ImplRelease gives back.
    LONG m_refs = 1;
    std::vector<Entry> m_entries;
};

// Empties the cache at once and then drops the owner's reference; anyone still holding the object
// keeps a live but empty data object.
void COleDataSource::ImplRelease::operator()(Impl* p) const {
    p->Empty();
    p->Release();
}

COleDataSource::COleDataSource() : m_pImpl(new Impl) {}
COleDataSource::~COleDataSource() = default;

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal) { m_pImpl->Cache(cfFormat, hGlobal); }
void COleDataSource::Empty() { m_pImpl->Empty(); }
// Returned without AddRef: a caller that keeps it must add its own reference.
LPDATAOBJECT COleDataSource::GetDataObject() { return m_pImpl.get(); }

DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT dwEffects) {
    DWORD effect = DROPEFFECT_NONE;
    // The same object serves as both the data object and the drop source. Only a completed drop
    // returns the effect; a cancel or an error gives none.
    HRESULT hr = ::DoDragDrop(m_pImpl.get(), m_pImpl.get(), dwEffects, &effect);
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// ------------------------------------------------------------------ drop target
class COleDropTarget::Impl : public IDropTarget {
public:
    explicit Impl(COleDropTarget* pOwner) : m_pOwner(pOwner) {}
    // Cleared by ImplRelease when the COleDropTarget goes, after which every call finds no window
    // and answers none.
    COleDropTarget* m_pOwner;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDropTarget) {
            *ppv = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)::InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override { return release(this, m_refs); }

    STDMETHODIMP DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override {
        if (!pdwEffect) return E_INVALIDARG;
        // m_data keeps the drag's data object, with a reference added here, until DragLeave or
        // Drop.
        m_data.Release();
        if (pDataObj) pDataObj->AddRef();
        m_data.Attach(pDataObj);
        CWnd* pWnd = window();
        // Without a window (never registered, revoked, or owner gone) the answer is none. The
        // point is converted to the client coordinates of the registered window.
        DROPEFFECT wanted = pWnd ? m_pOwner->OnDragEnter(pWnd, &m_data, grfKeyState, client(pt)) : DROPEFFECT_NONE;
        *pdwEffect = AfxFilterDropEffect(wanted, *pdwEffect);
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override {
        if (!pdwEffect) return E_INVALIDARG;
        CWnd* pWnd = window();
        // Uses the data object kept at DragEnter.
        DROPEFFECT wanted = pWnd ? m_pOwner->OnDragOver(pWnd, &m_data, grfKeyState, client(pt)) : DROPEFFECT_NONE;
        *pdwEffect = AfxFilterDropEffect(wanted, *pdwEffect);
        return S_OK;
    }
    STDMETHODIMP DragLeave() override {
        if (CWnd* pWnd = window()) m_pOwner->OnDragLeave(pWnd);
        // The data object is let go even when no owner was told.
        m_data.Release();
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override {
        if (!pdwEffect) return E_INVALIDARG;
        // Drop brings the data object again, and it replaces the one kept.
        m_data.Release();
        if (pDataObj) pDataObj->AddRef();
        m_data.Attach(pDataObj);
        DROPEFFECT effect = DROPEFFECT_NONE;
        if (CWnd* pWnd = window()) {
            POINT at = client(pt);
            // The effect is asked again through OnDragOver rather than kept from the last hover,
            // then filtered by the same rules.
            effect = AfxFilterDropEffect(m_pOwner->OnDragOver(pWnd, &m_data, grfKeyState, at), *pdwEffect);
            // A refused or failed drop is reported as none, and the owner gets OnDragLeave as if
            // the drag had left.
            if (effect == DROPEFFECT_NONE || !m_pOwner->OnDrop(pWnd, &m_data, effect, at)) {
                effect = DROPEFFECT_NONE;
                m_pOwner->OnDragLeave(pWnd);
            }
        }
        *pdwEffect = effect;
        m_data.Release();
        return S_OK;
    }

private:
    // Null once the owner is gone or while it has no registered window.
    CWnd* window() const { return m_pOwner && m_pOwner->m_hWnd ? CWnd::FromHandle(m_pOwner->m_hWnd) : nullptr; }
    POINT client(POINTL pt) const {
        POINT p{pt.x, pt.y};
        // Without a window, the screen coordinates are returned unchanged.
        if (m_pOwner && m_pOwner->m_hWnd) ::ScreenToClient(m_pOwner->m_hWnd, &p);
        return p;
    }
    // Starts at 1, for the reference held by the COleDropTarget, which ImplRelease gives back.
    LONG m_refs = 1;
    COleDataObject m_data;
};

void COleDropTarget::ImplRelease::operator()(Impl* p) const {
    // The back link is cut before the reference is dropped, so OLE calls that still arrive no
    // longer reach the destroyed owner.
    p->m_pOwner = nullptr;
    p->Release();
}

COleDropTarget::COleDropTarget() : m_pImpl(new Impl(this)) {}

// Revoking takes the target off the window before the implementation's reference is dropped.
COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* pWnd) {
    // Fails for a null or windowless CWnd, or when this target is already registered; a target
    // serves one window at a time.
    if (!pWnd || !pWnd->m_hWnd || m_hWnd) return FALSE;
    if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, m_pImpl.get()))) return FALSE;
    // The window is kept only after OLE has accepted the registration.
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke() {
    // Does nothing when not registered; the window is forgotten whatever RevokeDragDrop returns.
    if (!m_hWnd) return;
    ::RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
}

// Returned without AddRef.
IDropTarget* COleDropTarget::GetDropTarget() { return m_pImpl.get(); }

// The base answers refuse everything: none for enter and over, and FALSE for drop.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, POINT) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, POINT) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, POINT) { return FALSE; }
