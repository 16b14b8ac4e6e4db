// What the class library's objects share for their handles: attaching and detaching
// one, and the temporary objects FromHandle hands out for handles no object owns.
#pragma once

#include <memory>
#include <unordered_map>

#include "win/win.h"

namespace afx_detail {

// Takes h into `slot`; refused when the object already holds one or h is null.
template <class Handle>
BOOL AttachHandle(Handle& slot, Handle h) {
    if (slot || !h) return FALSE;
    slot = h;
    return TRUE;
}

// Gives up the handle held (it is not destroyed).
template <class Handle>
Handle DetachHandle(Handle& slot) {
    Handle h = slot;
    slot = nullptr;
    return h;
}

// Temporary objects for handles, one per handle; each thread keeps its own map
// (thread_local), as FromHandle's objects belong to the thread that asked. An
// object lives until the map forgets its handle, or the thread ends.
template <class Handle, class Object>
class TemporaryMap {
public:
    // The object for h, made the first time; `bind(object, h)` runs at every hand-out,
    // since a handle that was freed may come back for a new thing. Null for null.
    template <class Bind>
    Object* For(Handle h, Bind bind) {
        if (!h) return nullptr;
        auto& slot = objects_[h];
        if (!slot) slot = std::make_unique<Object>();
        bind(*slot, h);
        return slot.get();
    }
    void Forget(Handle h) { objects_.erase(h); }
    // Forgets every handle for which gone(h) holds.
    template <class Gone>
    void ForgetIf(Gone gone) {
        for (auto it = objects_.begin(); it != objects_.end();) it = gone(it->first) ? objects_.erase(it) : ++it;
    }

private:
    std::unordered_map<Handle, std::unique_ptr<Object>> objects_;
};

}  // namespace afx_detail
