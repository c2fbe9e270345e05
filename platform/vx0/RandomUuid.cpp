// Fresh random UUIDs for new elements: version 4 UUIDs made of the operating system's entropy,
// read a few kilobytes at a time per thread, so that creating an element costs no system call of
// its own. A child process drops the bytes it inherited at fork, so that it never hands out the
// UUIDs its parent hands out next.
#include <pthread.h>
#include <sys/random.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/vx0/Meta.h"  // completes the types ModelElement.h names
#include "platform/vx0/ModelElement.h"

namespace vx::zero {

namespace {

std::atomic<unsigned> forkCount{0};

void countForkInChild() noexcept { forkCount.fetch_add(1, std::memory_order_relaxed); }

class EntropyBuffer {
 public:
  // The next 16 bytes; raises std::system_error when the system has no entropy to give.
  void take(std::uint8_t* out) {
    unsigned const forks = forkCount.load(std::memory_order_relaxed);
    if (forks != m_forks) {
      m_forks = forks;
      m_used = m_bytes.size();
    }
    if (m_used + kTake > m_bytes.size()) refill();
    std::memcpy(out, m_bytes.data() + m_used, kTake);
    std::memset(m_bytes.data() + m_used, 0, kTake);  // handed-out bytes do not stay behind
    m_used += kTake;
  }

 private:
  static constexpr std::size_t kTake = 16;

  void refill() {
    std::size_t filled = 0;
    while (filled < m_bytes.size()) {
      ssize_t const got = getrandom(m_bytes.data() + filled, m_bytes.size() - filled, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        m_used = m_bytes.size();
        throw std::system_error(errno, std::system_category(), "no entropy for a new UUID");
      }
      filled += static_cast<std::size_t>(got);
    }
    m_used = 0;
  }

  std::array<std::uint8_t, 4096> m_bytes{};
  std::size_t m_used = m_bytes.size();
  unsigned m_forks = 0;
};

}  // namespace

boost::uuids::uuid newRandomUuid() {
  static int const registered = pthread_atfork(nullptr, nullptr, countForkInChild);
  (void)registered;
  thread_local EntropyBuffer buffer;
  boost::uuids::uuid uuid;
  buffer.take(uuid.data);
  uuid.data[6] = static_cast<std::uint8_t>((uuid.data[6] & 0x0f) | 0x40);  // version 4: random
  uuid.data[8] = static_cast<std::uint8_t>((uuid.data[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return uuid;
}

}  // namespace vx::zero
