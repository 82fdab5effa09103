/*
 * Converts event arguments to and from the text form that taeprobe prints and reads, using ANSI
 * code page conversion and lower-case hex for byte arrays.
 */
#include "EventText.h"
#include <cctype>
#include <cstring>
#include <vector>

// A null BSTR gives an empty string. The length comes from SysStringLen, so embedded nulls are
// converted and no terminator is added.
std::string BstrToText(BSTR b) {
    if (!b) return std::string();
    int len = static_cast<int>(SysStringLen(b));
    int n = WideCharToMultiByte(CP_ACP, 0, b, len, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    if (n) WideCharToMultiByte(CP_ACP, 0, b, len, &s[0], n, nullptr, nullptr);
    return s;
}

std::string VariantToText(const VARIANT& v) {
    if (V_VT(&v) == VT_EMPTY) return "-";
    // A VARIANT that holds no array, or holds a null array, prints as its type number, for example
    // "vt:3".
    if (!(V_VT(&v) & VT_ARRAY) || !V_ARRAY(&v)) return "vt:" + std::to_string(V_VT(&v));
    SAFEARRAY* sa = V_ARRAY(&v);
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(sa, 1, &lo);
    SafeArrayGetUBound(sa, 1, &hi);
    // Only the first dimension is counted, in bytes. For example, bounds 0..1 with 4-byte elements
    // give 8 bytes, which print as 16 hex digits.
    size_t bytes = hi >= lo ? static_cast<size_t>(hi - lo + 1) * SafeArrayGetElemsize(sa) : 0;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(sa, &data))) return "vt:" + std::to_string(V_VT(&v));
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < bytes; ++i) {
        BYTE b = static_cast<const BYTE*>(data)[i];
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    SafeArrayUnaccessData(sa);
    return hex;
}

// An empty text is not "-". It has an even length of zero, so it gives a zero-length VT_UI1 array.
// "0aFF" gives the two bytes 0x0a and 0xff.
bool VariantFromHex(const char* text, VARIANT& v) {
    VariantInit(&v);
    if (strcmp(text, "-") == 0) return true;
    size_t n = strlen(text);
    if (n % 2) return false;
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < n; i += 2) {
        if (!isxdigit(static_cast<unsigned char>(text[i])) || !isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        char pair[3] = {text[i], text[i + 1], 0};
        bytes.push_back(static_cast<BYTE>(strtoul(pair, nullptr, 16)));
    }
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!sa) return false;
    if (!bytes.empty()) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(sa, &data))) {
            SafeArrayDestroy(sa);
            return false;
        }
        memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(sa);
    }
    V_VT(&v) = VT_ARRAY | VT_UI1;
    V_ARRAY(&v) = sa;
    return true;
}

// n includes the terminator, so n-1 characters are allocated. SysAllocStringLen reserves room for
// one more character, so writing n characters fits. A failed conversion gives an empty BSTR.
CBstr::CBstr(const char* s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    m_b = SysAllocStringLen(nullptr, n > 0 ? static_cast<UINT>(n - 1) : 0);
    if (m_b && n > 1) MultiByteToWideChar(CP_ACP, 0, s, -1, m_b, n);
}
