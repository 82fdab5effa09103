/*
 * Lets the user narrow a search to category values found in a list of result records.
 * CollectCategories must run before the dialog opens, because OnInitDialog only shows the entries
 * it gathered: one entry per distinct label and value, with entries of the same label kept
 * together. The combo box chooses a category whose values fill the value list; Add, Remove and
 * Clear all change the selected flags, and RefreshCriteria redraws the criteria list from them. OK
 * turns the selected entries into the filter string m_strFilter, while Cancel restores the
 * selection saved when the dialog opened.
 */
#include "CategoriesDlg.h"
#include "MemoryReport.h"
#include "resource.h"
#include <new>

BEGIN_MESSAGE_MAP(CCategoriesDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_CATEGORY_COMBO, OnSelChangeCategory)
    ON_BN_CLICKED(IDC_CATEGORY_ADD, OnAdd)
    ON_LBN_DBLCLK(IDC_CATEGORY_VALUES, OnAdd)
    ON_BN_CLICKED(IDC_CATEGORY_REMOVE, OnRemove)
    ON_LBN_DBLCLK(IDC_CATEGORY_CRITERIA, OnRemove)
    ON_BN_CLICKED(IDC_CATEGORY_CLEAR_ALL, OnClearAll)
    ON_BN_CLICKED(IDC_CATEGORY_HELP, OnHelp)
END_MESSAGE_MAP()

namespace {

// Three parallel tables, indexed by category 0 to 2: the record label, the name shown to the user,
// and the field name used in the filter.
const UINT kLabels[] = {IDS_LABEL_PRODUCT, IDS_LABEL_FUNCTION, IDS_LABEL_TYPE};
const UINT kDisplayNames[] = {IDS_CATEGORY_PRODUCT, IDS_CATEGORY_FUNCTION, IDS_CATEGORY_TYPE};
const char* const kFieldNames[] = {"ProductName", "DocumentFunction", "DocumentType"};
const int kHelpContext = 71;

CString loadString(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

} // namespace

// Loads each label again on every call and compares it ignoring case; -1 when no label matches.
int CategoryIndexOfLabel(const char* lpszLabel) {
    for (int i = 0; i < 3; ++i)
        if (loadString(kLabels[i]).CompareNoCase(lpszLabel) == 0) return i;
    return -1;
}

CCategoriesDlg::CCategoriesDlg(CWnd* pParent, const RecordList* pRecords)
    : CDialog(IDD_CATEGORIES, pParent), m_pRecords(pRecords) {}

CCategoriesDlg::~CCategoriesDlg() = default;

void CCategoriesDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_CATEGORY_CRITERIA, m_listCriteria);
    DDX_Control(pDX, IDC_CATEGORY_VALUES, m_listValues);
    DDX_Control(pDX, IDC_CATEGORY_COMBO, m_comboCategory);
}

// ------------------------------------------------------------------ the offered values

void CCategoriesDlg::CollectCategories() {
    // The filter is cleared as well, so a filter built from earlier records does not outlive them.
    m_entries.clear();
    m_strFilter.Empty();
    if (!m_pRecords) return;
    for (const auto& record : *m_pRecords)
        if (record) AddRecordCategories(*record);
}

void CCategoriesDlg::AddRecordCategories(const DocumentRecord& record) {
    const char* fields[] = {record.ProductName, record.DocumentFunction, record.DocumentType};
    try {
        for (int i = 0; i < 3; ++i) {
            // Empty fields are skipped. A value that matches a known one of the same label
            // ignoring case, such as "alpha" after "Alpha", is not added again.
            if (!fields[i][0]) continue;
            CategoryEntry entry;
            CopyField(entry.label, loadString(kLabels[i]));
            CopyField(entry.value, fields[i]);
            bool known = false;
            for (const CategoryEntry& e : m_entries)
                if (lstrcmpiA(e.label, entry.label) == 0 && lstrcmpiA(e.value, entry.value) == 0) known = true;
            if (!known) InsertEntry(entry);
        }
    } catch (const std::bad_alloc& e) {
        // Entries added before the failure stay; the rest of this record's fields are dropped.
        ReportNoMemory(e, "CategoriesDlg", __LINE__);
    }
}

void CCategoriesDlg::InsertEntry(const CategoryEntry& entry) {
    // For the values A, B, C of one label arriving in that order: A is appended, B goes behind A
    // (A, B), and C goes behind A again (A, C, B).
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (lstrcmpiA(it->label, entry.label) == 0) {
            // Behind the first entry of its group: later values follow the first in reverse
            // order of arrival.
            m_entries.insert(it + 1, entry);
            return;
        }
    }
    m_entries.push_back(entry);
}

void CCategoriesDlg::BuildFilter() {
    m_strFilter.Empty();
    const char* previous = nullptr;
    for (const CategoryEntry& entry : m_entries) {
        if (!entry.selected) continue;
        // Selected entries of one label sit next to each other, so a change of label marks a new
        // group. Selecting Product X and Y and Type Z gives (<FILTER>(ProductName <CONTAINS> "X")
        // <OR> <FILTER>(ProductName <CONTAINS> "Y")) <AND> (<FILTER>(DocumentType <CONTAINS>
        // "Z")). With nothing selected, the filter stays empty.
        if (previous && lstrcmpiA(previous, entry.label) == 0) m_strFilter += "\") <OR> <FILTER>(";
        else if (!previous) m_strFilter += "(<FILTER>(";
        else m_strFilter += "\")) <AND> (<FILTER>(";
        // The field name by the label exactly as the string table gives it.
        for (int i = 0; i < 3; ++i)
            if (loadString(kLabels[i]) == entry.label) m_strFilter += kFieldNames[i];
        m_strFilter += " <CONTAINS> \"";
        // A quote or backslash inside the value is escaped, so that no value ends the filter.
        for (const char* p = entry.value; *p; ++p) {
            if (*p == '"' || *p == '\\') m_strFilter += '\\';
            m_strFilter += *p;
        }
        previous = entry.label;
    }
    if (!m_strFilter.IsEmpty()) m_strFilter += "\"))";
}

// ------------------------------------------------------------------ the dialog

BOOL CCategoriesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();   // over the main window, whose search it narrows
    m_comboCategory.ResetContent();
    for (UINT id : kDisplayNames) m_comboCategory.AddString(loadString(id));
    // Takes a snapshot of the selection that OnCancel restores.
    for (CategoryEntry& entry : m_entries) entry.saved = entry.selected;
    m_comboCategory.SetCurSel(0);
    OnSelChangeCategory();
    RefreshCriteria();
    return TRUE;
}

void CCategoriesDlg::OnSelChangeCategory() {
    m_listValues.ResetContent();
    int category = m_comboCategory.GetCurSel();
    // A missing selection (-1) leaves the value list empty.
    if (category < 0 || category > 2) return;
    CString label = loadString(kLabels[category]);
    for (const CategoryEntry& entry : m_entries) {
        if (label.CompareNoCase(entry.label) != 0) continue;
        int at = m_listValues.AddString(entry.value);
        // A value the list box refuses is reported, and the loop goes on with the rest.
        if (at == LB_ERR || at == LB_ERRSPACE) {
            CString text;
            text.Format(IDS_CATEGORY_VALUE_REFUSED, entry.value);
            AfxShowMessageBox(nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION, IDS_CATEGORY_VALUE_REFUSED);
        }
    }
    if (m_listValues.GetCount() > 0) m_listValues.SetCurSel(0);
}

void CCategoriesDlg::OnAdd() {
    int category = m_comboCategory.GetCurSel();
    int line = m_listValues.GetCurSel();
    if (category < 0 || category > 2 || line < 0) return;
    CString value;
    m_listValues.GetText(line, value);
    CString label = loadString(kLabels[category]);
    for (CategoryEntry& entry : m_entries)
        if (label.CompareNoCase(entry.label) == 0 && value.CompareNoCase(entry.value) == 0) entry.selected = 1;
    RefreshCriteria();
}

void CCategoriesDlg::OnRemove() {
    int line = m_listCriteria.GetCurSel();
    if (line < 0) return;
    CString text;
    m_listCriteria.GetText(line, text);
    // The value is read back from the line RefreshCriteria built ("AND " or "OR ", display name, "
    // = ", value), and the category from its item data.
    int at = text.Find(" = ");
    if (at < 0) return;
    CString value = text.Mid(at + 3);
    int category = (int)m_listCriteria.GetItemData(line);
    // A line built for an unknown label carries -1 and is left alone.
    if (category < 0 || category > 2) return;
    CString label = loadString(kLabels[category]);
    for (CategoryEntry& entry : m_entries)
        if (label.CompareNoCase(entry.label) == 0 && value.CompareNoCase(entry.value) == 0) entry.selected = 0;
    RefreshCriteria();
}

void CCategoriesDlg::OnClearAll() {
    for (CategoryEntry& entry : m_entries) entry.selected = 0;
    RefreshCriteria();
}

void CCategoriesDlg::RefreshCriteria() {
    m_listCriteria.ResetContent();
    int counts[3] = {0, 0, 0};
    for (const CategoryEntry& entry : m_entries) {
        // Product X, Product Y and Type Z give the lines "Product = X", "OR Product = Y" and "AND
        // Type = Z", using the display names. The first line has no connector.
        if (entry.selected != 1) continue;
        int category = CategoryIndexOfLabel(entry.label);
        CString line;
        if (category >= 0 && counts[category] > 0) line = "OR ";
        else if (m_listCriteria.GetCount() > 0) line = "AND ";
        if (category >= 0) line += loadString(kDisplayNames[category]);
        line += " = ";
        line += entry.value;
        int at = m_listCriteria.AddString(line);
        if (at >= 0) m_listCriteria.SetItemData(at, (DWORD_PTR)category);
        if (category >= 0) ++counts[category];
    }
    m_listCriteria.SetCurSel(0);
}

void CCategoriesDlg::OnOK() {
    // The filter is rebuilt only on OK, so Cancel keeps the earlier filter along with the restored
    // selection.
    BuildFilter();
    CDialog::OnOK();
}

void CCategoriesDlg::OnCancel() {
    for (CategoryEntry& entry : m_entries) entry.selected = entry.saved;
    CDialog::OnCancel();
}

void CCategoriesDlg::OnHelp() {
    if (CWinApp* pApp = AfxGetApp()) pApp->WinHelp(kHelpContext, HELP_CONTEXT);
}
