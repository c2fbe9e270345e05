// The ChaCha20 block function (20 rounds, 256-bit key, 32-bit block counter, 96-bit nonce), which
// the generator of fresh UUIDs draws its bytes from (RandomUuid.cpp). It computes four
// consecutive blocks at once with the compiler's vector extensions: one vector per word of the
// state and one lane per block, so that the rounds run on the four blocks at once with plain
// 32-bit adds, xors, shifts and half-word swaps (baseline SSE2 on x86-64), and the lanes meet only
// when the blocks are written out, four words of each block at a time. It is a header of its own
// so that the tests can check it against published blocks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vx::zero::chacha20 {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kBlockBytes = 64;
// Blocks computed side by side, one a vector lane: a count of blocks asked for is a multiple.
inline constexpr std::size_t kLanes = 4;

namespace detail {

typedef std::uint32_t Lanes __attribute__((vector_size(kLanes * sizeof(std::uint32_t))));

inline std::uint32_t loadLittleEndian(std::uint8_t const* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

typedef std::uint16_t HalfWords __attribute__((vector_size(sizeof(Lanes))));

// Rotating by 16 swaps the half-words, two shuffles instead of two shifts, an or and a copy.
template <int N>
inline Lanes rotateLeft(Lanes x) {
  if constexpr (N == 16) {
    return (Lanes)__builtin_shufflevector((HalfWords)x, (HalfWords)x, 1, 0, 3, 2, 5, 4, 7, 6);
  } else {
    return (x << N) | (x >> (32 - N));
  }
}

// Writes words i to i + 3 of the four blocks, which lie across the lanes of x[i] to x[i + 3]:
// the 4 x 4 transposition puts them in a vector a block.
inline void storeFourWords(Lanes const* x, int i, std::uint8_t* out) {
  Lanes const low01 = __builtin_shufflevector(x[i], x[i + 1], 0, 4, 1, 5);
  Lanes const low23 = __builtin_shufflevector(x[i + 2], x[i + 3], 0, 4, 1, 5);
  Lanes const high01 = __builtin_shufflevector(x[i], x[i + 1], 2, 6, 3, 7);
  Lanes const high23 = __builtin_shufflevector(x[i + 2], x[i + 3], 2, 6, 3, 7);
  Lanes blocks[kLanes] = {
      __builtin_shufflevector(low01, low23, 0, 1, 4, 5), __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
      __builtin_shufflevector(high01, high23, 0, 1, 4, 5), __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    if constexpr (std::endian::native == std::endian::big) {
      Lanes const w = blocks[lane];
      blocks[lane] = (w << 24) | ((w << 8) & 0xff0000) | ((w >> 8) & 0xff00) | (w >> 24);
    }
    std::memcpy(out + lane * kBlockBytes + 4 * i, &blocks[lane], sizeof(Lanes));
  }
}

inline void quarterRound(Lanes& a, Lanes& b, Lanes& c, Lanes& d) {
  a += b;
  d = rotateLeft<16>(d ^ a);
  c += d;
  b = rotateLeft<12>(b ^ c);
  a += b;
  d = rotateLeft<8>(d ^ a);
  c += d;
  b = rotateLeft<7>(b ^ c);
}

}  // namespace detail

// Writes `blocks` blocks of key stream (a multiple of kLanes), those of the block counters
// `counter`, `counter + 1` and on, to `out`, kBlockBytes a block. The counter wraps as a 32-bit
// number; the caller keeps it from doing so under one key and nonce.
inline void keyStream(std::uint8_t const* key, std::uint32_t counter, std::uint8_t const* nonce, std::uint8_t* out,
                      std::size_t blocks) {
  using detail::Lanes;
  std::uint32_t input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};  // "expand 32-byte k"
  for (int i = 0; i < 8; ++i) input[4 + i] = detail::loadLittleEndian(key + 4 * i);
  input[12] = counter;
  for (int i = 0; i < 3; ++i) input[13 + i] = detail::loadLittleEndian(nonce + 4 * i);

  for (std::size_t first = 0; first < blocks; first += kLanes) {
    Lanes start[16];
    for (int i = 0; i < 16; ++i) start[i] = Lanes{} + input[i];
    start[12] += Lanes{0, 1, 2, 3} + static_cast<std::uint32_t>(first);
    Lanes x[16];
    for (int i = 0; i < 16; ++i) x[i] = start[i];
    for (int round = 0; round < 20; round += 2) {
      detail::quarterRound(x[0], x[4], x[8], x[12]);
      detail::quarterRound(x[1], x[5], x[9], x[13]);
      detail::quarterRound(x[2], x[6], x[10], x[14]);
      detail::quarterRound(x[3], x[7], x[11], x[15]);
      detail::quarterRound(x[0], x[5], x[10], x[15]);
      detail::quarterRound(x[1], x[6], x[11], x[12]);
      detail::quarterRound(x[2], x[7], x[8], x[13]);
      detail::quarterRound(x[3], x[4], x[9], x[14]);
    }
    for (int i = 0; i < 16; ++i) x[i] += start[i];
    for (int i = 0; i < 16; i += 4) detail::storeFourWords(x, i, out + first * kBlockBytes);
  }
}

}  // namespace vx::zero::chacha20
