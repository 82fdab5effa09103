/*
 * Turns glyph names into the characters they stand for, and keeps the four named base encodings of
 * simple fonts as tables of glyph names. GlyphNameText first drops any suffix after a dot. It then
 * reads the name through SimpleName, which tries four forms in turn: a lookup in a table built
 * once from kGlyphs and the single letters, the "uni" hexadecimal form, the "u" hexadecimal form,
 * and one stripped size suffix of TeX's extension fonts. A name of parts joined by underscores is
 * read part by part. BaseEncoding hands out one of four 256-entry arrays of glyph names or nulls,
 * built together on first use.
 */
#include "pdfglyphs.h"

#include <cstring>
#include <unordered_map>

namespace pdf {
namespace {

// One entry of the name table: a glyph name and the single character it reads as.
struct Glyph {
    const char* name;
    char32_t code;
};

// The names fonts give their glyphs, as TeX's fonts, the Type 1 fonts of the printers and the
// fonts of word processors name them.
const Glyph kGlyphs[] = {
    // ASCII
    {"space", 0x20}, {"exclam", 0x21}, {"quotedbl", 0x22}, {"numbersign", 0x23}, {"dollar", 0x24},
    {"percent", 0x25}, {"ampersand", 0x26}, {"quotesingle", 0x27}, {"parenleft", 0x28}, {"parenright", 0x29},
    {"asterisk", 0x2a}, {"plus", 0x2b}, {"comma", 0x2c}, {"hyphen", 0x2d}, {"period", 0x2e}, {"slash", 0x2f},
    {"zero", 0x30}, {"one", 0x31}, {"two", 0x32}, {"three", 0x33}, {"four", 0x34}, {"five", 0x35}, {"six", 0x36},
    {"seven", 0x37}, {"eight", 0x38}, {"nine", 0x39}, {"colon", 0x3a}, {"semicolon", 0x3b}, {"less", 0x3c},
    {"equal", 0x3d}, {"greater", 0x3e}, {"question", 0x3f}, {"at", 0x40}, {"bracketleft", 0x5b},
    {"backslash", 0x5c}, {"bracketright", 0x5d}, {"asciicircum", 0x5e}, {"underscore", 0x5f}, {"grave", 0x60},
    {"braceleft", 0x7b}, {"bar", 0x7c}, {"braceright", 0x7d}, {"asciitilde", 0x7e},
    // Latin-1
    {"nbspace", 0xa0}, {"nonbreakingspace", 0xa0}, {"exclamdown", 0xa1}, {"cent", 0xa2}, {"sterling", 0xa3},
    {"currency", 0xa4}, {"yen", 0xa5}, {"brokenbar", 0xa6}, {"section", 0xa7}, {"dieresis", 0xa8},
    {"copyright", 0xa9}, {"ordfeminine", 0xaa}, {"guillemotleft", 0xab}, {"guillemetleft", 0xab},
    {"logicalnot", 0xac}, {"sfthyphen", 0xad}, {"registered", 0xae}, {"macron", 0xaf}, {"degree", 0xb0},
    {"plusminus", 0xb1}, {"twosuperior", 0xb2}, {"threesuperior", 0xb3}, {"acute", 0xb4}, {"mu", 0xb5},
    {"paragraph", 0xb6}, {"periodcentered", 0xb7}, {"cedilla", 0xb8}, {"ordmasculine", 0xba}, {"guillemotright", 0xbb}, {"guillemetright", 0xbb}, {"onequarter", 0xbc},
    {"onehalf", 0xbd}, {"threequarters", 0xbe}, {"questiondown", 0xbf}, {"Agrave", 0xc0}, {"Aacute", 0xc1},
    {"Acircumflex", 0xc2}, {"Atilde", 0xc3}, {"Adieresis", 0xc4}, {"Aring", 0xc5}, {"AE", 0xc6},
    {"Ccedilla", 0xc7}, {"Egrave", 0xc8}, {"Eacute", 0xc9}, {"Ecircumflex", 0xca}, {"Edieresis", 0xcb},
    {"Igrave", 0xcc}, {"Iacute", 0xcd}, {"Icircumflex", 0xce}, {"Idieresis", 0xcf}, {"Eth", 0xd0},
    {"Ntilde", 0xd1}, {"Ograve", 0xd2}, {"Oacute", 0xd3}, {"Ocircumflex", 0xd4}, {"Otilde", 0xd5},
    {"Odieresis", 0xd6}, {"multiply", 0xd7}, {"Oslash", 0xd8}, {"Ugrave", 0xd9}, {"Uacute", 0xda},
    {"Ucircumflex", 0xdb}, {"Udieresis", 0xdc}, {"Yacute", 0xdd}, {"Thorn", 0xde}, {"germandbls", 0xdf},
    {"agrave", 0xe0}, {"aacute", 0xe1}, {"acircumflex", 0xe2}, {"atilde", 0xe3}, {"adieresis", 0xe4},
    {"aring", 0xe5}, {"ae", 0xe6}, {"ccedilla", 0xe7}, {"egrave", 0xe8}, {"eacute", 0xe9},
    {"ecircumflex", 0xea}, {"edieresis", 0xeb}, {"igrave", 0xec}, {"iacute", 0xed}, {"icircumflex", 0xee},
    {"idieresis", 0xef}, {"eth", 0xf0}, {"ntilde", 0xf1}, {"ograve", 0xf2}, {"oacute", 0xf3},
    {"ocircumflex", 0xf4}, {"otilde", 0xf5}, {"odieresis", 0xf6}, {"divide", 0xf7}, {"oslash", 0xf8},
    {"ugrave", 0xf9}, {"uacute", 0xfa}, {"ucircumflex", 0xfb}, {"udieresis", 0xfc}, {"yacute", 0xfd},
    {"thorn", 0xfe}, {"ydieresis", 0xff},
    // Latin Extended-A and -B, as the European TeX encodings hold them
    {"Amacron", 0x100}, {"amacron", 0x101}, {"Abreve", 0x102}, {"abreve", 0x103}, {"Aogonek", 0x104},
    {"aogonek", 0x105}, {"Cacute", 0x106}, {"cacute", 0x107}, {"Ccircumflex", 0x108}, {"ccircumflex", 0x109},
    {"Cdotaccent", 0x10a}, {"cdotaccent", 0x10b}, {"Ccaron", 0x10c}, {"ccaron", 0x10d}, {"Dcaron", 0x10e},
    {"dcaron", 0x10f}, {"Dcroat", 0x110}, {"Dslash", 0x110}, {"dcroat", 0x111}, {"dslash", 0x111},
    {"Emacron", 0x112}, {"emacron", 0x113}, {"Ebreve", 0x114}, {"ebreve", 0x115}, {"Edotaccent", 0x116},
    {"edotaccent", 0x117}, {"Eogonek", 0x118}, {"eogonek", 0x119}, {"Ecaron", 0x11a}, {"ecaron", 0x11b},
    {"Gcircumflex", 0x11c}, {"gcircumflex", 0x11d}, {"Gbreve", 0x11e}, {"gbreve", 0x11f}, {"Gdotaccent", 0x120},
    {"gdotaccent", 0x121}, {"Gcommaaccent", 0x122}, {"gcommaaccent", 0x123}, {"Hcircumflex", 0x124},
    {"hcircumflex", 0x125}, {"Hbar", 0x126}, {"hbar", 0x127}, {"Itilde", 0x128}, {"itilde", 0x129},
    {"Imacron", 0x12a}, {"imacron", 0x12b}, {"Ibreve", 0x12c}, {"ibreve", 0x12d}, {"Iogonek", 0x12e},
    {"iogonek", 0x12f}, {"Idotaccent", 0x130}, {"Idot", 0x130}, {"dotlessi", 0x131}, {"IJ", 0x132},
    {"ij", 0x133}, {"Jcircumflex", 0x134}, {"jcircumflex", 0x135}, {"Kcommaaccent", 0x136},
    {"kcommaaccent", 0x137}, {"kgreenlandic", 0x138}, {"Lacute", 0x139}, {"lacute", 0x13a},
    {"Lcommaaccent", 0x13b}, {"lcommaaccent", 0x13c}, {"Lcaron", 0x13d}, {"lcaron", 0x13e}, {"Ldot", 0x13f},
    {"ldot", 0x140}, {"Lslash", 0x141}, {"lslash", 0x142}, {"Nacute", 0x143}, {"nacute", 0x144},
    {"Ncommaaccent", 0x145}, {"ncommaaccent", 0x146}, {"Ncaron", 0x147}, {"ncaron", 0x148},
    {"napostrophe", 0x149}, {"Eng", 0x14a}, {"Ng", 0x14a}, {"eng", 0x14b}, {"ng", 0x14b}, {"Omacron", 0x14c},
    {"omacron", 0x14d}, {"Obreve", 0x14e}, {"obreve", 0x14f}, {"Ohungarumlaut", 0x150},
    {"ohungarumlaut", 0x151}, {"OE", 0x152}, {"oe", 0x153}, {"Racute", 0x154}, {"racute", 0x155},
    {"Rcommaaccent", 0x156}, {"rcommaaccent", 0x157}, {"Rcaron", 0x158}, {"rcaron", 0x159}, {"Sacute", 0x15a},
    {"sacute", 0x15b}, {"Scircumflex", 0x15c}, {"scircumflex", 0x15d}, {"Scedilla", 0x15e},
    {"scedilla", 0x15f}, {"Scaron", 0x160}, {"scaron", 0x161}, {"Tcedilla", 0x162}, {"tcedilla", 0x163},
    {"Tcaron", 0x164}, {"tcaron", 0x165}, {"Tbar", 0x166}, {"tbar", 0x167}, {"Utilde", 0x168},
    {"utilde", 0x169}, {"Umacron", 0x16a}, {"umacron", 0x16b}, {"Ubreve", 0x16c}, {"ubreve", 0x16d},
    {"Uring", 0x16e}, {"uring", 0x16f}, {"Uhungarumlaut", 0x170}, {"uhungarumlaut", 0x171},
    {"Uogonek", 0x172}, {"uogonek", 0x173}, {"Wcircumflex", 0x174}, {"wcircumflex", 0x175},
    {"Ycircumflex", 0x176}, {"ycircumflex", 0x177}, {"Ydieresis", 0x178}, {"Zacute", 0x179},
    {"zacute", 0x17a}, {"Zdotaccent", 0x17b}, {"zdotaccent", 0x17c}, {"Zcaron", 0x17d}, {"zcaron", 0x17e},
    {"longs", 0x17f}, {"florin", 0x192}, {"Scommaaccent", 0x218}, {"scommaaccent", 0x219},
    {"Tcommaaccent", 0x21a}, {"tcommaaccent", 0x21b}, {"dotlessj", 0x237}, 
    // Accents standing alone
    {"circumflex", 0x2c6}, {"caron", 0x2c7}, {"breve", 0x2d8}, {"dotaccent", 0x2d9}, {"ring", 0x2da},
    {"ogonek", 0x2db}, {"tilde", 0x2dc}, {"hungarumlaut", 0x2dd}, {"commaaccent", 0x326},
    // Greek, as TeX's mathematics fonts and the symbol fonts name it
    {"Alpha", 0x391}, {"Beta", 0x392}, {"Gamma", 0x393}, {"Delta", 0x394}, {"Epsilon", 0x395}, {"Zeta", 0x396},
    {"Eta", 0x397}, {"Theta", 0x398}, {"Iota", 0x399}, {"Kappa", 0x39a}, {"Lambda", 0x39b}, {"Mu", 0x39c},
    {"Nu", 0x39d}, {"Xi", 0x39e}, {"Omicron", 0x39f}, {"Pi", 0x3a0}, {"Rho", 0x3a1}, {"Sigma", 0x3a3},
    {"Tau", 0x3a4}, {"Upsilon", 0x3a5}, {"Phi", 0x3a6}, {"Chi", 0x3a7}, {"Psi", 0x3a8}, {"Omega", 0x3a9},
    {"alpha", 0x3b1}, {"beta", 0x3b2}, {"gamma", 0x3b3}, {"delta", 0x3b4}, {"epsilon", 0x3f5}, {"zeta", 0x3b6},
    {"eta", 0x3b7}, {"theta", 0x3b8}, {"iota", 0x3b9}, {"kappa", 0x3ba}, {"lambda", 0x3bb}, {"nu", 0x3bd},
    {"xi", 0x3be}, {"omicron", 0x3bf}, {"pi", 0x3c0}, {"rho", 0x3c1}, {"sigma", 0x3c3}, {"tau", 0x3c4},
    {"upsilon", 0x3c5}, {"phi", 0x3d5}, {"chi", 0x3c7}, {"psi", 0x3c8}, {"omega", 0x3c9}, {"epsilon1", 0x3b5},
    {"theta1", 0x3d1}, {"pi1", 0x3d6}, {"rho1", 0x3f1}, {"sigma1", 0x3c2}, {"phi1", 0x3c6},
    {"Upsilon1", 0x3d2}, {"omega1", 0x3d6}, {"varepsilon", 0x3b5}, {"vartheta", 0x3d1}, {"varpi", 0x3d6},
    {"varrho", 0x3f1}, {"varsigma", 0x3c2}, {"varphi", 0x3c6}, {"digamma", 0x3dd}, {"kappa1", 0x3f0},
    // Punctuation and typography
    {"endash", 0x2013}, {"emdash", 0x2014}, {"quoteleft", 0x2018}, {"quoteright", 0x2019},
    {"quotesinglbase", 0x201a}, {"quotereversed", 0x201b}, {"quotedblleft", 0x201c}, {"quotedblright", 0x201d},
    {"quotedblbase", 0x201e}, {"dagger", 0x2020}, {"daggerdbl", 0x2021}, {"bullet", 0x2022},
    {"ellipsis", 0x2026}, {"perthousand", 0x2030}, {"minute", 0x2032}, {"second", 0x2033},
    {"guilsinglleft", 0x2039}, {"guilsinglright", 0x203a}, {"fraction", 0x2044}, {"Euro", 0x20ac},
    {"euro", 0x20ac}, {"trademark", 0x2122}, {"minus", 0x2212}, {"ff", 0xfb00}, {"fi", 0xfb01},
    {"fl", 0xfb02}, {"ffi", 0xfb03}, {"ffl", 0xfb04}, {"visiblespace", 0x2423}, {"visualspace", 0x2423},
    {"cwm", 0x200c}, {"compwordmark", 0x200c}, {"zerowidthspace", 0x200b},
    {"figuredash", 0x2012}, {"afii00208", 0x2015}, {"afii61289", 0x2113}, {"estimated", 0x212e},
    {"numero", 0x2116}, {"servicemark", 0x2120}, {"onethird", 0x2153}, {"twothirds", 0x2154},
    {"oneeighth", 0x215b}, {"threeeighths", 0x215c}, {"fiveeighths", 0x215d}, {"seveneighths", 0x215e},
    {"lozenge", 0x25ca}, {"house", 0x2302}, {"dotmath", 0x22c5}, {"interrobang", 0x203d},
    {"openbullet", 0x25e6}, {"pilcrow", 0xb6},
    {"centigrade", 0x2103}, {"cedi", 0x20b5}, {"won", 0x20a9}, {"lira", 0x20a4}, {"naira", 0x20a6},
    {"peso", 0x20b1}, {"dong", 0x20ab}, {"ohm", 0x2126}, {"Ohm", 0x2126}, {"mho", 0x2127},
    {"permyriad", 0x2031}, {"referencemark", 0x203b},
    {"baht", 0xe3f}, {"colonmonetary", 0x20a1}, {"guarani", 0x20b2}, {"circumflexcmb", 0x302},
    {"gravecomb", 0x300}, {"acutecomb", 0x301}, {"tildecomb", 0x303}, {"hookabovecomb", 0x309},
    {"dotbelowcomb", 0x323}, {"Dotaccent", 0x2d9}, {"Ring", 0x2da}, {"Hungarumlaut", 0x2dd},
    {"Ogonek", 0x2db}, {"Caron", 0x2c7}, {"Breve", 0x2d8}, {"Macron", 0xaf}, {"Acute", 0xb4},
    {"Grave", 0x60}, {"Dieresis", 0xa8}, {"Tilde", 0x2dc}, {"Circumflex", 0x2c6}, {"Cedilla", 0xb8},
    {"hyphenchar", 0x2d}, {"ringfitted", 0x2da},
    // TeX's mathematics: the symbols of its symbol, letter and extension fonts
    {"asteriskmath", 0x2217}, {"diamondmath", 0x22c4}, {"minusplus", 0x2213}, {"circleplus", 0x2295},
    {"circleminus", 0x2296}, {"circlemultiply", 0x2297}, {"circledivide", 0x2298}, {"circledot", 0x2299},
    {"circlecopyrt", 0x25ef}, {"equivasymptotic", 0x224d}, {"equivalence", 0x2261}, {"reflexsubset", 0x2286},
    {"reflexsuperset", 0x2287}, {"lessequal", 0x2264}, {"greaterequal", 0x2265}, {"precedesequal", 0x2aaf},
    {"followsequal", 0x2ab0}, {"similar", 0x223c}, {"approxequal", 0x2248}, {"propersubset", 0x2282},
    {"propersuperset", 0x2283}, {"lessmuch", 0x226a}, {"greatermuch", 0x226b}, {"precedes", 0x227a},
    {"follows", 0x227b}, {"arrowleft", 0x2190}, {"arrowright", 0x2192}, {"arrowup", 0x2191},
    {"arrowdown", 0x2193}, {"arrowboth", 0x2194}, {"arrownortheast", 0x2197}, {"arrowsoutheast", 0x2198},
    {"similarequal", 0x2243}, {"arrowdblleft", 0x21d0}, {"arrowdblright", 0x21d2}, {"arrowdblup", 0x21d1},
    {"arrowdbldown", 0x21d3}, {"arrowdblboth", 0x21d4}, {"arrownorthwest", 0x2196}, {"arrowsouthwest", 0x2199},
    {"proportional", 0x221d}, {"prime", 0x2032}, {"infinity", 0x221e}, {"element", 0x2208}, {"owner", 0x220b},
    {"triangle", 0x25b3}, {"triangleinv", 0x25bd}, {"negationslash", 0x338}, {"mapsto", 0x21a6},
    {"universal", 0x2200}, {"existential", 0x2203}, {"emptyset", 0x2205}, {"Rfractur", 0x211c},
    {"Ifractur", 0x2111}, {"latticetop", 0x22a4}, {"perpendicular", 0x22a5}, {"aleph", 0x2135},
    {"union", 0x222a}, {"intersection", 0x2229}, {"unionmulti", 0x228e}, {"logicaland", 0x2227},
    {"logicalor", 0x2228}, {"turnstileleft", 0x22a2}, {"turnstileright", 0x22a3}, {"floorleft", 0x230a},
    {"floorright", 0x230b}, {"ceilingleft", 0x2308}, {"ceilingright", 0x2309}, {"angbracketleft", 0x27e8},
    {"angbracketright", 0x27e9}, {"bardbl", 0x2016}, {"arrowbothv", 0x2195}, {"arrowdblbothv", 0x21d5},
    {"wreathproduct", 0x2240}, {"radical", 0x221a}, {"coproduct", 0x2210}, {"nabla", 0x2207},
    {"gradient", 0x2207}, {"integral", 0x222b}, {"unionsq", 0x2294}, {"intersectionsq", 0x2293},
    {"subsetsqequal", 0x2291}, {"supersetsqequal", 0x2292}, {"club", 0x2663}, {"diamond", 0x2662},
    {"heart", 0x2661}, {"spade", 0x2660}, {"harpoonleftup", 0x21bc}, {"harpoonleftdown", 0x21bd},
    {"harpoonrightup", 0x21c0}, {"harpoonrightdown", 0x21c1}, {"star", 0x22c6}, {"partialdiff", 0x2202},
    {"flat", 0x266d}, {"natural", 0x266e}, {"sharp", 0x266f}, {"slurbelow", 0x2323}, {"slurabove", 0x2322},
    {"lscript", 0x2113}, {"weierstrass", 0x2118}, {"vector", 0x20d7}, {"tie", 0x2040},
    {"triangleright", 0x25b7}, {"triangleleft", 0x25c1}, {"summation", 0x2211}, {"product", 0x220f},
    {"contintegral", 0x222e}, {"circledotdisplay", 0x2a00}, {"circleplusdisplay", 0x2a01},
    {"circlemultiplydisplay", 0x2a02}, {"uniondisplay", 0x22c3}, {"intersectiondisplay", 0x22c2},
    {"unionmultidisplay", 0x2a04}, {"logicalanddisplay", 0x22c0}, {"logicalordisplay", 0x22c1},
    {"unionsqdisplay", 0x2a06}, {"hatwide", 0x302}, {"tildewide", 0x303}, {"arrowvertex", 0x23d0},
    {"arrowdblvertex", 0x2016}, {"notequal", 0x2260}, {"therefore", 0x2234}, {"because", 0x2235},
    {"congruent", 0x2245}, {"angle", 0x2220}, {"checkmark", 0x2713},
    {"square", 0x25a1}, {"filledbox", 0x25a0}, {"Omegainv", 0x2127},
    {"suchthat", 0x220b}, {"notelement", 0x2209}, {"notsubset", 0x2284}, {"orthogonal", 0x22a5},
    {"angleleft", 0x2329}, {"angleright", 0x232a}, {"dotlessjmath", 0x237}, {"arrowhorizex", 0x23af}, {"arrowvertical", 0x2195}, {"carriagereturn", 0x21b5},
    {"registersans", 0xae}, {"copyrightsans", 0xa9}, {"trademarksans", 0x2122}, {"registerserif", 0xae},
    {"copyrightserif", 0xa9}, {"trademarkserif", 0x2122},
};

// The suffixes TeX's extension fonts give the sizes and pieces of a delimiter or an operator
// ("parenleftBig", "bracelefttp", "summationdisplay"): the glyph is the base name's character.
const char* const kSizeSuffixes[] = {"Bigg", "bigg", "Big", "big", "display", "text", "tp", "bt", "mid", "ex"};

// The name table, built on the first call and shared by every later one. The language makes the
// static's initialization run once even when threads race to it. Lookups match the exact,
// case-sensitive name.
const std::unordered_map<std::string, char32_t>& Table() {
    static const std::unordered_map<std::string, char32_t> table = [] {
        std::unordered_map<std::string, char32_t> t;
        // emplace keeps the first entry for a name. If kGlyphs names a glyph twice, the earlier
        // code wins, and the letter loops below never replace a kGlyphs entry.
        for (const Glyph& g : kGlyphs)
            t.emplace(g.name, g.code);
        // The letters are their own names.
        for (char c = 'A'; c <= 'Z'; ++c) t.emplace(std::string(1, c), char32_t(c));
        // The two loops add exactly 52 one-letter names; digits and the rest of ASCII come by name
        // from kGlyphs.
        for (char c = 'a'; c <= 'z'; ++c) t.emplace(std::string(1, c), char32_t(c));
        return t;
    }();
    return table;
}

// The value of one hexadecimal digit of either case. Any other byte gives -1, which HexNumber
// turns into a rejection of the whole number.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of the hexadecimal digits s[from, from + count); -1 when one is not a digit.
long HexNumber(const std::string& s, size_t from, size_t count) {
    long v = 0;
    // A position past the end of s counts as a non-digit, so a name that is too short fails
    // instead of reading beyond the string. With count zero the loop does not run and the value is
    // 0. Example: HexNumber("uni00E9", 3, 4) reads 0, 0, 14 and 9, giving 0xE9.
    for (size_t k = from; k < from + count; ++k) {
        const int h = k < s.size() ? HexValue(s[k]) : -1;
        if (h < 0) return -1;
        // At most six digits are ever read, reaching at most 0xFFFFFF, which fits in a long.
        v = v * 16 + h;
    }
    return v;
}

// Accepts a code only if it is a Unicode scalar value: from 0 to 0x10FFFF and outside the
// surrogate block 0xD800 to 0xDFFF. HexNumber's -1 for a bad digit falls below the range, so it is
// rejected here as well.
bool UsableCode(long v) {
    return v >= 0 && v <= 0x10ffff && !(v >= 0xd800 && v <= 0xdfff);
}

// One name without suffix or components.
bool SimpleName(const std::string& name, std::u32string& out) {
    // Each branch appends to out only when it succeeds, so on false out is as it was.
    // GlyphNameText relies on this when it gathers the parts of a joined name.
    const auto& table = Table();
    // Exact table names are tried first, so a listed name that begins with "u" or "uni" never
    // reaches the hexadecimal forms.
    auto it = table.find(name);
    if (it != table.end()) {
        out.push_back(it->second);
        return true;
    }
    // "uni" and groups of four hexadecimal digits: one character each.
    if (name.size() >= 7 && name.compare(0, 3, "uni") == 0 && (name.size() - 3) % 4 == 0) {
        // The characters are gathered apart and appended only once every group is usable.
        // "uni00410042" gives two characters, 0x41 and 0x42; its length 11 passes the check
        // because 11 - 3 is 8, two groups of four.
        std::u32string chars;
        for (size_t k = 3; k < name.size(); k += 4) {
            const long v = HexNumber(name, k, 4);
            // One bad group ends the whole reading with false. For such a name the "u" form and
            // the size suffixes are not tried.
            if (!UsableCode(v)) return false;
            chars.push_back(char32_t(v));
        }
        out += chars;
        return true;
    }
    // "u" and four to six hexadecimal digits: one character.
    if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
        // Lengths 5 to 7 leave 4 to 6 digits after the "u"; "u1F600" reads as 0x1F600. A name that
        // fails here, for example one holding a letter past f, goes on to the size suffixes.
        const long v = HexNumber(name, 1, name.size() - 1);
        if (UsableCode(v)) {
            out.push_back(char32_t(v));
            return true;
        }
    }
    // Only one suffix is stripped, and what remains must be an exact table name, not a hexadecimal
    // form. The suffixes are tried in list order and the first whose base is known wins.
    // "summationdisplay" loses "display" and reads as the character of "summation".
    for (const char* suffix : kSizeSuffixes) {
        const size_t n = std::strlen(suffix);
        // Requiring the name to be longer than the suffix keeps the base from being empty, so a
        // bare "big" or "tp" is not read through this path.
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
            auto base = table.find(name.substr(0, name.size() - n));
            if (base != table.end()) {
                out.push_back(base->second);
                return true;
            }
        }
    }
    // No form matched. Nothing was appended on any path that led here.
    return false;
}

// Entry c names code 0xA0 + c in the encodings that copy this table. WinAnsi takes all 96 entries;
// PDFDoc takes them from the second entry on.
const char* const kLatin1[96] = {
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section", "dieresis",
    "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron", "degree",
    "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered", "cedilla",
    "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute",
    "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve",
    "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex",
    "Udieresis", "Yacute", "Thorn", "germandbls", "agrave", "aacute", "acircumflex", "atilde", "adieresis",
    "aring", "ae", "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute",
    "icircumflex", "idieresis", "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis",
    "divide", "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};

// Entry c names code 0x20 + c, for the printable codes 0x20 to 0x7E. All four encodings start from
// these names.
const char* const kAscii[95] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two",
    "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
    "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde"};

// The four base encodings, each a table of 256 glyph names indexed by code. A null entry means the
// encoding gives that code no glyph. Every code below 0x20, and code 0x7F, stays null, except
// PDFDoc's 0x18 to 0x1F.
struct Encodings {
    const char* standard[256] = {};
    const char* winAnsi[256] = {};
    const char* macRoman[256] = {};
    const char* pdfDoc[256] = {};

    // The constructor fills the shared ASCII range first and then lays each encoding's own codes
    // over it. Later assignments therefore win, which the Standard overrides and the PDFDoc clear
    // below depend on.
    Encodings() {
        for (int c = 0x20; c < 0x7f; ++c) standard[c] = winAnsi[c] = macRoman[c] = pdfDoc[c] = kAscii[c - 0x20];
        // Within the printable ASCII range, StandardEncoding differs from the other three only at
        // these two codes.
        standard[0x27] = "quoteright";
        standard[0x60] = "quoteleft";
        // Standard's codes above 0x7F are sparse, so they are listed as code and name pairs. Codes
        // that are not listed stay null.
        const std::pair<int, const char*> standardHigh[] = {
            {0xa1, "exclamdown"}, {0xa2, "cent"}, {0xa3, "sterling"}, {0xa4, "fraction"}, {0xa5, "yen"},
            {0xa6, "florin"}, {0xa7, "section"}, {0xa8, "currency"}, {0xa9, "quotesingle"}, {0xaa, "quotedblleft"},
            {0xab, "guillemotleft"}, {0xac, "guilsinglleft"}, {0xad, "guilsinglright"}, {0xae, "fi"}, {0xaf, "fl"},
            {0xb1, "endash"}, {0xb2, "dagger"}, {0xb3, "daggerdbl"}, {0xb4, "periodcentered"}, {0xb6, "paragraph"},
            {0xb7, "bullet"}, {0xb8, "quotesinglbase"}, {0xb9, "quotedblbase"}, {0xba, "quotedblright"},
            {0xbb, "guillemotright"}, {0xbc, "ellipsis"}, {0xbd, "perthousand"}, {0xbf, "questiondown"},
            {0xc1, "grave"}, {0xc2, "acute"}, {0xc3, "circumflex"}, {0xc4, "tilde"}, {0xc5, "macron"},
            {0xc6, "breve"}, {0xc7, "dotaccent"}, {0xc8, "dieresis"}, {0xca, "ring"}, {0xcb, "cedilla"},
            {0xcd, "hungarumlaut"}, {0xce, "ogonek"}, {0xcf, "caron"}, {0xd0, "emdash"}, {0xe1, "AE"},
            {0xe3, "ordfeminine"}, {0xe8, "Lslash"}, {0xe9, "Oslash"}, {0xea, "OE"}, {0xeb, "ordmasculine"},
            {0xf1, "ae"}, {0xf5, "dotlessi"}, {0xf8, "lslash"}, {0xf9, "oslash"}, {0xfa, "oe"}, {0xfb, "germandbls"}};
        for (const auto& e : standardHigh) standard[e.first] = e.second;

        // WinAnsi's codes 0x80 to 0x9F, entry c for code 0x80 + c. The null entries are codes it
        // leaves without a glyph.
        const char* const winAnsiHigh[32] = {
            "Euro", nullptr, "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
            "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", nullptr, "Zcaron", nullptr, nullptr,
            "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash", "tilde",
            "trademark", "scaron", "guilsinglright", "oe", nullptr, "zcaron", "Ydieresis"};
        for (int c = 0; c < 32; ++c) winAnsi[0x80 + c] = winAnsiHigh[c];
        // Codes 0xA0 to 0xFF come straight from kLatin1.
        for (int c = 0; c < 96; ++c) winAnsi[0xa0 + c] = kLatin1[c];

        // MacRoman's codes 0x80 to 0xFF, entry c for code 0x80 + c, all 128 filled.
        const char* const macHigh[128] = {
            "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute", "agrave",
            "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave", "ecircumflex",
            "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute", "ograve",
            "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger",
            "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls", "registered",
            "copyright", "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity", "plusminus",
            "lessequal", "greaterequal", "yen", "mu", "partialdiff", "summation", "product", "pi", "integral",
            "ordfeminine", "ordmasculine", "Omega", "ae", "oslash", "questiondown", "exclamdown", "logicalnot",
            "radical", "florin", "approxequal", "Delta", "guillemotleft", "guillemotright", "ellipsis", "space",
            "Agrave", "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright",
            "quoteleft", "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction", "currency",
            "guilsinglleft", "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase",
            "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave",
            "Iacute", "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute",
            "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring",
            "cedilla", "hungarumlaut", "ogonek", "caron"};
        for (int c = 0; c < 128; ++c) macRoman[0x80 + c] = macHigh[c];

        // PDFDoc puts these eight accents at codes 0x18 to 0x1F, below the printable range.
        const char* const pdfAccents[8] = {"breve", "caron", "circumflex", "dotaccent", "hungarumlaut", "ogonek",
                                           "ring", "tilde"};
        for (int c = 0; c < 8; ++c) pdfDoc[0x18 + c] = pdfAccents[c];
        // The 33 entries cover codes 0x80 through 0xA0, so pdfHigh's last entry names code 0xA0.
        const char* const pdfHigh[33] = {
            "bullet", "dagger", "daggerdbl", "ellipsis", "emdash", "endash", "florin", "fraction", "guilsinglleft",
            "guilsinglright", "minus", "perthousand", "quotedblbase", "quotedblleft", "quotedblright", "quoteleft",
            "quoteright", "quotesinglbase", "trademark", "fi", "fl", "Lslash", "OE", "Scaron", "Ydieresis",
            "Zcaron", "dotlessi", "lslash", "oe", "scaron", "zcaron", nullptr, "Euro"};
        for (int c = 0; c < 33; ++c) pdfDoc[0x80 + c] = pdfHigh[c];
        // Starting at 1 keeps code 0xA0 as pdfHigh set it, instead of overwriting it with
        // kLatin1's first name.
        for (int c = 1; c < 96; ++c) pdfDoc[0xa0 + c] = kLatin1[c];
        // Code 0xAD is cleared after the copy, so PDFDoc gives it no glyph.
        pdfDoc[0xad] = nullptr;
    }
};

// Built once on first use, like the name table. The arrays live as long as the program, so the
// pointers BaseEncoding returns never dangle.
const Encodings& AllEncodings() {
    static const Encodings encodings;
    return encodings;
}

} // namespace

// Reads a glyph name as its characters and appends them to out. Returns false, with out unchanged,
// when the name tells none. Example: "f_f_i.alt" drops ".alt", matches no single form, and splits
// into "f", "f" and "i", giving three characters.
bool GlyphNameText(const std::string& name, std::u32string& out) {
    if (name.empty() || name[0] == '.') return false;   // .notdef and its kind
    // Everything from the first dot on is a variant suffix and is dropped, so "a.sc" reads as "a".
    const std::string base = name.substr(0, name.find('.'));
    if (base.empty()) return false;
    // The whole base is tried before any split, so the hexadecimal and size-suffix forms apply to
    // it as one name.
    if (SimpleName(base, out)) return true;
    // Without an underscore there is nothing to split, and the single failed reading is final.
    if (base.find('_') == std::string::npos) return false;
    // Components: each must tell its characters.
    std::u32string chars;
    // from passes base.size() only after the last part, whose end is base.size(). An empty part,
    // from a leading, trailing or doubled underscore, fails the whole name: "a_" reaches from ==
    // to == 2 and returns false.
    for (size_t from = 0; from <= base.size();) {
        size_t to = base.find('_', from);
        if (to == std::string::npos) to = base.size();
        // Each part gets the full SimpleName reading, so "uni0066_i" joins a hexadecimal form with
        // a letter and gives two characters.
        if (to == from || !SimpleName(base.substr(from, to - from), chars)) return false;
        from = to + 1;
    }
    // Parts are gathered in chars and appended only when every one succeeds, which keeps out
    // unchanged on failure.
    out += chars;
    return true;
}

// Returns the 256-entry name table of a base encoding given its exact name. Any other name,
// including one spelled in another case, gives null.
const char* const* BaseEncoding(const std::string& name) {
    const Encodings& e = AllEncodings();
    if (name == "StandardEncoding") return e.standard;
    if (name == "WinAnsiEncoding") return e.winAnsi;
    if (name == "MacRomanEncoding") return e.macRoman;
    if (name == "PDFDocEncoding") return e.pdfDoc;
    return nullptr;
}

} // namespace pdf
