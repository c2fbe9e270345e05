// Pooled allocation: recycled blocks fit every object of their size class, and blocks outlive the
// thread that pooled them.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "platform/vx0/PooledAllocation.h"

namespace {

struct Node : vx::zero::PooledAllocation {
  virtual ~Node() = default;
  virtual bool intact() const = 0;
};

// Objects of N bytes of payload, filled with a pattern that a block shared with another object
// would break.
template <std::size_t N>
struct Sized final : Node {
  explicit Sized(unsigned char seed) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>(seed + i);
    first = seed;
  }
  bool intact() const override {
    for (std::size_t i = 0; i < N; ++i)
      if (bytes[i] != static_cast<unsigned char>(first + i)) return false;
    return true;
  }
  unsigned char first;
  std::array<unsigned char, N> bytes;
};

std::unique_ptr<Node> make(std::size_t kind, unsigned char seed) {
  switch (kind % 5) {
    case 0:
      return std::make_unique<Sized<1>>(seed);
    case 1:
      return std::make_unique<Sized<9>>(seed);  // same class as 1 with the vtable
    case 2:
      return std::make_unique<Sized<23>>(seed);
    case 3:
      return std::make_unique<Sized<200>>(seed);
    default:
      return std::make_unique<Sized<1000>>(seed);  // beyond the pooled sizes
  }
}

TEST(PooledAllocation, RecycledBlocksHoldObjectsOfEverySizeOfTheirClass) {
  std::vector<std::unique_ptr<Node>> live;
  for (int round = 0; round < 4; ++round) {
    for (std::size_t i = 0; i < 3000; ++i) live.push_back(make(i + round, static_cast<unsigned char>(i)));
    for (auto const& node : live) ASSERT_TRUE(node->intact());
    // Free every other one, so that the next round mixes recycled and fresh blocks.
    std::vector<std::unique_ptr<Node>> kept;
    for (std::size_t i = 0; i < live.size(); ++i)
      if (i % 2 == 0) kept.push_back(std::move(live[i]));
    live = std::move(kept);
  }
  for (auto const& node : live) EXPECT_TRUE(node->intact());
}

TEST(PooledAllocation, BlocksMoveBetweenThreadsAndOutliveTheThreadThatPooledThem) {
  std::vector<std::unique_ptr<Node>> fromWorker;
  std::thread worker([&] {
    std::vector<std::unique_ptr<Node>> scratch;
    for (std::size_t i = 0; i < 500; ++i) scratch.push_back(make(i, 7));
    scratch.clear();  // onto the worker's lists, which its exit frees
    for (std::size_t i = 0; i < 500; ++i) fromWorker.push_back(make(i, 9));
  });
  worker.join();
  for (auto const& node : fromWorker) EXPECT_TRUE(node->intact());
  fromWorker.clear();  // onto this thread's lists
  std::vector<std::unique_ptr<Node>> again;
  for (std::size_t i = 0; i < 500; ++i) again.push_back(make(i, 11));
  for (auto const& node : again) EXPECT_TRUE(node->intact());
}

}  // namespace
