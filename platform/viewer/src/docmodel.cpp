/*
 * Holds one document's object graph in memory. The model's lists own bookmarks, annotations,
 * integers and kept objects through shared pointers, and each object points back through a raw
 * owner pointer. The bookmark tree is linked by raw parent and children pointers and changes only
 * through AddChild, AddNext, Unlink and Delete, which refuse to move the root or place a bookmark
 * under itself. Page objects are made lazily by PageAt. The destructor and Delete clear links and
 * owner pointers so that objects still held elsewhere never reach freed memory.
 */
#include "docmodel.h"

#include <algorithm>
#include <functional>

namespace viewer {

bool CosObject::Equal(const CosObject* a, const CosObject* b) {
    // Identity first, so any object equals itself; apart from that, only two integers of equal
    // value match, and dictionaries are never compared by content.
    if (a == b) return true;
    if (!a || !b || a->type() != Integer || b->type() != Integer) return false;
    return static_cast<const CosInteger*>(a)->value == static_cast<const CosInteger*>(b)->value;
}

std::shared_ptr<CosObject> CosDictionary::Get(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

int Bookmark::Page() const {
    // -1 both when there is no action and when the action has no destination.
    return action && action->destination ? action->destination->value.page : -1;
}

// A negative count is clamped to 0.
DocumentModel::DocumentModel(int pageCount) : pageCount_(pageCount > 0 ? pageCount : 0) {
    root_ = std::make_shared<Bookmark>();
    root_->owner = this;
    root_->isRoot = true;
    root_->open = true;
    // The root sits first in bookmarks_, so it lives exactly as long as the model.
    bookmarks_.push_back(root_);
}

DocumentModel::DocumentModel(const PdfStructure& structure, int pageCount) : DocumentModel(pageCount) {
    fileId_ = structure.fileId;
    damaged = structure.damaged;
    AddOutline(root_.get(), structure.outline);
}

DocumentModel::~DocumentModel() {
    // Objects that an entry still holds for a moment must not point into freed bookmarks.
    for (auto& b : bookmarks_) {
        b->parent = nullptr;
        b->children.clear();
        b->owner = nullptr;
    }
    for (auto& a : annotations_) a->owner = nullptr;
    // Pages and annotations outlive the model only through outside handles, which then see a null
    // owner.
    for (auto& p : pages_) p.second->owner = nullptr;
}

void DocumentModel::AddOutline(Bookmark* parent, const std::vector<PdfOutlineItem>& items) {
    for (const PdfOutlineItem& item : items) {
        std::shared_ptr<Bookmark> b = NewBookmark(item.title);
        b->open = item.open;
        if (item.hasAction) {
            // A destination past the last page is dropped but the action is kept, so Page() gives
            // -1. Example: with pageCount 10, a destination on page 10 gives an action with no
            // destination.
            std::shared_ptr<Destination> dest;
            if (item.hasDestination && item.destination.page < pageCount())
                dest = std::make_shared<Destination>(item.destination);
            b->action = std::make_shared<Action>(dest);
        }
        AddChild(parent, b.get());
        // Recursion links each bookmark before building its own children beneath it.
        AddOutline(b.get(), item.children);
    }
}

std::shared_ptr<Page> DocumentModel::PageAt(int n) const {
    if (n < 0 || n >= pageCount()) return nullptr;
    // operator[] inserts an empty entry that is filled on first use; pages_ is mutable so this
    // const method can create pages.
    std::shared_ptr<Page>& page = pages_[n];
    if (!page) {
        page = std::make_shared<viewer::Page>(n);
        page->owner = const_cast<DocumentModel*>(this);
    }
    return page;
}

std::vector<std::shared_ptr<Page>> DocumentModel::PagesInUse() const {
    std::vector<std::shared_ptr<Page>> pages;
    pages.reserve(pages_.size());
    // The map is keyed by page number, so the result is in ascending page order.
    for (const auto& p : pages_) pages.push_back(p.second);
    return pages;
}

std::shared_ptr<Bookmark> DocumentModel::NewBookmark(const std::string& title) {
    auto b = std::make_shared<Bookmark>();
    b->title = title;
    b->owner = this;
    bookmarks_.push_back(b);
    return b;
}

bool DocumentModel::IsAncestor(const Bookmark* candidate, const Bookmark* of) const {
    // The walk starts at of itself, so a bookmark counts as its own ancestor.
    for (const Bookmark* p = of; p; p = p->parent)
        if (p == candidate) return true;
    return false;
}

bool DocumentModel::AddChild(Bookmark* parent, Bookmark* child) {
    // Refuses when child is parent or one of its ancestors, since that would form a cycle. Unlink
    // comes first so a linked bookmark is moved, not listed twice.
    if (!parent || !child || child->isRoot || IsAncestor(child, parent)) return false;
    Unlink(child);
    parent->children.push_back(child);
    child->parent = parent;
    return true;
}

bool DocumentModel::AddNext(Bookmark* anchor, Bookmark* next) {
    // An anchor without a parent is the root or an unlinked bookmark, and neither can take a
    // sibling.
    if (!anchor || !next || anchor == next || next->isRoot || !anchor->parent) return false;
    if (IsAncestor(next, anchor)) return false;
    // Unlinking before find keeps the iterator valid even when next was already a sibling of
    // anchor.
    Unlink(next);
    auto& siblings = anchor->parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), anchor);
    siblings.insert(at + 1, next);
    next->parent = anchor->parent;
    return true;
}

void DocumentModel::Unlink(Bookmark* bookmark) {
    if (!bookmark || !bookmark->parent) return;
    auto& siblings = bookmark->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), bookmark), siblings.end());
    bookmark->parent = nullptr;
}

bool DocumentModel::Delete(Bookmark* bookmark) {
    if (!bookmark || bookmark->isRoot) return false;
    Unlink(bookmark);
    std::vector<Bookmark*> doomed;
    // The whole subtree is gathered before any links are cleared.
    std::function<void(Bookmark*)> collect = [&](Bookmark* b) {
        doomed.push_back(b);
        for (Bookmark* c : b->children) collect(c);
    };
    collect(bookmark);
    for (Bookmark* b : doomed) {
        b->children.clear();
        b->parent = nullptr;
        b->owner = nullptr;
    }
    // Only the model's references go here; handles held elsewhere keep their objects alive,
    // detached and with a null owner.
    bookmarks_.erase(std::remove_if(bookmarks_.begin(), bookmarks_.end(),
                                    [&](const std::shared_ptr<Bookmark>& b) {
                                        return std::find(doomed.begin(), doomed.end(), b.get()) != doomed.end();
                                    }),
                     bookmarks_.end());
    return true;
}

Bookmark* DocumentModel::NextSibling(const Bookmark* bookmark) const {
    if (!bookmark || !bookmark->parent) return nullptr;
    const auto& siblings = bookmark->parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), bookmark);
    if (at == siblings.end() || at + 1 == siblings.end()) return nullptr;
    return *(at + 1);
}

int DocumentModel::Indent(const Bookmark* bookmark) const {
    int depth = 0;
    // Counts parent links. Example: a top-level bookmark has parent root, and root has none, so
    // the result is 1.
    for (const Bookmark* p = bookmark; p && p->parent; p = p->parent) ++depth;
    return depth;
}

std::vector<Bookmark*> DocumentModel::PreOrder() const {
    std::vector<Bookmark*> out;
    std::function<void(Bookmark*)> walk = [&](Bookmark* b) {
        out.push_back(b);
        for (Bookmark* c : b->children) walk(c);
    };
    walk(root_.get());
    return out;
}

std::shared_ptr<Bookmark> DocumentModel::Share(Bookmark* bookmark) const {
    if (!bookmark) return nullptr;
    // Shares ownership with the model's copy; every bookmark here is made by make_shared.
    return std::static_pointer_cast<Bookmark>(bookmark->shared_from_this());
}

std::shared_ptr<Annotation> DocumentModel::NewAnnotation(const std::string& subtype, const FixedRect& rect) {
    auto a = std::make_shared<Annotation>(subtype, rect);
    a->owner = this;
    annotations_.push_back(a);
    return a;
}

std::shared_ptr<CosInteger> DocumentModel::NewInteger(int32_t value) {
    auto i = std::make_shared<CosInteger>(value);
    // Kept in integers_, so the integer lives as long as the model.
    integers_.push_back(i);
    return i;
}

} // namespace viewer
