// prefscan.dll through the set-up driver: settings files written with the framework's own
// archive by a settings class of the test's own (same class name and schema) are read back
// attribute by attribute.
#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "framework.h"
#include "SetupCall.h"
#include "TempFolder.h"

namespace {

enum class Kind { Short, Int, String };
// kind decides how the store side writes a field and how expectAttributes checks it: numbers come
// back with result 2 in number, strings with result 1 in the buffer. Index 18 is the only field
// with attribute 0, so attributes 19 and 20 are held at indexes 19 and 20.
struct FieldDef {
    Kind kind;
    int attribute;     // 0: not handed out
    size_t size;       // bytes a string attribute writes
};

// The file's fields in order, with the attribute that hands each out.
const FieldDef kFields[21] = {
    {Kind::Short, 1, 0},   {Kind::String, 2, 16},  {Kind::String, 3, 6},   {Kind::Int, 4, 0},
    {Kind::Short, 5, 0},   {Kind::String, 6, 256}, {Kind::String, 7, 64},  {Kind::String, 8, 16},
    {Kind::Short, 9, 0},   {Kind::String, 10, 16}, {Kind::Short, 11, 0},   {Kind::Int, 12, 0},
    {Kind::Int, 13, 0},    {Kind::Short, 14, 0},   {Kind::Short, 15, 0},   {Kind::Short, 16, 0},
    {Kind::String, 17, 16}, {Kind::String, 18, 256}, {Kind::Int, 0, 0},    {Kind::String, 19, 16},
    {Kind::String, 20, 128},
};

// Holds either a number or a string. For strings, wide picks wtext over text and decides which
// string form Serialize writes.
struct Value {
    long number = 0;
    std::string text;
    bool wide = false;
    std::wstring wtext;
    // What the library hands out: 16-bit characters come back in the ANSI code page.
    std::string ansi() const {
        if (!wide) return text;
        // The first call measures the result and the second fills it; an empty wtext gives n of 0
        // and an empty string.
        int n = WideCharToMultiByte(CP_ACP, 0, wtext.data(), static_cast<int>(wtext.size()), nullptr, 0, nullptr, nullptr);
        std::string s(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_ACP, 0, wtext.data(), static_cast<int>(wtext.size()), &s[0], n, nullptr, nullptr);
        return s;
    }
};
using Settings = std::array<Value, 21>;

Value num(long n) { Value v; v.number = n; return v; }
Value str(const std::string& s) { Value v; v.text = s; return v; }
Value wstr(const std::wstring& s) { Value v; v.wide = true; v.wtext = s; return v; }

// The values are in field order, index 0 to 20; the value at index 18 is the one no attribute
// hands out.
Settings installationSettings() {
    return {num(-2), str("192.168.10.20"), str("10243"), num(90000), num(1), str("\\\\server\\docs"),
            str("C:\\Tessarin\\Library"), str("English"), num(2), str("8"), num(2), num(800), num(600),
            num(3), num(-1), num(1), str("C:\\Viewer\\AcroRd32.exe"), str("C:\\Viewer\\Browser"), num(7),
            str("reader"), str("docs@example.com")};
}

// Every field differs from installationSettings, so the damaged-file test can tell which file each
// attribute came from.
Settings otherSettings() {
    return {num(1), str("10.0.0.1"), str("9000"), num(5000), num(0), str("D:\\docs"), str("D:\\lib"),
            str("German"), num(1), str("12"), num(1), num(1024), num(768), num(1), num(2), num(0),
            str("D:\\view.exe"), str("D:\\plug"), num(0), str("writer"), str("alt@example.com")};
}

} // namespace

// The store side: the settings class as the program declares it, writing the first m_nFields
// fields, each string in the form its value asks for.
class CPreferences : public CObject {
    DECLARE_SERIAL(CPreferences)
public:
    // Serialize writes fields 0 to m_nFields-1 in table order, so a smaller m_nFields gives a file
    // that ends after that many fields, which the damaged-file cases use.
    Settings m_values;
    size_t m_nFields = 21;
    void Serialize(CArchive& ar) override {
        // On failure, ASSERT_TRUE only returns from Serialize. These tests only ever store this
        // class.
        ASSERT_TRUE(ar.IsStoring());
        for (size_t i = 0; i < m_nFields; ++i) {
            const Value& v = m_values[i];
            switch (kFields[i].kind) {
            // A number is cut to the width its kind gives, 16 bits for Short; expectAttributes
            // applies the same cast, so -1 and -2 are expected back unchanged.
            case Kind::Short: ar << static_cast<short>(v.number); break;
            case Kind::Int: ar << static_cast<int>(v.number); break;
            case Kind::String:
                if (v.wide) {
                    // A wide string writes its length in the 16-bit-character form and then the
                    // raw wchar_t bytes, bypassing CString.
                    ar.WriteStringLength(static_cast<UINT>(v.wtext.size()), true);
                    ar.Write(v.wtext.data(), static_cast<UINT>(v.wtext.size() * sizeof(wchar_t)));
                } else {
                    // Narrow text goes through CString, so the archive picks the length form from
                    // the size; the StringForms cases name the 254, 255 and 70000 character forms
                    // they reach.
                    ar << CString(v.text.c_str(), static_cast<int>(v.text.size()));
                }
                break;
            }
        }
    }
};
// The library must accept this class name and schema; the damaged-file cases change either one and
// expect no field read.
IMPLEMENT_SERIAL(CPreferences, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

using Bytes = std::vector<BYTE>;

// The object is stored through a pointer, so the archive writes the class record before the
// fields, and the memory file's bytes are then copied out.
Bytes imageOf(const Settings& values, size_t nFields = 21) {
    CPreferences prefs;
    prefs.m_values = values;
    prefs.m_nFields = nFields;
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << &prefs;
        // Closing flushes the archive into f before its buffer is read, and the scope ends the
        // archive before f is used.
        ar.Close();
    }
    const BYTE* p = f.GetBuffer();
    return Bytes(p, p + f.GetLength());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // modeCreate empties an existing file, so the file holds exactly these bytes.
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    f.Close();
}

// A folder holding "tessarin.cfg".
struct Installation {
    TempFolder folder{"prefscan"};
    // The member folder exists before the body runs, so the file can be written into it.
    explicit Installation(const Bytes& bytes) { writeFile(folder.Path("tessarin.cfg"), bytes); }
    const std::string& Path() const { return folder.Path(); }
};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Arguments that ask for attributes 1 to 20 after the calls already listed.
std::vector<std::string> thenEveryAttribute(std::vector<std::string> args) {
    // Each call adds four arguments, with attributes 1 to 20 in order, so the k-th call after the
    // given ones answers attribute k.
    for (int a = 1; a <= 20; ++a) args.insert(args.end(), {"--then", "getAttribute", "--num", std::to_string(a)});
    return args;
}

// calls[first + a - 1] answered getAttribute a, for every attribute, with the expected values.
void expectAttributes(const SetupCallRun& run, size_t first, const Settings& expected) {
    // The answers for attributes 1 to 20 sit at first to first+19, and a shorter run fails here
    // before any indexing.
    ASSERT_GE(run.calls.size(), first + 20) << run.out << run.err;
    for (size_t i = 0; i < 21; ++i) {
        const FieldDef& f = kFields[i];
        if (!f.attribute) continue;
        SCOPED_TRACE("attribute " + std::to_string(f.attribute));
        // Attribute a sits at first + a - 1: with first at 1, attribute 4 (field index 3, an Int)
        // is calls[4].
        const SetupCallResult& r = run.calls[first + f.attribute - 1];
        if (f.kind == Kind::String) {
            EXPECT_EQ(r.result, 1);
            EXPECT_EQ(r.number, f.attribute);
            std::string text = expected[i].ansi();
            // A string is compared only up to its attribute's size. Longer text is expected cut
            // there with nothing checked after it, while shorter text must be followed by a zero
            // byte. For example, attribute 3 has size 6, so "102430" fills all six bytes.
            size_t n = std::min(text.size(), f.size);
            ASSERT_GE(r.buffer.size(), f.size);
            EXPECT_EQ(std::string(r.buffer.begin(), r.buffer.begin() + n), text.substr(0, n));
            if (n < f.size) {
                EXPECT_EQ(r.buffer[n], 0);
            }
        } else {
            // Short fields go through the same 16-bit cast the store side used; for example, field
            // 14 stores -1 and is expected back as -1.
            long value = f.kind == Kind::Short ? static_cast<short>(expected[i].number) : expected[i].number;
            EXPECT_EQ(r.result, 2);
            EXPECT_EQ(r.number, value);
        }
    }
}

TEST(PrefscanTest, FileWrittenByTheFrameworkReadsBackEveryAttribute) {
    Settings s = installationSettings();
    Bytes image = imageOf(s);
    // The class record as the installation's file begins.
    const BYTE head[] = {0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00, 'C', 'P', 'r', 'e', 'f'};
    ASSERT_GT(image.size(), sizeof head);
    // Matching this head shows the test's class writes the same class record as the installation's
    // file.
    EXPECT_TRUE(std::equal(head, head + sizeof head, image.begin()));
    Installation inst(image);

    auto args = thenEveryAttribute({"prefscan.dll", "init", "--text", inst.Path()});
    // Attributes 0, 21 and -1 lie outside 1 to 20: 21 answers with a version text, while 0 and -1
    // are refused.
    args.insert(args.end(), {"--then", "getAttribute", "--num", "0", "--then", "getAttribute", "--num", "21",
                             "--then", "getAttribute", "--num", "-1", "--then", "dumpToOutputWindow"});
    SetupCallRun run = RunSetupCall(args);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.err, "");
    // 1 init, plus 20 attributes, plus 3 outside requests, plus 1 dump makes 25 calls.
    ASSERT_EQ(run.calls.size(), 25u);
    EXPECT_EQ(run.calls[0].result, 1);
    expectAttributes(run, 1, s);

    // calls[21] is the request for attribute 21, right after attributes 1 to 20 at calls 1 to 20.
    const SetupCallResult& version = run.calls[21];
    EXPECT_EQ(version.result, 1);
    EXPECT_EQ(std::string(version.buffer.begin(), version.buffer.begin() + 17), "dll version: 0.04");
    EXPECT_EQ(version.buffer[17], 0xCC) << "no terminator after the version";
    // Calls 22 and 23 are attributes 0 and -1. Each must return 0, set number to -1, and write
    // "Invalid request" with its terminator, the 16 bytes compared.
    for (size_t k : {22u, 23u}) {
        const SetupCallResult& bad = run.calls[k];
        EXPECT_EQ(bad.result, 0);
        EXPECT_EQ(bad.number, -1);
        EXPECT_EQ(std::string(bad.buffer.begin(), bad.buffer.begin() + 16), std::string("Invalid request", 16));
    }
    // After init, the dump returns 1.
    EXPECT_EQ(run.calls[24].result, 1);
}

TEST(PrefscanTest, InitFromScriptBufferReadsTheSameFile) {
    Settings s = otherSettings();
    Installation inst(imageOf(s));
    // initFromIS takes the folder through the same text argument and is expected to read the file
    // as init does.
    SetupCallRun run = RunSetupCall(thenEveryAttribute({"prefscan.dll", "initFromIS", "--text", inst.Path()}));
    // init plus 20 attributes makes 21 calls.
    ASSERT_EQ(run.calls.size(), 21u) << run.err;
    EXPECT_EQ(run.calls[0].result, 1);
    expectAttributes(run, 1, s);
}

TEST(PrefscanTest, StringForms) {
    struct Case {
        const char* name;
        // Each change replaces fields by index, not by attribute. s[5] is attribute 6 with 256
        // bytes, so 254 and 255 characters both fit whole. s[6] is attribute 7 with 64 bytes, so
        // its 300 characters are expected cut to 64.
        std::function<void(Settings&)> change;
    } cases[] = {
        {"length 254 in one byte", [](Settings& s) { s[5] = str(std::string(254, 'd')); }},
        {"length 255 in 16 bits", [](Settings& s) { s[5] = str(std::string(255, 'd')); }},
        {"16-bit length cut to the attribute", [](Settings& s) { s[6] = str(std::string(300, 'r')); }},
        {"32-bit length", [](Settings& s) { s[16] = str(std::string(70000, 'h')); }},
        {"port of six characters fills six bytes", [](Settings& s) { s[2] = str("102430"); }},
        {"empty strings", [](Settings& s) { s[1] = str(""); s[19] = str(""); }},
        {"16-bit characters", [](Settings& s) {
             // Non-ASCII characters are written as 16-bit text and expected back in the ANSI code
             // page through Value::ansi; the empty wide string must still come back empty.
             s[7] = wstr(L"Fran\u00e7ais");
             s[9] = wstr(L"");
             s[19] = wstr(L"r\u00e9dacteur");
         }},
        {"16-bit characters with a 16-bit length", [](Settings& s) { s[17] = wstr(std::wstring(300, L'p')); }},
        {"16-bit characters with a 32-bit length", [](Settings& s) { s[20] = wstr(std::wstring(65600, L'a')); }},
    };
    // One process reads every case in turn; each reading overwrites every field.
    std::vector<std::unique_ptr<Installation>> files;
    std::vector<Settings> expected;
    std::vector<std::string> args = {"prefscan.dll", "dumpToOutputWindow"};
    for (const Case& c : cases) {
        Settings s = installationSettings();
        c.change(s);
        files.push_back(std::make_unique<Installation>(imageOf(s)));
        expected.push_back(s);
        // Each case adds one init of its own file, then attributes 1 to 20, after the dump that
        // opens the run.
        args = thenEveryAttribute(concat(args, {"--then", "init", "--text", files.back()->Path()}));
    }
    SetupCallRun run = RunSetupCall(args);
    // Only the opening dump, called before any init, shows a message; no string form may add
    // another.
    EXPECT_EQ(run.messages(), std::vector<std::string>{"Error: must first call exported init function."});
    // One dump plus 21 calls per case.
    ASSERT_EQ(run.calls.size(), 1 + 21 * expected.size()) << run.err;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Case i's init is call 1 + 21i, and its attributes follow from call 2 + 21i.
        EXPECT_EQ(run.calls[1 + 21 * i].result, 1);
        expectAttributes(run, 2 + 21 * i, expected[i]);
    }
}

// A damaged file read after a good one: the fields before the damage take the second file's
// values, the others keep the first's; init still succeeds and nothing is shown.
TEST(PrefscanTest, DamagedFileKeepsTheFieldsNotReached) {
    const Settings first = installationSettings();
    const Settings second = otherSettings();
    const Bytes good = imageOf(second);
    // Copies the good image and overwrites bytes from offset at, counted from the start of the
    // file, where the class record lies.
    auto patched = [&](size_t at, std::vector<BYTE> with) {
        Bytes b = good;
        std::copy(with.begin(), with.end(), b.begin() + at);
        return b;
    };
    // Builds the image of the first nFields fields plus the next extra bytes of the full image, so
    // the file ends part way through field nFields. truncated(3, 1) keeps one byte of field index
    // 3, an Int.
    auto truncated = [&](size_t nFields, size_t extra) {
        Bytes b = imageOf(second, nFields);
        Bytes all = good;
        b.insert(b.end(), all.begin() + b.size(), all.begin() + b.size() + extra);
        return b;
    };
    // Builds the image of nFields fields followed by hand-made bytes. With 6, the tail stands
    // where field index 6, a string, would start, so each tail is read as a string's length form.
    auto followedBy = [&](size_t nFields, std::vector<BYTE> tail) {
        Bytes b = imageOf(second, nFields);
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // A class record naming a 64-character class, followed by the good image's bytes from offset
    // 18 onward.
    Bytes longName = {0xFF, 0xFF, 0x01, 0x00, 64, 0x00};
    longName.insert(longName.end(), 64, 'C');
    longName.insert(longName.end(), good.begin() + 18, good.end());

    // fromSecond counts fields from index 0: 8 means indexes 0 to 7 come from the second file and
    // the rest stay as the first file left them, and 0 means nothing of the damaged file was
    // taken.
    struct Case {
        const char* name;
        Bytes bytes;
        size_t fromSecond;   // fields taken from the second file
    } cases[] = {
        {"schema 0", patched(2, {0x00, 0x00}), 0},
        {"a later schema is read", patched(2, {0x02, 0x00}), 21},
        {"no class tag", patched(0, {0x00, 0x00}), 0},
        {"reference to a class not read", patched(0, {0x01, 0x80}), 0},
        {"another class name", patched(6, {'X'}), 0},
        {"class name in other case", patched(6, {'c'}), 0},
        {"class name of 64 characters", longName, 0},
        {"empty file", {}, 0},
        {"class record cut short", Bytes(good.begin(), good.begin() + 10), 0},
        {"ends after Language", imageOf(second, 8), 8},
        {"ends inside a number", truncated(3, 1), 3},
        {"ends inside a string", truncated(7, 3), 7},
        {"8-bit length beyond the end", followedBy(6, {200, 'a', 'b'}), 6},
        {"16-bit length beyond the end", followedBy(6, {0xFF, 0x00, 0x10, 'a'}), 6},
        {"32-bit length beyond the end", followedBy(6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}), 6},
        {"16-bit characters beyond the end",
         followedBy(6, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40, 'a', 0}), 6},
        {"two 16-bit markers", followedBy(6, {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0}), 6},
    };
    // One process reads the good file and then each damaged one in turn.
    Installation a(imageOf(first));
    // The Installations live until the run ends, so every folder still exists when the child reads
    // it.
    std::vector<std::unique_ptr<Installation>> files;
    std::vector<std::string> args = {"prefscan.dll", "dumpToOutputWindow"};
    for (const Case& c : cases) {
        // Each damaged file is read right after the good one, so fields not reached show the first
        // file's values and not those of an earlier case.
        files.push_back(std::make_unique<Installation>(c.bytes));
        args = thenEveryAttribute(
            concat(args, {"--then", "init", "--text", a.Path(), "--then", "init", "--text", files.back()->Path()}));
    }
    SetupCallRun run = RunSetupCall(args);
    EXPECT_EQ(run.messages(), std::vector<std::string>{"Error: must first call exported init function."})
        << "damage is not reported";
    // Each case has two inits and 20 attributes.
    const size_t perCase = 22;
    ASSERT_EQ(run.calls.size(), 1 + perCase * files.size()) << run.err;
    for (size_t i = 0; i < files.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        size_t at = 1 + perCase * i;
        // Both inits report success, the damaged one included.
        EXPECT_EQ(run.calls[at].result, 1);
        EXPECT_EQ(run.calls[at + 1].result, 1);
        Settings expected = first;
        // For example, "ends inside a number" with 3 expects indexes 0 to 2 from the second file
        // and index 3 onward from the first.
        for (size_t f = 0; f < c.fromSecond; ++f) expected[f] = second[f];
        expectAttributes(run, at + 2, expected);
    }
}

TEST(PrefscanTest, CallsBeforeInitAreRefused) {
    Installation inst(imageOf(installationSettings()));
    SetupCallRun run = RunSetupCall({"prefscan.dll", "getAttribute", "--num", "4", "--then", "dumpToOutputWindow",
                                     "--then", "init", "--text", inst.Path(), "--then", "dumpToOutputWindow",
                                     "--then", "getAttribute", "--num", "4"});
    ASSERT_EQ(run.calls.size(), 5u) << run.err;
    // Before init, getAttribute returns -1, number keeps the 4 passed in, and all 512 buffer bytes
    // keep the 0xCC they held before the call.
    EXPECT_EQ(run.calls[0].result, -1);
    EXPECT_EQ(run.calls[0].number, 4) << "nothing written";
    EXPECT_EQ(run.calls[0].buffer, std::vector<unsigned char>(512, 0xCC));
    // The dump returns 0 before init and 1 after it.
    EXPECT_EQ(run.calls[1].result, 0);
    EXPECT_EQ(run.calls[2].result, 1);
    EXPECT_EQ(run.calls[3].result, 1);
    EXPECT_EQ(run.calls[4].result, 2);
    // Attribute 4 is field index 3, an Int holding 90000 in installationSettings.
    EXPECT_EQ(run.calls[4].number, 90000);
    std::vector<std::string> expected(2, "Error: must first call exported init function.");
    // Two refusals show a message each: the early getAttribute and the first dump.
    EXPECT_EQ(run.messages(), expected);
}

TEST(PrefscanTest, InitFailures) {
    Installation good(imageOf(installationSettings()));
    TempFolder empty("prefscan-empty");
    const std::string missingFolder = empty.Path("not-there");

    // A folder that cannot be made current: reported, and the folder still counts as given.
    SetupCallRun run = RunSetupCall({"prefscan.dll", "init", "--text", missingFolder, "--then",
                                     "dumpToOutputWindow", "--then", "getAttribute", "--num", "4"});
    ASSERT_EQ(run.calls.size(), 3u) << run.err;
    // Although init returns 0, the calls after it act as after a successful init.
    EXPECT_EQ(run.calls[0].result, 0);
    EXPECT_EQ(run.calls[1].result, 1);
    EXPECT_EQ(run.calls[2].result, 2);
    EXPECT_EQ(run.calls[2].number, 0) << "fields start at zero";
    EXPECT_EQ(run.messages(), std::vector<std::string>{"Error changing directory to " + missingFolder});

    // No file: reported; the fields of an earlier reading stay.
    run = RunSetupCall({"prefscan.dll", "init", "--text", good.Path(), "--then", "init", "--text", empty.Path(),
                        "--then", "getAttribute", "--num", "8"});
    ASSERT_EQ(run.calls.size(), 3u) << run.err;
    // The second init fails, yet attribute 8 (field index 7) still reads the first file's
    // "English".
    EXPECT_EQ(run.calls[1].result, 0);
    EXPECT_EQ(run.calls[2].result, 1);
    // Reading stops at the first zero byte, which follows any text shorter than the attribute's 16
    // bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.calls[2].buffer.data())), "English");
    EXPECT_EQ(run.messages(), std::vector<std::string>{"Error: can't open Tessarin.cfg file"});

    // A file another program holds open without sharing cannot be opened either.
    {
        // shareExclusive holds the file while the child runs, so its open fails; leaving the block
        // releases it.
        CFile held(good.folder.Path("tessarin.cfg").c_str(), CFile::modeRead | CFile::shareExclusive);
        run = RunSetupCall({"prefscan.dll", "init", "--text", good.Path()});
    }
    // The message is the same as for a missing file, so the two failures are not told apart.
    ASSERT_EQ(run.calls.size(), 1u) << run.err;
    EXPECT_EQ(run.calls[0].result, 0);
    EXPECT_EQ(run.messages(), std::vector<std::string>{"Error: can't open Tessarin.cfg file"});

    // An empty folder name is no folder: the library stays uninitialised.
    run = RunSetupCall({"prefscan.dll", "init", "--text", "", "--then", "dumpToOutputWindow"});
    ASSERT_EQ(run.calls.size(), 2u) << run.err;
    EXPECT_EQ(run.calls[0].result, 0);
    // Both calls return 0, and two messages show: the directory error with nothing after "to ",
    // then the dump's refusal.
    EXPECT_EQ(run.calls[1].result, 0);
    EXPECT_EQ(run.messages(), (std::vector<std::string>{"Error changing directory to ",
                                                        "Error: must first call exported init function."}));
}

TEST(PrefscanTest, LaunchProcessAndWaitRunsInTheInitFolder) {
    Installation inst(imageOf(installationSettings()));
    SetupCallRun run = RunSetupCall({"prefscan.dll", "init", "--text", inst.Path(), "--then", "LaunchProcessAndWait",
                                     "--text", "cmd.exe /c echo launched> launched.txt"});
    ASSERT_EQ(run.calls.size(), 2u) << run.err;
    EXPECT_EQ(run.calls[1].result, 1);
    EXPECT_EQ(run.err, "");
    // INVALID_FILE_ATTRIBUTES would mean the file is absent.
    EXPECT_NE(GetFileAttributesA(inst.folder.Path("launched.txt").c_str()), INVALID_FILE_ATTRIBUTES);

    const std::string missing = inst.folder.Path("no-such-program.exe");
    // Without init the launch is still tried; a missing program gives 0 and a message quoting the
    // command text.
    run = RunSetupCall({"prefscan.dll", "LaunchProcessAndWait", "--text", missing});
    ASSERT_EQ(run.calls.size(), 1u) << run.err;
    EXPECT_EQ(run.calls[0].result, 0);
    EXPECT_EQ(run.messages(), std::vector<std::string>{"Error: could not run the program \"" + missing + "\""});
}

TEST(PrefscanTest, PrintDriverFolderIsTheSystems) {
    BYTE expected[255] = {};
    DWORD needed = 0;
    // The expected folder comes from the same system call with a 255-byte buffer, level 1, the
    // local machine and the default environment.
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, expected, sizeof expected, &needed));
    SetupCallRun run = RunSetupCall({"prefscan.dll", "GetPrintDriverDir"});
    ASSERT_EQ(run.calls.size(), 1u) << run.err;
    EXPECT_NE(run.calls[0].result, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.calls[0].buffer.data())),
              std::string(reinterpret_cast<const char*>(expected)));
    // Byte 255 still holds 0xCC, so nothing was written past the first 255 bytes.
    EXPECT_EQ(run.calls[0].buffer[255], 0xCC) << "255 bytes written";
}

} // namespace
