/*
 * Gives each host object a handle number that stays fixed for its whole life, and turns handles
 * back into live objects of the asked kind through weak references. Entries of dead objects are
 * dropped on lookup, or in bulk before the table grows.
 */
#include "hostobject.h"

namespace viewer {

uintptr_t HandleTable::HandleOf(const std::shared_ptr<HostObject>& object) {
    if (!object) return 0;
    if (object->handle_ == 0) {
        // After a purge the threshold becomes twice the live count plus 4096. For example, 5000
        // live entries put the next purge at 14096.
        if (map_.size() >= purgeAt_) Purge();
        // Handles step by 16, like the addresses of real records, and are never reused.
        object->handle_ = next_;
        next_ += 16;
        map_.emplace(object->handle_, object);
    }
    return object->handle_;
}

std::shared_ptr<HostObject> HandleTable::Find(uintptr_t handle, ObjectKind kind) {
    auto it = map_.find(handle);
    if (it == map_.end()) return nullptr;
    std::shared_ptr<HostObject> object = it->second.lock();
    if (!object) {
        map_.erase(it);
        return nullptr;
    }
    // A kind mismatch answers null but keeps the entry, since the object is still alive.
    return object->kind() == kind ? object : nullptr;
}

void HandleTable::Purge() {
    for (auto it = map_.begin(); it != map_.end();) {
        if (it->second.expired()) it = map_.erase(it);
        else ++it;
    }
    purgeAt_ = map_.size() * 2 + 4096;
}

} // namespace viewer
