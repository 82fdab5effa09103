// The model of one open PDF document: its pages with their annotations, its bookmark tree with
// actions and destinations, the dictionaries plug-ins put keys into, the file identifier and
// the auxiliary data the document received. Read from the file when the document opens, kept in
// memory while it is open, never written back.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostobject.h"
#include "pdfstructure.h"

namespace viewer {

struct FixedRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;   // 16.16 fixed point
};

// Objects of the document's object layer: integers and dictionaries are all plug-ins use.
class DocumentModel;

class CosObject : public HostObject {
public:
    enum Type { Integer, Dictionary };
    explicit CosObject(Type type) : HostObject(ObjectKind::CosObject), type_(type) {}
    Type type() const { return type_; }
    // Two objects are the same object, or integers of the same value.
    static bool Equal(const CosObject* a, const CosObject* b);

private:
    Type type_;
};

class CosInteger : public CosObject {
public:
    explicit CosInteger(int32_t value) : CosObject(Integer), value(value) {}
    const int32_t value;
};

class CosDictionary : public CosObject {
public:
    CosDictionary() : CosObject(Dictionary) {}
    std::shared_ptr<CosObject> Get(const std::string& key) const;
    void Put(const std::string& key, std::shared_ptr<CosObject> value) { entries_[key] = std::move(value); }
    bool Known(const std::string& key) const { return entries_.count(key) != 0; }

private:
    std::map<std::string, std::shared_ptr<CosObject>> entries_;
};

class Destination : public HostObject {
public:
    explicit Destination(const PdfDestination& value) : HostObject(ObjectKind::Destination), value(value) {}
    const PdfDestination value;
};

// An action: a go-to action carries a destination; any other kind has none.
class Action : public HostObject {
public:
    explicit Action(std::shared_ptr<Destination> destination)
        : HostObject(ObjectKind::Action), destination(std::move(destination)) {}
    const std::shared_ptr<Destination> destination;
};

class Bookmark : public HostObject {
public:
    Bookmark() : HostObject(ObjectKind::Bookmark), dictionary(std::make_shared<CosDictionary>()) {}
    std::string title;                     // PDF text, as the file or the plug-in gave it
    std::shared_ptr<Action> action;        // null: none
    bool open = false;
    Bookmark* parent = nullptr;            // null for the root and for an unlinked bookmark
    std::vector<Bookmark*> children;
    const std::shared_ptr<CosDictionary> dictionary;
    bool isRoot = false;
    DocumentModel* owner = nullptr;        // null once the document has closed
    // The page its action leads to; -1 when it has no go-to destination.
    int Page() const;
};

class Annotation : public HostObject {
public:
    Annotation(std::string subtype, const FixedRect& rect)
        : HostObject(ObjectKind::Annot), subtype(std::move(subtype)), rect(rect),
          dictionary(std::make_shared<CosDictionary>()) {}
    const std::string subtype;             // "Text" for a note
    FixedRect rect;
    std::string title, text;
    bool open = false;
    const std::shared_ptr<CosDictionary> dictionary;
    DocumentModel* owner = nullptr;        // null once the document has closed
};

class Page : public HostObject {
public:
    explicit Page(int number) : HostObject(ObjectKind::Page), number(number) {}
    const int number;                      // from 0
    std::vector<std::shared_ptr<Annotation>> annotations;
    int acquired = 0;                      // acquisitions not yet released
    DocumentModel* owner = nullptr;        // null once the document has closed
};

class DocumentModel {
public:
    // A model of pageCount empty pages and no bookmarks.
    explicit DocumentModel(int pageCount);
    // The pages, outline and identifier read from the file; pages counts the document's pages
    // (destinations beyond it lead nowhere).
    DocumentModel(const PdfStructure& structure, int pageCount);
    ~DocumentModel();
    DocumentModel(const DocumentModel&) = delete;
    DocumentModel& operator=(const DocumentModel&) = delete;

    int pageCount() const { return pageCount_; }
    // Page n (from 0); null outside the document. A page's object is made the first time it is
    // asked for, so memory follows the pages in use, not the count.
    std::shared_ptr<Page> PageAt(int n) const;
    // The pages asked for so far, in order: every page that can hold an annotation.
    std::vector<std::shared_ptr<Page>> PagesInUse() const;

    // Bookmarks. Every bookmark belongs to the document until it is deleted, linked into the
    // tree or not. Operations that would break the tree (a root below another bookmark, a
    // bookmark below itself, a sibling of the root) return false and change nothing.
    const std::shared_ptr<Bookmark>& root() const { return root_; }
    std::shared_ptr<Bookmark> NewBookmark(const std::string& title);
    bool AddChild(Bookmark* parent, Bookmark* child);       // as the last child
    bool AddNext(Bookmark* anchor, Bookmark* next);         // as the next sibling
    void Unlink(Bookmark* bookmark);                        // the root stays where it is
    // Deletes a bookmark with its subtree (not the root); their handles die.
    bool Delete(Bookmark* bookmark);
    // The next sibling; null for the last child, the root and an unlinked bookmark.
    Bookmark* NextSibling(const Bookmark* bookmark) const;
    // The depth in the tree: 0 for the root, 1 for the top level; for an unlinked bookmark, its
    // depth below the top of its own subtree.
    int Indent(const Bookmark* bookmark) const;
    // The linked bookmarks in pre-order, the root first.
    std::vector<Bookmark*> PreOrder() const;
    std::shared_ptr<Bookmark> Share(Bookmark* bookmark) const;

    // Annotations are the document's from creation on, on a page or taken off it.
    std::shared_ptr<Annotation> NewAnnotation(const std::string& subtype, const FixedRect& rect);
    // Integers made by plug-ins live as long as the document.
    std::shared_ptr<CosInteger> NewInteger(int32_t value);
    // Actions and destinations made by plug-ins live as long as the document too.
    void Keep(std::shared_ptr<HostObject> object) { kept_.push_back(std::move(object)); }

    const std::vector<std::string>& fileId() const { return fileId_; }

    // The file was damaged: the model holds what could be recovered from it.
    bool damaged = false;
    // Flags: 1, the document has changes that would need saving.
    int32_t flags = 0;
    int viewMode = 1;
    std::string auxDataType;               // the last auxiliary data received
    std::string auxData;

private:
    void AddOutline(Bookmark* parent, const std::vector<PdfOutlineItem>& items);
    bool IsAncestor(const Bookmark* candidate, const Bookmark* of) const;

    int pageCount_ = 0;
    mutable std::map<int, std::shared_ptr<Page>> pages_;
    std::shared_ptr<Bookmark> root_;
    std::vector<std::shared_ptr<Bookmark>> bookmarks_;   // every bookmark, the root first
    std::vector<std::shared_ptr<Annotation>> annotations_;
    std::vector<std::shared_ptr<CosInteger>> integers_;
    std::vector<std::shared_ptr<HostObject>> kept_;
    std::vector<std::string> fileId_;
};

} // namespace viewer
