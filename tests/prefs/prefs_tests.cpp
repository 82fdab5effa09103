// The preferences sheet and its pages, and the document-transfer options.
#include "PrefsFixture.h"
#include "PreferencesDlg.h"
#include "ConnectionPage.h"
#include "SearchOptionsPage.h"
#include "ViewerPage.h"
#include "LanguageSheet.h"
#include "DocTransferDlg.h"
#include <algorithm>
#include <fstream>
#include <iterator>

namespace {
const char kSheet[] = "Preferences";

// A page's window exists only once the sheet has shown that page, which is why the tests call
// showPage before they take a page's window.
HWND page(CPropertyPage* pPage) { return pPage->m_hWnd; }
// Index 0 is the connection page, 1 search options, 2 the viewer page and 3 the language page, as
// the tests below use them.
void showPage(HWND hSheet, int index) { PropSheet_SetCurSel(hSheet, nullptr, index); }
bool applyEnabled(HWND hSheet) { return IsWindowEnabled(GetDlgItem(hSheet, ID_APPLY_NOW)) != FALSE; }
} // namespace

namespace {
// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void writeAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// Puts a zero byte after each character, which is UTF-16LE for ASCII text: "ab" becomes "a\0b\0".
// That is the form in which a version resource stores its strings.
std::string utf16(const char* text) {
    std::string s;
    for (const char* p = text; *p; ++p) s += std::string(1, *p) + '\0';
    return s;
}

// Language libraries beside this test program: the English one and a copy that serves "Testlan".
class InstalledLanguages {
public:
    // Copies the English library beside the test program. A second copy changes the first
    // "English" after the InternalName key to "Testlan". Both words are 7 characters, 14 bytes in
    // UTF-16, so the file's size and offsets stay as they were. If either string is not found, the
    // second copy is an unchanged English library.
    explicit InstalledLanguages(const std::string& bin, const std::string& here) : m_here(here) {
        std::string english = readAll(bin + "TessEnu.dll");
        writeAll(here + "TessEnu.dll", english);
        size_t key = english.find(utf16("InternalName"));
        size_t value = english.find(utf16("English"), key);
        if (key != std::string::npos && value != std::string::npos) english.replace(value, 14, utf16("Testlan"));
        writeAll(here + "TessTestlan.dll", english);
    }
    // Deletes both copies, so later tests see only the libraries they install.
    ~InstalledLanguages() {
        DeleteFileA((m_here + "TessEnu.dll").c_str());
        DeleteFileA((m_here + "TessTestlan.dll").c_str());
    }
private:
    std::string m_here;
};
} // namespace

TEST_F(PrefsTest, PagesShowTheStoredSettingsAndOKStoresWhatWasChanged) {
    InstalledLanguages libraries(BinFolder(), TestsFolder());
    StoreLocalSet();
    SetPref("Timeout", 45000);
    // An empty near distance is shown as "8", and OK stores that "8".
    SetPref("IsNear", "");
    SetPref("MultiSearchWords", 7);
    SetPref("WindowSize", 2);
    SetPref("Width", 640);
    SetPref("Height", 480);
    SetPref("OpenTo", 1);
    SetPref("SearchOccurOnTop", DWORD(0));
    app->m_prefs.Load();

    CPreferencesDlg sheet(IDS_PREFERENCES_CAPTION, nullptr);
    ModalDriver driver;
    driver.Then(kSheet, [&](HWND hSheet) {
        HWND conn = page(sheet.m_pConnectionPage.get());
        EXPECT_TRUE(ModalDriver::Checked(conn, IDC_SOURCE_LOCAL));
        EXPECT_FALSE(ModalDriver::Checked(conn, IDC_SOURCE_SERVER));
        EXPECT_EQ("10.0.0.1", ModalDriver::Text(conn, IDC_SERVER_IP));
        EXPECT_EQ(2, ModalDriver::Selection(conn, IDC_TIMEOUT));   // 45000 is not listed: 90 seconds
        EXPECT_TRUE(ModalDriver::Enabled(conn, IDC_ROOT_PATH));
        EXPECT_FALSE(ModalDriver::Enabled(conn, IDC_SERVER_IP));
        EXPECT_FALSE(ModalDriver::Enabled(conn, IDC_TRANSFER_OPTIONS));
        EXPECT_FALSE(applyEnabled(hSheet));
        ModalDriver::SetText(conn, IDC_SERVER_IP, "10.0.0.2");
        // The trailing double backslash is stored with a single one, as the checks after OK show.
        ModalDriver::SetText(conn, IDC_ROOT_PATH, "C:\\newlib\\\\");
        // Item 4 of the timeout list is stored as 300000, and the next showing selects item 4
        // again.
        ModalDriver::Select(conn, IDC_TIMEOUT, 4);
        EXPECT_TRUE(applyEnabled(hSheet));

        showPage(hSheet, 1);
        HWND search = page(sheet.m_pSearchOptionsPage.get());
        EXPECT_EQ("8", ModalDriver::Text(search, IDC_NEAR_DISTANCE));
        // A stored value of 7 matches no item, so the box has no selection. Choosing item 1 stores
        // 1.
        EXPECT_EQ(-1, ModalDriver::Selection(search, IDC_MULTI_WORDS));
        EXPECT_FALSE(ModalDriver::Visible(search, IDC_THESAURUS));
        ModalDriver::Select(search, IDC_MULTI_WORDS, 1);

        showPage(hSheet, 2);
        HWND viewer = page(sheet.m_pViewerPage.get());
        EXPECT_TRUE(ModalDriver::Checked(viewer, IDC_VIEW_HOSTED));
        EXPECT_TRUE(ModalDriver::Checked(viewer, IDC_SIZE_CUSTOM));
        EXPECT_TRUE(ModalDriver::Enabled(viewer, IDC_WINDOW_WIDTH));
        EXPECT_EQ("640", ModalDriver::Text(viewer, IDC_WINDOW_WIDTH));
        EXPECT_EQ(1, ModalDriver::Selection(viewer, IDC_OPEN_TO));
        EXPECT_EQ(0, ModalDriver::Selection(viewer, IDC_ZOOM));
        EXPECT_EQ("C:\\Viewer\\Browser", ModalDriver::Text(viewer, IDC_PLUGIN_LOC));
        EXPECT_TRUE(ModalDriver::Enabled(viewer, IDC_BROWSE_HELPER));
        ModalDriver::SetText(viewer, IDC_WINDOW_WIDTH, "800");
        // Maximized disables the width field but keeps what was typed in it, so OK stores both the
        // width of 800 and the window size of 1.
        ModalDriver::ClickNow(viewer, IDC_SIZE_MAXIMIZED);
        EXPECT_FALSE(ModalDriver::Enabled(viewer, IDC_WINDOW_WIDTH));
        EXPECT_EQ("800", ModalDriver::Text(viewer, IDC_WINDOW_WIDTH));

        showPage(hSheet, 3);
        HWND language = page(sheet.m_pLanguagePage.get());
        char chosen[64] = "";
        int sel = (int)SendDlgItemMessageA(language, IDC_LANGUAGES, LB_GETCURSEL, 0, 0);
        SendDlgItemMessageA(language, IDC_LANGUAGES, LB_GETTEXT, sel, (LPARAM)chosen);
        EXPECT_STREQ("English", chosen);
        ModalDriver::Click(hSheet, IDOK);
    });
    EXPECT_EQ(IDOK, sheet.DoModal());
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(std::vector<std::string>(), driver.Errors());
    EXPECT_EQ(std::vector<UINT>(), Shown());

    EXPECT_EQ("10.0.0.2", PrefString("ServerIP"));
    EXPECT_EQ("C:\\newlib\\", PrefString("RootPath"));   // of two backslashes one goes
    EXPECT_EQ(300000u, PrefNumber("Timeout"));
    EXPECT_EQ("8", PrefString("IsNear"));
    EXPECT_EQ(1u, PrefNumber("MultiSearchWords"));
    EXPECT_EQ(800u, PrefNumber("Width"));
    EXPECT_EQ(1u, PrefNumber("WindowSize"));
    EXPECT_EQ(1u, PrefNumber("ViewingMethod"));
    EXPECT_EQ(0u, PrefNumber("SearchOccurOnTop"));
    EXPECT_EQ(CString("8"), app->m_prefs.m_strIsNear);

    // The next showing brings the stored values back into the controls.
    CPreferencesDlg again(IDS_PREFERENCES_CAPTION, nullptr);
    ModalDriver second;
    second.Then(kSheet, [&](HWND hSheet) {
        HWND conn = page(again.m_pConnectionPage.get());
        EXPECT_EQ("10.0.0.2", ModalDriver::Text(conn, IDC_SERVER_IP));
        EXPECT_EQ("C:\\newlib\\", ModalDriver::Text(conn, IDC_ROOT_PATH));
        EXPECT_EQ(4, ModalDriver::Selection(conn, IDC_TIMEOUT));
        showPage(hSheet, 1);
        EXPECT_EQ(1, ModalDriver::Selection(page(again.m_pSearchOptionsPage.get()), IDC_MULTI_WORDS));
        ModalDriver::Click(hSheet, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, again.DoModal());
    EXPECT_EQ(0u, second.Pending());
}

TEST(PreferencesCheck, TheFirstMissingSettingOfTheSourceComesBeforeTheViewers) {
    struct Case {
        const char* name;
        short dataSrc;
        const char* serverIP;
        const char* serverPort;
        short transferMode;
        const char* rootPath;
        short viewingMethod;
        const char* helper;
        const char* plugins;
        UINT message;
        bool sourceComplete;
    };
    const Case cases[] = {
        {"server without address", 0, "", "10243", 0, "", 0, "", "", IDS_NEED_SERVER, false},
        {"server without port or document folder", 0, "1.2.3.4", "", 1, "", 1, "", "", IDS_NEED_SERVER, false},
        {"server in place without document folder", 0, "1.2.3.4", "10243", 1, "", 1, "", "", IDS_NEED_DOC_ROOT, false},
        {"server copying, complete", 0, "1.2.3.4", "10243", 0, "", 1, "", "C:\\P", 0, true},
        {"local without folder", 1, "1.2.3.4", "10243", 0, "", 1, "", "C:\\P", IDS_NEED_ROOT_PATH, false},
        {"source not chosen counts as local", -1, "", "", 0, "", 1, "", "C:\\P", IDS_NEED_ROOT_PATH, false},
        {"hosted viewer without plug-in folder", 1, "", "", 0, "C:\\lib", 1, "C:\\V\\Acrobat.exe", "", IDS_NEED_PLUGIN_FOLDER, true},
        {"external viewer without program", 1, "", "", 0, "C:\\lib", 0, "", "C:\\P", IDS_NEED_HELPER, true},
        {"external viewer with program", 1, "", "", 0, "C:\\lib", 0, "C:\\V\\AcroRd32.exe", "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPreferences prefs;
        prefs.m_nDataSrc = c.dataSrc;
        prefs.m_strServerIP = c.serverIP;
        prefs.m_strServerPort = c.serverPort;
        prefs.m_nServerDocTransferMode = c.transferMode;
        prefs.m_strRootPath = c.rootPath;
        prefs.m_nViewingMethod = c.viewingMethod;
        prefs.m_strHelperName = c.helper;
        prefs.m_strPluginLoc = c.plugins;
        // Starts as the opposite of the expected value, so the check below passes only if
        // CheckSettings writes it.
        bool sourceComplete = !c.sourceComplete;
        // Returns the message id of the first missing setting, or 0 for a complete set. For
        // example, a server source with neither a port nor a document folder gives
        // IDS_NEED_SERVER, because the address and port are checked before the folder.
        EXPECT_EQ(c.message, CPreferencesDlg::CheckSettings(prefs, &sourceComplete));
        EXPECT_EQ(c.sourceComplete, sourceComplete);
    }
}

TEST_F(PrefsTest, AnIncompleteSetBringsTheSheetBackWithItsMessageAndCancelStoresNothing) {
    StoreLocalSet();
    SetPref("DataSrc", DWORD(0));
    SetPref("ServerIP", "");
    app->m_prefs.Load();
    CPreferencesDlg sheet(IDS_PREFERENCES_CAPTION, nullptr);
    ModalDriver driver;
    // The second step needs a new sheet window. It therefore runs only if OK, refused with
    // IDS_NEED_SERVER, closed the sheet and it was shown again.
    driver.Then(kSheet, [&](HWND hSheet) {
              ModalDriver::SetText(page(sheet.m_pConnectionPage.get()), IDC_SERVER_PORT, "4711");
              ModalDriver::Click(hSheet, IDOK);
          })
        .Then(kSheet, [&](HWND hSheet) {
            // Shown again with what the user entered, over the stored settings.
            EXPECT_EQ("4711", ModalDriver::Text(page(sheet.m_pConnectionPage.get()), IDC_SERVER_PORT));
            // The typed port stays in the control only. The settings in memory keep the stored
            // port.
            EXPECT_EQ(CString("10243"), app->m_prefs.m_strServerPort);
            ModalDriver::Click(hSheet, IDCANCEL);
        });
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(std::vector<UINT>{IDS_NEED_SERVER}, Shown());
    EXPECT_EQ("10243", PrefString("ServerPort"));
    EXPECT_EQ(CString("10243"), app->m_prefs.m_strServerPort);
}

TEST_F(PrefsTest, ApplyTakesOnlyACompleteSetAndCancelAfterApplyRestoresTheSettings) {
    StoreLocalSet();
    SetPref("IsNear", "8");
    app->m_prefs.Load();
    CPreferencesDlg sheet(IDS_PREFERENCES_CAPTION, nullptr);
    ModalDriver driver;
    driver.Then(kSheet, [&](HWND hSheet) {
        showPage(hSheet, 1);
        ModalDriver::SetText(page(sheet.m_pSearchOptionsPage.get()), IDC_NEAR_DISTANCE, "5");
        // Sent, so the Apply handler has finished before the checks that follow.
        ModalDriver::ClickNow(hSheet, ID_APPLY_NOW);
        // Applied: the running program uses it, the store does not have it.
        EXPECT_EQ(CString("5"), app->m_prefs.m_strIsNear);
        EXPECT_EQ("8", PrefString("IsNear"));
        EXPECT_FALSE(applyEnabled(hSheet));

        // An incomplete set is refused as a whole and Apply stays available.
        showPage(hSheet, 0);
        ModalDriver::SetText(page(sheet.m_pConnectionPage.get()), IDC_ROOT_PATH, "");
        showPage(hSheet, 1);
        // The near distance is changed again in the same Apply as the emptied root path, so the
        // check can show that the refused set changes neither value.
        ModalDriver::SetText(page(sheet.m_pSearchOptionsPage.get()), IDC_NEAR_DISTANCE, "3");
        ModalDriver::ClickNow(hSheet, ID_APPLY_NOW);
        EXPECT_EQ(std::vector<UINT>{IDS_NEED_ROOT_PATH}, Shown());
        EXPECT_EQ(CString("C:\\lib"), app->m_prefs.m_strRootPath);
        EXPECT_EQ(CString("5"), app->m_prefs.m_strIsNear);
        EXPECT_TRUE(applyEnabled(hSheet));
        ModalDriver::Click(hSheet, IDCANCEL);
    });
    // Cancel after an Apply puts the settings in memory back to the values from before the sheet,
    // and the registry never held the applied "5".
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(CString("8"), app->m_prefs.m_strIsNear);
    EXPECT_EQ(CString("C:\\lib"), app->m_prefs.m_strRootPath);
    EXPECT_EQ("8", PrefString("IsNear"));
}

TEST_F(PrefsTest, TransferOptionsEnableTheFolderForInPlaceAndStoreItWithoutOneBackslash) {
    app->m_prefs.Load();
    app->m_prefs.m_nServerDocTransferMode = 0;
    app->m_prefs.m_strServerDocRootPath = "";
    {
        CDocTransferDlg dlg(nullptr);
        ModalDriver driver;
        driver.Then("Document Transfer", [](HWND h) {
            EXPECT_TRUE(ModalDriver::Checked(h, IDC_TRANSFER_COPY));
            EXPECT_FALSE(ModalDriver::Enabled(h, IDC_DOC_ROOT_PATH));
            EXPECT_FALSE(ModalDriver::Enabled(h, IDC_BROWSE_DOC_ROOT));
            ModalDriver::ClickNow(h, IDC_TRANSFER_IN_PLACE);
            EXPECT_TRUE(ModalDriver::Enabled(h, IDC_DOC_ROOT_PATH));
            EXPECT_TRUE(ModalDriver::Enabled(h, IDC_BROWSE_DOC_ROOT));
            ModalDriver::SetText(h, IDC_DOC_ROOT_PATH, "\\\\server\\docs\\\\");
            // The help button's call goes to the help hook, which records it in m_help.
            ModalDriver::ClickNow(h, IDC_HELP_BUTTON);
            ModalDriver::Click(h, IDOK);
        });
        EXPECT_EQ(IDOK, dlg.DoModal());
        EXPECT_EQ(0u, driver.Pending());
    }
    EXPECT_EQ(1, app->m_prefs.m_nServerDocTransferMode);
    EXPECT_EQ(CString("\\\\server\\docs\\"), app->m_prefs.m_strServerDocRootPath);
    ASSERT_EQ(1u, m_help.size());
    EXPECT_EQ((UINT)HELP_CONTEXT, m_help[0].first);
    EXPECT_EQ(11u, m_help[0].second);
    {
        CDocTransferDlg dlg(nullptr);
        ModalDriver driver;
        driver.Then("Document Transfer", [](HWND h) {
            EXPECT_TRUE(ModalDriver::Enabled(h, IDC_DOC_ROOT_PATH));
            ModalDriver::ClickNow(h, IDC_TRANSFER_COPY);
            EXPECT_FALSE(ModalDriver::Enabled(h, IDC_DOC_ROOT_PATH));
            ModalDriver::Click(h, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
    }
    // Cancel leaves the in-place mode from the first dialog in place.
    EXPECT_EQ(1, app->m_prefs.m_nServerDocTransferMode);

    // From the connection page: OK there marks the page modified; Cancel of the sheet takes the
    // change back as well.
    SetPref("DataSrc", DWORD(0));
    SetPref("ServerDocTransferMode", 1);
    SetPref("ServerDocRootPath", "\\\\server\\docs");
    app->m_prefs.Load();
    CPreferencesDlg sheet(IDS_PREFERENCES_CAPTION, nullptr);
    ModalDriver driver;
    driver.Then(kSheet, [&](HWND hSheet) {
              EXPECT_FALSE(applyEnabled(hSheet));
              // Posted, because the transfer dialog opens inside this click and has to be driven
              // by the next step.
              ModalDriver::Click(page(sheet.m_pConnectionPage.get()), IDC_TRANSFER_OPTIONS);
          })
        .Then("Document Transfer", [](HWND h) {
            ModalDriver::ClickNow(h, IDC_TRANSFER_COPY);
            ModalDriver::Click(h, IDOK);
        })
        .ThenBackOn([&] { return sheet.m_hWnd; },
                    [&](HWND hSheet) {
                        EXPECT_TRUE(applyEnabled(hSheet));
                        // OK in the transfer dialog already set the mode in memory and marked the
                        // page modified. Cancelling the sheet afterwards restores both the mode
                        // and the root path.
                        EXPECT_EQ(0, app->m_prefs.m_nServerDocTransferMode);
                        ModalDriver::Click(hSheet, IDCANCEL);
                    });
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(1, app->m_prefs.m_nServerDocTransferMode);
    EXPECT_EQ(CString("\\\\server\\docs"), app->m_prefs.m_strServerDocRootPath);
}


TEST_F(PrefsTest, TheLanguagePageListsTheInstalledLibrariesAndAChangeAsksForTheRestart) {
    InstalledLanguages libraries(BinFolder(), TestsFolder());
    StoreLocalSet();
    int restart = IDCANCEL;
    // The restart question is answered from restart, which the loop sets; any other box gets IDOK.
    m_answer = [&](UINT id) { return id == IDS_CONFIRM_RESTART ? restart : IDOK; };
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer == IDOK ? "restart" : "no restart");
        restart = answer;
        SetPref("Language", "English");
        app->m_prefs.Load();
        m_shown.clear();
        CPreferencesDlg sheet(IDS_PREFERENCES_CAPTION, nullptr);
        ModalDriver driver;
        driver.Then(kSheet, [&](HWND hSheet) {
            showPage(hSheet, 3);
            HWND language = page(sheet.m_pLanguagePage.get());
            // Two entries: the English library and its Testlan copy.
            EXPECT_EQ(2, (int)SendDlgItemMessageA(language, IDC_LANGUAGES, LB_GETCOUNT, 0, 0));
            int english = (int)SendDlgItemMessageA(language, IDC_LANGUAGES, LB_FINDSTRINGEXACT, -1, (LPARAM) "English");
            EXPECT_EQ(english, (int)SendDlgItemMessageA(language, IDC_LANGUAGES, LB_GETCURSEL, 0, 0));
            EXPECT_FALSE(applyEnabled(hSheet));
            int testlan = (int)SendDlgItemMessageA(language, IDC_LANGUAGES, LB_FINDSTRINGEXACT, -1, (LPARAM) "Testlan");
            ASSERT_GE(testlan, 0);
            SendDlgItemMessageA(language, IDC_LANGUAGES, LB_SETCURSEL, testlan, 0);
            // LB_SETCURSEL sends no notification, so the LBN_SELCHANGE a user's choice would bring
            // is sent to the page by hand.
            SendMessageA(language, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGES, LBN_SELCHANGE), (LPARAM)GetDlgItem(language, IDC_LANGUAGES));
            EXPECT_TRUE(applyEnabled(hSheet));
            ModalDriver::Click(hSheet, IDOK);
        });
        INT_PTR result = sheet.DoModal();
        EXPECT_EQ(0u, driver.Pending());
        EXPECT_EQ(std::vector<UINT>{IDS_CONFIRM_RESTART}, Shown());
        EXPECT_TRUE(m_shown.back().flags & MB_ICONINFORMATION);
        // The new language is stored whichever answer the restart question got.
        EXPECT_EQ("Testlan", PrefString("Language"));
        if (answer == IDOK) {
            EXPECT_EQ(111, result);
        } else {
            // The stored language takes effect at the next start; this run keeps its own.
            EXPECT_EQ(IDCANCEL, result);
            EXPECT_EQ(CString("English"), app->m_prefs.m_strLanguage);
        }
    }
}
