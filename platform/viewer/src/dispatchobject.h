// Base of the viewer's automation objects: reference counting, a name table for
// GetIDsOfNames, and Invoke by dispatch id with the arguments read in their natural order.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <new>
#include <string>

#include "viewersession.h"

namespace viewer {

struct DispatchMember {
    const wchar_t* name;
    DISPID id;
};

// The positional arguments of one call, first argument at index 0.
class DispatchArgs {
public:
    explicit DispatchArgs(const DISPPARAMS* params) : params_(params) {}
    unsigned count() const { return params_ ? params_->cArgs : 0; }
    // The argument converted to a 32-bit number, an ANSI text or a Unicode text; false when it
    // cannot be.
    bool Int(unsigned index, LONG& value) const;
    bool Text(unsigned index, std::string& value) const;
    bool WideText(unsigned index, std::wstring& value) const;
private:
    const VARIANT* At(unsigned index) const;
    const DISPPARAMS* params_;
};

class DispatchObject : public IDispatch {
public:
    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argErr) override;

protected:
    // Every object keeps the viewer running while it lives.
    DispatchObject(ViewerSession& session, const DispatchMember* members, size_t memberCount);
    virtual ~DispatchObject();

    // Runs member id (one of the table's) into result (already VT_EMPTY). The return value is
    // that of Invoke; DISP_E_BADPARAMCOUNT / DISP_E_TYPEMISMATCH set *argErr where it applies.
    virtual HRESULT Call(DISPID id, const DispatchArgs& args, VARIANT& result, UINT& argErr) = 0;

    // Result helpers. SetObject takes over one reference (null gives a null VT_DISPATCH).
    static void SetBool(VARIANT& v, bool value);
    static void SetLong(VARIANT& v, LONG value);
    static HRESULT SetText(VARIANT& v, const std::string& text);
    static HRESULT SetWideText(VARIANT& v, const std::wstring& text);
    static void SetObject(VARIANT& v, IDispatch* object);

    ViewerSession& session_;

private:
    const DispatchMember* members_;
    size_t memberCount_;
    LONG refs_ = 1;
};

} // namespace viewer
