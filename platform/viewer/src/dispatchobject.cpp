/*
 * Implements IDispatch without a type library. GetIDsOfNames looks names up, without regard to
 * case, in the subclass's member table. Invoke checks the id against that table, refuses named
 * arguments, then hands the positional arguments to the subclass's Call through DispatchArgs. Call
 * fills a local VARIANT that goes into the caller's result only on success and is cleared
 * otherwise. Each object holds a lock on the session's lifetime from construction until its last
 * Release deletes it.
 */
#include "dispatchobject.h"

#include <oleauto.h>

namespace viewer {

// Example: with cArgs 3, index 0 reads rgvarg[2] and index 2 reads rgvarg[0]. With no params, or
// an index at or past the count, the result is null.
const VARIANT* DispatchArgs::At(unsigned index) const {
    if (!params_ || index >= params_->cArgs) return nullptr;
    // DISPPARAMS keeps the arguments last first.
    return &params_->rgvarg[params_->cArgs - 1 - index];
}

bool DispatchArgs::Int(unsigned index, LONG& value) const {
    const VARIANT* arg = At(index);
    if (!arg) return false;
    VARIANT v;
    VariantInit(&v);
    // VariantChangeType lets an argument given as text or as another numeric type still be read,
    // as long as it converts to VT_I4.
    if (FAILED(VariantChangeType(&v, const_cast<VARIANT*>(arg), 0, VT_I4))) return false;
    value = V_I4(&v);
    return true;
}

bool DispatchArgs::WideText(unsigned index, std::wstring& value) const {
    const VARIANT* arg = At(index);
    if (!arg) return false;
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantChangeType(&v, const_cast<VARIANT*>(arg), 0, VT_BSTR))) return false;
    // A null BSTR reads as empty text; taking the length from SysStringLen keeps embedded null
    // characters.
    value.assign(V_BSTR(&v) ? V_BSTR(&v) : L"", SysStringLen(V_BSTR(&v)));
    // Frees the BSTR that the conversion allocated.
    VariantClear(&v);
    return true;
}

bool DispatchArgs::Text(unsigned index, std::string& value) const {
    std::wstring wide;
    if (!WideText(index, wide)) return false;
    value.clear();
    if (!wide.empty()) {
        // The first call only measures the ANSI length; the second converts into the buffer sized
        // from it.
        int len = WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
        if (len > 0) {
            value.resize((size_t)len);
            WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), &value[0], len, nullptr, nullptr);
        }
    }
    return true;
}

DispatchObject::DispatchObject(ViewerSession& session, const DispatchMember* members, size_t memberCount)
    : session_(session), members_(members), memberCount_(memberCount) {
    // Paired with the Unlock in the destructor, so the viewer stays up while any object is alive.
    session_.lifetime.Lock();
}

DispatchObject::~DispatchObject() {
    session_.lifetime.Unlock();
}

HRESULT DispatchObject::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG DispatchObject::AddRef() {
    return (ULONG)InterlockedIncrement(&refs_);
}

ULONG DispatchObject::Release() {
    LONG n = InterlockedDecrement(&refs_);
    // The count is kept in a local, so nothing of the deleted object is read when returning.
    if (n == 0) delete this;
    return (ULONG)n;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo) *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        // Only the first name is a member; any later names would be argument names. Those get
        // DISPID_UNKNOWN and make the call report DISP_E_UNKNOWNNAME, while ids[0] is still filled
        // in.
        if (i > 0) { hr = DISP_E_UNKNOWNNAME; continue; }  // no named arguments
        for (size_t m = 0; m < memberCount_; ++m)
            if (names[i] && lstrcmpiW(names[i], members_[m].name) == 0) ids[i] = members_[m].id;
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO*, UINT* argErr) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    // Property puts are refused; only method calls and property gets reach Call.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    bool known = false;
    for (size_t m = 0; m < memberCount_; ++m)
        if (members_[m].id == id) known = true;
    if (!known) return DISP_E_MEMBERNOTFOUND;
    if (params && params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;

    VARIANT value;
    VariantInit(&value);
    UINT badArg = 0;
    HRESULT hr = Call(id, DispatchArgs(params), value, badArg);
    // argErr is written only for these two results.
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND) && argErr) *argErr = badArg;
    if (SUCCEEDED(hr) && result) {
        // Whatever the caller's result held before is released before it is overwritten.
        VariantClear(result);
        *result = value;  // handed over
    } else {
        VariantClear(&value);
    }
    return hr;
}

void DispatchObject::SetBool(VARIANT& v, bool value) {
    V_VT(&v) = VT_BOOL;
    V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void DispatchObject::SetLong(VARIANT& v, LONG value) {
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
}

HRESULT DispatchObject::SetText(VARIANT& v, const std::string& text) {
    int wlen = MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size(), nullptr, 0);
    // The length-only allocation gives a buffer that the second conversion fills; empty text gives
    // an empty BSTR, not null.
    BSTR b = SysAllocStringLen(nullptr, (UINT)(wlen > 0 ? wlen : 0));
    if (!b) return E_OUTOFMEMORY;
    if (wlen > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size(), b, wlen);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = b;
    return S_OK;
}

HRESULT DispatchObject::SetWideText(VARIANT& v, const std::wstring& text) {
    BSTR b = SysAllocStringLen(text.data(), (UINT)text.size());
    if (!b) return E_OUTOFMEMORY;
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = b;
    return S_OK;
}

void DispatchObject::SetObject(VARIANT& v, IDispatch* object) {
    V_VT(&v) = VT_DISPATCH;
    // No AddRef here: the caller's reference passes into the VARIANT.
    V_DISPATCH(&v) = object;
}

} // namespace viewer
