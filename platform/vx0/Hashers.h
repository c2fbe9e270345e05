// Hash functions of the framework: the UUID hasher and the 64-bit combine step for containers.
#pragma once

#include <cstdint>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"

namespace vx::zero {

// The 64-bit hash-combine step applied per element of a sequence or set (seed starts at 0).
constexpr std::uint64_t hashCombine(std::uint64_t seed, std::uint64_t hash) noexcept {
  constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
  std::uint64_t k = hash * m;
  k ^= k >> 47;
  k *= m;
  seed ^= k;
  seed *= m;
  seed += 0xe6546b64ULL;
  return seed;
}

namespace services::hashers {

// Hash of an element UUID (FNV-1a over the 16 bytes). Stable within and across processes.
struct VX_ZERO_API VX0Hasher {
  std::uint64_t operator()(boost::uuids::uuid const& uuid) const noexcept { return hash(uuid); }
  static std::uint64_t hash(boost::uuids::uuid const& uuid) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (auto byte : uuid) {
      h ^= static_cast<std::uint8_t>(byte);
      h *= 0x100000001b3ULL;
    }
    return h;
  }
};

}  // namespace services::hashers
}  // namespace vx::zero
