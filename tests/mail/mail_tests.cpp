// Feedback mail: the recipients and the body, the mail form, SMTP against a peer that checks the
// dialogue, and Simple MAPI through the stand-in library.
#include "PrefsFixture.h"
#include "SmtpPeer.h"
#include "Mailer.h"
#include "MapiMailer.h"
#include "SmtpMailer.h"
#include "SmtpMessage.h"
#include "TessBrowserView.h"
#include <algorithm>
#include <fstream>
#include <iterator>

namespace {
// These are the window titles given to ModalDriver::Then to pick which dialog a step answers: the
// comment form and the server question.
const char kForm[] = "Mail a Comment";
const char kServer[] = "Mail Server";

// Reads in binary mode, so line ends compare byte for byte; a file that cannot be opened yields an
// empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns CStrings into std::string, so the vectors compare and print in EXPECT_EQ.
std::vector<std::string> strings(const std::vector<CString>& v) {
    std::vector<std::string> out;
    for (const CString& s : v) out.push_back(s.str());
    return out;
}

// WIN.INI's choice of the mail path, kept and put back.
class MailPath {
public:
    explicit MailPath(const char* value) {
        GetProfileStringA("MAIL", "MAPI", "<none>", m_saved, sizeof m_saved);
        WriteProfileStringA("MAIL", "MAPI", value);
    }
    ~MailPath() { WriteProfileStringA("MAIL", "MAPI", strcmp(m_saved, "<none>") ? m_saved : nullptr); }
private:
    char m_saved[32];
};

// Each test gets its own peer with the "mail" service pointed at it; the support address and the
// HELO name are written before Load, so the loaded preferences contain them.
class MailTest : public PrefsTest {
protected:
    void SetUp() override {
        PrefsTest::SetUp();
        SetMachineValue("Support", "support@example.com");
        SetMachineValue("MailHelo", "tess.example");
        app->m_prefs.Load();
        // Set after Load, so the loaded value does not replace it.
        app->m_prefs.m_nTimeout = 5000;
    }
    // Fills a mailer as the mail command does.
    static void describeDocument(CMailer& mailer) {
        mailer.m_strCollection = "Manuals";
        mailer.m_strDocument = "PUMP-01.PDF";
        mailer.m_strNumber = "D-4711";
        mailer.m_strSubject = "Pump manual";
        mailer.m_strLanguage = "English";
        mailer.m_strSender = "user@example.com";
        mailer.AddPresetAddress("support@example.com");
        mailer.AddPresetAddress("author@example.com");
        // The empty third preset is the slot where the form keeps the typed addresses;
        // ACommentReachesTheServer... reads it back with GetPresetAddress(2).
        mailer.AddPresetAddress("");
    }
    // A driver step that fills the form and sends it to the typed addresses.
    static ModalDriver::Step typeAndSend(const char* comment, const char* addresses) {
        return [=](HWND h) {
            ModalDriver::SetText(h, IDC_MAIL_COMMENT, comment);
            ModalDriver::ClickNow(h, IDC_MAIL_TO_OTHERS);
            ModalDriver::SetText(h, IDC_MAIL_ADDRESSES, addresses);
            ModalDriver::Click(h, IDOK);
        };
    }
    static ModalDriver::Step answerServer(const char* name) {
        return [=](HWND h) {
            ModalDriver::SetText(h, IDC_MAIL_SERVER_NAME, name);
            ModalDriver::Click(h, IDOK);
        };
    }
    // Members are built in declaration order, so m_peer is listening and has its port before
    // m_service writes that port. They are destroyed in reverse order, so the services file is
    // restored before the peer stops.
    SmtpPeer m_peer;
    MailService m_service{m_peer.Port()};
};
} // namespace

TEST(MailText, AddressesSplitAtEachSeparatorAsTheyStand) {
    const struct {
        const char* text;
        std::vector<std::string> recipients;
    } cases[] = {
        {"a@x; b@y;", {"a@x", " b@y"}},
        {"a@x;;b@y", {"a@x", "", "b@y"}},
        {"a@x", {"a@x"}},
        {"  a@x  ;  ", {"  a@x  "}},
        {"   ", {}},
        {"", {}},
        {";", {""}},
    };
    // Pieces are kept untrimmed, and an empty piece between two separators stays, but a blank last
    // piece is dropped: "a@x; b@y;" gives two pieces, while ";" gives one empty piece.
    for (const auto& c : cases) EXPECT_EQ(c.recipients, strings(SplitAddresses(c.text))) << c.text;
    EXPECT_TRUE(IsBlankAddress(" \t"));
    EXPECT_FALSE(IsBlankAddress(" a "));
}

TEST(MailText, DocumentNamesAreTheKeysFileNameUpperCased) {
    const struct {
        const char* key;
        const char* name;
    } cases[] = {
        {"C:\\lib\\collect\\manuals\\docs\\pump-01.pdf", "PUMP-01.PDF"},
        {"docs/pump.pdf", "PUMP.PDF"},
        {"a\\b/c.pdf", "A\\B/C.PDF"},   // the backslash counts, but stands too early
        {"pump.pdf", "PUMP.PDF"},
        {"\\pump.pdf", "\\PUMP.PDF"},
        {"a/pump.pdf", "A/PUMP.PDF"},
    };
    // The expected names pin where the function cuts each key, including keys whose separators
    // stay in the result.
    for (const auto& c : cases) EXPECT_EQ(CString(c.name), CTessBrowserView::MailDocumentName(c.key)) << c.key;
}

TEST(MailText, RepliesHeadersAndTheMessageDataFollowTheMailStandards) {
    SmtpReply reply;
    const char twoLines[] = "250-first\r\n250 last\r\n354 next";
    // Feed takes only the 21 bytes of the finished reply and leaves "354 next" for the next reply;
    // Text joins the lines with "\n" and keeps no line ends.
    EXPECT_EQ(strlen("250-first\r\n250 last\r\n"), reply.Feed(twoLines, strlen(twoLines)));
    EXPECT_TRUE(reply.IsComplete());
    EXPECT_EQ(250, reply.Code());
    EXPECT_EQ(CString("250-first\n250 last"), reply.Text());
    reply.Reset();
    // A code split across two Feed calls is joined, and a bare LF also ends the line.
    reply.Feed("55", 2);
    EXPECT_FALSE(reply.IsComplete());
    reply.Feed("0 no\n", 5);
    EXPECT_EQ(550, reply.Code());

    // A line may hold 512 octets with its line end, and no more, however it arrives.
    const std::string x506(506, 'x');
    // Built from x506, a line is 4 + 506 + 2 = 512 octets, and "x\n" also makes 512. "x\r\n" makes
    // 513, one too many, whether fed whole, 7 bytes at a time or as the first line of a multi-line
    // reply; a line that never ends is also too long.
    const struct {
        std::string bytes;
        size_t piece;   // fed in pieces of this size
        bool complete;
    } lines[] = {
        {"250 " + x506 + "\r\n", 1000, true},
        {"250 " + x506 + "x\n", 1000, true},
        {"250 " + x506 + "x\r\n", 1000, false},
        {"250 " + x506 + "x\r\n", 7, false},
        {"250-" + x506 + "x\r\n250 ok\r\n", 1000, false},
        {"250 " + std::string(100000, 'x'), 1024, false},
    };
    for (const auto& l : lines) {
        reply.Reset();
        size_t used = 0;
        // Feeding stops once the reply is complete or too long, so used counts only what the reply
        // took, which is at most kMaxLineOctets for a rejected line.
        for (size_t at = 0; at < l.bytes.size() && !reply.IsComplete() && !reply.IsTooLong(); at += l.piece)
            used += reply.Feed(l.bytes.data() + at, std::min(l.piece, l.bytes.size() - at));
        EXPECT_EQ(l.complete, reply.IsComplete()) << l.bytes.size();
        EXPECT_EQ(!l.complete, reply.IsTooLong()) << l.bytes.size();
        if (l.complete) EXPECT_EQ(250, reply.Code());
        else EXPECT_LE(used, SmtpReply::kMaxLineOctets) << l.bytes.size();
    }
    // A reply of any number of lines keeps the text of its first lines and of its last.
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "250-line " + std::to_string(i) + "\r\n";
    many += "250 last\r\n";
    reply.Reset();
    EXPECT_EQ(many.size(), reply.Feed(many.data(), many.size()));
    ASSERT_TRUE(reply.IsComplete());
    const std::string text = reply.Text().str();
    EXPECT_EQ(SmtpReply::kMaxKeptLines, (size_t)std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(0u, text.find("250-line 0\n250-line 1\n"));
    EXPECT_EQ(text.size() - strlen("250-line 99\n250 last"), text.rfind("250-line 99\n250 last"));

    const struct {
        const char* address;
        bool usable;
    } addresses[] = {{"a@example.com", true}, {"", false}, {"a@x>\r\nRSET", false}, {"<a@x", false}, {"a\tb@x", false}};
    for (const auto& a : addresses) EXPECT_EQ(a.usable, IsUsableMailAddress(a.address)) << a.address;

    EXPECT_EQ("Pump manual", EncodeHeaderText("Pump manual", 1252));
    // CR and LF each become a space, so the text cannot start a new header line.
    EXPECT_EQ("Pump  manual", EncodeHeaderText("Pump\r\nmanual", 1252));   // no field can be added
    // A byte above 127 turns the whole text into an encoded word: the space becomes '_' and the
    // byte is written in hex.
    EXPECT_EQ("=?windows-1252?Q?Pompe_=E0_eau?=", EncodeHeaderText("Pompe \xE0 eau", 1252));

    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 12, t.wDayOfWeek = 1, t.wDay = 14, t.wHour = 9, t.wMinute = 5, t.wSecond = 7;
    // The weekday comes from wDayOfWeek rather than from the date, and the time fields are
    // zero-padded.
    EXPECT_EQ("Mon, 14 Dec 2026 09:05:07 +0000", FormatMailDate(t));

    // The body's "\n", "\r\n" and lone "\r" all become CR LF. A line starting with '.' gains one
    // more, so ".dot" becomes "..dot". The data ends with CR LF "." CR LF, and the second
    // recipient goes on a folded line that starts with a space.
    std::string data = BuildSmtpData("u@x", {CString("a@x"), CString("b@y")}, "Title", "line 1\n.dot\r\n..two\rlast", t, 1252);
    EXPECT_EQ("From: <u@x>\r\n"
              "To: <a@x>,\r\n <b@y>\r\n"
              "Subject: Title\r\n"
              "Date: Mon, 14 Dec 2026 09:05:07 +0000\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=windows-1252\r\n"
              "Content-Transfer-Encoding: 8bit\r\n"
              "\r\n"
              "line 1\r\n..dot\r\n...two\r\nlast\r\n.\r\n",
              data);
}

TEST_F(MailTest, TheBodyCarriesTheLabelsAndTheForm) {
    // The labels are joined with "\n" and the comment is kept as given; the CR LF seen on the wire
    // is added later, by BuildSmtpData.
    EXPECT_EQ(CString("Tessarin user:  u@x\nCollection: Manuals\nDocument: PUMP.PDF\nNumber   : D-1\nLanguage: English\n\n\n"
                      "Comment:\nfirst\r\nsecond"),
              BuildMailBody("u@x", "Manuals", "PUMP.PDF", "D-1", "English", "first\r\nsecond"));
}

TEST_F(MailTest, TheFormEnablesSendByItsRuleAndSendsToTheSupportByDefault) {
    MailPath path("0");
    std::unique_ptr<CMailer> mailer = CreateMailer();
    // "0" in WIN.INI gives the SMTP mailer.
    ASSERT_TRUE(dynamic_cast<CSmtpMailer*>(mailer.get()));
    ModalDriver driver;
    driver.Then(kServer, answerServer("127.0.0.1"));
    ASSERT_EQ(1, mailer->Logon());
    describeDocument(*mailer);
    // Emptied, so the sender typed into the form is what ends up in m_strSender.
    mailer->m_strSender = "";
    driver.Then(kForm, [](HWND h) {
        EXPECT_EQ("support@example.com", ModalDriver::Text(h, IDC_MAIL_SUPPORT_ADDRESS));
        EXPECT_EQ("Manuals", ModalDriver::Text(h, IDC_MAIL_COLLECTION));
        EXPECT_EQ("PUMP-01.PDF", ModalDriver::Text(h, IDC_MAIL_DOCUMENT));
        EXPECT_EQ("D-4711", ModalDriver::Text(h, IDC_MAIL_NUMBER));
        EXPECT_TRUE(ModalDriver::Checked(h, IDC_MAIL_TO_SUPPORT));
        EXPECT_FALSE(ModalDriver::Visible(h, IDC_MAIL_TO_SUBMITTER));
        EXPECT_FALSE(ModalDriver::Enabled(h, IDC_MAIL_ADDRESSES));
        // Send stays disabled until both the sender and the comment are filled in.
        EXPECT_FALSE(ModalDriver::Enabled(h, IDOK));
        ModalDriver::SetText(h, IDC_MAIL_SENDER, "user@example.com");
        EXPECT_FALSE(ModalDriver::Enabled(h, IDOK));
        ModalDriver::SetText(h, IDC_MAIL_COMMENT, "Page 3 is missing.");
        EXPECT_TRUE(ModalDriver::Enabled(h, IDOK));
        ModalDriver::ClickNow(h, IDC_MAIL_TO_OTHERS);
        EXPECT_TRUE(ModalDriver::Enabled(h, IDC_MAIL_ADDRESSES));
        // Choosing other recipients disables Send again until an address is typed.
        EXPECT_FALSE(ModalDriver::Enabled(h, IDOK));
        ModalDriver::SetText(h, IDC_MAIL_ADDRESSES, "x@example.com");
        EXPECT_TRUE(ModalDriver::Enabled(h, IDOK));
        // Going back to the support address disables the typed addresses, so the mail goes to
        // support only.
        ModalDriver::ClickNow(h, IDC_MAIL_TO_SUPPORT);
        EXPECT_FALSE(ModalDriver::Enabled(h, IDC_MAIL_ADDRESSES));
        ModalDriver::Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, mailer->Compose());
    EXPECT_EQ(0u, driver.Pending());
    // No message box was shown.
    EXPECT_EQ(std::vector<UINT>(), Shown());
    EXPECT_EQ(CString("user@example.com"), mailer->m_strSender);
    ASSERT_EQ(1u, m_peer.Messages().size());
    EXPECT_NE(std::string::npos, m_peer.Messages()[0].find("To: <support@example.com>\r\n"));
}

TEST_F(MailTest, ARecipientWithoutAddressIsNotSentToAndTheFormKeepsWhatWasWritten) {
    MailPath path("0");
    std::unique_ptr<CMailer> mailer = CreateMailer();
    {
        ModalDriver driver;
        driver.Then(kServer, answerServer("127.0.0.1"));
        ASSERT_EQ(1, mailer->Logon());
    }
    const struct {
        const char* what;
        const char* support;   // the installation's value
        int recipient;         // the radio button chosen
        const char* addresses;
        bool sendable;
    } cases[] = {
        {"no support address", "", IDC_MAIL_TO_SUPPORT, "", false},
        {"a support address of blanks", "   ", IDC_MAIL_TO_SUPPORT, "", false},
        {"typed addresses of blanks", "support@example.com", IDC_MAIL_TO_OTHERS, " ; ;", false},
        {"a typed address without support address", "", IDC_MAIL_TO_OTHERS, "dev@example.com", true},
        {"the support address", "support@example.com", IDC_MAIL_TO_SUPPORT, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetMachineValue("Support", c.support);
        m_shown.clear();
        describeDocument(*mailer);
        // The peer lives across all the cases, so the mail count is measured relative to this
        // case.
        const size_t mailsBefore = m_peer.Messages().size();
        HWND form = nullptr;
        ModalDriver driver;
        driver.Then(kForm, [&](HWND h) {
            form = h;
            const bool noSupport = CString(c.support).Trim().IsEmpty();
            // A support value made only of blanks counts as none, as the "   " case checks.
            EXPECT_EQ(noSupport, ModalDriver::Text(h, IDC_MAIL_SUPPORT_ADDRESS).find("no support address") != std::string::npos)
                << ModalDriver::Text(h, IDC_MAIL_SUPPORT_ADDRESS);
            ModalDriver::SetText(h, IDC_MAIL_COMMENT, "Page 3 is missing.");
            ModalDriver::ClickNow(h, c.recipient);
            ModalDriver::SetText(h, IDC_MAIL_ADDRESSES, c.addresses);
            EXPECT_EQ(c.sendable, ModalDriver::Enabled(h, IDOK));
            // A Send that comes all the same (the keyboard's Enter) keeps the form open.
            ModalDriver::Click(h, IDOK);
        });
        // When Send is refused, the form comes back after the message with the comment kept, and
        // is then cancelled.
        if (!c.sendable)
            driver.ThenBackOn([&] { return form; }, [](HWND h) {
                EXPECT_EQ("Page 3 is missing.", ModalDriver::Text(h, IDC_MAIL_COMMENT));
                ModalDriver::Click(h, IDCANCEL);
            });
        EXPECT_EQ(c.sendable ? IDOK : IDCANCEL, mailer->Compose());
        EXPECT_EQ(0u, driver.Pending());
        EXPECT_EQ(c.sendable ? std::vector<UINT>() : std::vector<UINT>{IDS_MAIL_NO_RECIPIENT}, Shown());
        EXPECT_EQ(mailsBefore + (c.sendable ? 1 : 0), m_peer.Messages().size());
        // Clears describeDocument's presets, so each case starts with the same three.
        mailer->ClearPresetAddresses();
    }
}

TEST_F(MailTest, ACommentReachesTheServerAsAWellFormedMailOverAConnectionOfItsOwn) {
    MailPath path("0");
    std::unique_ptr<CMailer> mailer = CreateMailer();
    ModalDriver driver;
    driver.Then(kServer, answerServer("127.0.0.1"))
        .Then(kForm, typeAndSend("Step 2 reads:\r\n.5 litres, not 5.\r\nRegards", "a@example.com; b@example.com;"));
    ASSERT_EQ(1, mailer->Logon());
    // The log-on checked the server and left again.
    EXPECT_EQ(1, m_peer.Connections());
    // This is the log-on's own connection: the greeting, HELO with the MailHelo name, then QUIT.
    EXPECT_EQ((std::vector<std::string>{"HELO tess.example", "QUIT"}), m_peer.Commands());
    describeDocument(*mailer);
    EXPECT_EQ(IDOK, mailer->Compose());
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(std::vector<UINT>(), Shown());
    // Compose opens a second connection of its own instead of reusing the log-on's.
    EXPECT_EQ(2, m_peer.Connections());
    EXPECT_EQ((std::vector<std::string>{"HELO tess.example", "QUIT", "HELO tess.example", "MAIL FROM:<user@example.com>",
                                        "RCPT TO:<a@example.com>", "RCPT TO:<b@example.com>", "DATA", "QUIT"}),
              m_peer.Commands());
    // Every line the mailer sent ended with CR LF.
    EXPECT_FALSE(m_peer.BareLineFeedSeen());
    ASSERT_EQ(1u, m_peer.Messages().size());
    const std::string message = m_peer.Messages()[0];
    size_t bodyStart = message.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, bodyStart);
    // The header keeps the CR LF of its last field, and the body starts after the blank line.
    std::string header = message.substr(0, bodyStart + 2), body = message.substr(bodyStart + 4);
    EXPECT_NE(std::string::npos, header.find("From: <user@example.com>\r\n"));
    EXPECT_NE(std::string::npos, header.find("To: <a@example.com>,\r\n <b@example.com>\r\n"));
    EXPECT_NE(std::string::npos, header.find("Subject: Pump manual\r\n"));
    EXPECT_NE(std::string::npos, header.find("\r\nDate: "));
    // The line ".5 litres" arrives as typed because the peer undid the stuffing, and every line
    // end in the body is now CR LF.
    EXPECT_EQ("Tessarin user:  user@example.com\r\nCollection: Manuals\r\nDocument: PUMP-01.PDF\r\nNumber   : D-4711\r\n"
              "Language: English\r\n\r\n\r\nComment:\r\nStep 2 reads:\r\n.5 litres, not 5.\r\nRegards\r\n",
              body);
    // The typed addresses are kept, exactly as typed, in preset slot 2.
    EXPECT_EQ(CString("a@example.com; b@example.com;"), mailer->GetPresetAddress(2));
}

TEST_F(MailTest, ARefusedRecipientIsReportedWithTheServersReplyAndNothingIsSent) {
    MailPath path("0");
    m_peer.Refuse("b@example.com");
    std::unique_ptr<CMailer> mailer = CreateMailer();
    ModalDriver driver;
    driver.Then(kServer, answerServer("127.0.0.1")).Then(kForm, typeAndSend("Hello", "a@example.com;b@example.com"));
    ASSERT_EQ(1, mailer->Logon());
    describeDocument(*mailer);
    // Compose returns IDOK because the form was sent; the refusal is shown as IDS_MAIL_REFUSED,
    // together with the server's reply text.
    EXPECT_EQ(IDOK, mailer->Compose());
    ASSERT_EQ(std::vector<UINT>{IDS_MAIL_REFUSED}, Shown());
    EXPECT_NE(std::string::npos, m_shown[0].text.str().find("550 5.1.1 <b@example.com> no such user"));
    EXPECT_TRUE(m_peer.Messages().empty());
    std::vector<std::string> commands = m_peer.Commands();
    // The dialogue stopped before DATA and still ended with QUIT.
    EXPECT_EQ(commands.end(), std::find(commands.begin(), commands.end(), "DATA"));
    EXPECT_EQ("QUIT", commands.back());
}

TEST_F(MailTest, NothingReachesTheServerWithoutARecipientOrFromAnAddressThatWouldChangeTheDialogue) {
    MailPath path("0");
    std::unique_ptr<CMailer> mailer = CreateMailer();
    ModalDriver driver;
    HWND form = nullptr;
    driver.Then(kServer, answerServer("127.0.0.1"))
        .Then(kForm, [&](HWND h) {
            form = h;
            typeAndSend("Hello", "  ;   ; ")(h);
        })
        .ThenBackOn([&] { return form; }, [](HWND h) {
            // Addresses of blanks reach nobody: the form said so and kept the comment.
            EXPECT_EQ("Hello", ModalDriver::Text(h, IDC_MAIL_COMMENT));
            ModalDriver::Click(h, IDCANCEL);
        });
    ASSERT_EQ(1, mailer->Logon());
    describeDocument(*mailer);
    // Cancelled from the form after the no-recipient message, so nothing was sent.
    EXPECT_EQ(IDCANCEL, mailer->Compose());
    EXPECT_EQ(0u, driver.Pending());
    EXPECT_EQ(std::vector<UINT>{IDS_MAIL_NO_RECIPIENT}, Shown());

    // An address that comes with the document, as the submitter's does, is sent as it stands.
    mailer->m_recipients.RemoveAll();
    // Put straight into m_recipients, past the form's checks, so that Send's own address check is
    // reached.
    mailer->m_recipients.AddTail("author@example.com>\r\nRCPT TO:<other@example.com");
    mailer->m_strBody = "x";
    EXPECT_EQ(0, mailer->Send());
    // Shown accumulates across the test, so the earlier message is still listed first.
    EXPECT_EQ((std::vector<UINT>{IDS_MAIL_NO_RECIPIENT, IDS_MAIL_BAD_ADDRESS}), Shown());
    // The bad address is caught before any connection is made.
    EXPECT_EQ(1, m_peer.Connections());   // the log-on's only
}

TEST_F(MailTest, TheServerIsAskedAtLogOnAndASilentOrUnknownOneGivesNoMailer) {
    MailPath path("0");
    std::unique_ptr<CMailer> mailer = CreateMailer();
    ModalDriver driver;
    // First Cancel, so Logon fails without a message; then a name that does not resolve, which is
    // reported with the name in the text.
    driver.Then(kServer, [](HWND h) { ModalDriver::Click(h, IDCANCEL); })
        .Then(kServer, answerServer("no-such-host.invalid"));
    EXPECT_EQ(0, mailer->Logon());
    EXPECT_EQ(std::vector<UINT>(), Shown());
    EXPECT_EQ(0, mailer->Logon());
    EXPECT_EQ(std::vector<UINT>{IDS_MAIL_UNKNOWN_SERVER}, Shown());
    EXPECT_NE(std::string::npos, m_shown[0].text.str().find("no-such-host.invalid"));

    m_peer.BeSilent();
    // A short time-out makes the wait for the silent peer's greeting end quickly, and WSAETIMEDOUT
    // appears in Shown as its number.
    static_cast<CSmtpMailer*>(mailer.get())->m_nTimeoutMs = 300;
    driver.Then(kServer, answerServer("127.0.0.1"));
    EXPECT_EQ(0, mailer->Logon());
    EXPECT_EQ((std::vector<UINT>{IDS_MAIL_UNKNOWN_SERVER, (UINT)WSAETIMEDOUT}), Shown());
    EXPECT_EQ(0u, driver.Pending());
}

// A reply with a line longer than SMTP allows, or one that never ends, is given up within the
// time-out, at log-on and after the message data alike: the user is told and the mail does not
// count as sent.
TEST_F(MailTest, AReplyLineWithoutEndIsGivenUpWithinTheTimeOutAndNothingCountsAsSent) {
    MailPath path("0");
    const struct {
        SmtpPeer::BadReply kind;
        const char* at;   // the command answered so ("" the greeting, "." the message data)
        UINT shown;
    } cases[] = {
        {SmtpPeer::BadReply::EndlessLine, "", IDS_MAIL_LONG_REPLY},
        {SmtpPeer::BadReply::Trickle, "", (UINT)WSAETIMEDOUT},
        {SmtpPeer::BadReply::Trickle, "HELO", (UINT)WSAETIMEDOUT},
        {SmtpPeer::BadReply::EndlessLine, ".", IDS_MAIL_LONG_REPLY},
        {SmtpPeer::BadReply::Trickle, ".", (UINT)WSAETIMEDOUT},
    };
    for (const auto& c : cases) {
        // A fresh peer is made for each case, since a bad reply stays set once given; its
        // MailService drops the fixture's "mail" line and writes this peer's port instead.
        SmtpPeer peer;
        MailService service(peer.Port());
        std::unique_ptr<CMailer> mailer = CreateMailer();
        static_cast<CSmtpMailer*>(mailer.get())->m_nTimeoutMs = 1000;
        // The cases "" and "HELO" fail during Logon; "." lets Logon succeed and sets up the bad
        // reply only afterwards.
        const bool atLogon = strcmp(c.at, ".") != 0;
        if (atLogon) peer.GiveBadReply(c.kind, c.at);
        ModalDriver driver;
        driver.Then(kServer, answerServer("127.0.0.1"));
        m_shown.clear();
        DWORD start = GetTickCount();
        if (atLogon) {
            EXPECT_EQ(0, mailer->Logon()) << c.at;
        } else {
            ASSERT_EQ(1, mailer->Logon());
            peer.GiveBadReply(c.kind, c.at);
            describeDocument(*mailer);
            mailer->m_recipients.AddTail("a@example.com");
            mailer->m_strBody = "x";
            // Restarted so that only Send is timed, not the log-on before it.
            start = GetTickCount();
            EXPECT_EQ(0, mailer->Send()) << c.at;
            // The peer stored the message before giving the bad reply in place of its 250.
            EXPECT_EQ(1u, peer.Messages().size());   // the server has it, but never said so
        }
        // With a 1000 time-out, this stays well under the peer's ten seconds of sending: an
        // endless line is given up once it is too long, and a trickle at the time-out.
        EXPECT_LT(GetTickCount() - start, 4000u) << c.at;
        EXPECT_EQ(std::vector<UINT>{c.shown}, Shown()) << c.at;
    }
}

TEST_F(MailTest, ThroughSimpleMapiTheCommentReachesTheMailLibraryWithTheTitleAsSubject) {
    // With TESS_MAPI_LOG set, the mail library logs each call to this file, as the expected text
    // shows; the old log is deleted first, so only this run's calls are compared.
    std::string log = TestsFolder() + "mapi.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("TESS_MAPI_LOG", log.c_str());
    // "1" gives the Simple MAPI mailer.
    MailPath path("1");
    {
        // Scoped so that the mailer is destroyed, and its logoff logged, before the log is read.
        std::unique_ptr<CMailer> mailer = CreateMailer();
        ASSERT_TRUE(dynamic_cast<CMapiMailer*>(mailer.get()));
        ASSERT_EQ(1, mailer->Logon());
        describeDocument(*mailer);
        ModalDriver driver;
        driver.Then(kForm, [](HWND h) {
            ModalDriver::SetText(h, IDC_MAIL_COMMENT, "Fine.");
            ModalDriver::Click(h, IDOK);
        });
        EXPECT_EQ(IDOK, mailer->Compose());
    }
    EXPECT_EQ(std::vector<UINT>(), Shown());
    // Line breaks in the note appear as "\n" escapes in the log, and the recipient is given an
    // "SMTP:" address with class 1.
    EXPECT_EQ("logon profile=(none) password=(none) flags=1\n"
              "send session=20817 flags=1 files=0 originator=no\n"
              "subject=Pump manual\n"
              "to class=1 name=support@example.com address=SMTP:support@example.com\n"
              "note=Tessarin user:  user@example.com\\nCollection: Manuals\\nDocument: PUMP-01.PDF\\nNumber   : D-4711\\n"
              "Language: English\\n\\n\\nComment:\\nFine.\n"
              "logoff session=20817\n",
              readAll(log));

    // A failed log-on names the library's error number.
    SetEnvironmentVariableA("TESS_MAPI_LOGON_RESULT", "3");
    {
        // With TESS_MAPI_LOGON_RESULT set to 3, the logon fails, and the message must carry that
        // number.
        std::unique_ptr<CMailer> mailer = CreateMailer();
        EXPECT_EQ(0, mailer->Logon());
    }
    // Both variables are cleared, so later tests in the process do not see them.
    SetEnvironmentVariableA("TESS_MAPI_LOGON_RESULT", nullptr);
    SetEnvironmentVariableA("TESS_MAPI_LOG", nullptr);
    EXPECT_EQ(std::vector<UINT>{IDS_MAPI_LOGON_FAILED}, Shown());
    EXPECT_NE(std::string::npos, m_shown[0].text.str().find("3"));
    DeleteFileA(log.c_str());
}
