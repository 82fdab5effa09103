// What TAEvents32 reads of a highlight call: the file name the hit list is for and the bytes.
#pragma once
#include <windows.h>
#include <oleauto.h>
#include <cstddef>
#include <string>

namespace taevents {

// The file name of a path: after the last backslash; without one, after the last "/"; without
// either, the whole path.
std::string FileNameOf(const std::string& path);

// A BSTR as text of the ANSI code page ("" for null).
std::string AnsiText(BSTR text);

// True for a one-dimensional array of bytes (VT_ARRAY|VT_UI1, not by reference), with its
// element count in size; false for anything else, whose contents are then never read.
bool IsByteArray(const VARIANT& v, size_t& size);

} // namespace taevents
