/*
 * Takes plain values out of a highlight call's COM arguments, the file name and the array size. An
 * array that fails the checks is never read.
 */
#include "HighlightData.h"

namespace taevents {

std::string FileNameOf(const std::string& path) {
    // "C:\a/b.pdf" gives "a/b.pdf", because a backslash is used before any later slash.
    size_t at = path.find_last_of('\\');
    if (at == std::string::npos) at = path.find_last_of('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string AnsiText(BSTR text) {
    if (!text) return std::string();
    int length = static_cast<int>(SysStringLen(text));
    // The first call only measures the text; passing the length keeps the terminator out.
    int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], n, nullptr, nullptr);
    return out;
}

bool IsByteArray(const VARIANT& v, size_t& size) {
    if (V_VT(&v) != (VT_ARRAY | VT_UI1) || !V_ARRAY(&v)) return false;
    SAFEARRAY* array = V_ARRAY(&v);
    if (SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != 1) return false;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return false;
    // Bounds 0..9 give 10; an upper bound below the lower gives 0. The LONGLONG difference cannot
    // overflow.
    size = upper >= lower ? static_cast<size_t>(static_cast<LONGLONG>(upper) - lower) + 1 : 0;
    return true;
}

} // namespace taevents
