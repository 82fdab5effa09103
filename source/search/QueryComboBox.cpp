/*
 * Edit-line combo boxes that offer words to complete the word at the caret. CAutoCompleteComboBox
 * holds the match list and the popup that shows it. OnCharTyped opens the popup with m_matches,
 * and a choice made by key or by message replaces the word before the caret through Complete.
 * CHistoryComboBox keeps entered texts in numbered values under a per-control key in
 * HKEY_CURRENT_USER, and after each edit change it feeds the character left of the caret to
 * OnCharTyped. CKeywordComboBox offers field labels after a term and connectors after a label,
 * pairs typed parentheses, and hands the whole line to the query-line splitter and validator
 * together with its upper-cased words.
 */
#include "QueryComboBox.h"
#include "QueryLine.h"
#include "RegistryKey.h"
#include "resource.h"

namespace {

// Only ASCII letters and digits count: a blank, bracket, "*" or non-ASCII letter ends a word.
bool isWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool contains(const CStringArray& list, const CString& word) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i] == word) return true;
    return false;
}

// The fixed text of the full-text label after which the proximity connector is offered.
const char kNearLabel[] = "IN TEXT";

} // namespace

// ------------------------------------------------------------------ auto-completion

CAutoCompleteComboBox::~CAutoCompleteComboBox() { CloseCompletionList(); }

CString CAutoCompleteComboBox::GetText() const {
    CString text;
    // Empty while the control has no window.
    if (m_hWnd) GetWindowText(text);
    return text;
}

int CAutoCompleteComboBox::GetCaret() {
    int start = 0, end = 0;
    // The selection's end is the caret when nothing is selected.
    GetEditSel(&start, &end);
    return end;
}

void CAutoCompleteComboBox::SetTextAndCaret(const CString& text, int nCaret) {
    // OnEditChange returns at once while this flag is set, so text put in here is not taken as
    // typing.
    m_bSettingText = 1;
    SetWindowText(text);
    SetEditSel(nCaret, nCaret);
    m_bSettingText = 0;
}

// Example: "title pu" with nEnd 8 gives 6, the start of "pu".
int CAutoCompleteComboBox::WordStart(const CString& text, int nEnd) {
    int start = nEnd;
    while (start > 0 && isWordChar(text[start - 1])) --start;
    return start;
}

void CAutoCompleteComboBox::OpenCompletionList() {
    // At most one popup exists: an old one is closed first, and a new one is kept only when Create
    // succeeds, so a null pointer means no popup is open.
    CloseCompletionList();
    auto list = std::make_unique<CWordCompletionList>();
    if (!list->Create(this, m_matches)) return;
    m_pCompletionList = std::move(list);
}

void CAutoCompleteComboBox::CloseCompletionList() {
    if (!m_pCompletionList) return;
    // The window is closed before the object that holds it is released.
    if (m_pCompletionList->m_hWnd) m_pCompletionList->SendMessage(WM_CLOSE);
    m_pCompletionList.reset();
}

void CAutoCompleteComboBox::ReplaceBeforeCaret(int nStart, int nCaret, const CString& entry) {
    CString text = GetText();
    // Example: "ti x" with nStart 0, nCaret 2 and entry "TITLE" becomes "TITLE x", with the caret
    // at 5, just behind the entry.
    if (nCaret > text.GetLength()) nCaret = text.GetLength();
    CString result = text.Left(nStart) + entry + text.Mid(nCaret);
    SetTextAndCaret(result, nStart + entry.GetLength());
}

// The plain completion offers m_words when the trigger character is typed; the query line
// uses the keyword completion below instead.
BYTE CAutoCompleteComboBox::OnCharTyped(int ch) {
    try {
        // With no popup open, only the trigger character opens one, offering every word; while one
        // is open, each character goes to it to narrow or end the choice.
        if (!m_pCompletionList) {
            if (m_chTrigger != 0 && ch == m_chTrigger && !m_words.IsEmpty()) {
                m_matches.Copy(m_words);
                OpenCompletionList();
            }
        } else {
            m_pCompletionList->UpdateFromEdit(ch);
        }
    } catch (...) {
    }
    return 1;
}

void CAutoCompleteComboBox::Complete(int index) {
    try {
        if (index >= 0 && index < m_matches.GetSize()) {
            CString text = GetText();
            int caret = GetCaret();
            ReplaceBeforeCaret(WordStart(text, caret), caret, m_matches[index]);
        }
    } catch (...) {
    }
    // Closed even when the index was out of range or the replacement failed.
    CloseCompletionList();
}

CString CAutoCompleteComboBox::GetCurrentWord() {
    CString text = GetText();
    int caret = GetCaret();
    if (caret > text.GetLength()) caret = text.GetLength();
    // The word from its start up to the caret, upper-cased: "in te" with the caret at the end
    // gives "TE".
    CString word = text.Mid(WordStart(text, caret), caret - WordStart(text, caret));
    word.MakeUpper();
    return word;
}

BOOL CAutoCompleteComboBox::PreTranslateMessage(MSG* pMsg) {
    try {
        // While the popup is open, Down and Up move its selection and Tab or Return take the
        // selected entry; these keys then never reach the edit line.
        if (pMsg->message == WM_KEYDOWN && m_pCompletionList) {
            switch (pMsg->wParam) {
            case VK_DOWN: m_pCompletionList->SelectNext(); return TRUE;
            case VK_UP: m_pCompletionList->SelectPrevious(); return TRUE;
            case VK_TAB:
            case VK_RETURN: Complete(m_pCompletionList->GetSelection()); return TRUE;
            default: break;
            }
        }
        if (pMsg->hwnd == m_hWnd && pMsg->message == WM_COMPLETION_CHOSEN) {
            // The message carries the chosen entry's index in wParam.
            Complete((int)pMsg->wParam);
            return TRUE;
        }
        if (pMsg->hwnd == m_hWnd && pMsg->message == WM_COMPLETION_NO_MATCH) {
            CloseCompletionList();
            return TRUE;
        }
    } catch (...) {
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

// ------------------------------------------------------------------ history

BEGIN_MESSAGE_MAP(CHistoryComboBox, CAutoCompleteComboBox)
    ON_CONTROL_REFLECT(CBN_EDITCHANGE, OnEditChange)
END_MESSAGE_MAP()

void CHistoryComboBox::GetEditSel(int* pStart, int* pEnd) {
    // CB_GETEDITSEL packs the start into the low word and the end into the high word.
    DWORD sel = (DWORD)SendMessage(CB_GETEDITSEL);
    if (pStart) *pStart = LOWORD(sel);
    if (pEnd) *pEnd = HIWORD(sel);
}

void CHistoryComboBox::SetEditSel(int nStart, int nEnd) { SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStart, nEnd)); }

CString CHistoryComboBox::GetHistoryKey() const {
    CWinApp* pApp = AfxGetApp();
    CWnd* pParent = GetParent();
    CString key;
    // Example: application name "App", parent ID 100 and control ID 1001 give
    // "Software\App\100\1001"; an absent application name leaves that part empty.
    key.Format("Software\\%s\\%d\\%d", pApp && pApp->m_pszAppName ? pApp->m_pszAppName : "",
               pParent ? pParent->GetDlgCtrlID() : 0, GetDlgCtrlID());
    return key;
}

void CHistoryComboBox::LoadHistory() {
    while (GetCount() > 0) DeleteString(0);
    try {
        CRegistryKey key;
        if (!key.Open(HKEY_CURRENT_USER, GetHistoryKey(), KEY_READ)) return;
        for (int n = 1; n <= m_nMaxEntries; ++n) {
            CString name, value;
            name.Format("%d", n);
            // Values "1" up to m_nMaxEntries are read in that order; missing values, and values
            // left empty once trailing blanks are trimmed, are passed over.
            if (!key.QueryString(name, value, 1024)) continue;
            value.TrimRight();
            if (!value.IsEmpty()) AddString(value);
        }
    } catch (...) {
    }
}

void CHistoryComboBox::AddToHistory() {
    CString text = GetText();
    text.TrimLeft();
    // Only leading blanks are trimmed; a text made of blanks alone is not stored.
    if (text.IsEmpty()) return;
    try {
        CRegistryKey key;
        if (key.Create(HKEY_CURRENT_USER, GetHistoryKey(), KEY_ALL_ACCESS)) {
            // The history fills from "N" downwards, so that a listing from "1" up shows the newest
            // first; an older copy of the same text stays where it is.
            bool written = false;
            // Example with 3 entries: the first text goes to "3", the next to "2", then to "1". A
            // text equal to a value met on the way down to the first free slot ends the call with
            // nothing written and no reload.
            for (int n = m_nMaxEntries; n >= 1 && !written; --n) {
                CString name, value;
                name.Format("%d", n);
                if (!key.QueryString(name, value, 1024)) {
                    key.SetString(name, text);
                    written = true;
                } else if (value == text) {
                    return;
                }
            }
            if (!written) {
                // Full: every entry moves up by one, the one under "N" drops out.
                for (int m = m_nMaxEntries; m >= 2; --m) {
                    CString name, older, value;
                    name.Format("%d", m);
                    older.Format("%d", m - 1);
                    if (key.QueryString(older, value, 1024)) key.SetString(name, value);
                    else ::RegDeleteValueA(key, name);
                }
                key.SetString("1", text);
            }
        }
    } catch (...) {
    }
    // Reloaded so that the list shows the stored order; failures above are swallowed, and the list
    // shows whatever the key holds.
    LoadHistory();
}

void CHistoryComboBox::ClearHistory() {
    CString path = GetHistoryKey();
    {
        CRegistryKey key;
        if (key.Open(HKEY_CURRENT_USER, path, KEY_READ | KEY_WRITE)) {
            ::RegDeleteTreeA(key, nullptr);
            key.Close();
            ::RegDeleteKeyA(HKEY_CURRENT_USER, path);
        }
    }
    LoadHistory();
}

void CHistoryComboBox::SetMaxEntries(int n) {
    // Values above a lowered count stay in the key, but they are no longer read or written.
    m_nMaxEntries = n;
    LoadHistory();
}

void CHistoryComboBox::OnEditChange() {
    if (m_bSettingText) return;
    try {
        int caret = GetCaret();
        // The character left of the caret is taken as the one just typed; with the caret at 0 or
        // past the text there is nothing to pass on.
        if (caret <= 0) return;
        CString text = GetText();
        if (caret > text.GetLength()) return;
        char ch = text[caret - 1];
        if (ch == '(') {
            // The "(" is typed again by OnCharTyped as a pair.
            text.Delete(caret - 1);
            SetTextAndCaret(text, caret - 1);
        }
        OnCharTyped((unsigned char)ch);
    } catch (...) {
    }
}

// ------------------------------------------------------------------ keyword completion

CKeywordComboBox::CKeywordComboBox() {
    try {
        // Each word is upper-cased, as GetCurrentWord returns words; m_connectorsNoNear holds the
        // same connectors without the near one.
        for (UINT id : {IDS_CONNECTOR_AND, IDS_CONNECTOR_OR, IDS_CONNECTOR_NEAR}) {
            CString word;
            word.LoadString(id);
            word.MakeUpper();
            m_connectors.Add(word);
            if (id != IDS_CONNECTOR_NEAR) m_connectorsNoNear.Add(word);
        }
        for (UINT id : {IDS_FIELD_FULL_TEXT, IDS_FIELD_TITLE, IDS_FIELD_NUMBER}) {
            CString word;
            word.LoadString(id);
            word.MakeUpper();
            m_fieldLabels.Add(word);
        }
    } catch (...) {
    }
}

BYTE CKeywordComboBox::OnCharTyped(int ch) {
    try {
        // Example: "a" with the caret at 1 becomes "a()" with the caret at 2, between the
        // brackets.
        if (ch == '(' && m_bAutoParen) {
            CString text = GetText();
            int caret = GetCaret();
            if (caret > text.GetLength()) caret = text.GetLength();
            SetTextAndCaret(text.Left(caret) + "()" + text.Mid(caret), caret + 1);
            return 0;
        }
        if (ch == ' ') {
            // A space while the popup is open neither opens it again nor filters it.
            if (m_pCompletionList) return 1;
            CString word = GetCurrentWord();
            CString trimmed = word;
            if (trimmed.Trim().IsEmpty()) return 1;
            bool label = contains(m_fieldLabels, word);
            bool term = !label && !contains(m_connectors, word);
            // Only after the label equal to kNearLabel are all three connectors offered; after the
            // other labels the near connector is left out. A word that is neither a label nor a
            // connector counts as a term and is offered the labels.
            if (label) m_matches.Copy(word == kNearLabel ? m_connectors : m_connectorsNoNear);
            else if (term) m_matches.Copy(m_fieldLabels);
            // After a connector nothing is offered.
            if (label || term) OpenCompletionList();
            return 1;
        }
        // Any other character goes to an open popup to narrow its choice.
        if (m_pCompletionList) m_pCompletionList->UpdateFromEdit(ch);
    } catch (...) {
    }
    return 1;
}

CString CKeywordComboBox::GetCurrentWord() {
    CString text = GetText();
    int caret = GetCaret();
    if (caret > text.GetLength()) caret = text.GetLength();
    int end = caret;
    while (end > 0 && !isWordChar(text[end - 1])) --end;
    if (end == 0) return CString();
    int start = WordStart(text, end);
    CString word = text.Mid(start, end - start);
    word.MakeUpper();
    // Two-word labels are seen as one word.
    if (start > 0 && text[start - 1] == ' ' && !contains(m_connectors, word) && !contains(m_fieldLabels, word)) {
        // Example: "pump in text " gives "TEXT" first; where that alone is neither a connector nor
        // a label, the word before it is added, giving "IN TEXT".
        int before = WordStart(text, start - 1);
        word = text.Mid(before, end - before);
        word.MakeUpper();
    }
    return word;
}

void CKeywordComboBox::Complete(int index) {
    try {
        if (index >= 0 && index < m_matches.GetSize()) {
            CString text = GetText();
            int caret = GetCaret();
            if (caret > text.GetLength()) caret = text.GetLength();
            const CString entry = m_matches[index];
            int start = WordStart(text, caret);
            CString partial = text.Mid(start, caret - start);
            int blank = entry.Find(' ');
            if (blank >= 0 && start > 0 && text[start - 1] == ' ') {
                // "in t" with the label "IN TEXT" offered: the label replaces both words.
                CString firstWord = entry.Left(blank);
                int before = start - 1;
                while (before > 0 && text[before - 1] != ' ') --before;
                CString previous = text.Mid(before, start - 1 - before);
                previous.MakeUpper();
                // Example: "in t" with "IN TEXT" chosen: "t" is not within "IN" and the word
                // before it is "in", so start moves back to 0 and the line becomes "IN TEXT". When
                // the partial word occurs within the first word, only the partial word is
                // replaced.
                if (firstWord.Find(partial) < 0 && previous == firstWord) start = before;
            }
            ReplaceBeforeCaret(start, caret, entry);
        }
    } catch (...) {
    }
    CloseCompletionList();
}

void CKeywordComboBox::SplitQuery(CStringArray& terms, CStringArray& labels, CStringArray& connectors) {
    // The splitter gets the upper-cased labels and connectors, the same words the completion
    // offers.
    SplitQueryLine(GetText(), m_fieldLabels, m_connectors, terms, labels, connectors);
}

// Validated against the same upper-cased labels and connectors that SplitQuery uses.
int CKeywordComboBox::ValidateQuery() { return ValidateQueryLine(GetText(), m_fieldLabels, m_connectors); }

// ------------------------------------------------------------------ the query line

BEGIN_MESSAGE_MAP(CQueryComboBox, CKeywordComboBox)
    ON_CONTROL_REFLECT(CBN_EDITCHANGE, OnEditChange)
END_MESSAGE_MAP()
