#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sha256.h"

namespace {

using Bytes = std::string;

Bytes hexDigest(const Bytes& bytes) {
    uint8_t digest[kSha256Bytes];
    sha256(bytes.data(), bytes.size(), digest);
    Bytes hex;
    for (uint8_t byte : digest) {
        char pair[3];
        (void)std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(byte));
        hex += pair;
    }
    return hex;
}

TEST(Sha256, GivesTheStandardsTestVectors) {
    const std::pair<Bytes, const char*> vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {Bytes(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& vector : vectors) {
        EXPECT_EQ(hexDigest(vector.first), vector.second) << vector.first.substr(0, 60);
    }
}

// The generator tests/sha256_tables.py makes the strings of
// tests/sha256_vectors.txt with.
Bytes stringOfLength(uint32_t length) {
    uint32_t state = length;
    Bytes bytes;
    for (uint32_t k = 0; k < length; ++k) {
        state = state * 1103515245U + 12345U;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(Sha256, AgreesWithSha256sumOnEveryLengthTo300) {
    std::ifstream in(GROUPDEAL_SHA256_VECTORS, std::ios::binary);
#ifdef _WIN32
    if (!in) {
        GTEST_SKIP() << "the table's path is the build machine's";
    }
#endif
    ASSERT_TRUE(in) << "cannot read " << GROUPDEAL_SHA256_VECTORS;
    int compared = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        uint32_t length = 0;
        std::string digest;
        if (fields >> key >> length >> digest && key == "digest") {
            EXPECT_EQ(hexDigest(stringOfLength(length)), digest) << "length " << length;
            ++compared;
        }
    }
    // Every length from 0 to 300, so none of the ways a message's end falls
    // in its last block is left out.
    EXPECT_EQ(compared, 301);
}

}  // namespace
