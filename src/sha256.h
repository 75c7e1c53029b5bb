// SHA-256 of a run of bytes, as FIPS 180-4 defines it: the digest that
// sha256sum prints in hexadecimal. A deal seeded from a public value takes
// its second from this digest, so anyone can recompute it with standard
// tools.
#ifndef GROUPDEAL_SHA256_H
#define GROUPDEAL_SHA256_H

#include <cstddef>
#include <cstdint>

constexpr size_t kSha256Bytes = 32;

// Writes the digest of `length` bytes at `bytes` into `digest`.
void sha256(const void* bytes, size_t length, uint8_t (&digest)[kSha256Bytes]);

#endif
