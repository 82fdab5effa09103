// The characters of glyph names as fonts name their glyphs (the Latin letters and their accented
// forms, punctuation, TeX's ligatures, Greek and the symbols of TeX's mathematics fonts, and the
// "uniXXXX" and "uXXXX" forms), and the base encodings that simple fonts name.
#pragma once
#include <string>

namespace pdf {

// The characters the glyph name stands for, appended to out; false (out unchanged) for a name
// that tells none. A name with a suffix ("a.sc", "one.oldstyle") counts as the name before the
// dot; one of components joined by "_" ("f_f_i") as its components one after another.
bool GlyphNameText(const std::string& name, std::u32string& out);

// The 256 glyph names of a base encoding ("StandardEncoding", "WinAnsiEncoding",
// "MacRomanEncoding", "PDFDocEncoding"), null for codes it leaves undefined; null for another
// name.
const char* const* BaseEncoding(const std::string& name);

} // namespace pdf
