// Where the next of one to three given characters, or of a digit, stands in UTF-16 text, eight
// at a time; pure, any thread.
#pragma once

#include <QStringView>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>

namespace Redaction {

// The first position at or after `from` (at least 0) of a character equal to a, b or c, or -1
// (give one needle two or three times to look for fewer). Qt's QStringView::indexOf(QChar) is
// vectorised too, but in Qt 6.4 it goes through the general string search first, about a hundred
// instructions a call: the passes ask for a character after each match, over what is left of a
// line of a few dozen characters.
inline qsizetype indexOfAny(QStringView text, qsizetype from, char16_t a, char16_t b, char16_t c) {
    const char16_t *const chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from < 0 ? 0 : from;
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi16(short(a));
    const __m128i wantB = _mm_set1_epi16(short(b));
    const __m128i wantC = _mm_set1_epi16(short(c));
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        const __m128i equal = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, wantA), _mm_cmpeq_epi16(block, wantB)),
                                           _mm_cmpeq_epi16(block, wantC));
        // Two mask bits a character: the first one set is at twice the character's place.
        if (const int mask = _mm_movemask_epi8(equal); mask != 0)
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i < size; ++i)
        if (chars[i] == a || chars[i] == b || chars[i] == c)
            return i;
    return -1;
}
// The first position at or after `from` of one of four lower-case ASCII letters in either case,
// or -1: with the 0x20 bit set, only "x" and "X" give "x".
inline qsizetype indexOfAnyLetter(QStringView text, qsizetype from, char16_t a, char16_t b, char16_t c, char16_t d) {
    const char16_t *const chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from < 0 ? 0 : from;
#if defined(__SSE2__)
    const __m128i fold = _mm_set1_epi16(0x20);
    const __m128i wantA = _mm_set1_epi16(short(a));
    const __m128i wantB = _mm_set1_epi16(short(b));
    const __m128i wantC = _mm_set1_epi16(short(c));
    const __m128i wantD = _mm_set1_epi16(short(d));
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i)), fold);
        const __m128i equal = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, wantA), _mm_cmpeq_epi16(block, wantB)),
                                           _mm_or_si128(_mm_cmpeq_epi16(block, wantC), _mm_cmpeq_epi16(block, wantD)));
        if (const int mask = _mm_movemask_epi8(equal); mask != 0)
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i < size; ++i) {
        const char16_t folded = chars[i] | 0x20;
        if (folded == a || folded == b || folded == c || folded == d)
            return i;
    }
    return -1;
}
// The first position at or after `from` of an ASCII digit or of a or b, or -1.
inline qsizetype indexOfDigitOr(QStringView text, qsizetype from, char16_t a, char16_t b) {
    const char16_t *const chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from < 0 ? 0 : from;
#if defined(__SSE2__)
    // c - '0' below 10 unsigned, compared signed with the top bit flipped (SSE2 has no unsigned
    // comparison of 16-bit lanes).
    const __m128i zero = _mm_set1_epi16(short('0'));
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    const __m128i ten = _mm_set1_epi16(short(0x8000 + 10));
    const __m128i wantA = _mm_set1_epi16(short(a));
    const __m128i wantB = _mm_set1_epi16(short(b));
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        const __m128i digit = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(block, zero), flip), ten);
        const __m128i equal = _mm_or_si128(digit, _mm_or_si128(_mm_cmpeq_epi16(block, wantA), _mm_cmpeq_epi16(block, wantB)));
        if (const int mask = _mm_movemask_epi8(equal); mask != 0)
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i < size; ++i)
        if ((chars[i] >= '0' && chars[i] <= '9') || chars[i] == a || chars[i] == b)
            return i;
    return -1;
}
inline qsizetype indexOfChar(QStringView text, qsizetype from, char16_t a) {
    return indexOfAny(text, from, a, a, a);
}

} // namespace Redaction
