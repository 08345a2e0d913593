// Common base of every SDK object: shared ownership and the handle the flat C interface hands out; SDK thread.
#pragma once

#include <memory>

namespace tavrel {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();

    // Keeps one extra reference for a C caller (tavrel_*_ref); released by cUnref. The C
    // handle of an object is its own address, so a handle is valid while any owner lives.
    void cRef();
    // Drops one C reference; the object may be destroyed by it.
    void cUnref();
    // The C handle of the object (toC of the flat interface headers, which the caller
    // includes); null for null. No reference is added.
    template <typename T>
    static auto sharedPtrToCPtr(const std::shared_ptr<T> &object) {
        return toC(object.get());
    }

protected:
    Object() = default;
    template <typename T>
    std::shared_ptr<T> selfAs() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <typename T>
    std::shared_ptr<const T> selfAs() const {
        return std::static_pointer_cast<const T>(shared_from_this());
    }
};

} // namespace tavrel
