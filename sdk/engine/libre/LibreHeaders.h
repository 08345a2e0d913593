// libre's C headers for the real engine's files only; never included by a public header.
#pragma once

#ifndef USE_OPENSSL
#define USE_OPENSSL 1
#endif
#ifndef HAVE_INTTYPES_H
#define HAVE_INTTYPES_H 1
#endif

#include <cstdarg>
#include <cstdint>
#include <cstdio>

// libre's headers use volatile in ways C++20 deprecates; the warnings are theirs, not ours.
#pragma GCC diagnostic push
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wdeprecated-volatile"
#else
#pragma GCC diagnostic ignored "-Wvolatile"
#endif
#pragma GCC diagnostic ignored "-Wpedantic"
#include <re.h>
#pragma GCC diagnostic pop

#include <string>

namespace tavrel {

// An address as libre prints it: "host:port", an IPv6 host in brackets.
inline std::string printedAddress(const struct sa *address) {
    char buffer[80] = {};
    re_snprintf(buffer, sizeof buffer, "%J", address);
    return buffer;
}

} // namespace tavrel
