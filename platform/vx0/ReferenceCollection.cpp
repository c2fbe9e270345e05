// The framework's part of element collections: the generic interface's destructor, the UUID
// filter, and ReferenceCollection's model check, containment test and proxy resolution.
#include "platform/vx0/ReferenceCollection.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/vx0/Hashers.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/Strings.h"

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

// --- ReferenceCollection: framework services -------------------------------------------------

void ReferenceCollection::checkCompatibleModel(ModelElementImpl* element) const {
  ModelElementImpl* owner = getOwner();
  if (owner == nullptr || element == nullptr) return;
  if (element->getModelImpl() == owner->getModelImpl()) return;
  std::string what = "cannot reference an element of another model from ";
  auto const& property = getCollectionProperty();
  what += property ? "property " + property->getNameNarrow() : std::string("a collection");
  throw CrossModelReferenceError(what);
}

bool ReferenceCollection::isComposite() const noexcept {
  auto const& property = getCollectionProperty();
  return property && property->isComposite();
}

ModelElement ReferenceCollection::resolveProxy(ModelElement const& proxy) const {
  if (!proxy) return {};
  ModelImpl* model = proxy->getModelImpl();
  return model ? model->resolveProxy(proxy) : ModelElement();
}

ModelElement ReferenceCollection::peekResolveProxy(ModelElement const& proxy) const {
  if (!proxy) return {};
  ModelImpl* model = proxy->getModelImpl();
  return model ? model->peekResolveProxy(proxy) : ModelElement();
}

}  // namespace vx::zero
