// Fresh random UUIDs for new elements: version 4 UUIDs made of a per-thread ChaCha20 key stream
// keyed from the operating system's entropy. Making the bytes in the process costs a fraction of
// what the kernel's own generator takes to make and copy them, and creating an element costs no
// system call of its own.
//
// Each refill computes a batch of blocks under the thread's key, takes the batch's first bytes at
// once as the next key (the old one is overwritten) and hands out the rest 16 bytes a UUID, zeroing
// what it hands out: what a thread keeps never lets anyone recompute the UUIDs it handed out
// before. The generator takes a new key and nonce from the system after a bounded amount of
// output, and a forked child, which would otherwise go on with its parent's key and bytes, drops
// both and takes its own before its first UUID. A failed read of entropy leaves the generator
// without a key, so that the next call reads again.
#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/vx0/Uuids.h"
#include "platform/vx0/internal/ChaCha20.h"

namespace vx::zero {

namespace {

std::atomic<unsigned> forkCount{0};

void countForkInChild() noexcept { forkCount.fetch_add(1, std::memory_order_relaxed); }

class UuidGenerator {
 public:
  // The next 16 bytes; raises std::system_error when the system has no entropy to give.
  void take(std::uint8_t* out) {
    unsigned const forks = forkCount.load(std::memory_order_relaxed);
    if (forks != m_forks) {
      m_forks = forks;
      forget();
    }
    if (m_used == sizeof m_batch) refill();
    std::memcpy(out, m_batch + m_used, kTake);
    std::memset(m_batch + m_used, 0, kTake);  // handed-out bytes do not stay behind
    m_used += kTake;
  }

 private:
  static constexpr std::size_t kTake = 16;
  static constexpr std::size_t kBatchBlocks = 16;
  static constexpr std::size_t kBytesPerKey = std::size_t{1} << 20;  // output between two seeds
  static constexpr std::size_t kSeedBytes = chacha20::kKeyBytes + chacha20::kNonceBytes;
  static_assert(kBatchBlocks % chacha20::kLanes == 0);
  static_assert((kBatchBlocks * chacha20::kBlockBytes - chacha20::kKeyBytes) % kTake == 0);

  void refill() {
    if (!m_seeded || m_sinceSeed >= kBytesPerKey) seed();
    // Each batch is the first blocks of its own key, so the counter starts at 0 every time.
    chacha20::keyStream(m_seed, 0, m_seed + chacha20::kKeyBytes, m_batch, kBatchBlocks);
    std::memcpy(m_seed, m_batch, chacha20::kKeyBytes);
    std::memset(m_batch, 0, chacha20::kKeyBytes);
    m_used = chacha20::kKeyBytes;
    m_sinceSeed += sizeof m_batch;
  }

  // A new key and nonce from the system, or std::system_error with no key at all.
  void seed() {
    m_seeded = false;
    std::size_t filled = 0;
    while (filled < kSeedBytes) {
      ssize_t const got = getrandom(m_seed + filled, kSeedBytes - filled, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        int const error = errno;
        std::memset(m_seed, 0, kSeedBytes);
        throw std::system_error(error, std::system_category(), "no entropy for a new UUID");
      }
      filled += static_cast<std::size_t>(got);
    }
    m_seeded = true;
    m_sinceSeed = 0;
  }

  // Drops the key and the bytes not handed out yet.
  void forget() {
    std::memset(m_seed, 0, kSeedBytes);
    std::memset(m_batch + m_used, 0, sizeof m_batch - m_used);
    m_used = sizeof m_batch;
    m_seeded = false;
  }

  alignas(16) std::uint8_t m_batch[kBatchBlocks * chacha20::kBlockBytes]{};
  std::uint8_t m_seed[kSeedBytes]{};  // the key, then the nonce
  std::size_t m_used = sizeof m_batch;
  std::size_t m_sinceSeed = 0;
  unsigned m_forks = 0;
  bool m_seeded = false;
};

}  // namespace

boost::uuids::uuid newRandomUuid() {
  static int const registered = pthread_atfork(nullptr, nullptr, countForkInChild);
  (void)registered;
  thread_local UuidGenerator generator;
  boost::uuids::uuid uuid;
  generator.take(uuid.data);
  uuid.data[6] = static_cast<std::uint8_t>((uuid.data[6] & 0x0f) | 0x40);  // version 4: random
  uuid.data[8] = static_cast<std::uint8_t>((uuid.data[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return uuid;
}

}  // namespace vx::zero
