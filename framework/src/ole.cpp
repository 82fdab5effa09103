/*
 * Wraps an IDispatch pointer for late-bound automation calls. CreateDispatch resolves a ProgID or
 * CLSID, creates the object and keeps its IDispatch with auto-release on. AttachDispatch and
 * DetachDispatch hand a pointer in and out, and ReleaseDispatch drops it. InvokeHelper packs
 * variadic arguments, described by a zero-terminated string of VARTYPE bytes, into VARIANTs, calls
 * Invoke and converts the result into the caller's typed slot, throwing an OLE exception on any
 * failure.
 */
#include "fwole.h"
#include "fwmodule.h"
#include <vector>


BOOL COleDispatchDriver::CreateDispatch(const char* lpszProgID, COleException* pError) {
    WCHAR wide[256];
    ::MultiByteToWideChar(CP_ACP, 0, lpszProgID, -1, wide, 256);
    CLSID clsid;
    HRESULT hr = ::CLSIDFromProgID(wide, &clsid);
    if (FAILED(hr)) {
        // The failing HRESULT is stored only when an exception object is given.
        if (pError) pError->m_sc = hr;
        return FALSE;
    }
    return CreateDispatch(clsid, pError);
}

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, COleException* pError) {
    // Any pointer already held is dropped first, so a failed creation leaves the driver empty.
    ReleaseDispatch();
    IUnknown* pUnk = nullptr;
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, (void**)&pUnk);
    if (SUCCEEDED(hr)) {
        hr = pUnk->QueryInterface(IID_IDispatch, (void**)&m_lpDispatch);
        // The IUnknown reference is given back either way; only the reference from QueryInterface
        // is kept.
        pUnk->Release();
    }
    if (FAILED(hr)) {
        // Also clears the pointer when CoCreateInstance failed and QueryInterface never ran.
        m_lpDispatch = nullptr;
        if (pError) pError->m_sc = hr;
        return FALSE;
    }
    m_bAutoRelease = TRUE;
    return TRUE;
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
    ReleaseDispatch();
    m_lpDispatch = lpDispatch;
    m_bAutoRelease = bAutoRelease;
}

// Hands over the pointer without releasing it, and without changing the auto-release flag.
LPDISPATCH COleDispatchDriver::DetachDispatch() {
    LPDISPATCH p = m_lpDispatch;
    m_lpDispatch = nullptr;
    return p;
}

void COleDispatchDriver::ReleaseDispatch() {
    // A pointer attached with auto-release off is only forgotten, not released.
    if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

// va_end runs on both the normal and the exception path before the exception is rethrown.
void COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...) {
    va_list args;
    va_start(args, pbParamInfo);
    try {
        InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void COleDispatchDriver::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                                       va_list argList) {
    // Throws E_POINTER when no dispatch pointer is held.
    if (!m_lpDispatch) AfxThrowOleException(E_POINTER);
    std::vector<VARIANT> args;
    // A null info string means no arguments. Each byte picks the type of the next variadic
    // argument: VT_I4 followed by VT_BSTR reads a long, then a const char*.
    for (const BYTE* p = pbParamInfo; p && *p; ++p) {
        VARIANT v;
        ::VariantInit(&v);
        switch (*p) {
        // Shorts, floats and bools arrive promoted through the varargs, so they are read as int or
        // double and then narrowed.
        case VT_I2: v.vt = VT_I2; v.iVal = (SHORT)va_arg(argList, int); break;
        case VT_I4: v.vt = VT_I4; v.lVal = va_arg(argList, long); break;
        case VT_R4: v.vt = VT_R4; v.fltVal = (float)va_arg(argList, double); break;
        case VT_R8: v.vt = VT_R8; v.dblVal = va_arg(argList, double); break;
        case VT_BOOL: v.vt = VT_BOOL; v.boolVal = va_arg(argList, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_BSTR: {
            const char* s = va_arg(argList, const char*);
            // n counts the terminator. The BSTR is allocated for n-1 characters plus its own
            // terminator, and the second call writes all n. A null string is sent as an empty one.
            int n = ::MultiByteToWideChar(CP_ACP, 0, s ? s : "", -1, nullptr, 0);
            v.vt = VT_BSTR;
            v.bstrVal = ::SysAllocStringLen(nullptr, n > 0 ? n - 1 : 0);
            ::MultiByteToWideChar(CP_ACP, 0, s ? s : "", -1, v.bstrVal, n);
            break;
        }
        // The AddRef balances the VariantClear after Invoke, so the caller's own reference is
        // untouched.
        case VT_DISPATCH: v.vt = VT_DISPATCH; v.pdispVal = va_arg(argList, LPDISPATCH); if (v.pdispVal) v.pdispVal->AddRef(); break;
        case VT_UNKNOWN: v.vt = VT_UNKNOWN; v.punkVal = va_arg(argList, LPUNKNOWN); if (v.punkVal) v.punkVal->AddRef(); break;
        // VT_VARIANT takes a pointer to a VARIANT and deep-copies it.
        case VT_VARIANT: ::VariantCopy(&v, const_cast<VARIANT*>(va_arg(argList, const VARIANT*))); break;
        default:
            // Clears the arguments already built before throwing on an unknown type byte.
            for (VARIANT& a : args) ::VariantClear(&a);
            AfxThrowOleException(E_INVALIDARG);
        }
        args.push_back(v);
    }
    // Arguments go in reverse order.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, (UINT)reversed.size(), 0};
    DISPID named = DISPID_PROPERTYPUT;
    // For a property put, the single named DISPID applies to rgvarg[0], which is the last argument
    // passed, the value being set.
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO excep{};
    UINT argErr = 0;
    // No result pointer is passed when no return value is wanted.
    HRESULT hr = m_lpDispatch->Invoke(dwDispID, IID_NULL, 0, wFlags, &params, vtRet == VT_EMPTY ? nullptr : &result, &excep, &argErr);
    // Arguments and exception strings are freed before any throw; only the HRESULT reaches the
    // exception, and the exception text is discarded.
    for (VARIANT& a : reversed) ::VariantClear(&a);
    if (excep.bstrSource) ::SysFreeString(excep.bstrSource);
    if (excep.bstrDescription) ::SysFreeString(excep.bstrDescription);
    if (excep.bstrHelpFile) ::SysFreeString(excep.bstrHelpFile);
    if (FAILED(hr)) {
        ::VariantClear(&result);
        AfxThrowOleException(hr);
    }
    // A null pvRet discards the result.
    if (vtRet == VT_EMPTY || !pvRet) {
        ::VariantClear(&result);
        return;
    }
    if (vtRet != VT_VARIANT && result.vt != vtRet) {
        // An empty or null result for a dispatch request gives a null pointer without any
        // conversion.
        if (vtRet == VT_DISPATCH && (result.vt == VT_EMPTY || result.vt == VT_NULL)) {
            *(LPDISPATCH*)pvRet = nullptr;
            return;
        }
        // Converts in place, for example a VT_I4 result requested as VT_BSTR becomes a string; a
        // failed conversion is cleared and thrown.
        hr = ::VariantChangeType(&result, &result, 0, vtRet);
        if (FAILED(hr)) {
            ::VariantClear(&result);
            AfxThrowOleException(hr);
        }
    }
    switch (vtRet) {
    case VT_I2: *(short*)pvRet = result.iVal; break;
    case VT_I4: *(long*)pvRet = result.lVal; break;
    case VT_R4: *(float*)pvRet = result.fltVal; break;
    case VT_R8: *(double*)pvRet = result.dblVal; break;
    // VARIANT_BOOL's -1 and 0 become TRUE and FALSE.
    case VT_BOOL: *(BOOL*)pvRet = result.boolVal != VARIANT_FALSE; break;
    // These returns skip the final VariantClear, so the interface or VARIANT the result holds
    // becomes the caller's to release.
    case VT_DISPATCH: *(LPDISPATCH*)pvRet = result.pdispVal; return;   // the reference passes to the caller
    case VT_UNKNOWN: *(LPUNKNOWN*)pvRet = result.punkVal; return;
    case VT_BSTR: {
        CString& s = *(CString*)pvRet;
        // Two passes: the first measures n bytes, the second writes exactly n, and
        // ReleaseBuffer(n) sets the length. A null or empty BSTR gives n of 0 and an empty string.
        int n = ::WideCharToMultiByte(CP_ACP, 0, result.bstrVal, (int)::SysStringLen(result.bstrVal), nullptr, 0, nullptr, nullptr);
        char* p = s.GetBuffer(n + 1);
        ::WideCharToMultiByte(CP_ACP, 0, result.bstrVal, (int)::SysStringLen(result.bstrVal), p, n, nullptr, nullptr);
        s.ReleaseBuffer(n);
        break;
    }
    case VT_VARIANT: *(VARIANT*)pvRet = result; return;
    // For any other type the result is cleared and pvRet is left untouched.
    default: break;
    }
    ::VariantClear(&result);
}
