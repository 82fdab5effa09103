// The query line's combo box and the classes it is made of, base first:
//   CAutoCompleteComboBox  the completion machinery: a pop-up list of words under the caret
//   CHistoryComboBox       the edit field's selection, the history of queries in the registry
//   CKeywordComboBox       completion with the query language's field labels and connectors,
//                          and the splitting and checking of a whole query line
//   CQueryComboBox         the browser view's query line
#pragma once
#include "framework.h"
#include "WordCompletionList.h"
#include <memory>

class CAutoCompleteComboBox : public CComboBox {
public:
    CAutoCompleteComboBox() = default;
    ~CAutoCompleteComboBox() override;

    // The edit field's selection (start and end of the caret's range) and its change.
    virtual void GetEditSel(int* pStart, int* pEnd) = 0;
    virtual void SetEditSel(int nStart, int nEnd) = 0;
    // Reacts to the character just typed before the caret; returns 1 unless it consumed it.
    virtual BYTE OnCharTyped(int ch);
    // Puts entry index of m_matches into the text in place of the word being typed and closes
    // the pop-up list.
    virtual void Complete(int index);
    // The word before the caret, in upper case.
    virtual CString GetCurrentWord();
    // Arrow keys, Tab and Enter go to an open pop-up list, and the list's messages are handled.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Opens the pop-up list with m_matches; closes it.
    void OpenCompletionList();
    void CloseCompletionList();
    // The window text and the caret.
    CString GetText() const;
    // Sets the text and puts the caret at nCaret without reacting to the change.
    void SetTextAndCaret(const CString& text, int nCaret);
    int GetCaret();

    std::unique_ptr<CWordCompletionList> m_pCompletionList;
    CStringArray m_words;
    CStringArray m_matches;
    int m_chTrigger = 0;

protected:
    // The start of the run of word characters that ends at nEnd.
    static int WordStart(const CString& text, int nEnd);
    // Replaces text[nStart, caret) with the entry, the caret behind it, and closes the list.
    void ReplaceBeforeCaret(int nStart, int nCaret, const CString& entry);
    // Set while the text is changed from here: the change is not the user's typing.
    int m_bSettingText = 0;
};

class CHistoryComboBox : public CAutoCompleteComboBox {
public:
    CHistoryComboBox() = default;

    void GetEditSel(int* pStart, int* pEnd) override;
    void SetEditSel(int nStart, int nEnd) override;

    // The drop-down list from the registry, "1" first.
    void LoadHistory();
    // Stores the edit's text (blanks in front removed) as the newest entry, unless it is stored
    // already; then reloads.
    void AddToHistory();
    // Deletes the history's key, then reloads.
    void ClearHistory();
    void SetMaxEntries(int n);
    // "Software\<application>\<parent's control id>\<this control's id>" below HKEY_CURRENT_USER.
    CString GetHistoryKey() const;

    // After every change of the edit field's text: a "(" becomes "()", other characters go to
    // OnCharTyped.
    void OnEditChange();
    DECLARE_MESSAGE_MAP()

    int m_nMaxEntries = 10;
};

class CKeywordComboBox : public CHistoryComboBox {
public:
    CKeywordComboBox();

    BYTE OnCharTyped(int ch) override;
    void Complete(int index) override;
    CString GetCurrentWord() override;

    // The line split into terms, the field label behind each, and the connector in front of each.
    void SplitQuery(CStringArray& terms, CStringArray& labels, CStringArray& connectors);
    // 1 when the line's parentheses balance, every term has its label and no term holds a
    // keyword; else 0.
    int ValidateQuery();

    CStringArray m_connectors;
    CStringArray m_connectorsNoNear;
    CStringArray m_fieldLabels;
    BYTE m_bAutoParen = 1;
};

class CQueryComboBox : public CKeywordComboBox {
public:
    DECLARE_MESSAGE_MAP()
};
