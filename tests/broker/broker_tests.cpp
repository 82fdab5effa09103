// TAESvr registered in the test prefix and driven from several processes: this program, the
// taeprobe console client, and this program again as a relay that answers OnOpen with Refresh.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include "ChildProcess.h"
#include "EventSink.h"
#include "TAESvr.h"
#include "fwcom.h"

namespace {

const DWORD kWait = 20000;   // no single step of these tests should come near this

// The program path is quoted so that a build folder with spaces still parses as one argument.
std::string Probe(const std::string& args) { return "\"" + BinFolder() + "taeprobe.exe\" " + args; }

std::string Guid(REFGUID g) {
    WCHAR w[40];
    // The braced GUID text is 38 characters plus the terminator, so 40 characters fit; it is then
    // turned into the ANSI text that registry key names use.
    StringFromGUID2(g, w, 40);
    char a[40];
    WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a, nullptr, nullptr);
    return a;
}

// A value of a key below HKEY_CLASSES_ROOT; "<none>" when the key or value is missing.
std::string ClassesValue(const std::string& key, const char* value = nullptr) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<none>";
    char buf[MAX_PATH * 2] = {};
    // One byte is held back, so a value stored without its terminator still ends in the zeroed
    // buffer.
    DWORD size = sizeof buf - 1, type = 0;
    LONG r = RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    return r == ERROR_SUCCESS ? std::string(buf) : "<none>";
}

bool ClassesKeyExists(const std::string& key) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// The used count of a coclass's shared table, or -1 when no instance holds it.
long TableUsed(const char* name) {
    HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!h) return -1;
    // Only the first four bytes are mapped; they are read as the table's used count.
    const DWORD* p = static_cast<const DWORD*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 4));
    long used = p ? static_cast<long>(*p) : -1;
    if (p) UnmapViewOfFile(p);
    CloseHandle(h);
    return used;
}

template <class T>
fw::ComPtr<T> Create(REFCLSID clsid, REFIID iid) {
    fw::ComPtr<T> p;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // on failure a null pointer comes back, which most callers check.
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p)));
    return p;
}

// A recording sink held by the test.
struct Sink {
    explicit Sink(HRESULT result = S_OK) {
        // The callback records each event line, then runs onEvent if it is set, and returns result
        // as the sink's answer, so Sink(E_FAIL) makes a failing sink.
        CEventSink* s = CEventSink::Make([this, result](const std::string& line) {
            // The callback captures this, so a Sink must stay where it was built while it can be
            // called; the full-table test keeps its sinks in unique_ptr for that reason.
            events.push_back(line);
            if (onEvent) onEvent(line);
            return result;
        });
        unk.Attach(s->GetUnknown());
    }
    std::vector<std::string> events;
    std::function<void(const std::string&)> onEvent;
    fw::ComPtr<IUnknown> unk;
};

// A taeprobe listener that has advised its sink.
std::unique_ptr<CChildProcess> StartListener(const char* coclass) {
    auto child = std::make_unique<CChildProcess>();
    // The 60 is the listener's lifetime in seconds; waiting for "ready" ensures its sink is in
    // place before the test makes any call.
    EXPECT_TRUE(child->Start(Probe(std::string("listen ") + coclass + " 60")));
    std::string line;
    EXPECT_TRUE(child->WaitForLine(line, kWait));
    EXPECT_EQ("ready", line);
    return child;
}

// Runs taeprobe call ...; its output lines and exit code.
std::vector<std::string> RunCall(const std::string& args, DWORD* exitCode) {
    CChildProcess child;
    EXPECT_TRUE(child.Start(Probe("call " + args)));
    // The call process is waited for until it ends, so the lines returned are its complete output,
    // a last unterminated line included.
    EXPECT_TRUE(child.WaitForExit(kWait, exitCode));
    return child.TakeLines();
}

// regsvr32 on the built library, silently; its exit code.
DWORD RunRegsvr32(const char* options) {
    CChildProcess reg;
    // A non-empty options string must end in a space, as "/u " does; 99 marks a failed start and
    // 98 a time-out, and both fail the callers' check against 0.
    if (!reg.Start(std::string("regsvr32.exe /s ") + options + "\"" + BinFolder() + "TAESvr.dll\"")) return 99;
    DWORD code = 99;
    if (!reg.WaitForExit(60000, &code)) return 98;
    return code;
}

class BrokerTest : public ::testing::Test {
protected:
    // The broker is registered in this prefix the way an installation does it.
    static void SetUpTestSuite() { ASSERT_EQ(0u, RunRegsvr32("")); }
    // Every test runs in an OLE-initialised single-threaded apartment, which matches the Apartment
    // threading model registered for the coclasses.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
};

TEST_F(BrokerTest, RegistrationWritesTheScriptsTheProxyStubAndTheTypeLibrary) {
    const std::string module = BinFolder() + "TAESvr.dll";
    struct Coclass { const CLSID* clsid; const char* incomingName; const IID* incoming; const IID* events; const char* eventsName; };
    const Coclass coclasses[] = {
        {&CLSID_AcroExchangeDoc, "IAcroExchangeDoc", &IID_IAcroExchangeDoc, &IID_IAcroExchangeDocEvents, "IAcroExchangeDocEvents"},
        {&CLSID_TessarinHiLite, "ITessarinHiLite", &IID_ITessarinHiLite, &IID_ITessarinHiLiteEvents, "ITessarinHiLiteEvents"},
        {&CLSID_TessarinMail, "ITessarinMail", &IID_ITessarinMail, &IID_ITessarinMailEvents, "ITessarinMailEvents"},
        {&CLSID_TessarinSearch, "ITessarinSearch", &IID_ITessarinSearch, &IID_ITessarinSearchEvents, "ITessarinSearchEvents"},
    };
    // The incoming interfaces of every coclass are expected to use the proxy/stub class registered
    // under ITessarinHiLiteEvents's identifier.
    const std::string psClsid = Guid(IID_ITessarinHiLiteEvents);
    for (const Coclass& c : coclasses) {
        SCOPED_TRACE(c.incomingName);
        const std::string clsid = "CLSID\\" + Guid(*c.clsid);
        EXPECT_EQ(c.incomingName, ClassesValue(clsid));
        EXPECT_EQ(module, ClassesValue(clsid + "\\InprocServer32"));
        EXPECT_EQ("Apartment", ClassesValue(clsid + "\\InprocServer32", "ThreadingModel"));
        // No ProgID is registered, so the coclasses can only be created by CLSID.
        EXPECT_FALSE(ClassesKeyExists(clsid + "\\ProgID"));
        EXPECT_FALSE(ClassesKeyExists(clsid + "\\VersionIndependentProgID"));

        // Each event interface is marshalled by a proxy/stub class bearing its own identifier.
        const std::string events = Guid(*c.events);
        EXPECT_EQ(c.eventsName, ClassesValue("Interface\\" + events));
        EXPECT_EQ(events, ClassesValue("Interface\\" + events + "\\ProxyStubClsid32"));
        EXPECT_EQ("PSFactoryBuffer", ClassesValue("CLSID\\" + events));
        // Registry key names ignore case, so InProcServer32 here reads the same key as
        // InprocServer32 above.
        EXPECT_EQ(module, ClassesValue("CLSID\\" + events + "\\InProcServer32"));
        EXPECT_EQ("Both", ClassesValue("CLSID\\" + events + "\\InProcServer32", "ThreadingModel"));
        // The incoming interfaces go through the proxy/stub class of the first interface.
        EXPECT_EQ(psClsid, ClassesValue("Interface\\" + Guid(*c.incoming) + "\\ProxyStubClsid32"));
    }
    EXPECT_EQ("TAESvr 1.0 Type Library", ClassesValue("TypeLib\\" + Guid(LIBID_TAESVRLib) + "\\1.0"));
    // 409 is the U.S. English locale key of the type library entry, and win64 is its platform key.
    EXPECT_EQ(module, ClassesValue("TypeLib\\" + Guid(LIBID_TAESVRLib) + "\\1.0\\409\\win64"));

    // Unregistration removes the same entries and keeps CLSID itself; then register again.
    ASSERT_EQ(0u, RunRegsvr32("/u "));
    for (const Coclass& c : coclasses) {
        SCOPED_TRACE(c.incomingName);
        EXPECT_FALSE(ClassesKeyExists("CLSID\\" + Guid(*c.clsid)));
        EXPECT_FALSE(ClassesKeyExists("CLSID\\" + Guid(*c.events)));
        EXPECT_FALSE(ClassesKeyExists("Interface\\" + Guid(*c.events)));
        EXPECT_FALSE(ClassesKeyExists("Interface\\" + Guid(*c.incoming)));
    }
    EXPECT_FALSE(ClassesKeyExists("TypeLib\\" + Guid(LIBID_TAESVRLib)));
    // Removing the classes must not take the shared CLSID root with them.
    EXPECT_TRUE(ClassesKeyExists("CLSID"));
    // Registration is restored because later tests rely on it, and SetUpTestSuite runs only once.
    ASSERT_EQ(0u, RunRegsvr32(""));
    EXPECT_EQ("IAcroExchangeDoc", ClassesValue("CLSID\\" + Guid(CLSID_AcroExchangeDoc)));
}

TEST_F(BrokerTest, VersionBlockMarksTheLibrarySelfRegistering) {
    const std::string module = BinFolder() + "TAESvr.dll";
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(module.c_str(), &handle);
    // A zero size means the DLL carries no version resource.
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(module.c_str(), 0, size, data.data()));
    struct Entry { const char* name; const char* value; };
    const Entry entries[] = {
        {"FileVersion", "1, 0, 0, 1"}, {"ProductVersion", "1, 0, 0, 1"},
        {"FileDescription", "TAESvr Module"}, {"ProductName", "TAESvr Module"},
        {"InternalName", "TAESVR"}, {"OriginalFilename", "TAESVR.DLL"}, {"OLESelfRegister", ""},
    };
    for (const Entry& e : entries) {
        char* value = nullptr;
        UINT len = 0;
        // 040904B0 is the U.S. English, Unicode string table block where the values are looked up.
        std::string path = std::string("\\StringFileInfo\\040904B0\\") + e.name;
        ASSERT_TRUE(VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &len)) << e.name;
        EXPECT_STREQ(e.value, value) << e.name;
    }
}

TEST_F(BrokerTest, TypeLibraryDescribesTheCoclassesAndTheirInterfaces) {
    WCHAR path[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, (BinFolder() + "TAESvr.dll").c_str(), -1, path, MAX_PATH);
    fw::ComPtr<ITypeLib> tl;
    // REGKIND_NONE loads the type library from the module without registering it, so the registry
    // is left as the suite set it up.
    ASSERT_EQ(S_OK, LoadTypeLibEx(path, REGKIND_NONE, &tl));
    TLIBATTR* la = nullptr;
    ASSERT_EQ(S_OK, tl->GetLibAttr(&la));
    EXPECT_TRUE(InlineIsEqualGUID(la->guid, LIBID_TAESVRLib));
    EXPECT_EQ(0x409u, la->lcid);
    EXPECT_EQ(1, la->wMajorVerNum);
    EXPECT_EQ(0, la->wMinorVerNum);
    tl->ReleaseTLibAttr(la);

    struct Itf { const IID* iid; std::vector<std::string> methods; };
    const Itf interfaces[] = {
        {&IID_IAcroExchangeDoc, {"Activate", "Close", "Open", "PageChanged"}},
        {&IID_IAcroExchangeDocEvents, {"OnActivate", "OnClose", "OnOpen", "OnPageChanged"}},
        {&IID_ITessarinHiLite, {"HitNext", "HitPrev", "Refresh"}},
        {&IID_ITessarinHiLiteEvents, {"OnHitNext", "OnHitPrev", "OnRefresh"}},
        {&IID_ITessarinMail, {"Start"}}, {&IID_ITessarinMailEvents, {"OnStart"}},
        {&IID_ITessarinSearch, {"Execute"}}, {&IID_ITessarinSearchEvents, {"OnExecute"}},
    };
    for (const Itf& itf : interfaces) {
        SCOPED_TRACE(Guid(*itf.iid));
        fw::ComPtr<ITypeInfo> ti;
        ASSERT_EQ(S_OK, tl->GetTypeInfoOfGuid(*itf.iid, &ti));
        TYPEATTR* ta = nullptr;
        ASSERT_EQ(S_OK, ti->GetTypeAttr(&ta));
        EXPECT_EQ(TKIND_INTERFACE, ta->typekind);
        // Neither the dual nor the oleautomation flag is set, so the type library marshaller is
        // not used for these interfaces; they depend on the registered proxy/stub.
        EXPECT_EQ(0, ta->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION));
        // This is ASSERT because the loop below indexes methods up to cFuncs.
        ASSERT_EQ(itf.methods.size(), static_cast<size_t>(ta->cFuncs));
        ti->ReleaseTypeAttr(ta);
        for (UINT i = 0; i < itf.methods.size(); ++i) {
            FUNCDESC* fd = nullptr;
            ASSERT_EQ(S_OK, ti->GetFuncDesc(i, &fd));
            // Member ids run in declaration order from 0x60010000; e.g. Close, the second method
            // of IAcroExchangeDoc, must be 0x60010001.
            EXPECT_EQ(static_cast<MEMBERID>(0x60010000 + i), fd->memid);
            BSTR name = nullptr;
            ti->GetDocumentation(fd->memid, &name, nullptr, nullptr, nullptr);
            EXPECT_EQ(itf.methods[i], BstrToText(name));
            SysFreeString(name);
            ti->ReleaseFuncDesc(fd);
        }
    }

    // Each coclass: the incoming interface by default, the event interface as default source.
    fw::ComPtr<ITypeInfo> co;
    ASSERT_EQ(S_OK, tl->GetTypeInfoOfGuid(CLSID_TessarinHiLite, &co));
    BSTR doc = nullptr;
    co->GetDocumentation(MEMBERID_NIL, nullptr, &doc, nullptr, nullptr);
    EXPECT_EQ("TessarinHiLite Class", BstrToText(doc));
    SysFreeString(doc);
    // The coclass has two implemented types: both must be default, the one flagged source must be
    // the event interface, and the other must be the incoming one.
    for (UINT i = 0; i < 2; ++i) {
        INT flags = 0;
        HREFTYPE ref = 0;
        ASSERT_EQ(S_OK, co->GetImplTypeFlags(i, &flags));
        ASSERT_EQ(S_OK, co->GetRefTypeOfImplType(i, &ref));
        fw::ComPtr<ITypeInfo> impl;
        ASSERT_EQ(S_OK, co->GetRefTypeInfo(ref, &impl));
        TYPEATTR* ta = nullptr;
        ASSERT_EQ(S_OK, impl->GetTypeAttr(&ta));
        const bool source = (flags & IMPLTYPEFLAG_FSOURCE) != 0;
        EXPECT_TRUE(flags & IMPLTYPEFLAG_FDEFAULT);
        EXPECT_TRUE(InlineIsEqualGUID(ta->guid, source ? IID_ITessarinHiLiteEvents : IID_ITessarinHiLite));
        impl->ReleaseTypeAttr(ta);
    }
}

TEST_F(BrokerTest, ConnectionPointAnswersAndRefusesAsAConnectionPointShould) {
    auto search = Create<ITessarinSearch>(CLSID_TessarinSearch, IID_ITessarinSearch);
    ASSERT_TRUE(search);
    EXPECT_EQ(S_OK, search->Execute());   // no sink anywhere

    fw::ComPtr<ISupportErrorInfo> sei;
    ASSERT_EQ(S_OK, sei.QueryFrom(search, IID_ISupportErrorInfo));
    EXPECT_EQ(S_OK, sei->InterfaceSupportsErrorInfo(IID_ITessarinSearch));
    // Error info is claimed only for the coclass's own incoming interface; any other interface
    // gets S_FALSE.
    EXPECT_EQ(S_FALSE, sei->InterfaceSupportsErrorInfo(IID_ITessarinMail));
    fw::ComPtr<IDispatch> disp;
    // No IDispatch is offered, which fits the missing dual flag checked in the type library test.
    EXPECT_EQ(E_NOINTERFACE, disp.QueryFrom(search, IID_IDispatch));

    fw::ComPtr<IConnectionPointContainer> cpc;
    ASSERT_EQ(S_OK, cpc.QueryFrom(search, IID_IConnectionPointContainer));
    fw::ComPtr<IConnectionPoint> cp, other;
    // Only the coclass's own event interface has a connection point.
    EXPECT_EQ(CONNECT_E_NOCONNECTION, cpc->FindConnectionPoint(IID_ITessarinMailEvents, &other));
    ASSERT_EQ(S_OK, cpc->FindConnectionPoint(IID_ITessarinSearchEvents, &cp));

    // This count is taken before any advise; the refused advises below must leave it unchanged.
    const long before = TableUsed("CTessarinSearch");
    DWORD cookie = 99;
    EXPECT_EQ(E_POINTER, cp->Advise(nullptr, &cookie));
    auto notASink = Create<IUnknown>(CLSID_TessarinMail, IID_IUnknown);
    // A mail object is not a search-events sink, so Advise refuses it.
    EXPECT_EQ(CONNECT_E_CANNOTCONNECT, cp->Advise(notASink, &cookie));
    EXPECT_EQ(before, TableUsed("CTessarinSearch"));

    Sink sink;
    ASSERT_EQ(S_OK, cp->Advise(sink.unk, &cookie));
    EXPECT_NE(0u, cookie);
    // A successful advise adds an entry to the shared table.
    EXPECT_GT(TableUsed("CTessarinSearch"), before);
    EXPECT_EQ(S_OK, search->Execute());
    EXPECT_EQ(std::vector<std::string>{"OnExecute"}, sink.events);
    EXPECT_EQ(S_OK, cp->Unadvise(cookie));
    // A second Unadvise with the same cookie finds nothing.
    EXPECT_EQ(CONNECT_E_NOCONNECTION, cp->Unadvise(cookie));
    EXPECT_EQ(before, TableUsed("CTessarinSearch"));
}

TEST_F(BrokerTest, LibraryCanUnloadOnlyWhenNothingHoldsIt) {
    HMODULE lib = LoadLibraryA((BinFolder() + "TAESvr.dll").c_str());
    ASSERT_TRUE(lib);
    auto canUnload = reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(lib, "DllCanUnloadNow"));
    auto getClassObject = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(GetProcAddress(lib, "DllGetClassObject"));
    ASSERT_TRUE(canUnload && getClassObject);
    // Nothing holds the library yet, so it may unload.
    EXPECT_EQ(S_OK, canUnload());
    {
        fw::ComPtr<IClassFactory> factory;
        ASSERT_EQ(S_OK, getClassObject(CLSID_TessarinMail, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
        // A class factory that is still held keeps the library loaded.
        EXPECT_EQ(S_FALSE, canUnload());
        fw::ComPtr<IUnknown> obj;
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&obj)));
        factory.Release();
        // With the factory released, the created object alone keeps it loaded.
        EXPECT_EQ(S_FALSE, canUnload());
    }
    // The object was released at the end of the block, so unloading is allowed again.
    EXPECT_EQ(S_OK, canUnload());
    // The proxy/stub part answers for an event interface's own identifier.
    fw::ComPtr<IUnknown> ps;
    EXPECT_EQ(S_OK, getClassObject(IID_IAcroExchangeDocEvents, IID_IPSFactoryBuffer, reinterpret_cast<void**>(&ps)));
    // IDispatch is not one of the library's classes, so no class object is handed out.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject(IID_IDispatch, IID_IClassFactory, reinterpret_cast<void**>(&ps)));
    ps.Release();
    FreeLibrary(lib);
}

TEST_F(BrokerTest, ProbeRefusesWhatItCannotCallOnStandardError) {
    // 4294968 seconds is 4294968000 ms, just above the 4294967295 a DWORD can hold; "3c7" has an
    // odd number of hex digits, so it cannot be bytes; TessarinMail has no Execute.
    const char* bad[] = {
        "listen NoSuchClass 1", "listen TessarinMail soon", "listen TessarinMail \"\"", "listen TessarinMail -1",
        // More seconds than the wait's milliseconds can hold, not wrapped into a short wait.
        "listen TessarinMail 4294968", "listen TessarinMail 99999999999999999999",
        "call AcroExchangeDoc PageChanged a.pdf 1 two",
        "call TessarinHiLite Refresh a.pdf 3c7", "call TessarinMail Execute",
    };
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        CChildProcess child;
        ASSERT_TRUE(child.Start(Probe(args)));
        DWORD code = 0;
        ASSERT_TRUE(child.WaitForExit(kWait, &code));
        // Exit code 2 marks refused arguments; standard output stays empty because the probe
        // reports errors on standard error, which Start leaves on the test's own stream.
        EXPECT_EQ(2u, code);
        EXPECT_TRUE(child.TakeLines().empty());
    }
}

TEST_F(BrokerTest, EveryCallReachesEverySinkOfTheCoclassInAdviseOrderAndNoOtherCoclass) {
    auto doc = Create<IAcroExchangeDoc>(CLSID_AcroExchangeDoc, IID_IAcroExchangeDoc);
    ASSERT_TRUE(doc);
    auto first = StartListener("AcroExchangeDoc");

    // This process's sink comes second; when it is called the first listener has its line
    // already and the third does not.
    std::unique_ptr<CChildProcess> third;
    Sink own;
    std::vector<std::string> seenByFirst, seenByThird;
    own.onEvent = [&](const std::string&) {
        for (auto& l : first->TakeLines()) seenByFirst.push_back(l);
        // third is always set when this runs, because events only arrive once the call below is
        // made, after third has started.
        for (auto& l : third->TakeLines()) seenByThird.push_back(l);
    };
    DWORD cookie = 0;
    // AtlAdvise finds the connection point and advises in one step, so own comes after first in
    // advise order and before third.
    ASSERT_EQ(S_OK, AtlAdvise(doc, own.unk, IID_IAcroExchangeDocEvents, &cookie));
    third = StartListener("AcroExchangeDoc");
    // A listener on another coclass must see none of these calls.
    auto otherCoclass = StartListener("TessarinHiLite");

    DWORD code = 1;
    // The path contains a space, so it is quoted for the probe's command line, and it must reach
    // every sink whole.
    auto out = RunCall("AcroExchangeDoc Open \"c:\\docs\\one two.pdf\"", &code);
    EXPECT_EQ(0u, code);
    // The call process prints only the HRESULT it got; S_OK shows as hr=0x00000000.
    EXPECT_EQ(std::vector<std::string>{"hr=0x00000000"}, out);
    EXPECT_EQ(std::vector<std::string>{"OnOpen c:\\docs\\one two.pdf"}, own.events);
    EXPECT_EQ(std::vector<std::string>{"OnOpen c:\\docs\\one two.pdf"}, seenByFirst);
    EXPECT_TRUE(seenByThird.empty());
    std::string line;
    ASSERT_TRUE(third->WaitForLine(line, kWait));
    EXPECT_EQ("OnOpen c:\\docs\\one two.pdf", line);

    // A call made in this process reaches its own sink and the other processes' sinks.
    own.onEvent = nullptr;
    EXPECT_EQ(S_OK, doc->PageChanged(CBstr("x.pdf"), 3, -4));
    EXPECT_EQ("OnPageChanged x.pdf 3 -4", own.events.back());
    for (auto* l : {first.get(), third.get()}) {
        ASSERT_TRUE(l->WaitForLine(line, kWait));
        EXPECT_EQ("OnPageChanged x.pdf 3 -4", line);
    }
    // A short pump gives any stray delivery to the other coclass's listener time to arrive before
    // its lines are checked.
    PumpFor(200);
    EXPECT_TRUE(otherCoclass->TakeLines().empty());
    EXPECT_EQ(S_OK, AtlUnadvise(doc, IID_IAcroExchangeDocEvents, cookie));
}

TEST_F(BrokerTest, FailingSinkStopsNeitherTheOthersNorTheCall) {
    auto hilite = Create<ITessarinHiLite>(CLSID_TessarinHiLite, IID_ITessarinHiLite);
    ASSERT_TRUE(hilite);
    Sink failing(E_FAIL);
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, AtlAdvise(hilite, failing.unk, IID_ITessarinHiLiteEvents, &cookie));
    auto listener = StartListener("TessarinHiLite");

    DWORD code = 1;
    // The call still returns S_OK although this process's sink answers E_FAIL.
    EXPECT_EQ(std::vector<std::string>{"hr=0x00000000"}, RunCall("TessarinHiLite Refresh a.pdf 3c783e00ff", &code));
    EXPECT_EQ(0u, code);
    EXPECT_EQ(std::vector<std::string>{"OnRefresh a.pdf 3c783e00ff"}, failing.events);
    std::string line;
    ASSERT_TRUE(listener->WaitForLine(line, kWait));
    EXPECT_EQ("OnRefresh a.pdf 3c783e00ff", line);
    // An empty VARIANT as data is printed by the listener as "-".
    EXPECT_EQ(S_OK, hilite->Refresh(CBstr("b.pdf"), VARIANT{}));
    ASSERT_TRUE(listener->WaitForLine(line, kWait));
    EXPECT_EQ("OnRefresh b.pdf -", line);
    EXPECT_EQ(S_OK, AtlUnadvise(hilite, IID_ITessarinHiLiteEvents, cookie));
}

TEST_F(BrokerTest, SinkOfAnEndedProcessIsPassedOverAndAListenerThatEndsUnadvises) {
    auto mail = Create<ITessarinMail>(CLSID_TessarinMail, IID_ITessarinMail);
    ASSERT_TRUE(mail);
    // This count is taken once the mail object exists and before any listener has started.
    const long empty = TableUsed("CTessarinMail");
    {
        // A listener that ends on its own unadvises: its entry leaves the table.
        CChildProcess brief;
        ASSERT_TRUE(brief.Start(Probe("listen TessarinMail 1")));
        std::string line;
        ASSERT_TRUE(brief.WaitForLine(line, kWait));
        // While brief is listening, its entry is in the table.
        EXPECT_GT(TableUsed("CTessarinMail"), empty);
        DWORD code = 1;
        ASSERT_TRUE(brief.WaitForExit(kWait, &code));
        // A listener whose time runs out exits with 0, after it has unadvised.
        EXPECT_EQ(0u, code);
        EXPECT_EQ(empty, TableUsed("CTessarinMail"));
    }
    auto crashed = StartListener("TessarinMail");
    // Kill ends the listener at once, without the unadvise that a normal end does; the call below
    // must still succeed and reach the live listener.
    crashed->Kill();
    auto alive = StartListener("TessarinMail");
    DWORD code = 1;
    EXPECT_EQ(std::vector<std::string>{"hr=0x00000000"}, RunCall("TessarinMail Start", &code));
    std::string line;
    ASSERT_TRUE(alive->WaitForLine(line, kWait));
    EXPECT_EQ("OnStart", line);
}

TEST_F(BrokerTest, FullTableRefusesTheAdviseAndLeavesThatSinkUnconnected) {
    auto search = Create<ITessarinSearch>(CLSID_TessarinSearch, IID_ITessarinSearch);
    ASSERT_TRUE(search);
    std::vector<std::unique_ptr<Sink>> sinks;
    std::vector<DWORD> cookies;
    HRESULT hr = S_OK;
    // Sinks are advised until the table refuses one, with 100 as the bound; each Sink lives in a
    // unique_ptr because its callback captures the Sink's address.
    while (hr == S_OK && sinks.size() < 100) {
        sinks.push_back(std::make_unique<Sink>());
        DWORD cookie = 0;
        hr = AtlAdvise(search, sinks.back()->unk, IID_ITessarinSearchEvents, &cookie);
        if (hr == S_OK) cookies.push_back(cookie);
    }
    // A full table is reported as STG_E_MEDIUMFULL.
    ASSERT_EQ(STG_E_MEDIUMFULL, hr);
    ASSERT_GT(cookies.size(), 1u);
    EXPECT_LE(TableUsed("CTessarinSearch"), 2044);

    fw::ComPtr<IConnectionPointContainer> cpc;
    ASSERT_EQ(S_OK, cpc.QueryFrom(search, IID_IConnectionPointContainer));
    fw::ComPtr<IConnectionPoint> cp;
    ASSERT_EQ(S_OK, cpc->FindConnectionPoint(IID_ITessarinSearchEvents, &cp));
    fw::ComPtr<IEnumConnections> en;
    ASSERT_EQ(S_OK, cp->EnumConnections(&en));
    // 128 slots exceed the 100 advises that are tried at most, so a single Next call returns every
    // connection.
    CONNECTDATA cd[128];
    ULONG got = 0;
    en->Next(128, cd, &got);
    // Next gives each returned pUnk an added reference, which the caller must release.
    for (ULONG i = 0; i < got; ++i) cd[i].pUnk->Release();
    // The refused sink is not among the connections.
    EXPECT_EQ(cookies.size(), got);

    EXPECT_EQ(S_OK, search->Execute());
    // Every sink except the last, the refused one, gets exactly one event.
    for (size_t i = 0; i + 1 < sinks.size(); ++i) EXPECT_EQ(1u, sinks[i]->events.size()) << i;
    EXPECT_TRUE(sinks.back()->events.empty());
    for (DWORD c : cookies) EXPECT_EQ(S_OK, cp->Unadvise(c));
    // The count is 0 and not -1, because the search object still holds the mapping.
    EXPECT_EQ(0, TableUsed("CTessarinSearch"));
}

TEST_F(BrokerTest, UnadviseFromAnotherThreadRemovesNoTableEntry) {
    auto mail = Create<ITessarinMail>(CLSID_TessarinMail, IID_ITessarinMail);
    ASSERT_TRUE(mail);
    fw::ComPtr<IConnectionPointContainer> cpc;
    ASSERT_EQ(S_OK, cpc.QueryFrom(mail, IID_IConnectionPointContainer));
    fw::ComPtr<IConnectionPoint> cp;
    ASSERT_EQ(S_OK, cpc->FindConnectionPoint(IID_ITessarinMailEvents, &cp));
    Sink sink;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, cp->Advise(sink.unk, &cookie));
    const long used = TableUsed("CTessarinMail");

    HRESULT hr = E_FAIL;
    // The raw pointer is used directly on the other thread rather than through a marshalled proxy.
    IConnectionPoint* raw = cp;
    std::thread other([&] {
        // The other thread joins the multithreaded apartment.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        hr = raw->Unadvise(cookie);
        CoUninitialize();
    });
    other.join();
    EXPECT_EQ(S_OK, hr);                        // the local connection went
    EXPECT_EQ(used, TableUsed("CTessarinMail")); // the entry belongs to the advising thread
    // The connection is already gone, so the advising thread's own Unadvise now fails.
    EXPECT_EQ(CONNECT_E_NOCONNECTION, cp->Unadvise(cookie));
}

TEST_F(BrokerTest, OpenNestsRefreshBackIntoTheCallingProcess) {
    // The relay, in another process, answers OnOpen by calling Refresh on its own highlight
    // object; Refresh reaches this process's sink while this process still waits in Open.
    const std::string quitName = "TessBrokerRelayQuit-" + std::to_string(GetCurrentProcessId());
    // The event is manual-reset and starts unset; the relay polls it until it is set.
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, quitName.c_str());
    ASSERT_TRUE(quit);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    CChildProcess relay;
    // The relay is this same test program started with --relay; main hands it to RunRelay.
    ASSERT_TRUE(relay.Start("\"" + std::string(self) + "\" --relay " + quitName));
    std::string line;
    ASSERT_TRUE(relay.WaitForLine(line, kWait));
    ASSERT_EQ("ready", line);
    // The watcher, in yet another process, checks that the nested Refresh also reaches sinks in
    // other processes.
    auto watcher = StartListener("TessarinHiLite");

    auto doc = Create<IAcroExchangeDoc>(CLSID_AcroExchangeDoc, IID_IAcroExchangeDoc);
    auto hilite = Create<IUnknown>(CLSID_TessarinHiLite, IID_IUnknown);
    ASSERT_TRUE(doc && hilite);
    Sink viewerSink;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, AtlAdvise(hilite, viewerSink.unk, IID_ITessarinHiLiteEvents, &cookie));

    EXPECT_EQ(S_OK, doc->Open(CBstr("c:\\docs\\nested.pdf")));
    // By the time Open has returned, the relay's nested Refresh must already have been delivered
    // to viewerSink.
    EXPECT_EQ(std::vector<std::string>{"OnRefresh c:\\docs\\nested.pdf 3c686974732f3e"}, viewerSink.events);
    ASSERT_TRUE(relay.WaitForLine(line, kWait));
    EXPECT_EQ("OnOpen c:\\docs\\nested.pdf", line);
    ASSERT_TRUE(relay.WaitForLine(line, kWait));
    EXPECT_EQ("Refresh hr=0x00000000", line);
    ASSERT_TRUE(watcher->WaitForLine(line, kWait));
    EXPECT_EQ("OnRefresh c:\\docs\\nested.pdf 3c686974732f3e", line);

    EXPECT_EQ(S_OK, AtlUnadvise(hilite, IID_ITessarinHiLiteEvents, cookie));
    // The test unadvises first and then lets the relay go; the relay unadvises in turn and exits
    // with 0.
    SetEvent(quit);
    DWORD code = 1;
    EXPECT_TRUE(relay.WaitForExit(kWait, &code));
    EXPECT_EQ(0u, code);
    CloseHandle(quit);
}

// The relay: sinks OnOpen of AcroExchangeDoc and answers each with Refresh on its own
// TessarinHiLite object, the name and the bytes "<hits/>" as data, until the event is set.
int RunRelay(const char* quitName) {
    // Waiting on the event needs only SYNCHRONIZE access.
    HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, quitName);
    // Exit codes 3 to 6 tell which step of the relay failed.
    if (!quit || FAILED(OleInitialize(nullptr))) return 3;
    int rc = 0;
    {
        fw::ComPtr<IUnknown> doc;
        fw::ComPtr<ITessarinHiLite> hilite;
        if (FAILED(CoCreateInstance(CLSID_AcroExchangeDoc, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    reinterpret_cast<void**>(&doc))) ||
            FAILED(CoCreateInstance(CLSID_TessarinHiLite, nullptr, CLSCTX_INPROC_SERVER, IID_ITessarinHiLite,
                                    reinterpret_cast<void**>(&hilite))))
            return 4;
        // Each line is flushed at once, because the test reads the pipe while the relay keeps
        // running.
        auto say = [](const std::string& s) { printf("%s\n", s.c_str()); fflush(stdout); };
        CEventSink* sink = CEventSink::Make([&](const std::string& line) {
            say(line);
            // "OnOpen " is 7 characters; the rest of the line is the document name, which is
            // passed on to Refresh.
            if (line.compare(0, 7, "OnOpen ") == 0) {
                VARIANT v;
                VariantFromHex("3c686974732f3e", v);
                // This Refresh runs inside the OnOpen callback, so it nests within the Open call
                // that is still waiting in the calling process.
                HRESULT hr = hilite->Refresh(CBstr(line.substr(7).c_str()), v);
                VariantClear(&v);
                char text[32];
                // 32 bytes hold "Refresh hr=0x" and eight hex digits.
                sprintf(text, "Refresh hr=0x%08lx", static_cast<unsigned long>(hr));
                say(text);
            }
            return S_OK;
        });
        fw::ComPtr<IUnknown> sinkUnk;
        sinkUnk.Attach(sink->GetUnknown());
        DWORD cookie = 0;
        if (FAILED(AtlAdvise(doc, sinkUnk, IID_IAcroExchangeDocEvents, &cookie))) return 5;
        say("ready");
        // The relay pumps messages so that incoming event calls are served, until the quit event
        // is set or 60 seconds have passed.
        const DWORD start = GetTickCount();
        while (WaitForSingleObject(quit, 0) == WAIT_TIMEOUT && GetTickCount() - start < 60000) PumpFor(20);
        // A failed unadvise makes the relay exit with 6.
        if (FAILED(AtlUnadvise(doc, IID_IAcroExchangeDocEvents, cookie))) rc = 6;
    }
    // The ComPtrs left scope at the end of the block, before OleUninitialize.
    OleUninitialize();
    CloseHandle(quit);
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    // Given --relay and a quit-event name, this program acts as the relay process instead of
    // running the tests.
    if (argc == 3 && strcmp(argv[1], "--relay") == 0) return RunRelay(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
