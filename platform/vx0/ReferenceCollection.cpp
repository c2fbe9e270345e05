// The framework's part of element collections: the generic interface's destructor and the UUID
// filter. (ReferenceCollection is defined as a whole with the element collections, where its
// virtual table lives.)
#include "platform/vx0/ReferenceCollection.h"

#include <algorithm>
#include <limits>

#include "platform/vx0/Hashers.h"

namespace vx::zero {

GenericCollectionInterface::~GenericCollectionInterface() = default;

// --- SaturatedBloomFilter --------------------------------------------------------------------

SaturatedBloomFilter::SaturatedBloomFilter(std::size_t counters) : m_counters(std::max<std::size_t>(counters, 1), 0) {}

std::size_t SaturatedBloomFilter::slot(boost::uuids::uuid const& uuid, int probe) const {
  std::uint64_t const h = services::hashers::VX0Hasher::hash(uuid);
  std::uint64_t const mixed = hashCombine(h, static_cast<std::uint64_t>(probe));
  return static_cast<std::size_t>(mixed % m_counters.size());
}

void SaturatedBloomFilter::add(boost::uuids::uuid const& uuid) {
  for (int probe = 0; probe < kProbes; ++probe) {
    auto& counter = m_counters[slot(uuid, probe)];
    if (counter != std::numeric_limits<std::uint8_t>::max()) ++counter;
  }
}

void SaturatedBloomFilter::remove(boost::uuids::uuid const& uuid) {
  for (int probe = 0; probe < kProbes; ++probe) {
    auto& counter = m_counters[slot(uuid, probe)];
    if (counter != 0 && counter != std::numeric_limits<std::uint8_t>::max()) --counter;
  }
}

bool SaturatedBloomFilter::contains(boost::uuids::uuid const& uuid) const {
  for (int probe = 0; probe < kProbes; ++probe)
    if (m_counters[slot(uuid, probe)] == 0) return false;
  return true;
}

}  // namespace vx::zero
