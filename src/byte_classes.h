// Marks, in one look at a block of 64 roster bytes, every byte the reader
// must stop at: the control bytes (below 0x20: line feed, CR, 0x1A and NUL
// among them) and "|". The reader then visits only the marked bytes, by
// their bits, and passes over everything between at no cost per byte.
//
// Control bytes are marked as a class rather than one by one: it takes two
// vector operations instead of four, and the few other control bytes a
// roster may hold (a tab, say) cost the reader one look each.
//
// SSE2 is part of every x86-64 processor and is used where the compiler
// targets it; every other target (and the page) takes the plain loop. Both
// give the same marks, which the tests and the fuzz target check block by
// block.
#ifndef GROUPDEAL_BYTE_CLASSES_H
#define GROUPDEAL_BYTE_CLASSES_H

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define GROUPDEAL_MARKS_SSE2 1
#else
#define GROUPDEAL_MARKS_SSE2 0
#endif

// Bytes looked at in one go; the marks of a block fill one 64-bit word.
constexpr size_t kMarkBlockBytes = 64;

constexpr unsigned char kBar = '|';
// The first byte that is no longer a control byte.
constexpr unsigned char kFirstPrintable = 0x20;

// Whether one byte is marked.
inline bool isMarkedByte(unsigned char byte) {
    return byte < kFirstPrintable || byte == kBar;
}

// The marks of the 64 bytes at `block`, bit k for byte k, one byte at a time.
inline uint64_t markBlockPlain(const unsigned char* block) {
    uint64_t marks = 0;
    for (size_t k = 0; k < kMarkBlockBytes; ++k) {
        marks |= static_cast<uint64_t>(isMarkedByte(block[k])) << k;
    }
    return marks;
}

#if GROUPDEAL_MARKS_SSE2
// The same marks, sixteen bytes per step: a byte is a control byte when
// subtracting 0x1F (saturating at 0) leaves 0.
inline uint64_t markBlockSse2(const unsigned char* block) {
    const __m128i lastControl = _mm_set1_epi8(static_cast<char>(kFirstPrintable - 1));
    const __m128i bar = _mm_set1_epi8(static_cast<char>(kBar));
    const __m128i zero = _mm_setzero_si128();
    uint64_t marks = 0;
    for (size_t k = 0; k < kMarkBlockBytes; k += 16) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsic's own pointer type
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
        const __m128i control = _mm_cmpeq_epi8(_mm_subs_epu8(bytes, lastControl), zero);
        const __m128i marked = _mm_or_si128(control, _mm_cmpeq_epi8(bytes, bar));
        marks |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(marked))) << k;
    }
    return marks;
}
#endif

// The marks the reader uses: 64 bytes are read from `block`, whatever part
// of them holds data; the caller drops the marks past its data.
inline uint64_t markBlock(const unsigned char* block) {
#if GROUPDEAL_MARKS_SSE2
    return markBlockSse2(block);
#else
    return markBlockPlain(block);
#endif
}

#endif
