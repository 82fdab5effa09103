/*
 * Builds the viewer's PdfStructure from a PDF file's objects through a pdf::Document. Read first
 * checks whether the file can be opened, then takes /ID and walks the page list to map each page
 * object to its index. It then reads the outline tree, and destinations are resolved against that
 * map, so pages must be indexed before the outline is read. Named destinations come from the
 * catalogue's /Dests for names, or for strings from a name tree indexed on first use. Every
 * traversal is bounded by depth limits, item limits and sets of nodes already seen.
 */
#include "pdfstructure.h"

#include <windows.h>
#include <cmath>
#include <set>
#include <unordered_map>

#include "pdfdocument.h"
#include "pdftext.h"

namespace viewer {
namespace {

using pdf::Value;

constexpr int kMaxTreeDepth = 64;
constexpr size_t kMaxOutlineItems = 100000;
constexpr size_t kMaxPages = 1000000;

// Converts to 16.16 fixed point, saturating at the int32 range. For example, 1.5 gives 98304 and
// 700 gives 45875200. A value that is not a number gives 0.
int32_t Fixed(const Value& v) {
    if (!v.IsNumber()) return 0;
    double scaled = v.number * 65536.0;
    if (scaled > 2147483647.0) return 2147483647;
    if (scaled < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(scaled));
}

class StructureReader {
public:
    StructureReader(const char* data, size_t size) : file_(data, size) {}

    PdfStructure Read() {
        PdfStructure s = ReadParts();
        // A file that nests too deeply is refused outright; anything read before the check is
        // discarded.
        if (file_.TooDeep()) {
            PdfStructure refused;
            refused.tooDeep = true;
            return refused;
        }
        s.damaged = file_.Damaged();
        return s;
    }

private:
    PdfStructure ReadParts() {
        PdfStructure s;
        // An encrypted file that cannot be opened returns only its flag, with no pages, outline or
        // identifier.
        switch (file_.access()) {
        case pdf::Document::Access::Open: break;
        case pdf::Document::Access::NeedsPassword: s.needsPassword = true; return s;
        case pdf::Document::Access::Unsupported: s.unsupportedEncryption = true; return s;
        case pdf::Document::Access::Damaged: s.damagedEncryption = true; return s;
        }
        const Value& trailer = file_.Trailer();
        if (const Value* id = trailer.Get("ID")) {
            const std::vector<Value>& elements = file_.Resolve(*id).Items();
            for (size_t k = 0; k < elements.size() && k < 2; ++k) {
                const Value& e = file_.Resolve(elements[k]);
                if (e.type == Value::String) s.fileId.push_back(e.text);
            }
        }
        const Value* rootRef = trailer.Get("Root");
        // Without /Root, the trailer itself is treated as the catalogue.
        const Value& root = rootRef ? file_.Resolve(*rootRef) : trailer;
        if (root.type != Value::Dictionary) return s;
        root_ = &root;
        for (const pdf::PageRef& page : pdf::PageList(file_, kMaxPages)) {
            // emplace keeps the first index for a page object listed twice. Pages without an
            // object number (0) still count but cannot be destination targets.
            if (page.number > 0) pageIndex_.emplace(page.number, static_cast<int>(pageCount_));
            ++pageCount_;
        }
        s.pageCount = static_cast<int>(pageCount_);
        if (const Value* outlines = root.Get("Outlines")) {
            const Value& top = file_.Resolve(*outlines);
            // Outline reading needs root_ and pageIndex_, both set above.
            if (const Value* first = top.Get("First")) ReadItems(*first, 0, s.outline);
        }
        return s;
    }

    void ReadItems(const Value& first, int depth, std::vector<PdfOutlineItem>& out) {
        if (depth > kMaxTreeDepth) return;
        const Value* next = &first;
        // The sibling chain stops at the first /Next that is not a reference. kMaxOutlineItems
        // caps the whole tree, not each level.
        while (next && next->type == Value::Reference && items_ < kMaxOutlineItems) {
            // seenItems_ is shared by the whole tree, so an item reached a second time ends its
            // sibling chain and outline cycles cannot loop.
            if (!seenItems_.insert(next->objectNumber).second) return;  // a cycle
            const Value& item = file_.Resolve(*next);
            if (item.type != Value::Dictionary) return;
            ++items_;
            PdfOutlineItem o;
            if (const Value* title = item.Get("Title")) {
                const Value& t = file_.Resolve(*title);
                if (t.type == Value::String) o.title = pdf::WithoutUtf8(Cut(t.text));
            }
            if (const Value* count = item.Get("Count")) {
                const Value& c = file_.Resolve(*count);
                o.open = c.IsNumber() && c.number > 0;
            }
            // /Dest takes precedence over /A. An item with /Dest counts as having an action even
            // when its destination cannot be resolved.
            if (const Value* dest = item.Get("Dest")) {
                o.hasAction = true;
                o.hasDestination = ReadDestination(*dest, o.destination, 0);
            } else if (const Value* action = item.Get("A")) {
                const Value& a = file_.Resolve(*action);
                // Any action dictionary counts as an action, but only a GoTo with a /D yields a
                // destination.
                o.hasAction = a.type == Value::Dictionary;
                const Value* kind = a.Get("S");
                const Value* d = a.Get("D");
                if (kind && file_.Resolve(*kind).IsName("GoTo") && d)
                    o.hasDestination = ReadDestination(*d, o.destination, 0);
            }
            // Children are read before the item is stored, so each subtree is complete when it is
            // pushed.
            if (const Value* child = item.Get("First")) ReadItems(*child, depth + 1, o.children);
            out.push_back(std::move(o));
            next = item.Get("Next");
        }
    }

    // An explicit destination array, a dictionary holding one under /D, or a name looked up in
    // the catalogue's destinations. False when it leads to no page of this document.
    bool ReadDestination(const Value& v, PdfDestination& dest, int depth) {
        // The depth limit ends chains of dictionaries and names that lead to one another, such as
        // a name that resolves to a dictionary whose /D is that name again.
        if (depth > 4) return false;
        const Value& d = file_.Resolve(v);
        if (d.type == Value::Dictionary) {
            const Value* inner = d.Get("D");
            return inner && ReadDestination(*inner, dest, depth + 1);
        }
        if (d.type == Value::Name || d.type == Value::String) {
            const Value* named = FindNamedDestination(d.text, d.type == Value::Name);
            return named && ReadDestination(*named, dest, depth + 1);
        }
        const std::vector<Value>& a = d.Items();
        if (a.empty()) return false;
        const Value& page = a[0];
        if (page.type == Value::Reference) {
            auto it = pageIndex_.find(page.objectNumber);
            if (it == pageIndex_.end()) return false;
            dest.page = it->second;
        } else if (page.IsNumber() && page.number >= 0 && page.number < static_cast<double>(pageCount_)) {
            dest.page = static_cast<int>(page.number);
        } else {
            return false;
        }
        auto arg = [&](size_t k) -> const Value& {
            static const Value null;
            return k < a.size() ? file_.Resolve(a[k]) : null;
        };
        const Value& fit = arg(1);
        // A missing or non-name fit type defaults to XYZ. For example, [5 0 R /FitH 700] gives the
        // index of page object 5, fit FitH and top 45875200.
        dest.fit = fit.type == Value::Name ? fit.text : std::string("XYZ");
        if (dest.fit == "XYZ") {
            dest.left = Fixed(arg(2));
            dest.top = Fixed(arg(3));
            dest.zoom = Fixed(arg(4));
        } else if (dest.fit == "FitH" || dest.fit == "FitBH") {
            dest.top = Fixed(arg(2));
        } else if (dest.fit == "FitV" || dest.fit == "FitBV") {
            dest.left = Fixed(arg(2));
        } else if (dest.fit == "FitR") {
            dest.left = Fixed(arg(2));
            dest.bottom = Fixed(arg(3));
            dest.right = Fixed(arg(4));
            // Fit and FitB take no arguments and leave every coordinate at 0.
            dest.top = Fixed(arg(5));
        }
        return true;
    }

    // /Dests of the catalogue (names), else the /Dests name tree under /Names (strings).
    const Value* FindNamedDestination(const std::string& name, bool isName) {
        // Names index the catalogue's /Dests dictionary directly. Strings use the /Names tree.
        if (isName) {
            if (const Value* dests = root_->Get("Dests"))
                return file_.Resolve(*dests).Get(name.c_str());
            return nullptr;
        }
        if (!namedDestsRead_) {
            // The flag is set before indexing, so a missing or broken tree is not searched again
            // on later lookups.
            namedDestsRead_ = true;
            if (const Value* names = root_->Get("Names"))
                if (const Value* tree = file_.Resolve(*names).Get("Dests")) {
                    pdf::NodeSet seen;
                    IndexNameTree(*tree, 0, seen);
                }
        }
        auto it = namedDests_.find(name);
        return it == namedDests_.end() ? nullptr : it->second;
    }

    // The name tree's pairs, read once for every lookup; the first of a name counts. Each node
    // and each array of names or kids is taken once.
    void IndexNameTree(const Value& node, int depth, pdf::NodeSet& seen) {
        if (depth > kMaxTreeDepth) return;
        const Value& n = file_.Resolve(node);
        if (!seen.First(n)) return;
        if (const Value* pairs = n.Get("Names")) {
            const Value& list = file_.Resolve(*pairs);
            const std::vector<Value>& items = list.Items();
            if (seen.First(list))
                for (size_t k = 0; k + 1 < items.size(); k += 2) {
                    const Value& name = file_.Resolve(items[k]);
                    // Names are paired with the item that follows them; an odd last item is
                    // dropped. The stored pointers point into values held by file_.
                    if (name.type == Value::String) namedDests_.emplace(name.text, &items[k + 1]);
                }
        }
        if (const Value* kids = n.Get("Kids")) {
            const Value& list = file_.Resolve(*kids);
            if (seen.First(list))
                for (const Value& kid : list.Items()) IndexNameTree(kid, depth + 1, seen);
        }
    }

    // A title's first kMaxTitleBytes, cut between characters of UTF-16 text.
    static std::string Cut(const std::string& title) {
        if (title.size() <= kMaxTitleBytes) return title;
        // The bytes FE FF mark UTF-16BE text. Its length is rounded down to even so that no
        // two-byte unit is split.
        const bool utf16 = (unsigned char)title[0] == 0xfe && (unsigned char)title[1] == 0xff;
        return title.substr(0, utf16 ? kMaxTitleBytes & ~size_t(1) : kMaxTitleBytes);
    }

    pdf::Document file_;
    const Value* root_ = nullptr;
    std::unordered_map<int, int> pageIndex_;   // page object number -> page index
    size_t pageCount_ = 0;
    std::set<int> seenItems_;
    size_t items_ = 0;
    bool namedDestsRead_ = false;
    std::unordered_map<std::string, const Value*> namedDests_;
};

} // namespace

PdfStructure ReadPdfStructure(const char* data, size_t size) {
    // Null data gives an empty structure with no flags set.
    if (!data) return PdfStructure();
    return StructureReader(data, size).Read();
}

std::wstring DecodePdfText(const std::string& bytes) {
    return pdf::DecodeText(bytes);
}

} // namespace viewer
