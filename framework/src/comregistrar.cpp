// Registry scripts: parsed and applied to the registry, or their entries removed.
#include "fwcom.h"
#include <cctype>
#include <memory>

namespace fw {
namespace {

// Holds the value given after '='. present records that one was given, and type chooses which
// field setValue writes: text for REG_SZ, number for REG_DWORD.
struct RegValue {
    bool present = false;
    DWORD type = REG_SZ;
    CString text;
    DWORD number = 0;
};

// One parsed entry. It is a key, with an optional default value and child entries, or a named
// value when isValue is set. flag controls deletion on register and unregister. Children are owned
// through unique_ptr, so destroying a root frees its whole subtree.
struct RegNode {
    enum Flag { Normal, NoRemove, ForceRemove } flag = Normal;
    bool isValue = false;        // "val Name = ..." inside a key
    CString name;
    RegValue value;
    std::vector<std::unique_ptr<RegNode>> children;
};

// Recursive-descent parser over NUL-terminated text. m_p is the read cursor that Token advances.
// m_ok is cleared on a lexical error (an unterminated quote or GUID brace), and Token then returns
// false as if the text had ended. The replacement pairs are held by reference, so their vector
// must outlive the parser.
class ScriptParser {
public:
    ScriptParser(const char* text, const std::vector<std::pair<CString, CString>>& repl)
        : m_p(text), m_repl(repl) {}

    // Each root: its predefined key and the keys below it.
    bool Parse(std::vector<std::pair<HKEY, std::unique_ptr<RegNode>>>& roots) {
        CString tok;
        // The loop ends when Token finds no more text. Returning m_ok then turns a lexical error
        // into failure rather than an early success.
        while (Token(tok)) {
            HKEY root = RootKey(tok);
            if (!root) return false;
            auto node = std::make_unique<RegNode>();
            // The root node is never handed to registerNode or unregisterNode: callers process
            // only its children. So the predefined key itself is neither created nor deleted.
            node->flag = RegNode::NoRemove;
            if (!Token(tok) || tok != "{") return false;
            if (!ParseBody(*node)) return false;
            roots.emplace_back(root, std::move(node));
        }
        return m_ok;
    }

private:
    // Matches the short or long root name case-insensitively. Any other word gives nullptr, which
    // makes Parse fail.
    static HKEY RootKey(const CString& t) {
        if (t.CompareNoCase("HKCR") == 0 || t.CompareNoCase("HKEY_CLASSES_ROOT") == 0) return HKEY_CLASSES_ROOT;
        if (t.CompareNoCase("HKCU") == 0 || t.CompareNoCase("HKEY_CURRENT_USER") == 0) return HKEY_CURRENT_USER;
        if (t.CompareNoCase("HKLM") == 0 || t.CompareNoCase("HKEY_LOCAL_MACHINE") == 0) return HKEY_LOCAL_MACHINE;
        if (t.CompareNoCase("HKU") == 0 || t.CompareNoCase("HKEY_USERS") == 0) return HKEY_USERS;
        return nullptr;
    }

    // After "{": entries up to the matching "}".
    bool ParseBody(RegNode& parent) {
        CString tok;
        while (Token(tok)) {
            if (tok == "}") return true;
            auto node = std::make_unique<RegNode>();
            // An optional prefix word is consumed first, and a name token must then follow it.
            // Prefixes match case-insensitively.
            if (tok.CompareNoCase("NoRemove") == 0) { node->flag = RegNode::NoRemove; if (!Token(tok)) return false; }
            else if (tok.CompareNoCase("ForceRemove") == 0) { node->flag = RegNode::ForceRemove; if (!Token(tok)) return false; }
            else if (tok.CompareNoCase("val") == 0) { node->isValue = true; if (!Token(tok)) return false; }
            // A structural token where a name belongs is a syntax error. For example, 'ForceRemove
            // {' with a space after the brace fails here, while a brace followed by a hex digit is
            // a GUID name.
            if (tok == "{" || tok == "}" || tok == "=") return false;
            node->name = tok;
            // One-token lookahead. Token has no way to unread, so the cursor is saved and restored
            // when the next token is not '='.
            const char* save = m_p;
            if (Token(tok) && tok == "=") {
                if (!ParseValue(node->value)) return false;
            } else {
                m_p = save;
            }
            // A val entry must carry a value; 'val Name' alone is rejected.
            if (node->isValue && !node->value.present) return false;
            // Only keys may open a child block. A value entry never looks ahead for '{'.
            if (!node->isValue) {
                save = m_p;
                if (Token(tok) && tok == "{") {
                    if (!ParseBody(*node)) return false;
                } else {
                    m_p = save;
                }
            }
            parent.children.push_back(std::move(node));
        }
        return false;   // the text ended inside braces
    }

    // Reads a type letter and a data token. 's' keeps the text as it is. 'd' parses with strtoul
    // base 0, so '0x10', '010' and '16' give 16, 8 and 16.
    bool ParseValue(RegValue& v) {
        CString kind, data;
        if (!Token(kind) || !Token(data)) return false;
        v.present = true;
        if (kind.CompareNoCase("s") == 0) { v.type = REG_SZ; v.text = data; return true; }
        if (kind.CompareNoCase("d") == 0) {
            char* end = nullptr;
            v.type = REG_DWORD;
            v.number = static_cast<DWORD>(strtoul(data, &end, 0));
            // Succeeds only when the whole non-empty token was consumed; 'd 12x' fails because end
            // points at 'x'.
            return end && *end == '\0' && data.GetLength() > 0;
        }
        // Any type letter other than s or d fails the parse.
        return false;
    }

    // Next token: a brace, "=", a quoted text (quotes doubled inside) or a word; a word that
    // starts with "{" directly followed by a hex digit runs to its "}" (a GUID key name).
    bool Token(CString& out) {
        // Leading whitespace is skipped. Running out of text returns false but leaves m_ok set,
        // which means a clean end.
        out.Empty();
        while (*m_p && isspace(static_cast<unsigned char>(*m_p))) ++m_p;
        if (!*m_p) return false;
        char c = *m_p;
        // A '{' directly followed by a hex digit starts a GUID name. The span through the first
        // '}' becomes one token, braces included, so it is not taken as a block opener.
        if (c == '{' && isxdigit(static_cast<unsigned char>(m_p[1]))) {
            const char* end = strchr(m_p, '}');
            // A GUID brace that never closes is a lexical error.
            if (!end) { m_ok = false; return false; }
            out = Substitute(CString(m_p, static_cast<int>(end - m_p + 1)));
            m_p = end + 1;
            return true;
        }
        if (c == '{' || c == '}' || c == '=') { out = CString(c); ++m_p; return true; }
        // In quoted text, two single quotes stand for one, so 'it''s' yields it's. Whitespace,
        // braces and '=' are kept as text.
        if (c == '\'') {
            CString raw;
            ++m_p;
            for (;;) {
                // The text ending before the closing quote is an error.
                if (!*m_p) { m_ok = false; return false; }
                if (*m_p == '\'') {
                    if (m_p[1] == '\'') { raw += '\''; m_p += 2; continue; }
                    ++m_p;
                    break;
                }
                raw += *m_p++;
            }
            // Substitution runs on the unquoted content, so %KEY% also works inside quotes.
            out = Substitute(raw);
            return true;
        }
        // A bare word stops at whitespace, a brace, '=' or a quote, so Name=s splits into Name, =
        // and s.
        const char* start = m_p;
        while (*m_p && !isspace(static_cast<unsigned char>(*m_p)) && *m_p != '{' && *m_p != '}' && *m_p != '=' && *m_p != '\'')
            ++m_p;
        out = Substitute(CString(start, static_cast<int>(m_p - start)));
        return true;
    }

    // Replaces each %KEY% with the first pair whose key matches case-insensitively. '%%' yields a
    // single '%'. An unknown %KEY% is copied with its percent signs, and a '%' with no partner is
    // copied as is. For example, with the pair (MODULE, lib.dll), 'p=%MODULE%' becomes
    // 'p=lib.dll'.
    CString Substitute(const CString& in) const {
        CString r;
        for (int i = 0; i < in.GetLength(); ++i) {
            char c = in[i];
            if (c != '%') { r += c; continue; }
            int close = in.Find('%', i + 1);
            if (close < 0) { r += c; continue; }
            CString key = in.Mid(i + 1, close - i - 1);
            if (key.IsEmpty()) { r += '%'; i = close; continue; }
            bool found = false;
            for (auto& rp : m_repl)
                if (rp.first.CompareNoCase(key) == 0) { r += rp.second; found = true; break; }
            if (!found) r += in.Mid(i, close - i + 1);
            // Scanning resumes after the closing '%', so inserted text is never scanned again.
            i = close;
        }
        return r;
    }

    const char* m_p;
    const std::vector<std::pair<CString, CString>>& m_repl;
    bool m_ok = true;
};

// A DWORD is written as four bytes, and a string's size counts its terminating NUL. A null name
// writes the key's default value.
LONG setValue(HKEY key, const char* name, const RegValue& v) {
    if (v.type == REG_DWORD)
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.number), sizeof(DWORD));
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.GetString()),
                          static_cast<DWORD>(v.text.GetLength() + 1));
}

// Declared ahead because registerChildren and registerNode call each other.
HRESULT registerNode(HKEY parent, const RegNode& node);

// Values are set on key and subkeys are created under it. The first failure is returned at once,
// and everything written before it stays.
HRESULT registerChildren(HKEY key, const RegNode& node) {
    for (auto& c : node.children) {
        if (c->isValue) {
            LONG r = setValue(key, c->name, c->value);
            if (r != ERROR_SUCCESS) return HRESULT_FROM_WIN32(r);
            continue;
        }
        HRESULT hr = registerNode(key, *c);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT registerNode(HKEY parent, const RegNode& node) {
    // ForceRemove clears any existing tree, so the key is rebuilt with only the script's contents.
    // The result is ignored because the key may not exist yet.
    if (node.flag == RegNode::ForceRemove) RegDeleteTreeA(parent, node.name);
    HKEY key = nullptr;
    // RegCreateKeyExA also opens the key when it already exists, so registering twice is not an
    // error.
    LONG r = RegCreateKeyExA(parent, node.name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS) return HRESULT_FROM_WIN32(r);
    HRESULT hr = S_OK;
    // A value given on a key itself goes to that key's default (unnamed) value.
    if (node.value.present) {
        r = setValue(key, nullptr, node.value);
        if (r != ERROR_SUCCESS) hr = HRESULT_FROM_WIN32(r);
    }
    if (SUCCEEDED(hr)) hr = registerChildren(key, node);
    // The handle is closed on every path once creation succeeded, including a failure among the
    // children.
    RegCloseKey(key);
    return hr;
}

// Removes what the script wrote: a NoRemove key stays (its children are visited), a ForceRemove
// key goes whole, any other key goes once its listed children are gone and it has no subkeys.
void unregisterChildren(HKEY key, const RegNode& node);

void unregisterNode(HKEY parent, const RegNode& node) {
    if (node.flag == RegNode::ForceRemove) {
        RegDeleteTreeA(parent, node.name);
        return;
    }
    HKEY key = nullptr;
    // A key that cannot be opened, for instance because it is already gone, is skipped along with
    // everything listed under it.
    if (RegOpenKeyExA(parent, node.name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    unregisterChildren(key, node);
    // Subkeys are counted after the listed children were removed. A key that held only the
    // script's subkeys is therefore empty and goes, while one with other subkeys stays. Values are
    // not counted, so unlisted values do not keep a key alive.
    DWORD subkeys = 0;
    LONG r = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr);
    RegCloseKey(key);
    // NoRemove keys reach this point too, so their children get visited, but the flag check keeps
    // the keys themselves.
    if (node.flag == RegNode::Normal && r == ERROR_SUCCESS && subkeys == 0) RegDeleteTreeA(parent, node.name);
}

void unregisterChildren(HKEY key, const RegNode& node) {
    for (auto& c : node.children) {
        // Listed values are deleted one by one, and failures are ignored.
        if (c->isValue) RegDeleteValueA(key, c->name);
        else unregisterNode(key, *c);
    }
}

} // namespace

// Pairs are only appended. Substitute takes the first match, so adding an existing key again does
// not change lookups.
void ComRegistrar::AddReplacement(const char* lpszKey, const char* lpszItem) {
    m_replacements.push_back(Replacement{CString(lpszKey), CString(lpszItem)});
}

// The whole script is parsed before the registry is touched, so a syntax error writes nothing.
HRESULT ComRegistrar::RegisterText(const char* lpszScript, BOOL bRegister) {
    if (!lpszScript) return E_POINTER;
    std::vector<std::pair<CString, CString>> repl;
    // The pairs are copied into the form the parser takes. This vector outlives the parser, which
    // holds a reference to it.
    for (auto& r : m_replacements) repl.emplace_back(r.key, r.item);
    std::vector<std::pair<HKEY, std::unique_ptr<RegNode>>> roots;
    ScriptParser parser(lpszScript, repl);
    // Every parse failure, including an unknown root name, is reported as DISP_E_EXCEPTION.
    if (!parser.Parse(roots)) return DISP_E_EXCEPTION;
    for (auto& root : roots) {
        if (bRegister) {
            // Registration stops at the first failing root, and roots already done stay written.
            HRESULT hr = registerChildren(root.first, *root.second);
            if (FAILED(hr)) return hr;
        } else {
            // Removal reports no errors, so a script that parses always yields S_OK here.
            unregisterChildren(root.first, *root.second);
        }
    }
    return S_OK;
}

// Looks up the script by resource id and type in hModule, then runs it through RegisterText. A
// missing or unloadable resource returns the system error as an HRESULT.
HRESULT ComRegistrar::ResourceRegister(HMODULE hModule, UINT nResId, const char* lpszType, BOOL bRegister) {
    HRSRC res = FindResourceA(hModule, MAKEINTRESOURCEA(nResId), lpszType);
    if (!res) return HRESULT_FROM_WIN32(GetLastError());
    HGLOBAL mem = LoadResource(hModule, res);
    DWORD size = SizeofResource(hModule, res);
    const char* data = mem ? static_cast<const char*>(LockResource(mem)) : nullptr;
    if (!data) return HRESULT_FROM_WIN32(GetLastError());
    // The resource need not end with a NUL.
    CString script(data, static_cast<int>(size));
    return RegisterText(script, bRegister);
}

} // namespace fw
