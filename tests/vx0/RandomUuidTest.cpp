// The ChaCha20 block function that fresh UUIDs are cut from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vx0/internal/ChaCha20.h"

namespace {

std::vector<std::uint8_t> bytesOf(char const* hex) {
  std::vector<std::uint8_t> bytes;
  for (; hex[0] != 0 && hex[1] != 0; hex += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex, 2), nullptr, 16)));
  return bytes;
}

// Published blocks of the cipher (RFC 8439): the example of the block function (section 2.3.2:
// counter 1, a nonce with two words set) and the first block of the all-zero key and nonce
// (appendix A.1). Each is asked for at every place of a batch of two vectors of blocks, so that it
// comes out of each lane, of the first vector and the second, and after counters that wrap past
// 2^32.
TEST(ChaCha20, BlocksMatchThePublishedOnesFromEveryLane) {
  struct Case {
    char const* key;
    char const* nonce;
    std::uint32_t counter;
    char const* block;
  } const cases[] = {
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "000000090000004a00000000", 1,
       "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
       "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"},
      {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", 0,
       "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
       "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586"},
  };
  using namespace vx::zero::chacha20;
  constexpr std::size_t kBlocks = 2 * kLanes;
  for (Case const& c : cases) {
    std::vector<std::uint8_t> const key = bytesOf(c.key), nonce = bytesOf(c.nonce), block = bytesOf(c.block);
    ASSERT_EQ(key.size(), kKeyBytes);
    ASSERT_EQ(nonce.size(), kNonceBytes);
    ASSERT_EQ(block.size(), kBlockBytes);
    for (std::size_t place = 0; place < kBlocks; ++place) {
      std::uint8_t out[kBlocks * kBlockBytes];
      keyStream(key.data(), c.counter - static_cast<std::uint32_t>(place), nonce.data(), out, kBlocks);
      EXPECT_TRUE(std::equal(block.begin(), block.end(), out + place * kBlockBytes))
          << "key " << c.key << ", block " << place << " of the batch";
    }
  }
}

}  // namespace
