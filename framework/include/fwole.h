// OLE automation: the dispatch driver that calls an automation object by dispatch id.
#pragma once
#include <ole2.h>
#include <oleauto.h>
#include "fwexcept.h"
#include "fwstring.h"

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

class COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    explicit COleException(SCODE sc) : m_sc(sc) {}
    BOOL GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) override;
    SCODE m_sc;
};
[[noreturn]] void AfxThrowOleException(SCODE sc);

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
