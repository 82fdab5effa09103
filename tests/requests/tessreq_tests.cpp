/*
 * Runs the tessreq.exe request driver as a separate process and checks its exit code, its standard
 * output and its standard error. The driver runs in server mode against a FakeDocServer, in local
 * mode against a TempFolder library, and with bad command lines. Each run passes one command line
 * string. The reply bytes come back on out, and messages plus a closing "execute=X result=Y" line
 * come back on err. Across these tests, exit code 0 means the request succeeded, 1 means it
 * failed, and 2 means the command line could not be parsed.
 */
#include <gtest/gtest.h>
#include "FakeDocServer.h"
#include "RequestTestSupport.h"

namespace {

// Every test goes through this helper, and the whole string becomes the driver's command line, so
// the quotes inside it decide how the driver splits its arguments.
ProcessRun runDriver(const std::string& args) { return RunDriver("tessreq.exe", args); }

// Used where err holds a fixed message number followed by text that these tests do not pin.
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Server mode must copy the reply body to standard output byte for byte, binary bytes included,
// and put only the summary line on standard error.
TEST(RequestDriver, ServerModeWritesTheReplyBytesUnchanged) {
    FakeDocServer server;
    // The body mixes a CR LF, an embedded NUL, a Ctrl-Z, a lone LF and a 0xFF byte. "%PDF-1.3" (8
    // bytes) plus CR LF (2), then NUL, 0x1A, LF, 0xFF (4) and " end" (4) makes 18 bytes, which
    // gives result=18 and the range 0-17 below.
    static const char kBody[] = "%PDF-1.3\r\n\0\x1A\n\xFF end";
    // Taking sizeof minus one drops only the literal's closing NUL. Building the string from the
    // char pointer alone would stop at the embedded NUL after 10 bytes.
    std::string body(kBody, sizeof kBody - 1);
    // With chunks of 13 bytes the 18-byte reply arrives as 13 bytes and then 5, so the driver has
    // to join a reply that comes in parts.
    server.Script(ScriptedReply::Chunks(body, 13));
    // The request is quoted because its path holds a blank. The driver must take it as one
    // argument and send it without the quotes, as checked further down.
    ProcessRun run = runDriver("--server 127.0.0.1 " + server.PortText() + " --timeout 5000 \"5151;/fm/a b.pdf;0-17;;;;;;\"");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, body);
    // execute=1 says the request went out; result is the number of reply bytes written, 18 here.
    EXPECT_EQ(run.err, "execute=1 result=18\n");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The server received exactly the request text, with nothing added or dropped and the blank in
    // the path kept.
    EXPECT_EQ(requests[0].text, "5151;/fm/a b.pdf;0-17;;;;;;");

    // A reply that announces no body is still a reply.
    server.Script(ScriptedReply::Whole(""));
    // An unquoted request without blanks is also taken as one argument.
    ProcessRun empty = runDriver("--server 127.0.0.1 " + server.PortText() + " --timeout 5000 5204;");
    EXPECT_EQ(empty.exitCode, 0u);
    EXPECT_EQ(empty.out, "");
    // An empty body is still a successful reply: exit code 0, no output and result=0.
    EXPECT_EQ(empty.err, "execute=1 result=0\n");
}

// A failed request ends with exit code 1, its message lines and the summary line, and it writes no
// bytes to standard output.
TEST(RequestDriver, FailuresShowTheirMessagesAndResults) {
    FakeDocServer server;
    // The server takes the request and never answers, so the driver's 300 ms time-out is what ends
    // the run.
    server.Script(ScriptedReply::Never());
    ProcessRun slow = runDriver("--server 127.0.0.1 " + server.PortText() + " --timeout 300 5204;");
    EXPECT_EQ(slow.exitCode, 1u);   // Execute succeeded, but the reply never came
    EXPECT_TRUE(slow.out.empty());
    // Message 5135 is the driver's no-reply message. Only its number is checked, because the text
    // after it is not pinned.
    EXPECT_TRUE(contains(slow.err, "message 5135: ")) << slow.err;
    // execute=1 because the request was sent; result=-3 is the driver's value for a reply that did
    // not come.
    EXPECT_TRUE(contains(slow.err, "execute=1 result=-3\n")) << slow.err;

    // A byte every 100 ms for a minute: the question comes when the reply has been arriving for
    // the time-out, and the driver answers Cancel. Its whole run (a process start and the
    // half-second time-out) takes about a second on a quiet machine.
    server.Script(ScriptedReply::Chunks(std::string(600, 't'), 1, 100));
    // The 600 bytes come 100 ms apart, a minute in all. The 30-second bound can only hold if the
    // driver stops at its time-out instead of reading on. The unsigned difference of GetTickCount
    // values stays correct even across its wrap.
    DWORD start = GetTickCount();
    ProcessRun trickle = runDriver("--server 127.0.0.1 " + server.PortText() + " --timeout 500 5204;");
    EXPECT_LT(GetTickCount() - start, 30000u) << "ms: the driver waited for the whole reply";
    // A reply that is still trickling in at the time-out ends exactly like a reply that never
    // came: exit 1, no output and result=-3.
    EXPECT_EQ(trickle.exitCode, 1u);
    EXPECT_TRUE(trickle.out.empty());
    EXPECT_TRUE(contains(trickle.err, "message 5135: ")) << trickle.err;
    EXPECT_TRUE(contains(trickle.err, "execute=1 result=-3\n")) << trickle.err;

    // Nothing listens at the unused port, so the connection fails before anything is sent. That
    // gives execute=-1 rather than the 1 of a sent request.
    ProcessRun refused = runDriver("--server 127.0.0.1 " + std::to_string(UnusedLoopbackPort()) + " 5204;");
    EXPECT_EQ(refused.exitCode, 1u);
    EXPECT_TRUE(contains(refused.err, "message 5004: The document server cannot be reached")) << refused.err;
    // Besides the driver's own 5004 text, the failure of the connection appears as a second
    // message line numbered 10061.
    EXPECT_TRUE(contains(refused.err, "message 10061: ")) << refused.err;
    EXPECT_TRUE(contains(refused.err, "execute=-1 result=-3\n")) << refused.err;
}

// Local mode reads a library folder on disk instead of asking a server, and it writes the same
// reply format.
TEST(RequestDriver, LocalModeAnswersFromTheLibraryFolder) {
    TempFolder root("tess-driver-lib");
    // mount.dat maps the title Manuals to the folder man under collect, one "title;folder" entry
    // per CRLF line.
    root.write("collect\\mount.dat", "Manuals;man\r\n");
    root.write("collect\\man\\doc.pdf", "0123456789");
    ProcessRun list = runDriver("--local \"" + root.path() + "\" 5270;;;");
    EXPECT_EQ(list.exitCode, 0u);
    EXPECT_EQ(list.out, "[0.0.0.0];0;man;man;Manuals;");
    EXPECT_EQ(list.err, "execute=1 result=28\n");

    // A range includes both of its ends: 2-5 of "0123456789" gives the four bytes "2345".
    ProcessRun bytes = runDriver("--local \"" + root.path() + "\" 5151;man/doc.pdf;2-5;;;;;;");
    EXPECT_EQ(bytes.out, "2345");

    // A library root that does not exist gives message 5132, and the summary shows execute=0
    // result=0 because no request was carried out.
    ProcessRun missing = runDriver("--local \"" + root.path() + "\\none\" 5270;;;");
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_TRUE(contains(missing.err, "message 5132: The local library folder")) << missing.err;
    EXPECT_TRUE(contains(missing.err, "execute=0 result=0\n")) << missing.err;

    // A login request in local mode fails with exit code 1 and writes no message line, only the
    // summary.
    ProcessRun login = runDriver("--local \"" + root.path() + "\" --user anna --password pw 5223;anna;pw;");
    EXPECT_EQ(login.exitCode, 1u);
    EXPECT_EQ(login.err, "execute=0 result=0\n");
}

// Local mode must refuse every request path that leaves the library's collect folder or names a
// device, and it must write none of those bytes.
TEST(RequestDriver, LocalModeStaysInsideTheLibrary) {
    TempFolder root("tess-driver-escape");
    root.write("secret.txt", "not a document of the library");
    root.write("collect\\man\\doc.pdf", "0123456789");
    const std::string local = "--local \"" + root.path() + "\" ";
    // The three forms are a backslash climb from collect up to the root, a climb inside a
    // forward-slash path, and the device name NUL. Each case expects message 5088.
    for (const char* text : {"5151;..\\secret.txt;0-200;", "5151;man/../../secret.txt;0-200;", "5151;NUL;0-200;"}) {
        ProcessRun bytes = runDriver(local + text);
        EXPECT_EQ(bytes.exitCode, 1u) << text;
        EXPECT_EQ(bytes.out, "") << text;
        EXPECT_TRUE(contains(bytes.err, "message 5088: ")) << bytes.err;
    }

    // A mount entry whose folder climbs out of the library refuses the whole list, good Manuals
    // entry included, and the message names the bad path.
    root.write("collect\\mount.dat", "Manuals;man\r\nEvil;..\\..\\elsewhere\r\n");
    ProcessRun evil = runDriver(local + "5270;;;");
    EXPECT_EQ(evil.exitCode, 1u);
    EXPECT_EQ(evil.out, "");
    EXPECT_TRUE(contains(evil.err, "elsewhere contains an invalid path.")) << evil.err;

    // With 2400 semicolons between the entries, the list keeps only the first entry and drops
    // Later. The run still succeeds, with warning 5097.
    root.write("collect\\mount.dat", "Manuals;man\r\n" + std::string(2400, ';') + "Later;later\r\n");
    ProcessRun cut = runDriver(local + "5270;;;");
    EXPECT_EQ(cut.exitCode, 0u);
    EXPECT_EQ(cut.out, "[0.0.0.0];0;man;man;Manuals;");
    EXPECT_TRUE(contains(cut.err, "message 5097: The local collection list")) << cut.err;
}

// Each of these command lines gets exit code 2 and the usage text. They are: no request, a missing
// port, a port that is not a number, ports 0 and 65536 outside 1 to 65535, a time-out that is not
// a number, an unknown option, and two requests where one is taken.
TEST(RequestDriver, BadCommandLines) {
    for (const char* args : {"", "--server 127.0.0.1", "--server 127.0.0.1 notaport 5204;", "--server 127.0.0.1 0 5204;",
                             "--server 127.0.0.1 65536 5204;", "--timeout x 5204;", "--bogus 5204;", "5204; 5203;"}) {
        ProcessRun run = runDriver(args);
        EXPECT_EQ(run.exitCode, 2u) << args;
        EXPECT_TRUE(contains(run.err, "usage: tessreq.exe [--server HOST PORT]")) << args;
    }
    // A request with an unknown code is a well-formed command line, so it gets exit code 1 and
    // execute=none rather than the usage text.
    ProcessRun unknown = runDriver("9999;");
    EXPECT_EQ(unknown.exitCode, 1u);
    EXPECT_TRUE(contains(unknown.err, "execute=none")) << unknown.err;
}

} // namespace
