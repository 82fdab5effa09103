/*
 * Builds what the viewing tests feed the application: linearised PDFs of an exact size, PDFs with
 * given hint texts, and document records. Also implements a scripted document server. That server
 * answers 5151 range requests with slices of the stored document bytes and 5250 requests with a
 * stored hit list. It counts and records each range under a mutex, and lets the test observe or
 * replace each 5151 reply. The fixture's helpers open a document from a record and read back the
 * command lines the argument recorder appended to its file.
 */
#include "ViewingSupport.h"
#include <cstring>

// /L and the stream /Length both carry the requested size. The filler is added until head, filler
// and tail together reach it. The final resize trims only when head and tail alone are already
// longer.
std::string MakeLinearisedPdf(size_t size, unsigned seed) {
    std::string head = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Linearized 1 /L " + std::to_string(size) +
                       " /H [ 0 0 ] /O 3 /E 400 /N 1 /T 0 >>\nendobj\n2 0 obj\n<< /Length " +
                       std::to_string(size) + " >>\nstream\n";
    const std::string tail = "\nendstream\nendobj\n%%EOF\n";
    std::string pdf = head;
    // Equal seeds give equal bytes. The tests use different seeds, so their documents differ.
    unsigned x = seed * 2654435761u + 12345;
    while (pdf.size() + tail.size() < size) {
        x = x * 1103515245u + 12345;
        // The cast keeps the low eight bits of x >> 16 as the next byte.
        pdf += static_cast<char>(x >> 16);
    }
    pdf += tail;
    pdf.resize(size);
    return pdf;
}

std::string MakePdfWithHints(const std::string& lengthText, const std::string& endText, size_t size) {
    std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Linearized 1 /L " + lengthText + "\n /E " + endText + "\n>>\nendobj\n";
    // Spaces pad the text up to size. A text already longer than size is cut.
    pdf.resize(size, ' ');
    return pdf;
}

// Every string copied in must fit its field of DocumentRecord.
DocumentRecord MakeRecord(const char* key, const char* collection, const char* number, const char* title) {
    DocumentRecord r{};
    strcpy(r.CollectionAddress, "127.0.0.1:10243");
    strcpy(r.CollectionName, collection);
    strcpy(r.VdkVgwKey, key);
    strcpy(r.DocumentNumber, number);
    strcpy(r.DocumentRevision, "B");
    strcpy(r.DocumentTitle, title);
    r.NumPages = 12;
    r.Score = 0.75f;
    return r;
}

namespace {
// The field at index n of a request text (fields end with ";").
std::string field(const std::string& text, int n) {
    // Skips n separators. For example, field("5151;/a.pdf;0-1023;", 2) passes two ";" and returns
    // "0-1023". Fewer than n separators gives an empty string, and a last field without ";" runs
    // to the end.
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = text.find(';', at);
        if (at == std::string::npos) return std::string();
        ++at;
    }
    size_t end = text.find(';', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}
} // namespace

DocumentServer::DocumentServer() {
    m_server.SetHandler([this](const RecordedRequest& request) {
        const std::string& text = request.text;
        if (text.compare(0, 5, "5151;") == 0) {
            std::string path = field(text, 1), range = field(text, 2);
            int number;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ranges.push_back(range);
                // Numbers start at 1. onRange is called after the lock is released, so it may call
                // Ranges(), which takes the same non-recursive mutex.
                number = ++m_rangeCount;
            }
            if (onRange) onRange(number);
            auto doc = m_documents.find(path);
            std::string bytes;
            if (doc != m_documents.end()) {
                size_t dash = range.find('-');
                // For "131072-262143" the slice is 131072 bytes from offset 131072. substr cuts it
                // short at the end of the document. A range starting past the end leaves the bytes
                // empty.
                size_t first = std::stoul(range.substr(0, dash)), last = std::stoul(range.substr(dash + 1));
                if (first < doc->second.size()) bytes = doc->second.substr(first, last - first + 1);
            }
            ScriptedReply instead;
            if (replyInstead && replyInstead(range, bytes, instead)) return instead;
            return ScriptedReply::Whole(bytes);
        }
        if (text.compare(0, 5, "5250;") == 0) {
            // The hit list is looked up by the fourth field of the request.
            auto hits = m_hitLists.find(field(text, 3));
            return ScriptedReply::Whole(hits == m_hitLists.end() ? std::string() : hits->second);
        }
        return ScriptedReply::Whole("OK");
    });
}

std::vector<std::string> DocumentServer::Ranges() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ranges;
}

std::vector<std::string> DocumentServer::Texts() {
    std::vector<std::string> texts;
    for (const RecordedRequest& r : m_server.Requests()) texts.push_back(r.text);
    return texts;
}

std::unique_ptr<CTessarinDoc> ViewingTest::OpenDocument(const DocumentRecord& record) {
    // The current record is set first so that the document takes its copy from it.
    app.m_currentRecord = record;
    std::unique_ptr<CTessarinDoc> doc(new CTessarinDoc);
    // The unique_ptr, not the framework, deletes the document.
    doc->m_bAutoDelete = FALSE;
    if (!doc->OnOpenDocument(record.VdkVgwKey)) return nullptr;
    return doc;
}

std::vector<std::string> ViewingTest::Launches(size_t count, DWORD ms) {
    std::vector<std::string> lines;
    // Each pass rereads the whole file and counts only lines ended by "\n", so a line still being
    // written is not counted. waited adds up only the 50 ms sleeps.
    for (DWORD waited = 0;; waited += 50) {
        lines.clear();
        std::string all = ReadFile(argsFile);
        size_t at = 0, nl;
        while ((nl = all.find('\n', at)) != std::string::npos) {
            lines.push_back(all.substr(at, nl - at));
            at = nl + 1;
        }
        if (lines.size() >= count || waited >= ms) return lines;
        Sleep(50);
    }
}

std::string ViewingTest::RecorderPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    // The recorder is expected beside the running test program.
    return p.substr(0, p.rfind('\\')) + "\\argrecorder.exe";
}

std::string ViewingTest::ReadFile(const std::string& path) {
    std::string bytes;
    // The sharing flags let the recorder keep appending while the file is read.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    char buf[65536];
    DWORD n;
    while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n) bytes.append(buf, n);
    CloseHandle(h);
    return bytes;
}
