// What TAEvents32 takes from a highlight call: the file name of the path and, only from a
// one-dimensional array of bytes, the bytes.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include "HighlightData.h"

namespace {

// A SAFEARRAY variant of elements of type vt, dims dimensions of n elements each.
VARIANT ArrayOf(VARTYPE vt, ULONG n, UINT dims = 1) {
    SAFEARRAYBOUND bounds[2] = {{n, 0}, {n, 0}};
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_ARRAY | vt;
    V_ARRAY(&v) = SafeArrayCreate(vt, dims, bounds);
    return v;
}

} // namespace

TEST(HighlightData, TakesOnlyAOneDimensionalArrayOfBytes) {
    size_t size = 99;
    VARIANT bytes = ArrayOf(VT_UI1, 7);
    EXPECT_TRUE(taevents::IsByteArray(bytes, size));
    EXPECT_EQ(7u, size);
    VARIANT none = ArrayOf(VT_UI1, 0);
    EXPECT_TRUE(taevents::IsByteArray(none, size));
    EXPECT_EQ(0u, size);

    VARIANT shorts = ArrayOf(VT_I2, 7);
    VARIANT square = ArrayOf(VT_UI1, 3, 2);
    VARIANT byReference;
    VariantInit(&byReference);
    V_VT(&byReference) = VT_BYREF | VT_ARRAY | VT_UI1;
    SAFEARRAY* held = V_ARRAY(&bytes);
    V_ARRAYREF(&byReference) = &held;
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"<hits/>");
    VARIANT empty;
    VariantInit(&empty);
    VARIANT nullArray;
    VariantInit(&nullArray);
    V_VT(&nullArray) = VT_ARRAY | VT_UI1;
    V_ARRAY(&nullArray) = nullptr;
    for (const VARIANT* v : {&shorts, &square, &byReference, &text, &empty, &nullArray}) {
        size = 99;
        EXPECT_FALSE(taevents::IsByteArray(*v, size)) << V_VT(v);
        EXPECT_EQ(99u, size) << V_VT(v);
    }
    for (VARIANT* v : {&bytes, &none, &shorts, &square, &text}) VariantClear(v);
}

TEST(HighlightData, TheFileNameIsAfterTheLastSeparator) {
    struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\docs\\Guide.pdf", "Guide.pdf"},
        {"C:/docs/Guide.pdf", "Guide.pdf"},
        // A backslash decides before any slash.
        {"C:\\docs/sub\\x/Guide.pdf", "x/Guide.pdf"},
        {"Guide.pdf", "Guide.pdf"},
        {"C:\\docs\\", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, taevents::FileNameOf(c.path)) << c.path;
    BSTR wide = SysAllocString(L"C:\\Docs\\Caf\x00e9.pdf");
    EXPECT_EQ("C:\\Docs\\Caf\xe9.pdf", taevents::AnsiText(wide));
    SysFreeString(wide);
    EXPECT_EQ("", taevents::AnsiText(nullptr));
}
