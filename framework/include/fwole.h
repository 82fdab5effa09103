// OLE automation (the dispatch driver that calls an automation object by dispatch id) and
// drag and drop (data objects, data sources, drop targets).
#pragma once
#include <ole2.h>
#include <oleauto.h>
#include <memory>
#include <vector>
#include "fwexcept.h"
#include "fwstring.h"
#include "fwwnd.h"

// Parameter type codes of InvokeHelper's parameter list (one byte each, in a string).
#define VTS_NONE        ""
#define VTS_I2          "\x02"
#define VTS_I4          "\x03"
#define VTS_R4          "\x04"
#define VTS_R8          "\x05"
#define VTS_BSTR        "\x08"
#define VTS_DISPATCH    "\x09"
#define VTS_BOOL        "\x0B"
#define VTS_VARIANT     "\x0C"
#define VTS_UNKNOWN     "\x0D"
#define VTS_PVARIANT    "\x4C"


class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE)
        : m_lpDispatch(lpDispatch), m_bAutoRelease(bAutoRelease) {}
    virtual ~COleDispatchDriver() { ReleaseDispatch(); }
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Creates the object registered under the programmatic identifier; FALSE on failure.
    BOOL CreateDispatch(const char* lpszProgID, COleException* pError = nullptr);
    BOOL CreateDispatch(REFCLSID clsid, COleException* pError = nullptr);
    void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
    LPDISPATCH DetachDispatch();
    // Releases the object when the driver owns a reference (automatic release), and forgets it.
    void ReleaseDispatch();

    // Calls the member dispId; vtRet is the result's type (VT_EMPTY for none) and pvRet where it
    // goes; pbParamInfo names the types of the arguments that follow. Throws COleException.
    void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);
    void InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, va_list argList);

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
};

// ------------------------------------------------------------------ drag and drop
typedef DWORD DROPEFFECT;

// The receiving side of a data transfer: a data object offered by a drag.
class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
    // The data in the format as global memory that the caller owns and frees; null when the
    // object does not offer it in global memory.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat) const;

    LPDATAOBJECT m_lpDataObject = nullptr;
    BOOL m_bAutoRelease = TRUE;
};

// The offering side: formats held as global memory blocks, offered by a drag from this window.
class COleDataSource {
public:
    COleDataSource();
    virtual ~COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Takes the block over (freed by Empty or the destructor).
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal);
    // Runs the drag until it is dropped or cancelled; the effect the target chose, or
    // DROPEFFECT_NONE.
    DROPEFFECT DoDragDrop(DROPEFFECT dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    // Frees every cached block.
    void Empty();
    // The data object itself, for a transfer that is not a drag; the caller adds a reference
    // when it keeps it.
    LPDATAOBJECT GetDataObject();

    class Impl;
    struct ImplRelease { void operator()(Impl* p) const; };
private:
    std::unique_ptr<Impl, ImplRelease> m_pImpl;
};

// A window that accepts drops. The object registers itself with OLE for one window and must be
// revoked (or destroyed) before the window goes.
class COleDropTarget : public CCmdTarget {
public:
    COleDropTarget();
    ~COleDropTarget() override;

    BOOL Register(CWnd* pWnd);
    void Revoke();
    // The interface OLE calls, for a caller that delivers a transfer itself.
    IDropTarget* GetDropTarget();

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, POINT point);
    virtual void OnDragLeave(CWnd* pWnd);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, POINT point);

    HWND m_hWnd = nullptr;

    class Impl;
    struct ImplRelease { void operator()(Impl* p) const; };
private:
    std::unique_ptr<Impl, ImplRelease> m_pImpl;
};

// The effect a target wants, within the effects the source allows: a move the source does not
// allow becomes a copy when it allows that, else nothing.
DROPEFFECT AfxFilterDropEffect(DROPEFFECT wanted, DROPEFFECT allowed);
