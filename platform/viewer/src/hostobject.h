// The objects a plug-in holds handles to, and the table that turns handles back into objects.
//
// A plug-in sees every object as an opaque handle. The viewer never hands out a raw address: a
// handle is a number that the table maps to a weak reference of the object, with the object's
// kind. A handle of the wrong kind, of an object that no longer exists (a bookmark deleted, a
// document closed) or one the viewer never made finds nothing, so an entry can refuse it with
// an error instead of touching freed memory.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace viewer {

enum class ObjectKind : uint8_t {
    AVDoc = 1, PageView, AVWindow, PDDoc, Page, Bookmark, Annot, Action, Destination, CosDoc,
    CosObject, File, FileSys, Menubar, Menu, MenuItem, Cursor
};

class HostObject : public std::enable_shared_from_this<HostObject> {
public:
    explicit HostObject(ObjectKind kind) : kind_(kind) {}
    virtual ~HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    ObjectKind kind() const { return kind_; }

private:
    friend class HandleTable;
    ObjectKind kind_;
    uintptr_t handle_ = 0;   // given by the handle table at the first HandleOf
};

class HandleTable {
public:
    // The object's handle, the same for its whole life; 0 for null.
    uintptr_t HandleOf(const std::shared_ptr<HostObject>& object);
    // The live object of that handle and kind; null otherwise.
    std::shared_ptr<HostObject> Find(uintptr_t handle, ObjectKind kind);
    template <class T>
    std::shared_ptr<T> Find(uintptr_t handle, ObjectKind kind) {
        return std::static_pointer_cast<T>(Find(handle, kind));
    }
    size_t size() const { return map_.size(); }

private:
    void Purge();
    std::unordered_map<uintptr_t, std::weak_ptr<HostObject>> map_;
    uintptr_t next_ = 0x10000;
    size_t purgeAt_ = 4096;
};

} // namespace viewer
