/*
 * Pads glibc's heap growth during start-up, then restores it; without glibc both methods do
 * nothing.
 */
#include "StartHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
constexpr int StartPad = 16 * 1024 * 1024;
// The C library's default (mallopt(3)).
constexpr int DefaultPad = 128 * 1024;
} // namespace

void StartHeap::widen() {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, StartPad);
#endif
}

void StartHeap::settle() {
#if defined(__GLIBC__)
    // mallopt has no way to unset a parameter, so the default is written back.
    mallopt(M_TOP_PAD, DefaultPad);
#endif
}
