// The log-in dialog against the fake document server, and the log-ins the preferences start.
#include "PrefsFixture.h"
#include "FakeDocServer.h"
#include "LoginDlg.h"
#include "PreferencesDlg.h"
#include "ConnectionPage.h"

namespace {
const char kLogin[] = "Log In to the Document Server";
const char kSheet[] = "Preferences";

class LoginTest : public PrefsTest {
protected:
    void SetUp() override {
        PrefsTest::SetUp();
        m_server.SetHandler([this](const RecordedRequest&) { return ScriptedReply::Whole(m_reply); });
        StoreLocalSet();
        SetPref("DataSrc", DWORD(0));
        SetPref("ServerIP", "127.0.0.1");
        SetPref("ServerPort", m_server.PortText().c_str());
        SetPref("Timeout", 30000);
        app->m_prefs.Load();
    }
    std::vector<std::string> LoginRequests() {
        std::vector<std::string> texts;
        for (const RecordedRequest& r : m_server.Requests()) texts.push_back(r.text);
        return texts;
    }
    FakeDocServer m_server;
    std::string m_reply = "NO";
};
} // namespace

TEST_F(LoginTest, TheDialogChecksThePairWithTheServerAndRefusesSeparatorsUnsent) {
    SetMachineValue("LastUser", "alice");
    CLoginDlg dlg(nullptr);
    ModalDriver driver;
    driver.Then(kLogin, [&](HWND h) {
        // The last user is filled in and the cursor waits in the password field.
        EXPECT_EQ("alice", ModalDriver::Text(h, IDC_LOGIN_USER));
        EXPECT_EQ(GetDlgItem(h, IDC_LOGIN_PASSWORD), GetFocus());
        EXPECT_FALSE(ModalDriver::Enabled(h, IDOK));
        EXPECT_TRUE(GetWindowLongA(GetDlgItem(h, IDC_LOGIN_PASSWORD), GWL_STYLE) & ES_PASSWORD);
        ModalDriver::SetText(h, IDC_LOGIN_PASSWORD, "s3cret");
        EXPECT_TRUE(ModalDriver::Enabled(h, IDOK));
        ModalDriver::SetText(h, IDC_LOGIN_USER, "");
        EXPECT_FALSE(ModalDriver::Enabled(h, IDOK));

        // A separator in either field is refused before anything is sent.
        ModalDriver::SetText(h, IDC_LOGIN_USER, "alice;5204");
        ModalDriver::ClickNow(h, IDOK);
        EXPECT_EQ(std::vector<UINT>{IDS_LOGIN_FIELD_REFUSED}, Shown());
        EXPECT_EQ(GetDlgItem(h, IDC_LOGIN_USER), GetFocus());
        EXPECT_TRUE(LoginRequests().empty());

        // A refused pair leaves the dialog open with the cursor in the password field.
        ModalDriver::SetText(h, IDC_LOGIN_USER, "alice");
        ModalDriver::ClickNow(h, IDOK);
        EXPECT_EQ((std::vector<UINT>{IDS_LOGIN_FIELD_REFUSED, IDS_LOGIN_REFUSED}), Shown());
        EXPECT_TRUE(m_shown.back().flags & MB_ICONSTOP);
        EXPECT_EQ(GetDlgItem(h, IDC_LOGIN_PASSWORD), GetFocus());
        EXPECT_TRUE(IsWindowVisible(h));

        m_reply = "YES";
        ModalDriver::Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(CString("alice"), dlg.m_strUserName);
    EXPECT_EQ(CString("s3cret"), dlg.m_strPassword);
    EXPECT_EQ((std::vector<std::string>{"5223;alice;s3cret;", "5223;alice;s3cret;"}), LoginRequests());
    EXPECT_TRUE(NowhereStored("s3cret"));
}

TEST_F(LoginTest, ThePreferencesButtonCanSwitchToLocalModeWhichEndsTheDialog) {
    CLoginDlg dlg(nullptr);
    ModalDriver driver;
    driver.Then(kLogin, [](HWND h) { ModalDriver::Click(h, IDC_PREFERENCES_BUTTON); })
        .Then(kSheet, [&](HWND hSheet) {
            EXPECT_EQ(1, app->m_bPrefsFromLogin);
            HWND page = (HWND)SendMessageA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            ModalDriver::ClickNow(page, IDC_SOURCE_LOCAL);
            ModalDriver::Click(hSheet, IDOK);
        });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(std::vector<std::string>(), driver.Errors());
    EXPECT_EQ(std::vector<UINT>(), Shown());
    EXPECT_EQ(1, app->m_prefs.m_nDataSrc);
    EXPECT_EQ(1u, PrefNumber("DataSrc"));
    EXPECT_EQ(0, app->m_bPrefsFromLogin);
    EXPECT_TRUE(LoginRequests().empty());
}

TEST_F(LoginTest, SwitchingToTheServerLogsInAgainAndSwitchingAwayDoesNot) {
    SetPref("DataSrc", 1);
    app->m_prefs.Load();
    m_reply = "YES";
    {
        CPreferencesDlg sheet(IDS_PREFERENCES_CAPTION, nullptr);
        ModalDriver driver;
        driver.Then(kSheet, [&](HWND hSheet) {
                  ModalDriver::ClickNow(sheet.m_pConnectionPage->m_hWnd, IDC_SOURCE_SERVER);
                  ModalDriver::Click(hSheet, IDOK);
              })
            .Then(kLogin, [](HWND h) {
                ModalDriver::SetText(h, IDC_LOGIN_USER, "bob");
                ModalDriver::SetText(h, IDC_LOGIN_PASSWORD, "pw-7731");
                ModalDriver::Click(h, IDOK);
            });
        EXPECT_EQ(IDOK, sheet.DoModal());
        EXPECT_EQ(0u, driver.Pending());
    }
    EXPECT_EQ(CString("bob"), app->m_strUserName);
    EXPECT_EQ(CString("pw-7731"), app->m_strPassword);
    EXPECT_EQ(std::vector<std::string>{"5223;bob;pw-7731;"}, LoginRequests());
    {
        CPreferencesDlg sheet(IDS_PREFERENCES_CAPTION, nullptr);
        ModalDriver driver;
        driver.Then(kSheet, [&](HWND hSheet) {
            ModalDriver::ClickNow(sheet.m_pConnectionPage->m_hWnd, IDC_SOURCE_LOCAL);
            ModalDriver::Click(hSheet, IDOK);
        });
        EXPECT_EQ(IDOK, sheet.DoModal());
        EXPECT_EQ(std::vector<std::string>(), driver.Errors());
    }
    EXPECT_EQ(1u, m_server.Requests().size());
    EXPECT_TRUE(NowhereStored("pw-7731"));
}
