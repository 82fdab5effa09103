#include "NotesKeeper.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "DataFolder.h"
#include "DocumentId.h"
#include "StoredText.h"
#include "ViewerCall.h"

using plugin::Viewer;
using plugin::ViewerError;

namespace {

const char* const kTextSubtype = "Text";
const char* const kNewKey = "isNew";
const size_t kTextChars = 254;      // at most 254 characters of a note's text
const size_t kTitleChars = 30;      // at most 30 characters of its title
const size_t kTitleWidth = 31;      // in the TITLE field's width
const int32_t kTextBytes = 1024;    // the first 254 characters of a text in any PDF text form
const int32_t kTitleBytes = 128;    // the first 30 characters of a title in any PDF text form
const size_t kErrorText = 300;      // at most 299 characters of the viewer's error text
const size_t kWindowTitle = 50;     // at most 49 characters of a window title

std::string Message(UINT id)
{
    return plugin::LoadMessage(id);
}

CString Integer(long long v)
{
    CString s;
    s.Format("%lld", v);
    return s;
}

std::string IdText(const CDocIdBytes& id)
{
    return plugin::FormatDocumentId(id.data());
}

void TableAlert(UINT id)
{
    AlertMessage(id);
}

// A note's text or title as the table keeps it: the characters of its PDF text in the stored
// forms of every text of the plug-ins, cut at whole characters.
CString StoredNoteText(const char* bytes, int32_t length, size_t maxChars, size_t maxBytes)
{
    const std::string pdf(bytes, size_t(std::max<int32_t>(0, length)));
    return plugin::StoreText(plugin::PdfTextToUnicode(pdf), maxChars, maxBytes).c_str();
}

// The text a stored note gives the viewer back: single bytes where PDFDocEncoding holds it (the
// bytes the viewer gave), else UTF-16.
std::string ViewerNoteText(const CString& stored)
{
    return plugin::UnicodeToPdfDocText(plugin::StoredTextToUnicode(stored.str()));
}

// Fills the note record from one annotation and stores it; false when it was not stored.
bool CopyAnnotToRecord(VpAnnot annot, CNotesTable& table, CNoteRecord& record, CFreeRows& rows)
{
    char text[kTextBytes];
    char title[kTitleBytes];
    int32_t textLength = 0, titleLength = 0;
    VpBool open = 0;
    VpFixedRect rect = {};
    try {
        Viewer([&] {
            textLength = PDM(AnnotGetText)(annot, text, kTextBytes);
            open = PDM(AnnotIsOpen)(annot);
            PDM(AnnotGetRect)(annot, &rect);
            titleLength = PDM(AnnotGetTitle)(annot, title, kTitleBytes);
        });
    } catch (const ViewerError& e) {
        AlertException(Message(IDS_NOTES_ACTING_ON_ANNOTS).c_str(), e.code);
        return false;
    }
    record[NF_TEXT] = StoredNoteText(text, std::min(textLength, kTextBytes), kTextChars, std::string::npos);
    record[NF_STATE] = open ? "1" : "0";
    record[NF_TOP] = Integer(rect.top / 65536);
    record[NF_BOTTOM] = Integer(rect.bottom / 65536);
    record[NF_RIGHT] = Integer(rect.right / 65536);
    record[NF_LEFT] = Integer(rect.left / 65536);
    record[NF_TITLE] = StoredNoteText(title, std::min(titleLength, kTitleBytes), kTitleChars, kTitleWidth);
    return table.StoreRecord(record, rows);
}

bool SameDocument(const PendingPage& entry, const CDocIdBytes& id)
{
    return entry.id == id;
}

void ReleasePage(VpPDPage page)
{
    Viewer([&] { PDM(PageRelease)(page); });
}

}  // namespace

// ---------------------------------------------------------------------------- state, messages

CNotesState& NotesState()
{
    static CNotesState state;
    return state;
}

CNotesTable::CNotesTable() : CAnnotDB(NotesState().annotPath, TableAlert) {}

void AlertMessage(UINT messageId)
{
    AlertText(Message(messageId).c_str());
}

void AlertText(const char* text)
{
    try {
        Viewer([&] { VIEW(Alert)(VP_ALERT_ERROR, text, "OK", nullptr, nullptr, 1); });
    } catch (const ViewerError&) {
    }
}

void AlertException(const char* context, int32_t errorCode)
{
    char errorText[kErrorText] = "";
    try {
        Viewer([&] { SUPPORT(GetErrorString)(errorCode, errorText, int32_t(sizeof errorText)); });
    } catch (const ViewerError&) {
    }
    errorText[kErrorText - 1] = '\0';
    std::string text = std::string(context) + Message(IDS_NOTES_EXCEPTION_INFO) + errorText;
    try {
        Viewer([&] { VIEW(Alert)(VP_ALERT_ERROR, text.c_str(), "OK", nullptr, nullptr, 1); });
    } catch (const ViewerError&) {
    }
}

void LogError(const char* context, UINT messageId)
{
    CNotesState& s = NotesState();
    if (s.logPath.IsEmpty()) return;
    std::string tail = plugin::LogTime() + "  " + context + ": " + Message(messageId) + "\n";
    std::string line;
    try {
        char title[kWindowTitle] = "";
        int32_t page = 0;
        CDocIdBytes id{};
        Viewer([&] {
            VpAVDoc active = VIEW(GetActiveDoc)();
            VIEW(WindowGetTitle)(VIEW(DocGetWindow)(active), title, int32_t(sizeof title));
            plugin::ReadDocumentIdBytes(VIEW(DocGetPDDoc)(active), id.data());
            page = VIEW(PageViewGetPageNum)(VIEW(DocGetPageView)(active));
        });
        title[kWindowTitle - 1] = '\0';
        line = std::string(title) + " " + IdText(id) + " " + std::to_string(page) + " " + tail;
    } catch (...) {
        line = tail;   // no document active, or the viewer could not tell
    }
    plugin::AppendLogLine(s.logPath.GetString(), line);
}

bool ReadIdBytes(VpPDDoc doc, CDocIdBytes* id)
{
    try {
        CDocIdBytes bytes{};
        Viewer([&] { plugin::ReadDocumentIdBytes(doc, bytes.data()); });
        *id = bytes;
        return true;
    } catch (const ViewerError&) {
        return false;
    }
}

// ---------------------------------------------------------------------------- loading

int32_t LoadPageAnnots(int32_t pageNumber, VpPDDoc doc, CNotesTable& table, CFreeRows& rows)
{
    std::set<uint32_t>& onPages = NotesState().rowsOnPages;
    CDocIdBytes id;
    if (!ReadIdBytes(doc, &id)) {
        AlertText("DB1");
        return 0;
    }
    CString key = table.PageKey(IdText(id).c_str(), pageNumber);
    CNoteRecord row;
    uint32_t number = 0;
    // Rows already back on the page (a page shown twice before it was stored) are not loaded again.
    if (!table.ReadPageRow(key, onPages, &row, &number)) return 0;

    VpPDPage page = nullptr;
    int32_t before = 0;
    try {
        Viewer([&] {
            page = PDM(DocAcquirePage)(doc, pageNumber);
            before = PDM(PageGetNumAnnots)(page);
        });
        do {
            VpFixedRect rect;
            rect.left = VpFixed(atoi(row[NF_LEFT]) * 65536);
            rect.top = VpFixed(atoi(row[NF_TOP]) * 65536);
            rect.right = VpFixed(atoi(row[NF_RIGHT]) * 65536);
            rect.bottom = VpFixed(atoi(row[NF_BOTTOM]) * 65536);
            bool open = atoi(row[NF_STATE]) == 1;
            const std::string text = ViewerNoteText(row[NF_TEXT]);
            const std::string title = ViewerNoteText(row[NF_TITLE]);
            Viewer([&] {
                VpAnnot annot = PDM(AnnotCreate)(page, plugin::Atom(kTextSubtype), &rect);
                if (open) PDM(AnnotSetOpen)(annot, 1);
                PDM(AnnotSetText)(annot, text.data(), int32_t(text.size()));
                PDM(AnnotSetTitle)(annot, title.data(), int32_t(title.size()));
                if (PDM(AnnotIsValid)(annot)) PDM(PageAddAnnot)(page, VP_ADD_LAST, annot);
            });
            // The row is the page's once its note is back on it.
            rows.Add(number);
            onPages.insert(number);
        } while (table.ReadPageRow(key, onPages, &row, &number));
        ReleasePage(page);
    } catch (const ViewerError& e) {
        AlertException(Message(IDS_NOTES_LOAD_ANNOTS).c_str(), e.code);
        if (page) {
            try {
                ReleasePage(page);
            } catch (const ViewerError&) {
            }
        }
        return 0;
    }
    return before;
}

// ---------------------------------------------------------------------------- storing

bool StorePageAnnots(VpPDPage page, CNotesTable& table, const CDocIdBytes& id, CFreeRows& rows)
{
    bool all = true;
    try {
        CNoteRecord record = MakeNoteRecord();
        int32_t number = 0, count = 0;
        Viewer([&] {
            number = PDM(PageGetNumber)(page);
            count = PDM(PageGetNumAnnots)(page);
        });
        record[NF_PAGE] = Integer(number);
        record[NF_DOC_ID] = IdText(id).c_str();
        const VpAtom text = plugin::Atom(kTextSubtype), isNew = plugin::Atom(kNewKey);
        int32_t i = 0;
        for (int32_t k = 0; k < count; ++k) {
            VpAnnot annot = nullptr;
            bool marked = false;
            Viewer([&] {
                annot = PDM(PageGetAnnot)(page, i);
                marked = PDM(AnnotIsValid)(annot) && PDM(AnnotGetSubtype)(annot) == text &&
                         COS(DictKnown)(PDM(AnnotGetCosObj)(annot), isNew);
            });
            // A note leaves the page only after its row was written; the next one then stands at i.
            if (marked && CopyAnnotToRecord(annot, table, record, rows)) {
                Viewer([&] { PDM(PageRemoveAnnot)(page, i); });
            } else {
                all = all && !marked;
                ++i;
            }
        }
    } catch (const ViewerError&) {
        return false;
    }
    if (!all) {
        if (table.IsOpen()) AlertMessage(IDS_NOTES_WRITING);
        return false;
    }
    // Rows of notes the user removed from the page go; the page's rows are stored again.
    for (uint32_t row : rows.Rows()) NotesState().rowsOnPages.erase(row);
    table.DeleteRows(rows.Rest());
    return true;
}

void StorePendingPages(const CDocIdBytes& id, VpPDDoc /*doc*/)
{
    CNotesState& s = NotesState();
    CNotesTable table;
    for (size_t n = s.pending.size(); n > 0 && !s.pending.empty(); --n) {
        PendingPage entry = s.pending.front();
        s.pending.pop_front();
        if (!SameDocument(entry, id)) {
            s.pending.push_back(entry);
            continue;
        }
        StorePageAnnots(entry.page, table, entry.id, entry.rows);
        try {
            ReleasePage(entry.page);
        } catch (const ViewerError&) {
        }
    }
}

void PageChanged(VpPageView pageView, int32_t flags)
{
    CNotesState& s = NotesState();
    VpAVDoc doc = nullptr;
    VpBool external = 0;
    Viewer([&] {
        doc = VIEW(PageViewGetAVDoc)(pageView);
        external = VIEW(DocIsExternal)(doc);
    });
    if (external || !(flags & VP_PAGEVIEW_PAGE_CHANGED)) return;

    VpPDDoc pdDoc = nullptr;
    int32_t first = 0, last = -1;
    Viewer([&] {
        pdDoc = VIEW(DocGetPDDoc)(doc);
        first = VIEW(PageViewGetFirstVisiblePageNum)(pageView);
        last = VIEW(PageViewGetLastVisiblePageNum)(pageView);
    });
    CNotesTable table;

    CDocIdBytes id;
    if (!ReadIdBytes(pdDoc, &id) && !ReadIdBytes(pdDoc, &id)) {
        LogError("PageChanged", IDS_NOTES_NO_PDF_ID);
        return;
    }

    // Old pending pages: with more than 25 waiting, each visible page takes the oldest entry.
    for (int32_t k = first; k <= last; ++k) {
        if (s.pending.size() <= kPendingLimit) continue;
        PendingPage entry = s.pending.front();
        s.pending.pop_front();
        if (!SameDocument(entry, id)) {
            s.pending.push_back(entry);
            continue;
        }
        bool stored = false;
        try {
            stored = StorePageAnnots(entry.page, table, entry.id, entry.rows);
        } catch (...) {
            LogError("PageChanged", IDS_NOTES_WRITING);
            return;
        }
        if (!stored) {
            // Notes that could not be stored stay on their page, which stays pending.
            s.pending.push_back(entry);
            continue;
        }
        try {
            ReleasePage(entry.page);
        } catch (...) {
            LogError("PageChanged", IDS_NOTES_RELEASING);
            return;
        }
    }

    // The visible pages: their stored notes back on them, each queued.
    for (int32_t p = first; p <= last; ++p) {
        PendingPage entry;
        if (!ReadIdBytes(pdDoc, &entry.id)) {
            LogError("PageChanged", IDS_NOTES_NO_PDF_ID);
            return;
        }
        try {
            LoadPageAnnots(p, pdDoc, table, entry.rows);
            Viewer([&] { entry.page = PDM(DocAcquirePage)(pdDoc, p); });
            entry.pageNumber = p;
            s.pending.push_back(entry);
        } catch (...) {
            LogError("PageChanged", IDS_NOTES_ACQUIRING);
        }
    }
}

VpBool CloseDocWithoutSave(VpAVDoc doc, VpBool /*noSave*/)
{
    try {
        VpBool external = 0;
        Viewer([&] { external = VIEW(DocIsExternal)(doc); });
        if (!external) {
            // The nudge makes the viewer report a page change for the document.
            try {
                Viewer([&] {
                    VpPageView view = VIEW(DocGetPageView)(doc);
                    int32_t n = VIEW(PageViewGetPageNum)(view);
                    VIEW(PageViewGoTo)(view, n == 0 ? 1 : n - 1);
                    VIEW(PageViewDrawNow)(view);
                });
            } catch (const ViewerError&) {
            }
            VpPDDoc pdDoc = nullptr;
            Viewer([&] { pdDoc = VIEW(DocGetPDDoc)(doc); });
            CDocIdBytes id;
            if (ReadIdBytes(pdDoc, &id)) StorePendingPages(id, pdDoc);
        }
    } catch (...) {
        LogError("CloseDocWithoutSave", IDS_NOTES_GETTING_DOCUMENT);
    }
    return plugin::CloseWithoutSaving(doc);
}
