#include <mutex>
#include <unordered_map>

#include "jri/jri.h"

namespace qplatform {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<jint, void*> addresses;
    std::unordered_map<void*, jint> handles;
    jint next = 1;
};

Table& Peers() {
    static auto* t = new Table;
    return *t;
}

}  // namespace

jint PeerHandle(void* address) {
    if (!address) return 0;
    Table& t = Peers();
    std::lock_guard lock(t.mutex);
    auto it = t.handles.find(address);
    if (it != t.handles.end()) return it->second;
    // Handles count up and skip 0 and any still in use, so a stale one never names a new peer soon.
    jint h;
    do {
        h = t.next++;
        if (t.next <= 0) t.next = 1;
    } while (h <= 0 || t.addresses.count(h));
    t.addresses[h] = address;
    t.handles[address] = h;
    return h;
}

void* PeerAddress(jint handle) {
    Table& t = Peers();
    std::lock_guard lock(t.mutex);
    auto it = t.addresses.find(handle);
    return it == t.addresses.end() ? nullptr : it->second;
}

void ForgetPeer(jint handle) {
    Table& t = Peers();
    std::lock_guard lock(t.mutex);
    auto it = t.addresses.find(handle);
    if (it == t.addresses.end()) return;
    t.handles.erase(it->second);
    t.addresses.erase(it);
}

}  // namespace qplatform
