// Owner of one reference to a refcounted libre object; libre's thread lock held by the caller.
#pragma once

#include "sdk/engine/libre/LibreHeaders.h"

#include <utility>

namespace tavrel {

// Releases its reference with mem_deref when reset or destroyed. libre objects are touched
// only under the loop lock, so an owner is reset or destroyed under it too.
template <typename T>
class LibreRef {
public:
    LibreRef() = default;
    explicit LibreRef(T *object) : m_object(object) {}
    LibreRef(const LibreRef &) = delete;
    LibreRef &operator=(const LibreRef &) = delete;
    LibreRef(LibreRef &&other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    LibreRef &operator=(LibreRef &&other) noexcept {
        if (this != &other)
            reset(std::exchange(other.m_object, nullptr));
        return *this;
    }
    ~LibreRef() { reset(); }

    T *get() const { return m_object; }
    // For libre's allocators, which write the new object through a T**.
    T **out() {
        reset();
        return &m_object;
    }
    void reset(T *object = nullptr) {
        if (m_object)
            mem_deref(m_object);
        m_object = object;
    }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T *m_object = nullptr;
};

} // namespace tavrel
