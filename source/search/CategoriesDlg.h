// CCategoriesDlg: narrows a search to documents of chosen products, functions and types. It
// offers the distinct values of the three categories found in the listed documents and turns the
// user's choice into a filter of the search language, which the query builders join to the query.
#pragma once
#include "framework.h"
#include "DocumentRecord.h"
#include <memory>
#include <vector>

// One (category, value) pair offered to the user.
struct CategoryEntry {
    char label[50] = {};   // the category's label (strings 560-562)
    char value[50] = {};   // the value as a document record holds it, cut to 49 bytes
    int32_t selected = 0;
    int32_t saved = 0;     // selected as it was when the dialog opened
};

class CCategoriesDlg : public CDialog {
public:
    typedef std::vector<std::unique_ptr<DocumentRecord>> RecordList;

    CCategoriesDlg(CWnd* pParent, const RecordList* pRecords);
    ~CCategoriesDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Offers the values of every listed record afresh; forgets the choice and the filter.
    void CollectCategories();
    void AddRecordCategories(const DocumentRecord& record);
    // Links the entry in behind the first entry of its category, or opens a new group at the end.
    void InsertEntry(const CategoryEntry& entry);
    // m_strFilter from the chosen values: each category's values joined by OR in parentheses, the
    // categories joined by AND.
    void BuildFilter();
    void RefreshCriteria();

    void OnSelChangeCategory();
    void OnAdd();
    void OnRemove();
    void OnClearAll();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

    CString m_strFilter;
    CListBox m_listCriteria;
    CListBox m_listValues;
    CComboBox m_comboCategory;
    const RecordList* m_pRecords;
    std::vector<CategoryEntry> m_entries;
};

// The index (0 product, 1 function, 2 type) of the category with this label, compared without
// regard to case; -1 for none.
int CategoryIndexOfLabel(const char* lpszLabel);
