// Event arguments as text, the way taeprobe prints them: a BSTR as its text, a byte array as
// lower-case hex, an empty VARIANT as "-"; and back from hex to a byte array.
#pragma once
#include <windows.h>
#include <oleauto.h>
#include <string>

std::string BstrToText(BSTR b);
std::string VariantToText(const VARIANT& v);
// "-" gives an empty VARIANT, an even number of hex digits a one-dimensional VT_UI1 array.
bool VariantFromHex(const char* text, VARIANT& v);

// Owns a BSTR made from an ANSI text.
class CBstr {
public:
    explicit CBstr(const char* s);
    ~CBstr() { SysFreeString(m_b); }
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    operator BSTR() const { return m_b; }
private:
    BSTR m_b = nullptr;
};
