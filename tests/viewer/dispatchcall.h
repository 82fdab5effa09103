// Calls an automation object by dispatch id, the way a dispatch driver does.
#pragma once
#include <windows.h>
#include <oleauto.h>
#include <string>
#include <vector>

namespace testdisp {

// A VARIANT that clears itself.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

// Arguments in their natural order; the call reverses them as DISPPARAMS wants.
inline HRESULT Call(IDispatch* obj, DISPID id, const std::vector<VARIANT>& args, VARIANT* result,
                    UINT* argErr = nullptr) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, (UINT)reversed.size(), 0};
    UINT err = 0;
    HRESULT hr = obj->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, &err);
    if (argErr) *argErr = err;
    return hr;
}

inline VARIANT Long(LONG n) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = n;
    return v;
}

// A BSTR argument; the caller frees it with FreeArgs.
inline VARIANT Text(const wchar_t* s) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(s);
    return v;
}

inline void FreeArgs(std::vector<VARIANT>& args) {
    for (auto& a : args) VariantClear(&a);
}

inline LONG CallLong(IDispatch* obj, DISPID id, const std::vector<VARIANT>& args = {}) {
    Var r;
    if (FAILED(Call(obj, id, args, &r.v)) || V_VT(&r.v) != VT_I4) return -12345;
    return V_I4(&r.v);
}

inline std::string CallText(IDispatch* obj, DISPID id, std::vector<VARIANT> args = {}) {
    Var r;
    HRESULT hr = Call(obj, id, args, &r.v);
    FreeArgs(args);
    if (FAILED(hr) || V_VT(&r.v) != VT_BSTR) return "<error>";
    std::string s;
    for (const wchar_t* p = V_BSTR(&r.v); p && *p; ++p) s += (char)*p;
    return s;
}

// A text result in full, as the BSTR holds it.
inline std::wstring CallWideText(IDispatch* obj, DISPID id, std::vector<VARIANT> args = {}) {
    Var r;
    HRESULT hr = Call(obj, id, args, &r.v);
    FreeArgs(args);
    if (FAILED(hr) || V_VT(&r.v) != VT_BSTR) return L"<error>";
    return std::wstring(V_BSTR(&r.v) ? V_BSTR(&r.v) : L"", SysStringLen(V_BSTR(&r.v)));
}

inline bool CallBool(IDispatch* obj, DISPID id, std::vector<VARIANT> args) {
    Var r;
    HRESULT hr = Call(obj, id, args, &r.v);
    FreeArgs(args);
    return SUCCEEDED(hr) && V_VT(&r.v) == VT_BOOL && V_BOOL(&r.v) == VARIANT_TRUE;
}

// An object result, with a reference of the caller's own; null for none or a failure.
inline IDispatch* CallObject(IDispatch* obj, DISPID id, const std::vector<VARIANT>& args = {}) {
    Var r;
    if (FAILED(Call(obj, id, args, &r.v)) || V_VT(&r.v) != VT_DISPATCH || !V_DISPATCH(&r.v)) return nullptr;
    IDispatch* d = V_DISPATCH(&r.v);
    d->AddRef();
    return d;
}

} // namespace testdisp
