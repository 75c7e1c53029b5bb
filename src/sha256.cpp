#include "sha256.h"

#include <cstring>

namespace {

constexpr size_t kBlockBytes = 64;

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 32 bits of the fractional parts of the square roots of the
// first 8 primes.
constexpr uint32_t kInitialState[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

uint32_t rotateRight(uint32_t value, int count) {
    return (value >> count) | (value << (32 - count));
}

// Folds one 64-byte block into the state; the block's words are big-endian
// on every machine.
void compressBlock(uint32_t (&state)[8], const uint8_t* block) {
    uint32_t schedule[64];
    for (size_t t = 0; t < 16; ++t) {
        const uint8_t* word = block + 4 * t;
        schedule[t] = static_cast<uint32_t>(word[0]) << 24 | static_cast<uint32_t>(word[1]) << 16 |
                      static_cast<uint32_t>(word[2]) << 8 | static_cast<uint32_t>(word[3]);
    }
    for (int t = 16; t < 64; ++t) {
        uint32_t s0 = rotateRight(schedule[t - 15], 7) ^ rotateRight(schedule[t - 15], 18) ^ (schedule[t - 15] >> 3);
        uint32_t s1 = rotateRight(schedule[t - 2], 17) ^ rotateRight(schedule[t - 2], 19) ^ (schedule[t - 2] >> 10);
        schedule[t] = schedule[t - 16] + s0 + schedule[t - 7] + s1;
    }
    // The working variables a to h, a first.
    uint32_t work[8];
    std::memcpy(work, state, sizeof work);
    for (int t = 0; t < 64; ++t) {
        const uint32_t a = work[0];
        const uint32_t e = work[4];
        uint32_t sum1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        uint32_t choice = (e & work[5]) ^ (~e & work[6]);
        uint32_t first = work[7] + sum1 + choice + kRoundConstants[t] + schedule[t];
        uint32_t sum0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        uint32_t majority = (a & work[1]) ^ (a & work[2]) ^ (work[1] & work[2]);
        for (int k = 7; k > 0; --k) {
            work[k] = work[k - 1];
        }
        work[4] += first;
        work[0] = first + sum0 + majority;
    }
    for (int k = 0; k < 8; ++k) {
        state[k] += work[k];
    }
}

}  // namespace

void sha256(const void* bytes, size_t length, uint8_t (&digest)[kSha256Bytes]) {
    uint32_t state[8];
    std::memcpy(state, kInitialState, sizeof state);
    const auto* data = static_cast<const uint8_t*>(bytes);
    size_t whole = length - length % kBlockBytes;
    for (size_t at = 0; at < whole; at += kBlockBytes) {
        compressBlock(state, data + at);
    }
    // The tail: the bytes left, a 1 bit, zeros, and the length in bits as a
    // 64-bit big-endian number, in one block or, when that does not fit, two.
    uint8_t tail[2 * kBlockBytes] = {};
    size_t left = length - whole;
    if (left > 0) {
        std::memcpy(tail, data + whole, left);
    }
    tail[left] = 0x80;
    size_t tailBytes = left + 1 + 8 <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
    uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int k = 0; k < 8; ++k) {
        tail[tailBytes - 1 - static_cast<size_t>(k)] = static_cast<uint8_t>(bits >> (8 * k));
    }
    for (size_t at = 0; at < tailBytes; at += kBlockBytes) {
        compressBlock(state, tail + at);
    }
    for (size_t k = 0; k < kSha256Bytes; ++k) {
        digest[k] = static_cast<uint8_t>(state[k / 4] >> (24 - 8 * (k % 4)));
    }
}
