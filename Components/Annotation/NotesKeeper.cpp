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

// What the table tells of its opening: an alert, or a line in the log for an index built again.
void TableReport(UINT id, const char* path)
{
    if (id == IDS_ANNOT_INDEX_REBUILT) LogError("OpenTable", id, path);
    else AlertMessage(id);
}

// Tells, once for each opening of the document, that the table cannot be written: its stored
// notes are shown, but changes to them cannot be kept.
void TellCannotBeWritten(const CDocIdBytes& id)
{
    if (NotesState().toldReadOnly.insert(plugin::FormatDocumentId(id.data())).second)
        AlertMessage(IDS_ANNOT_DB_READ_ONLY);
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

// Fills the note record from one annotation; false on a viewer error (told).
bool CopyAnnotToRecord(VpAnnot annot, CNoteRecord& record)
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
    return true;
}

bool SameDocument(const PendingPage& entry, const CDocIdBytes& id)
{
    return entry.id == id;
}

void ReleasePage(VpPDPage page)
{
    Viewer([&] { PDM(PageRelease)(page); });
}

// One page's part of a store: its new notes, as records and by their places on the page.
struct PageNotes {
    VpPDPage page = nullptr;
    std::vector<int32_t> places;   // ascending
};

// The records of the page's new notes (a "Text" annotation with the new-note mark) appended to
// *records, their places to *notes; false on a viewer error.
bool CollectNotes(VpPDPage page, const CDocIdBytes& id, std::vector<CNoteRecord>* records, PageNotes* notes)
{
    notes->page = page;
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
        for (int32_t i = 0; i < count; ++i) {
            VpAnnot annot = nullptr;
            bool marked = false;
            Viewer([&] {
                annot = PDM(PageGetAnnot)(page, i);
                marked = PDM(AnnotIsValid)(annot) && PDM(AnnotGetSubtype)(annot) == text &&
                         COS(DictKnown)(PDM(AnnotGetCosObj)(annot), isNew);
            });
            if (!marked) continue;
            if (!CopyAnnotToRecord(annot, record)) return false;
            records->push_back(record);
            notes->places.push_back(i);
        }
    } catch (const ViewerError&) {
        return false;
    }
    return true;
}

// The one step of a store: the new notes of the entries' pages (all of one document) go into the
// table in place of the rows the pages' loads put back on them, whole or not at all; stored, the
// notes leave their pages. False when they could not be stored: the table is as it was, and the
// notes stay on their pages. A page pending twice is stored once.
bool StoreNotes(const std::vector<PendingPage*>& entries, CNotesTable& table)
{
    if (entries.empty()) return true;
    if (table.CannotBeWritten()) {
        TellCannotBeWritten(entries.front()->id);
        return false;
    }
    // A table that cannot be opened has said so.
    if (!table.IsOpen()) return false;
    std::vector<CNoteRecord> records;
    std::vector<uint32_t> gone;
    std::vector<PageNotes> pages;
    std::set<int32_t> seen;
    for (PendingPage* entry : entries) {
        gone.insert(gone.end(), entry->rows.Rows().begin(), entry->rows.Rows().end());
        if (!seen.insert(entry->pageNumber).second) continue;
        pages.emplace_back();
        if (!CollectNotes(entry->page, entry->id, &records, &pages.back())) return false;
    }
    if ((!gone.empty() || !records.empty()) && !table.ReplaceNotes(gone, records)) return false;
    // Stored: the notes leave their pages (the last first, so the places before stay), and the
    // rows the pages' loads put back are no longer on a page.
    for (const PageNotes& notes : pages) {
        for (auto place = notes.places.rbegin(); place != notes.places.rend(); ++place) {
            try {
                Viewer([&] { PDM(PageRemoveAnnot)(notes.page, *place); });
            } catch (const ViewerError&) {
            }
        }
    }
    for (PendingPage* entry : entries) {
        for (uint32_t row : entry->rows.Rows()) NotesState().rowsOnPages.erase(row);
        entry->rows.Clear();
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------- state, messages

CNotesState& NotesState()
{
    static CNotesState state;
    return state;
}

CNotesTable::CNotesTable() : CAnnotDB(NotesState().annotPath, TableReport) {}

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

void LogError(const char* context, UINT messageId, const std::string& detail)
{
    CNotesState& s = NotesState();
    if (s.logPath.IsEmpty()) return;
    std::string tail =
        plugin::LogTime() + "  " + context + ": " + Message(messageId) + (detail.empty() ? "" : " " + detail) + "\n";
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
    if (table.CannotBeWritten()) TellCannotBeWritten(id);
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
    CNotesState& s = NotesState();
    PendingPage entry;
    entry.page = page;
    entry.id = id;
    entry.rows = rows;
    if (!StoreNotes({&entry}, table)) {
        // Told once, until a store succeeds again; the page stays pending for a later try.
        if (table.Writable() && !s.toldNotStored) AlertMessage(IDS_NOTES_NOT_STORED);
        s.toldNotStored = s.toldNotStored || table.Writable();
        return false;
    }
    s.toldNotStored = false;
    rows.Clear();
    return true;
}

void StorePendingPages(const CDocIdBytes& id, VpPDDoc /*doc*/)
{
    CNotesState& s = NotesState();
    CNotesTable table;
    std::vector<PendingPage*> closing;
    for (PendingPage& entry : s.pending)
        if (SameDocument(entry, id)) closing.push_back(&entry);
    if (!StoreNotes(closing, table) && table.Writable()) AlertMessage(IDS_NOTES_NOT_STORED);
    else if (!closing.empty() && table.Writable()) s.toldNotStored = false;
    // The document closes: its pages are released, whatever became of their notes (the user was
    // told when they could not be stored), and its next opening is told anew.
    std::deque<PendingPage> others;
    for (PendingPage& entry : s.pending) {
        if (!SameDocument(entry, id)) {
            others.push_back(entry);
            continue;
        }
        try {
            ReleasePage(entry.page);
        } catch (const ViewerError&) {
        }
    }
    s.pending.swap(others);
    s.toldReadOnly.erase(IdText(id));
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
