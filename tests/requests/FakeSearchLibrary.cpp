/*
 * Answers fake document server requests by the code in the first ';' field of their text, building
 * reply bodies from the library's settings: the server message, a fixed YES, the collection list,
 * a per-collection count, a detail row and pages of generated result rows. The two helpers below
 * take apart a built reply so tests can make misleading or damaged ones.
 */
#include "FakeSearchLibrary.h"
#include <cstdio>
#include <cstdlib>

// Splits at every ';' and keeps empty fields, so "a;;b;" gives a, empty, b, empty and "" gives one
// empty field; the result is never empty, so Answer can always read f[0].
std::vector<std::string> FakeSearchLibrary::Fields(const std::string& text) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t at; (at = text.find(';', start)) != std::string::npos; start = at + 1) f.push_back(text.substr(start, at - start));
    f.push_back(text.substr(start));
    return f;
}

// stoul stops at the '-', so "10-19" gives first 10 and last 19, and Of then returns those 10
// bytes.
ByteRange::ByteRange(const std::string& field)
    : first(std::stoul(field)), last(std::stoul(field.substr(field.find('-') + 1))) {}

ScriptedReply FakeSearchLibrary::Answer(const RecordedRequest& r) {
    std::vector<std::string> f = Fields(r.text);
    const std::string& code = f[0];
    if (code == "5203") return ScriptedReply::Whole(serverMessage);
    if (code == "5223") return ScriptedReply::Whole("YES");
    if (code == "5270") return ScriptedReply::Whole(collectionList);
    // operator[] adds an unknown collection to the map with 0, so it is answered with "0;".
    if (code == "5307" && f.size() > 2) return ScriptedReply::Whole(std::to_string(documents[f[2]]) + ";");
    if (code == "5301" && failPages) return ScriptedReply::Raw("");   // closes without a reply
    if (code == "5301" && f.size() > 8 && f[8] == "4") {
        return ScriptedReply::Whole("1;<TR><TD>" + f[2] + "</TD>\r\n<TD>7</TD>\r\n<TD>Router</TD>\r\n<TD>Reference</TD>\r\n"
                                    "<TD>Guide</TD>\r\n</TR>\r\n</TABLE>\r\n");
    }
    if (code == "5301" && f.size() > 8) {
        const std::string& name = f[2];
        int total = f.back().find("nothing") != std::string::npos ? 0 : documents[name];
        // With total 7, first 1 and count 100, rows 1 to 7 are made; a first of 8 gives no rows,
        // only "7;" and the table end.
        int first = atoi(f[6].c_str()), count = atoi(f[7].c_str());
        if (first == 1 && onFirstPage) onFirstPage();
        std::string body = std::to_string(total) + ";";
        for (int i = first; i < first + count && i <= total; ++i) {
            char score[16];
            // i = 1 gives score "1.53"; i = 3 gives "0.59".
            snprintf(score, sizeof score, "%d.%02d", (i * 37) % 3, (i * 53) % 100);
            // With revisions 3, i = 1 gives 'B' and i = 2 gives 'C'; a revisions of 0 or less
            // counts as 1, so every row is 'A'.
            const std::string revision(1, char('A' + (i * 7) % (revisions > 0 ? revisions : 1)));
            const std::string cells[] = {name, name + "/docs/doc" + std::to_string(i) + ".pdf", "N-" + std::to_string(i),
                                         revision, "Document " + std::to_string(i), score, "Guide", "Reference",
                                         "Router", "10", "0", "docs@example.org", "EN"};
            body += "<TR>";
            for (const std::string& c : cells) body += "<TD>" + c + "</TD>\r\n";
            body += "</TR>\r\n";
        }
        body += "</TABLE>\r\n";
        return pageDelayMs ? ScriptedReply::Slow(body, pageDelayMs) : ScriptedReply::Whole(body);
    }
    return ScriptedReply::Whole("<ERROR>");
}

// ---- replies that mislead or are damaged

std::string ReplyBody(const ScriptedReply& reply) {
    // Borrowed external steps add nothing here, and a reply of 80 bytes or less gives an empty
    // body.
    std::string all;
    for (const ReplyStep& step : reply.steps) all += step.bytes;
    return all.size() > 80 ? all.substr(80) : std::string();
}

// 7 is the length of "</TR>\r\n"; with page "7;<TR>x</TR>\r\n<TR>y</TR>\r\n</TABLE>\r\n", total
// "9" and n 1, the result is "9;<TR>x</TR>\r\n</TABLE>\r\n", and an n past the last row stops
// there.
std::string WithTotalAndRows(const std::string& page, const std::string& total, int n) {
    std::string out = total + ";";
    size_t at = page.find(';') + 1;
    for (int i = 0; i < n; ++i) {
        size_t end = page.find("</TR>\r\n", at);
        if (end == std::string::npos) break;
        out += page.substr(at, end + 7 - at);
        at = end + 7;
    }
    return out + "</TABLE>\r\n";
}
