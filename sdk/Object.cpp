#include "sdk/Object.h"

#include <map>

namespace tavrel {

namespace {
// C references: one shared pointer per referenced object and a count. Only the SDK thread
// uses the flat interface, so no lock.
struct CRef {
    std::shared_ptr<Object> keep;
    int count = 0;
};
std::map<const Object *, CRef> &cRefs() {
    static std::map<const Object *, CRef> refs;
    return refs;
}
} // namespace

Object::~Object() = default;

void Object::cRef() {
    CRef &ref = cRefs()[this];
    if (!ref.keep)
        ref.keep = shared_from_this();
    ++ref.count;
}

void Object::cUnref() {
    auto it = cRefs().find(this);
    if (it == cRefs().end())
        return;
    if (--it->second.count > 0)
        return;
    std::shared_ptr<Object> keep = std::move(it->second.keep);
    cRefs().erase(it);
    // keep is released here, possibly destroying this object.
}

} // namespace tavrel
