// taeprobe: a console client of the event broker, for tests and for checking it by hand.
//   taeprobe listen COCLASS SECONDS     advise a sink, print "ready", then one line per event
//   taeprobe call COCLASS METHOD [ARG]  call one incoming method, print hr=0x........
// Events print as the method name and its arguments separated by single blanks: a text as it
// stands, a number in decimal, a byte array in lower-case hex, an empty VARIANT as "-".
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "TAESvr.h"
#include "fwcom.h"

namespace {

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

const Coclass* findCoclass(const char* name) {
    for (const Coclass& c : kCoclasses)
        if (strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

std::string narrow(BSTR b) {
    if (!b) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, b, static_cast<int>(SysStringLen(b)), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    if (n) WideCharToMultiByte(CP_ACP, 0, b, static_cast<int>(SysStringLen(b)), &s[0], n, nullptr, nullptr);
    return s;
}

std::string variantText(const VARIANT& v) {
    if (V_VT(&v) == VT_EMPTY) return "-";
    if (!(V_VT(&v) & VT_ARRAY) || !V_ARRAY(&v)) return "vt:" + std::to_string(V_VT(&v));
    SAFEARRAY* sa = V_ARRAY(&v);
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(sa, 1, &lo);
    SafeArrayGetUBound(sa, 1, &hi);
    size_t bytes = static_cast<size_t>(hi - lo + 1) * SafeArrayGetElemsize(sa);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(sa, &data))) return "vt:" + std::to_string(V_VT(&v));
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes; ++i) {
        BYTE b = static_cast<const BYTE*>(data)[i];
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    SafeArrayUnaccessData(sa);
    return hex;
}

void printEvent(const std::string& line) {
    fputs(line.c_str(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// One sink for every event interface; the listener advises it for one of them.
class CProbeSink : public fw::ComObjectRoot,
                   public IAcroExchangeDocEvents,
                   public ITessarinHiLiteEvents,
                   public ITessarinMailEvents,
                   public ITessarinSearchEvents {
public:
    FW_BEGIN_COM_MAP(CProbeSink)
        FW_COM_INTERFACE_ENTRY_IID(IID_IAcroExchangeDocEvents, IAcroExchangeDocEvents)
        FW_COM_INTERFACE_ENTRY_IID(IID_ITessarinHiLiteEvents, ITessarinHiLiteEvents)
        FW_COM_INTERFACE_ENTRY_IID(IID_ITessarinMailEvents, ITessarinMailEvents)
        FW_COM_INTERFACE_ENTRY_IID(IID_ITessarinSearchEvents, ITessarinSearchEvents)
    FW_END_COM_MAP()

    STDMETHOD(OnActivate)(BSTR name) override { printEvent("OnActivate " + narrow(name)); return S_OK; }
    STDMETHOD(OnClose)(BSTR name) override { printEvent("OnClose " + narrow(name)); return S_OK; }
    STDMETHOD(OnOpen)(BSTR name) override { printEvent("OnOpen " + narrow(name)); return S_OK; }
    STDMETHOD(OnPageChanged)(BSTR name, long nOld, long nNew) override {
        printEvent("OnPageChanged " + narrow(name) + " " + std::to_string(nOld) + " " + std::to_string(nNew));
        return S_OK;
    }
    STDMETHOD(OnHitNext)() override { printEvent("OnHitNext"); return S_OK; }
    STDMETHOD(OnHitPrev)() override { printEvent("OnHitPrev"); return S_OK; }
    STDMETHOD(OnRefresh)(BSTR name, VARIANT data) override {
        printEvent("OnRefresh " + narrow(name) + " " + variantText(data));
        return S_OK;
    }
    STDMETHOD(OnStart)() override { printEvent("OnStart"); return S_OK; }
    STDMETHOD(OnExecute)() override { printEvent("OnExecute"); return S_OK; }
};

// Dispatches the apartment's messages (incoming calls among them) until the time is up.
void pumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return;
        MsgWaitForMultipleObjectsEx(0, nullptr, ms - elapsed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

int listen(const Coclass& cc, const char* seconds) {
    char* end = nullptr;
    long secs = strtol(seconds, &end, 10);
    if (!end || *end || secs < 0) {
        fprintf(stderr, "taeprobe: bad number of seconds: %s\n", seconds);
        return 2;
    }
    fw::ComPtr<IUnknown> broker;
    HRESULT hr = CoCreateInstance(*cc.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&broker));
    if (FAILED(hr)) {
        fprintf(stderr, "taeprobe: cannot create %s: 0x%08lx\n", cc.name, static_cast<unsigned long>(hr));
        return 1;
    }
    fw::ComObject<CProbeSink>* sink = nullptr;
    hr = fw::ComObject<CProbeSink>::Create(&sink);
    if (FAILED(hr)) return 1;
    DWORD cookie = 0;
    hr = AtlAdvise(broker, sink->GetUnknown(), *cc.events, &cookie);
    if (FAILED(hr)) {
        fprintf(stderr, "taeprobe: cannot advise to %s: 0x%08lx\n", cc.name, static_cast<unsigned long>(hr));
        sink->Release();
        return 1;
    }
    printEvent("ready");
    pumpFor(static_cast<DWORD>(secs) * 1000);
    hr = AtlUnadvise(broker, *cc.events, cookie);
    if (FAILED(hr)) fprintf(stderr, "taeprobe: unadvise failed: 0x%08lx\n", static_cast<unsigned long>(hr));
    sink->Release();
    return 0;
}

// A byte array from hex digits, or an empty VARIANT for "-".
bool variantFromHex(const char* text, VARIANT& v) {
    VariantInit(&v);
    if (strcmp(text, "-") == 0) return true;
    size_t n = strlen(text);
    if (n % 2) return false;
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < n; i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        unsigned long b = strtoul(pair, &end, 16);
        if (!end || *end || !isxdigit(static_cast<unsigned char>(pair[0]))) return false;
        bytes.push_back(static_cast<BYTE>(b));
    }
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!sa) return false;
    if (!bytes.empty()) {
        void* data = nullptr;
        SafeArrayAccessData(sa, &data);
        memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(sa);
    }
    V_VT(&v) = VT_ARRAY | VT_UI1;
    V_ARRAY(&v) = sa;
    return true;
}

// Owns a BSTR made from an ANSI text.
class Bstr {
public:
    explicit Bstr(const char* s) {
        int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
        m_b = SysAllocStringLen(nullptr, n > 0 ? static_cast<UINT>(n - 1) : 0);
        if (m_b && n > 1) MultiByteToWideChar(CP_ACP, 0, s, -1, m_b, n);
    }
    ~Bstr() { SysFreeString(m_b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return m_b; }
private:
    BSTR m_b = nullptr;
};

bool argsNeeded(int argc, int want, const char* method) {
    if (argc == want) return true;
    fprintf(stderr, "taeprobe: %s takes %d argument(s)\n", method, want);
    return false;
}

long number(const char* s, bool& ok) {
    char* end = nullptr;
    long n = strtol(s, &end, 10);
    ok = ok && end && !*end && *s;
    return n;
}

// The call on the object's incoming interface; false when the method or its arguments are wrong.
bool callMethod(const Coclass& cc, IUnknown* obj, const char* method, int argc, char** argv, HRESULT& hr) {
    std::string m = method;
    if (cc.incoming == &IID_IAcroExchangeDoc) {
        auto* p = static_cast<IAcroExchangeDoc*>(obj);
        if (m == "PageChanged") {
            if (!argsNeeded(argc, 3, method)) return false;
            bool ok = true;
            long a = number(argv[1], ok), b = number(argv[2], ok);
            if (!ok) { fprintf(stderr, "taeprobe: bad page number\n"); return false; }
            hr = p->PageChanged(Bstr(argv[0]), a, b);
            return true;
        }
        if (m != "Activate" && m != "Close" && m != "Open") goto unknown;
        if (!argsNeeded(argc, 1, method)) return false;
        Bstr name(argv[0]);
        hr = m == "Activate" ? p->Activate(name) : m == "Close" ? p->Close(name) : p->Open(name);
        return true;
    }
    if (cc.incoming == &IID_ITessarinHiLite) {
        auto* p = static_cast<ITessarinHiLite*>(obj);
        if (m == "Refresh") {
            if (!argsNeeded(argc, 2, method)) return false;
            VARIANT v;
            if (!variantFromHex(argv[1], v)) { fprintf(stderr, "taeprobe: bad hex data: %s\n", argv[1]); return false; }
            hr = p->Refresh(Bstr(argv[0]), v);
            VariantClear(&v);
            return true;
        }
        if (m != "HitNext" && m != "HitPrev") goto unknown;
        if (!argsNeeded(argc, 0, method)) return false;
        hr = m == "HitNext" ? p->HitNext() : p->HitPrev();
        return true;
    }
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
    return hr == S_OK ? 0 : 1;
}

int usage() {
    fputs("usage: taeprobe listen COCLASS SECONDS\n"
          "       taeprobe call COCLASS METHOD [ARG...]\n"
          "COCLASS: AcroExchangeDoc, TessarinHiLite, TessarinMail or TessarinSearch\n", stderr);
    return 2;
}

} // namespace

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
