// Fresh random UUIDs: the ChaCha20 blocks they are cut from, their version and variant bits,
// distinctness across refills, reseeds, threads and a fork, and failed reads of entropy.
//
// This executable defines getrandom itself, ahead of the C library's, so that a test can make the
// generator's reads of entropy fail or come back short; unless a test plans otherwise for its
// thread, the call goes straight to the system.
#include <gtest/gtest.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/vx0/internal/ChaCha20.h"
#include "platform/vx0/vx0.h"

namespace {

// What the next reads of entropy of this thread do, one entry a read: fail with an error number,
// or give back at most so many bytes. Past the plan a read goes through unchanged. (Plain
// thread-local values, with nothing to construct or destroy, whenever the C library reads.)
struct PlannedRead {
  int error = 0;
  std::size_t atMost = 0;
};
thread_local PlannedRead const* plannedReads = nullptr;
thread_local std::size_t plannedCount = 0;

// The reads of this thread: how many, and the lengths the first and the last asked for.
struct ReadLog {
  std::size_t count = 0;
  std::size_t firstLength = 0;
  std::size_t lastLength = 0;
};
thread_local ReadLog reads;

}  // namespace

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned flags) {
  if (reads.count++ == 0) reads.firstLength = length;
  reads.lastLength = length;
  if (plannedCount > 0) {
    PlannedRead const read = *plannedReads++;
    --plannedCount;
    if (read.error != 0) {
      errno = read.error;
      return -1;
    }
    length = std::min(length, read.atMost);
  }
  return syscall(SYS_getrandom, buffer, length, flags);
}

namespace {

using vx::zero::ElementImpl;
using Uuid = boost::uuids::uuid;

std::vector<std::uint8_t> bytesOf(char const* hex) {
  std::vector<std::uint8_t> bytes;
  for (; hex[0] != 0 && hex[1] != 0; hex += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex, 2), nullptr, 16)));
  return bytes;
}

void expectVersionFour(std::vector<Uuid> const& uuids) {
  for (Uuid const& uuid : uuids) {
    ASSERT_EQ(uuid.version(), Uuid::version_random_number_based);
    ASSERT_EQ(uuid.variant(), Uuid::variant_rfc_4122);
  }
}

void expectDistinct(std::vector<Uuid> uuids) {
  std::sort(uuids.begin(), uuids.end());
  EXPECT_EQ(std::adjacent_find(uuids.begin(), uuids.end()), uuids.end()) << "a UUID came twice";
}

std::vector<Uuid> freshUuids(std::size_t count) {
  std::vector<Uuid> uuids(count);
  for (Uuid& uuid : uuids) uuid = ElementImpl::generateNewUuid();
  return uuids;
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

// Enough UUIDs for thousands of refills and several new keys from the system: every one version
// 4, RFC 4122 variant, and none twice; the generator read the system again after each bounded
// stretch of output (1 MiB), not once only.
TEST(RandomUuids, AreVersionFourAndDistinctAcrossRefillsAndReseeds) {
  std::size_t readCount = 0;
  std::vector<Uuid> uuids;
  // A thread of its own, so that its generator's reads are all counted.
  std::thread counted([&] {
    uuids = freshUuids(200000);  // 3.05 MiB of UUIDs
    readCount = reads.count;
  });
  counted.join();
  expectVersionFour(uuids);
  expectDistinct(uuids);
  EXPECT_GE(readCount, 3u);
}

TEST(RandomUuids, AreDistinctAcrossThreads) {
  std::vector<std::vector<Uuid>> perThread(4);
  std::vector<std::thread> threads;
  for (auto& uuids : perThread) threads.emplace_back([&uuids] { uuids = freshUuids(2000); });
  for (std::thread& thread : threads) thread.join();
  std::vector<Uuid> all;
  for (auto const& uuids : perThread) all.insert(all.end(), uuids.begin(), uuids.end());
  expectDistinct(all);
}

// A forked child hands out none of the UUIDs its parent hands out next: neither those left over
// from the parent's last refill nor those the parent's key would make in the next refills.
TEST(RandomUuids, AreNotSharedWithAForkedChild) {
  constexpr std::size_t kEach = 200;     // a few refills' worth
  (void)ElementImpl::generateNewUuid();  // the parent has a key and a batch half handed out
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t const child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<Uuid> const uuids = freshUuids(kEach);
    std::size_t const bytes = uuids.size() * sizeof(Uuid);
    bool const written = write(channel[1], uuids.data(), bytes) == static_cast<ssize_t>(bytes);
    _exit(written ? 0 : 1);
  }
  close(channel[1]);
  std::vector<Uuid> uuids = freshUuids(kEach);
  std::vector<Uuid> fromChild(kEach);
  std::size_t got = 0;
  auto* into = reinterpret_cast<char*>(fromChild.data());
  while (got < kEach * sizeof(Uuid)) {
    ssize_t const n = read(channel[0], into + got, kEach * sizeof(Uuid) - got);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  expectVersionFour(fromChild);
  uuids.insert(uuids.end(), fromChild.begin(), fromChild.end());
  expectDistinct(uuids);
}

// Reads of entropy for a thread's first key that are interrupted, come back short or fail. An
// interrupted or short read is read again; a failure raises std::system_error with the system's
// error and leaves no key behind, so that the next call reads a whole new key and gives a UUID.
TEST(RandomUuids, AFailedReadOfEntropyRaisesAndTheNextCallReadsAgain) {
  struct Case {
    char const* what;
    std::vector<PlannedRead> reads;
    int error;  // 0: the first call gives a UUID
  } const cases[] = {
      {"interrupted", {{EINTR, 0}}, 0},
      {"short twice", {{0, 5}, {0, 1}}, 0},
      {"failed", {{EAGAIN, 0}}, EAGAIN},
      {"short, then failed", {{0, 7}, {EIO, 0}}, EIO},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::thread([&] {
      plannedReads = c.reads.data();
      plannedCount = c.reads.size();
      if (c.error == 0) {
        expectVersionFour({ElementImpl::generateNewUuid()});
        EXPECT_EQ(reads.count, c.reads.size() + 1);
        return;
      }
      try {
        (void)ElementImpl::generateNewUuid();
        ADD_FAILURE() << "no error raised";
      } catch (std::system_error const& e) {
        EXPECT_EQ(e.code(), std::error_code(c.error, std::system_category()));
      }
      ASSERT_EQ(reads.count, c.reads.size());
      expectVersionFour(freshUuids(2));
      ASSERT_EQ(reads.count, c.reads.size() + 1) << "one more read, for the whole key";
      EXPECT_EQ(reads.lastLength, reads.firstLength);
    }).join();
  }
}

}  // namespace
