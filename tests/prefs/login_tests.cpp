// The log-in dialog against the fake document server, and the log-ins the preferences start.
#include "PrefsFixture.h"
#include "FakeDocServer.h"
#include "LoginDlg.h"
#include "PreferencesDlg.h"
#include "ConnectionPage.h"
#include <algorithm>
#include <functional>

namespace {
const char kLogin[] = "Log In to the Document Server";
const char kSheet[] = "Preferences";

class LoginTest : public PrefsTest {
protected:
    void SetUp() override {
        PrefsTest::SetUp();
        // The handler reads m_reply at each request, so a test changes the server's answer by
        // assigning to it between clicks.
        m_server.SetHandler([this](const RecordedRequest&) { return ScriptedReply::Whole(m_reply); });
        // The complete local set comes first. The lines after it switch to the server source
        // (DataSrc 0) and point that source at the fake server on the loopback address.
        StoreLocalSet();
        SetPref("DataSrc", DWORD(0));
        SetPref("ServerIP", "127.0.0.1");
        SetPref("ServerPort", m_server.PortText().c_str());
        SetPref("Timeout", 30000);
        // Load brings the values just written into the app's settings in memory, which the dialogs
        // read.
        app->m_prefs.Load();
    }
    // Gives the text of each request the fake server received, in the order it received them.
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
        // Sent rather than posted, so the OK handler and its message box have finished before the
        // checks below run.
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
        // With "YES" set, this click ends the dialog. Because it is posted, DoModal returns IDOK
        // only after this step has returned.
        ModalDriver::Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(CString("alice"), dlg.m_strUserName);
    EXPECT_EQ(CString("s3cret"), dlg.m_strPassword);
    // Two requests are expected: the refused try and the accepted one. The try with a separator
    // sent nothing.
    EXPECT_EQ((std::vector<std::string>{"5223;alice;s3cret;", "5223;alice;s3cret;"}), LoginRequests());
    // Neither hive's company tree holds the password after the log-in.
    EXPECT_TRUE(NowhereStored("s3cret"));
}

TEST_F(LoginTest, OnlyARefusalOfTheServerBlamesThePairAndAFailedConnectionSaysSoAlone) {
    struct Case {
        const char* what;
        const char* host;
        std::string port;
        bool closeUnanswered;   // the server ends the connection without a reply
        UINT first;             // the first message shown
        UINT last;              // and the last one
    };
    // Cases that give this port reach the fake server. A first or last value of 0 skips that
    // check, because those messages differ between systems or runs.
    const std::string port = m_server.PortText();
    const Case cases[] = {
        {"no server address", "", port, false, IDS_LOGIN_NOT_CHECKED, IDS_LOGIN_NOT_CHECKED},
        {"no port", "127.0.0.1", "", false, IDS_LOGIN_NOT_CHECKED, IDS_LOGIN_NOT_CHECKED},
        {"port 0", "127.0.0.1", "0", false, IDS_ERR_NO_CONNECTION, 10049},
        {"port 65536", "127.0.0.1", "65536", false, IDS_ERR_NO_CONNECTION, 10049},
        {"port 70000", "127.0.0.1", "70000", false, IDS_ERR_NO_CONNECTION, 10049},
        {"port as text", "127.0.0.1", "http", false, IDS_ERR_NO_CONNECTION, 10049},
        {"a host name that is not known", "no-such-host.invalid", port, false, IDS_ERR_NO_CONNECTION, 0},
        {"a server that closes without a reply", "127.0.0.1", port, true, 0, IDS_LOGIN_NOT_CHECKED},
        {"a server that refuses the pair", "127.0.0.1", port, false, IDS_LOGIN_REFUSED, IDS_LOGIN_REFUSED},
    };
    CLoginDlg dlg(nullptr);
    ModalDriver driver;
    driver.Then(kLogin, [&](HWND h) {
        ModalDriver::SetText(h, IDC_LOGIN_USER, "alice");
        ModalDriver::SetText(h, IDC_LOGIN_PASSWORD, "s3cret");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The host and port are set on the app's settings in memory, not in the registry, so
            // each click uses the current case's values.
            app->m_prefs.m_strServerIP = c.host;
            app->m_prefs.m_strServerPort = c.port.c_str();
            // The scripted empty reply is used for the next request only, so only the
            // closing-server case gets it.
            if (c.closeUnanswered) m_server.Script(ScriptedReply::Raw(""));
            // Clearing before each click makes Shown() list only the messages of this case.
            m_shown.clear();
            ModalDriver::ClickNow(h, IDOK);
            std::vector<UINT> shown = Shown();
            ASSERT_FALSE(shown.empty());
            if (c.first) EXPECT_EQ(c.first, shown.front());
            // A server that cannot be reached is an error, and its box says so.
            if (c.first == IDS_ERR_NO_CONNECTION) EXPECT_EQ(UINT(MB_ICONERROR), m_shown.front().flags & MB_ICONMASK);
            if (c.last) EXPECT_EQ(c.last, shown.back());
            // The password is blamed for the server's refusal alone, and then alone.
            bool blamed = std::find(shown.begin(), shown.end(), UINT(IDS_LOGIN_REFUSED)) != shown.end();
            // Only the refusing-server case starts with IDS_LOGIN_REFUSED. So blamed must be true
            // there alone, and false for every connection failure.
            EXPECT_EQ(c.first == IDS_LOGIN_REFUSED, blamed);
            if (blamed) EXPECT_EQ(1u, shown.size());
            // The dialog stays for another try, the cursor in the password field.
            EXPECT_TRUE(IsWindowVisible(h));
            EXPECT_EQ(GetDlgItem(h, IDC_LOGIN_PASSWORD), GetFocus());
        }
        // A check that could not be made names what failed.
        m_shown.clear();
        app->m_prefs.m_strServerIP = "";
        ModalDriver::ClickNow(h, IDOK);
        ASSERT_EQ(1u, m_shown.size());
        EXPECT_EQ(CString("The user name and password could not be checked: no document server address or port is set. "
                          "The document server's address and port are set in the preferences."),
                  m_shown[0].text);
        ModalDriver::Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(0u, driver.Pending());
    // Only the cases with a server to reach sent the pair.
    EXPECT_EQ((std::vector<std::string>{"5223;alice;s3cret;", "5223;alice;s3cret;"}), LoginRequests());
}

TEST_F(LoginTest, ADataSourceSettingThatNamesNoSourceIsToldAndTheSheetChoosesOneAndLogsIn) {
    // What DataSrc may hold: 0 and 1 name a source; 7 and "1" written as text (read by its bytes)
    // do not.
    const struct { const char* what; std::function<void()> store; bool known; } cases[] = {
        {"0", [] { SetPref("DataSrc", DWORD(0)); }, true},
        {"1", [] { SetPref("DataSrc", DWORD(1)); }, true},
        {"7", [] { SetPref("DataSrc", DWORD(7)); }, false},
        {"\"1\" as text", [] { SetPref("DataSrc", "1"); }, false},
    };
    // Each case is stored and then loaded before the check, so HasKnownDataSource sees that case's
    // value.
    for (const auto& c : cases) {
        c.store();
        app->m_prefs.Load();
        EXPECT_EQ(c.known, app->HasKnownDataSource()) << c.what << ": " << app->m_prefs.m_nDataSrc;
    }

    // Told, the user chooses the server in the sheet, which opens on local mode; the change of
    // source logs in.
    SetPref("DataSrc", DWORD(7));
    app->m_prefs.Load();
    m_reply = "YES";
    ModalDriver driver;
    // The sheet's step picks the server source and posts OK. The log-in dialog then appears inside
    // AskForDataSource and is taken by the second step.
    driver.Then(kSheet, [&](HWND hSheet) {
              HWND page = (HWND)SendMessageA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
              EXPECT_TRUE(ModalDriver::Checked(page, IDC_SOURCE_LOCAL));
              ModalDriver::ClickNow(page, IDC_SOURCE_SERVER);
              ModalDriver::Click(hSheet, IDOK);
          })
        .Then(kLogin, [](HWND h) {
            ModalDriver::SetText(h, IDC_LOGIN_USER, "carol");
            ModalDriver::SetText(h, IDC_LOGIN_PASSWORD, "pw-19");
            ModalDriver::Click(h, IDOK);
        });
    app->AskForDataSource();
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(std::vector<std::string>(), driver.Errors());
    ASSERT_FALSE(m_shown.empty());
    EXPECT_EQ(UINT(IDS_UNKNOWN_DATA_SOURCE), m_shown[0].id);
    EXPECT_EQ(CString("The data-source setting (7) is not understood: please choose whether documents come from the "
                      "document server or from a local library."),
              m_shown[0].text);
    // Choosing the server stores 0 both in memory and in the registry, replacing the unknown 7.
    EXPECT_EQ(0, app->m_prefs.m_nDataSrc);
    EXPECT_EQ(0u, PrefNumber("DataSrc"));
    EXPECT_EQ(CString("carol"), app->m_strUserName);
    // The single request comes from the log-in that the change of source started.
    EXPECT_EQ(std::vector<std::string>{"5223;carol;pw-19;"}, LoginRequests());

    // Cancelled, the setting stays as it was.
    SetPref("DataSrc", DWORD(7));
    app->m_prefs.Load();
    // A fresh driver with only the sheet step: cancelling starts no log-in, and the unknown value
    // stays in memory and in the registry.
    ModalDriver cancel;
    cancel.Then(kSheet, [](HWND hSheet) { ModalDriver::Click(hSheet, IDCANCEL); });
    app->AskForDataSource();
    EXPECT_EQ(0u, cancel.Pending());
    EXPECT_EQ(7, app->m_prefs.m_nDataSrc);
    EXPECT_EQ(7u, PrefNumber("DataSrc"));
}

TEST_F(LoginTest, ThePreferencesButtonCanSwitchToLocalModeWhichEndsTheDialog) {
    CLoginDlg dlg(nullptr);
    ModalDriver driver;
    driver.Then(kLogin, [](HWND h) { ModalDriver::Click(h, IDC_PREFERENCES_BUTTON); })
        .Then(kSheet, [&](HWND hSheet) {
            // While the sheet opened from the log-in dialog is showing, the app's flag is 1. After
            // the dialog ends it is back to 0, as checked below.
            EXPECT_EQ(1, app->m_bPrefsFromLogin);
            HWND page = (HWND)SendMessageA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            ModalDriver::ClickNow(page, IDC_SOURCE_LOCAL);
            ModalDriver::Click(hSheet, IDOK);
        });
    // Choosing local mode in the sheet ends the log-in dialog with IDCANCEL, with no message box
    // and no request sent.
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
    // The source is local before the first sheet, so picking the server there is a change of
    // source, which starts a log-in.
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
    // Still the one request from the first sheet: switching to local mode started no log-in.
    EXPECT_EQ(1u, m_server.Requests().size());
    EXPECT_TRUE(NowhereStored("pw-7731"));
}
