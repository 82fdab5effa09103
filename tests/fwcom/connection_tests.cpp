// Connection points, cookies, enumerators, the module's lock count and the class factory.
#include <gtest/gtest.h>
#include <vector>
#include "fwcom.h"

namespace {

// An object with one connection point, for IPropertyNotifySink.
class Source : public fw::ComObjectRoot, public IPersist, public fw::ConnectionPointContainer {
public:
    // Source answers only for IPersist and IConnectionPointContainer. It does not implement
    // IPropertyNotifySink, which RefusalsAndTheContainerSide relies on.
    FW_BEGIN_COM_MAP(Source)
        FW_COM_INTERFACE_ENTRY_IID(IID_IPersist, IPersist)
        FW_COM_INTERFACE_ENTRY_IID(IID_IConnectionPointContainer, IConnectionPointContainer)
    FW_END_COM_MAP()
    Source() : cp(this, IID_IPropertyNotifySink) { AddConnectionPoint(&cp); }
    STDMETHOD(GetClassID)(CLSID* p) override { *p = CLSID_NULL; return S_OK; }
    // The single connection point, added to the container in the constructor, for
    // IPropertyNotifySink.
    fw::ConnectionPoint cp;
};

// A sink that accepts every notification; it has no connection point container, so advising it as
// a source fails.
class Sink : public fw::ComObjectRoot, public IPropertyNotifySink {
public:
    FW_BEGIN_COM_MAP(Sink)
        FW_COM_INTERFACE_ENTRY_IID(IID_IPropertyNotifySink, IPropertyNotifySink)
    FW_END_COM_MAP()
    STDMETHOD(OnChanged)(DISPID) override { return S_OK; }
    STDMETHOD(OnRequestEdit)(DISPID) override { return S_OK; }
};

// Creates a T inside a ComObject and returns its IUnknown; Attach takes over the reference rather
// than adding one.
template <class T>
fw::ComPtr<IUnknown> Make() {
    fw::ComObject<T>* p = nullptr;
    EXPECT_EQ(S_OK, fw::ComObject<T>::Create(&p));
    fw::ComPtr<IUnknown> unk;
    unk.Attach(p->GetUnknown());
    return unk;
}

class ConnectionTest : public ::testing::Test {
protected:
    // Every test starts from a fresh source and its one connection point, found through the
    // container interface.
    void SetUp() override {
        source = Make<Source>();
        fw::ComPtr<IConnectionPointContainer> cpc;
        ASSERT_EQ(S_OK, cpc.QueryFrom(source, IID_IConnectionPointContainer));
        ASSERT_EQ(S_OK, cpc->FindConnectionPoint(IID_IPropertyNotifySink, &cp));
    }
    // Lists the current connections in enumeration order. Each CONNECTDATA arrives with its pUnk
    // referenced, and that reference is released at once; only the pointer value and cookie are
    // kept.
    std::vector<CONNECTDATA> Connections() {
        fw::ComPtr<IEnumConnections> en;
        EXPECT_EQ(S_OK, cp->EnumConnections(&en));
        std::vector<CONNECTDATA> all;
        CONNECTDATA cd;
        while (en->Next(1, &cd, nullptr) == S_OK) {
            cd.pUnk->Release();
            all.push_back(cd);
        }
        return all;
    }
    fw::ComPtr<IUnknown> source;
    fw::ComPtr<IConnectionPoint> cp;
};

TEST_F(ConnectionTest, CookiesStandForTheSinkPointer) {
    auto a = Make<Sink>(), b = Make<Sink>();
    DWORD ca1 = 0, ca2 = 0, cb = 0;
    ASSERT_EQ(S_OK, cp->Advise(a, &ca1));
    ASSERT_EQ(S_OK, cp->Advise(b, &cb));
    // Advising a sink that is already connected adds a second connection.
    ASSERT_EQ(S_OK, cp->Advise(a, &ca2));
    EXPECT_NE(0u, ca1);
    EXPECT_EQ(ca1, ca2);   // the same sink, the same cookie
    EXPECT_NE(ca1, cb);
    auto all = Connections();
    // Three connections: a twice and b once, with a's first and b's second in the enumeration.
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(ca1, all[0].dwCookie);
    EXPECT_EQ(cb, all[1].dwCookie);

    // Each Unadvise with the shared cookie drops one of a's two connections; the third call finds
    // none left.
    EXPECT_EQ(S_OK, cp->Unadvise(ca1));
    EXPECT_EQ(2u, Connections().size());
    EXPECT_EQ(S_OK, cp->Unadvise(ca1));
    EXPECT_EQ(CONNECT_E_NOCONNECTION, cp->Unadvise(ca1));
    EXPECT_EQ(S_OK, cp->Unadvise(cb));
    EXPECT_TRUE(Connections().empty());
}

TEST_F(ConnectionTest, RefusalsAndTheContainerSide) {
    DWORD cookie = 5;
    // A null sink is refused before the cookie is touched.
    EXPECT_EQ(E_POINTER, cp->Advise(nullptr, &cookie));
    // The source does not implement the point's interface, so it cannot be a sink, and the cookie
    // is zeroed on this failure.
    EXPECT_EQ(CONNECT_E_CANNOTCONNECT, cp->Advise(source, &cookie));
    EXPECT_EQ(0u, cookie);
    EXPECT_EQ(CONNECT_E_NOCONNECTION, cp->Unadvise(12345));

    IID iid = IID_NULL;
    EXPECT_EQ(S_OK, cp->GetConnectionInterface(&iid));
    EXPECT_TRUE(InlineIsEqualGUID(iid, IID_IPropertyNotifySink));
    fw::ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(S_OK, cp->GetConnectionPointContainer(&back));
    fw::ComPtr<IUnknown> identity;
    // COM identity: querying IUnknown from the container gives back the very pointer of the
    // source.
    ASSERT_EQ(S_OK, identity.QueryFrom(back, IID_IUnknown));
    EXPECT_EQ(source.get(), identity.get());
    EXPECT_EQ(CONNECT_E_NOCONNECTION, back->FindConnectionPoint(IID_IAdviseSink, &fw::ComPtr<IConnectionPoint>()));

    fw::ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(S_OK, back->EnumConnectionPoints(&points));
    IConnectionPoint* got[2] = {};
    ULONG n = 0;
    // Asking for two points when there is one gives S_FALSE, with n set to 1.
    EXPECT_EQ(S_FALSE, points->Next(2, got, &n));
    ASSERT_EQ(1u, n);
    EXPECT_EQ(cp.get(), got[0]);
    // The enumerator hands out referenced pointers.
    got[0]->Release();
    EXPECT_EQ(S_OK, points->Reset());
    fw::ComPtr<IEnumConnectionPoints> clone;
    // The clone is made after Reset, so it starts at the beginning: the first Skip passes the one
    // point, and the second has nothing left.
    ASSERT_EQ(S_OK, points->Clone(&clone));
    EXPECT_EQ(S_OK, clone->Skip(1));
    EXPECT_EQ(S_FALSE, clone->Skip(1));

    auto sink = Make<Sink>();
    DWORD c = 0;
    // AtlAdvise finds the point through the container and advises on it in one call.
    ASSERT_EQ(S_OK, AtlAdvise(source, sink, IID_IPropertyNotifySink, &c));
    EXPECT_EQ(1u, Connections().size());
    EXPECT_EQ(S_OK, AtlUnadvise(source, IID_IPropertyNotifySink, c));
    // The sink has no connection point container.
    EXPECT_EQ(E_NOINTERFACE, AtlAdvise(sink, sink, IID_IPropertyNotifySink, &c));
}

const CLSID kTestClsid = {0x1b2c3d4e, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

TEST(ComModuleTest, ObjectsAndFactoriesHoldTheModule) {
    // The class map ends with an all-null entry.
    const fw::ComClassEntry map[] = {
        {&kTestClsid, 0, &fw::ComObject<Source>::CreateInstance},
        {nullptr, 0, nullptr},
    };
    fw::ComModule& module = fw::ComGetModule();
    module.Init(map, GetModuleHandleA(nullptr));
    // Counts are compared with this starting value, since other objects may already hold the
    // module.
    const LONG base = module.GetLockCount();

    fw::ComPtr<IClassFactory> factory;
    // An interface id serves as a class id that is absent from the map.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, module.GetClassObject(IID_IPersist, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    // A factory that has been handed out holds one lock on the module.
    ASSERT_EQ(S_OK, module.GetClassObject(kTestClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(base + 1, module.GetLockCount());

    fw::ComPtr<IPersist> obj;
    // Passing an outer unknown asks for aggregation, which this factory refuses.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(factory, IID_IUnknown, reinterpret_cast<void**>(&obj)));
    // The created object has no IDispatch, and the unchanged lock count shows nothing was left
    // behind.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&obj)));
    EXPECT_EQ(base + 1, module.GetLockCount());
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IPersist, reinterpret_cast<void**>(&obj)));
    // The live object holds a lock of its own.
    EXPECT_EQ(base + 2, module.GetLockCount());
    // LockServer adds a lock and then takes it away again.
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(base + 3, module.GetLockCount());
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    obj.Release();
    factory.Release();
    // With the object and the factory released, every lock taken here has been given back.
    EXPECT_EQ(base, module.GetLockCount());
    module.Term();
}

} // namespace
