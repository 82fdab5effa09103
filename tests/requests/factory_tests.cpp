/*
 * Checks CreateServerRequest's choice of request object. The application's data-source setting and
 * the numeric code before the first ';' together pick a TCP request, one of three local kinds, or
 * none. The tests also check that the text a request keeps is capped in length. Each test that
 * expects an object first builds a TestApp, so the factory has an application whose settings it
 * can read.
 */
#include <gtest/gtest.h>
#include "RequestTestSupport.h"
#include "TcpServerRequest.h"
#include "LocalCollectionRequest.h"
#include "LocalFileRequest.h"
#include "LocalSearchRequest.h"
#include "resource.h"

namespace {

enum Kind { None, Tcp, Collection, File, Search };

// Tries each dynamic_cast in turn to name which of the four known classes the request is; null or
// an unrelated object gives None.
Kind kindOf(CServerRequest* r) {
    if (!r) return None;
    if (dynamic_cast<CTcpServerRequest*>(r)) return Tcp;
    if (dynamic_cast<CLocalCollectionRequest*>(r)) return Collection;
    if (dynamic_cast<CLocalFileRequest*>(r)) return File;
    if (dynamic_cast<CLocalSearchRequest*>(r)) return Search;
    return None;
}

// service is the string id GetServiceString must return in both modes, and local is the class
// expected when the data source is 1.
struct FactoryCase {
    const char* text;
    int service;        // 0: no object in any mode
    Kind local;         // the object in local mode
};

TEST(RequestFactory, CodeAndDataSrcChooseTheRequest) {
    TestApp app;
    MessageRecorder messages;
    const FactoryCase cases[] = {
        {"5151;doc.pdf;0-10;;;;;;", IDS_SERVICE_PDFSRV, File},
        {"5101;", IDS_SERVICE_PDFSRV, File},
        {"5152;", IDS_SERVICE_PDFSRV, File},
        {"5100;", 0, None},
        {"5153;", 0, None},
        {"5201;", IDS_SERVICE_BILLING, Collection},
        {"5203;", IDS_SERVICE_BILLING, Collection},
        {"5230;u;p;", IDS_SERVICE_BILLING, Collection},
        {"5249;", IDS_SERVICE_BILLING, Collection},
        {"5250;1;c;k;MISC;PLAIN;;;0;;q", IDS_SERVICE_VERITYSRV, Search},
        {"5251;", IDS_SERVICE_BILLING, Collection},
        {"5279;", IDS_SERVICE_BILLING, Collection},
        {"5280;", 0, None},
        {"5200;", 0, None},
        {"5300;", 0, None},
        {"5301;1;c;;MISC;HTML;1;100;0;;q", IDS_SERVICE_VERITYSRV, Search},
        {"5307;1;c;;MISC;HTML;0;1000;0;", IDS_SERVICE_VERITYSRV, Search},
        {"5308;", 0, None},
        {"abc;5151;", 0, None},
        {";5151;", 0, None},
        {"", 0, None},
        {"5204", IDS_SERVICE_BILLING, Collection},   // a code without its ";"
    };
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Data source 0 gives a TCP request for every code that has a service and nothing for the
        // rest.
        app.m_prefs.m_nDataSrc = 0;
        std::unique_ptr<CServerRequest> tcp(CreateServerRequest(c.text));
        EXPECT_EQ(kindOf(tcp.get()), c.service ? Tcp : None);
        if (tcp) {
            EXPECT_EQ(tcp->GetServiceString(), c.service);
        }
        app.m_prefs.m_nDataSrc = 1;
        std::unique_ptr<CServerRequest> local(CreateServerRequest(c.text));
        EXPECT_EQ(kindOf(local.get()), c.local);
        if (local) {
            EXPECT_EQ(local->GetServiceString(), c.service);
        }
        // A data source other than 0 or 1 gives no request, whatever the code.
        for (short other : {short(-1), short(2)}) {
            app.m_prefs.m_nDataSrc = other;
            std::unique_ptr<CServerRequest> none(CreateServerRequest(c.text));
            EXPECT_EQ(none, nullptr);
        }
    }
    EXPECT_EQ(CreateServerRequest(nullptr), nullptr);
    // The factory shows no message box, not even for the texts it refuses.
    EXPECT_TRUE(messages.calls.empty());
}

TEST(RequestFactory, KeepsTheWholeTextUpTo32766Characters) {
    TestApp app;
    std::string text = "5203;" + std::string(40000 - 5, 'x');
    std::unique_ptr<CServerRequest> r(CreateServerRequest(text.c_str()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetCode(), 5203);
    // A 40000-character text is cut to its first 32766 characters, while its code still reads as
    // 5203.
    EXPECT_EQ(std::string(r->GetText()), text.substr(0, 32766));

    std::unique_ptr<CServerRequest> s(CreateServerRequest("5204;a;b;"));
    EXPECT_STREQ(s->GetText(), "5204;a;b;");
}

TEST(RequestFactory, NoApplicationGivesNoRequest) {
    // With no TestApp alive, the factory has no application to read settings from and refuses.
    EXPECT_EQ(CreateServerRequest("5203;"), nullptr);
}

} // namespace
