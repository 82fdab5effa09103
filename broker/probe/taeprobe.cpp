// taeprobe: a console client of the event broker, for tests and for checking it by hand.
//   taeprobe listen COCLASS SECONDS     advise a sink, print "ready", then one line per event
//   taeprobe call COCLASS METHOD [ARG]  call one incoming method, print hr=0x........
// Events print as the method name and its arguments separated by single blanks: a text as it
// stands, a number in decimal, a byte array in lower-case hex, an empty VARIANT as "-".
#include <windows.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "EventSink.h"
#include "MessagePump.h"
#include "TAESvr.h"
#include "fwcom.h"

namespace {

// Links a command-line name to the coclass and the two interface IDs that the probe uses with it.
struct Coclass {
    const char* name;
    const CLSID* clsid;
    const IID* incoming;
    const IID* events;
};

const Coclass kCoclasses[] = {
    {"AcroExchangeDoc", &CLSID_AcroExchangeDoc, &IID_IAcroExchangeDoc, &IID_IAcroExchangeDocEvents},
    {"TessarinHiLite", &CLSID_TessarinHiLite, &IID_ITessarinHiLite, &IID_ITessarinHiLiteEvents},
    {"TessarinMail", &CLSID_TessarinMail, &IID_ITessarinMail, &IID_ITessarinMailEvents},
    {"TessarinSearch", &CLSID_TessarinSearch, &IID_ITessarinSearch, &IID_ITessarinSearchEvents},
};

// Names are matched exactly and are case-sensitive. Null means the name is unknown.
const Coclass* findCoclass(const char* name) {
    for (const Coclass& c : kCoclasses)
        if (strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// Each line is flushed at once, so a process reading the pipe sees every event as it comes.
void printEvent(const std::string& line) {
    fputs(line.c_str(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}


int listen(const Coclass& cc, const char* seconds) {
    // The wait is counted in milliseconds in a DWORD: a number of seconds it cannot hold is
    // refused, not wrapped into a short wait.
    const unsigned long kMaxSeconds = (MAXDWORD - 1) / 1000;
    char* end = nullptr;
    errno = 0;
    unsigned long secs = strtoul(seconds, &end, 10);
    // Requiring a leading digit rejects an empty text, blanks and signs. "-1" would otherwise pass
    // strtoul as a huge value, and "10s" fails the end check.
    if (!isdigit(static_cast<unsigned char>(*seconds)) || *end || errno == ERANGE || secs > kMaxSeconds) {
        fprintf(stderr, "taeprobe: bad number of seconds: %s\n", seconds);
        return 2;
    }
    fw::ComPtr<IUnknown> broker;
    HRESULT hr = CoCreateInstance(*cc.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&broker));
    if (FAILED(hr)) {
        fprintf(stderr, "taeprobe: cannot create %s: 0x%08lx\n", cc.name, static_cast<unsigned long>(hr));
        return 1;
    }
    CEventSink* sink = CEventSink::Make([](const std::string& line) {
        printEvent(line);
        return S_OK;
    });
    if (!sink) return 1;
    fw::ComPtr<IUnknown> sinkUnk;
    // The ComPtr holds the sink for the rest of listen and releases it on return.
    sinkUnk.Attach(sink->GetUnknown());
    DWORD cookie = 0;
    // AtlAdvise finds the connection point for the event interface and calls Advise on it, which
    // adds the sink to the shared table.
    hr = AtlAdvise(broker, sinkUnk, *cc.events, &cookie);
    if (FAILED(hr)) {
        fprintf(stderr, "taeprobe: cannot advise to %s: 0x%08lx\n", cc.name, static_cast<unsigned long>(hr));
        return 1;
    }
    // "ready" appears only after the advise succeeded, so a test that waits for it can start
    // calling at once.
    printEvent("ready");
    // OleInitialize made this a single-threaded apartment, so calls on the sink from other
    // processes arrive only while messages are pumped.
    PumpFor(static_cast<DWORD>(secs) * 1000);
    hr = AtlUnadvise(broker, *cc.events, cookie);
    if (FAILED(hr)) fprintf(stderr, "taeprobe: unadvise failed: 0x%08lx\n", static_cast<unsigned long>(hr));
    // A failed unadvise is reported but still ends with 0.
    return 0;
}

bool argsNeeded(int argc, int want, const char* method) {
    if (argc == want) return true;
    fprintf(stderr, "taeprobe: %s takes %d argument(s)\n", method, want);
    return false;
}

// ok only ever goes from true to false, so a bad first number stays reported after a good second
// one. An empty text or trailing characters such as "12x" clear it.
long number(const char* s, bool& ok) {
    char* end = nullptr;
    long n = strtol(s, &end, 10);
    ok = ok && end && !*end && *s;
    return n;
}

// The call on the object's incoming interface; false when the method or its arguments are wrong.
bool callMethod(const Coclass& cc, IUnknown* obj, const char* method, int argc, char** argv, HRESULT& hr) {
    std::string m = method;
    // Coclasses are told apart by the address of their IID from kCoclasses. obj was requested as
    // that interface, so each cast names what obj already is.
    if (cc.incoming == &IID_IAcroExchangeDoc) {
        auto* p = static_cast<IAcroExchangeDoc*>(obj);
        if (m == "PageChanged") {
            if (!argsNeeded(argc, 3, method)) return false;
            bool ok = true;
            long a = number(argv[1], ok), b = number(argv[2], ok);
            if (!ok) { fprintf(stderr, "taeprobe: bad page number\n"); return false; }
            // The temporary CBstr lives until the end of the full expression, so it outlives the
            // call.
            hr = p->PageChanged(CBstr(argv[0]), a, b);
            return true;
        }
        // Any other name falls to the error for an unknown method.
        if (m != "Activate" && m != "Close" && m != "Open") goto unknown;
        if (!argsNeeded(argc, 1, method)) return false;
        CBstr name(argv[0]);
        hr = m == "Activate" ? p->Activate(name) : m == "Close" ? p->Close(name) : p->Open(name);
        return true;
    }
    if (cc.incoming == &IID_ITessarinHiLite) {
        auto* p = static_cast<ITessarinHiLite*>(obj);
        if (m == "Refresh") {
            if (!argsNeeded(argc, 2, method)) return false;
            VARIANT v;
            // VariantFromHex initialises v even when it fails, and VariantClear afterwards frees
            // the array it made.
            if (!VariantFromHex(argv[1], v)) { fprintf(stderr, "taeprobe: bad hex data: %s\n", argv[1]); return false; }
            hr = p->Refresh(CBstr(argv[0]), v);
            VariantClear(&v);
            return true;
        }
        if (m != "HitNext" && m != "HitPrev") goto unknown;
        if (!argsNeeded(argc, 0, method)) return false;
        hr = m == "HitNext" ? p->HitNext() : p->HitPrev();
        return true;
    }
    // A wrong method name here falls through to the same error for an unknown method.
    if (cc.incoming == &IID_ITessarinMail && m == "Start") {
        if (!argsNeeded(argc, 0, method)) return false;
        hr = static_cast<ITessarinMail*>(obj)->Start();
        return true;
    }
    if (cc.incoming == &IID_ITessarinSearch && m == "Execute") {
        if (!argsNeeded(argc, 0, method)) return false;
        hr = static_cast<ITessarinSearch*>(obj)->Execute();
        return true;
    }
unknown:
    fprintf(stderr, "taeprobe: %s has no method %s\n", cc.name, method);
    return false;
}

int call(const Coclass& cc, const char* method, int argc, char** argv) {
    fw::ComPtr<IUnknown> obj;
    HRESULT hr = CoCreateInstance(*cc.clsid, nullptr, CLSCTX_INPROC_SERVER, *cc.incoming, reinterpret_cast<void**>(&obj));
    if (FAILED(hr)) {
        fprintf(stderr, "taeprobe: cannot create %s: 0x%08lx\n", cc.name, static_cast<unsigned long>(hr));
        return 1;
    }
    if (!callMethod(cc, obj, method, argc, argv, hr)) return 2;
    printf("hr=0x%08lx\n", static_cast<unsigned long>(hr));
    fflush(stdout);
    // Only S_OK gives 0. Any other result, success codes included, gives 1, and bad arguments give
    // 2 earlier.
    return hr == S_OK ? 0 : 1;
}

int usage() {
    fputs("usage: taeprobe listen COCLASS SECONDS\n"
          "       taeprobe call COCLASS METHOD [ARG...]\n"
          "COCLASS: AcroExchangeDoc, TessarinHiLite, TessarinMail or TessarinSearch\n", stderr);
    return 2;
}

} // namespace

// Every argument is checked before COM is started. For example, "taeprobe call TessarinMail Start"
// reaches call with no further arguments.
int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const Coclass* cc = findCoclass(argv[2]);
    if (!cc) {
        fprintf(stderr, "taeprobe: unknown coclass %s\n", argv[2]);
        return usage();
    }
    std::string mode = argv[1];
    if (mode == "listen" && argc != 4) return usage();
    if (mode == "call" && argc < 4) return usage();
    if (mode != "listen" && mode != "call") return usage();

    HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr)) {
        fprintf(stderr, "taeprobe: OleInitialize failed: 0x%08lx\n", static_cast<unsigned long>(hr));
        return 1;
    }
    int rc = mode == "listen" ? listen(*cc, argv[3]) : call(*cc, argv[3], argc - 4, argv + 4);
    OleUninitialize();
    return rc;
}
