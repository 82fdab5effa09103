// Registry scripts applied to and removed from a key of the test's own.
#include <gtest/gtest.h>
#include <string>
#include "fwcom.h"

namespace {

// Each test works under a key named after the process id, deleted both before and after, so a
// failed run leaves nothing for the next.
class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = "Software\\TessFwcomTest-" + std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str());
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str()); }

    // Wraps the body in HKCU, Software and the test key, both marked NoRemove so unregistering
    // keeps them. substr(9) drops "Software\\" (nine characters) to leave the test key's own name.
    std::string Script(const std::string& body) const {
        return "HKCU\n{\n NoRemove Software\n {\n  NoRemove " + root.substr(9) + "\n  {\n" + body + "  }\n }\n}\n";
    }
    // sub is a path suffix starting with a backslash, or empty for the test key itself.
    bool Exists(const std::string& sub) const {
        HKEY h;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, (root + sub).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
        RegCloseKey(h);
        return true;
    }
    std::string Text(const std::string& sub, const char* value = nullptr) const {
        char buf[512] = {};
        DWORD size = sizeof buf;
        LONG r = RegGetValueA(HKEY_CURRENT_USER, (root + sub).c_str(), value, RRF_RT_REG_SZ, nullptr, buf, &size);
        return r == ERROR_SUCCESS ? buf : "<none>";
    }
    // Returns 0 when the value cannot be read.
    DWORD Number(const std::string& sub, const char* value) const {
        DWORD v = 0, size = sizeof v;
        RegGetValueA(HKEY_CURRENT_USER, (root + sub).c_str(), value, RRF_RT_REG_DWORD, nullptr, &v, &size);
        return v;
    }
    // An ASSERT here returns only from this helper, not from the test.
    void CreateKey(const std::string& sub) const {
        HKEY h;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (root + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &h, nullptr));
        RegCloseKey(h);
    }

    std::string root;
};

TEST_F(RegistrarTest, RegistersWithReplacementsAndRemovesWhatItWrote) {
    const std::string script = Script(
        "   ForceRemove {6D5A4658-57A2-11D1-95CA-00C04FB9680C} = s 'it''s %MODULE%'\n"
        "   {\n"
        "    val Count = d 42\n"
        "    val Percent = s '100%%'\n"
        "    InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }\n"
        "   }\n"
        "   Shared = s 'mine'\n"
        "   {\n"
        "    Leaf\n"
        "   }\n");
    // A subkey the script does not name, to show that ForceRemove clears the key before writing
    // it.
    CreateKey("\\{6D5A4658-57A2-11D1-95CA-00C04FB9680C}\\Stale");
    // A key the script does not write, under a key it does write.
    CreateKey("\\Shared\\Foreign");

    fw::ComRegistrar reg;
    reg.AddReplacement("MODULE", "C:\\x\\TAESvr.dll");
    // TRUE registers the script; the FALSE call below unregisters the same script.
    ASSERT_EQ(S_OK, reg.RegisterText(script.c_str(), TRUE));
    const std::string guid = "\\{6D5A4658-57A2-11D1-95CA-00C04FB9680C}";
    EXPECT_FALSE(Exists(guid + "\\Stale"));   // replaced whole
    // The doubled quote becomes one quote, and %MODULE% becomes the replacement text.
    EXPECT_EQ("it's C:\\x\\TAESvr.dll", Text(guid));
    EXPECT_EQ(42u, Number(guid, "Count"));
    // %% becomes a single percent sign.
    EXPECT_EQ("100%", Text(guid, "Percent"));
    EXPECT_EQ("C:\\x\\TAESvr.dll", Text(guid + "\\InprocServer32"));
    EXPECT_EQ("Apartment", Text(guid + "\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ("mine", Text("\\Shared"));
    EXPECT_TRUE(Exists("\\Shared\\Leaf"));

    // Unregistering removes what the script names, except NoRemove keys and keys that still hold
    // subkeys it did not write.
    ASSERT_EQ(S_OK, reg.RegisterText(script.c_str(), FALSE));
    EXPECT_FALSE(Exists(guid));
    EXPECT_FALSE(Exists("\\Shared\\Leaf"));
    EXPECT_TRUE(Exists("\\Shared\\Foreign"));   // a key that still has other subkeys stays
    EXPECT_TRUE(Exists(""));                    // NoRemove
}

TEST_F(RegistrarTest, MalformedScriptWritesNothing) {
    // Each body has one fault: an unclosed string, an unknown value type, a bad digit in a number,
    // an unclosed brace, a value with no name, and a named value with no type or data.
    const char* bodies[] = {
        "   Key = s 'unterminated\n",
        "   Key = x 'unknown type'\n",
        "   Key = d 12z\n",
        "   Key {\n",
        "   val = s 'no name'\n",
        "   val Named\n",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        fw::ComRegistrar reg;
        EXPECT_TRUE(FAILED(reg.RegisterText(Script(body).c_str(), TRUE)));
        // The test key was deleted in SetUp and is still missing, so the script is checked in full
        // before any key, even a NoRemove one, is written.
        EXPECT_FALSE(Exists(""));
    }
    fw::ComRegistrar reg;
    // An unknown root key name is refused as well.
    EXPECT_TRUE(FAILED(reg.RegisterText("HKXX { Key }", TRUE)));
}

} // namespace
