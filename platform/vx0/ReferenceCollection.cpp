// Element collections as the framework defines them: ReferenceCollection as a whole (its virtual
// table and type information live here) with its construction and destruction, the forwarding
// members, the link and unlink steps shared by sequences and sets, and the framework services they
// call (model check, containment test, proxy resolution); the element base's entry points into
// collections; the generic interface's destructor and the UUID filter.
#include "platform/vx0/ReferenceCollection.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/vx0/Hashers.h"
#include "platform/vx0/Model.h"

namespace vx::zero {

ReferenceCollection::ReferenceCollection(ModelElementImpl* owner, meta::PropertyImpl* property,
                                         meta::PropertyImpl* opposite)
    : AbstractOwnedCollection(owner, meta::Property(property)), m_opposite(opposite) {
  // A change reaches the elements' ends and containers, which no saved contents put back.
  takeChangesBackByTransaction();
}

ReferenceCollection::~ReferenceCollection() = default;

void ReferenceCollection::setGenericInterface(GenericCollectionInterface& genericInterface) noexcept {
  m_genericInterface = &genericInterface;
}

void ReferenceCollection::copyContents(AbstractOwnedCollection const& source) {
  auto const* elements = dynamic_cast<ReferenceCollection const*>(&source);
  if (elements == nullptr) throw FrameworkError("copyContents: the source is not an element collection");
  basicCopyValues(*elements);
}

// Until setGenericInterface() has run there is nothing to forward to, and the call returns without
// adding anything or raising an error.
void ReferenceCollection::genericAdd(ModelElement const& element) {
  if (m_genericInterface) m_genericInterface->genericAdd(element);
}

void ReferenceCollection::genericRemove(ModelElement const& element) {
  if (m_genericInterface) m_genericInterface->genericRemove(element);
}

// rawContents() reads the slots through this method, so a collection whose getAllValues() leaves
// out or replaces stored proxies has to override it.
std::vector<ModelElement> ReferenceCollection::getAllValuesAndProxies() const { return getAllValues(); }

GenericCollectionInterface* ReferenceCollection::getGenericInterface() const { return m_genericInterface; }

// _loadCollectionContents() adds each loaded element through here; unless a derived class
// overrides it, a proxy takes the same path as any other element.
void ReferenceCollection::basicAddWithProxy(ModelElement const& element) { basicAdd(element); }

void ReferenceCollection::linkElement(ModelElementImpl* element) {
  ModelElementImpl* owner = getOwner();
  if (owner == nullptr || element == nullptr) return;
  // The opposite end takes precedence: a containment that has one goes only through
  // _inverseAddThis(), and _setContainedByThis() serves containments without an opposite. A plain
  // reference without an opposite needs neither call.
  if (m_opposite != nullptr)
    owner->_inverseAddThis(element, meta::Property(m_opposite), false);
  else if (isComposite())
    owner->_setContainedByThis(element, getCollectionProperty());
}

void ReferenceCollection::unlinkElement(ModelElementImpl* element) {
  ModelElementImpl* owner = getOwner();
  if (owner == nullptr || element == nullptr) return;
  if (m_opposite != nullptr) {
    meta::Property const opposite(m_opposite);
    // The enabled() test comes first so that the property name is not concatenated for every
    // removed element while the log is off.
    if (ModelImpl* model = owner->getModelImpl(); model && model->getEventLog().enabled())
      model->getEventLog().record(ModelEvent::Kind::Unlink, element->getUuid(), -1,
                                  "inverseRemove:" + opposite->getNameNarrow());
    // The handle keeps the element alive until inverseRemove() returns, even if the upkeep drops
    // the last other reference to it.
    ModelElement const held(element);
    held->inverseRemove(ModelElement(owner), opposite);
  } else if (isComposite()) {
    // Held for the same reason, since clearing the container may release a reference. The null
    // container goes with an empty property and NO_INDEX, as in the rollback of
    // _loadCollectionContents().
    ModelElement const held(element);
    held->basicSetContainer(nullptr, meta::Property(), ModelElementImpl::NO_INDEX);
  }
}

// --- ReferenceCollection: framework services -------------------------------------------------

void ReferenceCollection::checkCompatibleModel(ModelElementImpl* element) const {
  ModelElementImpl* owner = getOwner();
  if (owner == nullptr || element == nullptr) return;
  // Models are compared by address, so an owner and an element that both have no model count as
  // compatible, while one with a model and one without do not.
  if (element->getModelImpl() == owner->getModelImpl()) return;
  std::string what = "cannot reference an element of another model from ";
  auto const& property = getCollectionProperty();
  what += property ? "property " + property->getNameNarrow() : std::string("a collection");
  throw CrossModelReferenceError(what);
}

// The owner is tested first, so when both are destroyed the error is about the container.
// Collections that are not containments return before either test.
void ReferenceCollection::checkContainable(ModelElementImpl* element) const {
  ModelElementImpl* owner = getOwner();
  if (owner == nullptr || element == nullptr || !isComposite()) return;
  ModelElementImpl::checkAlive(owner, "as container");
  ModelElementImpl::checkAlive(element, "as child");
}

bool ReferenceCollection::isComposite() const noexcept {
  // A collection without a property counts as no containment, so without an opposite it links and
  // unlinks nothing.
  auto const& property = getCollectionProperty();
  return property && property->isComposite();
}

ModelElement ReferenceCollection::resolveProxy(ModelElement const& proxy) const {
  if (!proxy) return {};
  // The model is taken from the proxy and not from the owner, so this also works in a detached
  // collection, whose owner is null.
  ModelImpl* model = proxy->getModelImpl();
  return model ? model->resolveProxy(proxy) : ModelElement();
}

ModelElement ReferenceCollection::peekResolveProxy(ModelElement const& proxy) const {
  if (!proxy) return {};
  ModelImpl* model = proxy->getModelImpl();
  return model ? model->peekResolveProxy(proxy) : ModelElement();
}

// --- element-side entry points ----------------------------------------------------------

void ModelElementImpl::_basicAdd(ReferenceCollection* collection, ModelElement const& element) {
  if (collection) collection->basicAdd(element);
}

void ModelElementImpl::_basicRemove(ReferenceCollection* collection, ModelElement const& element) {
  if (collection) collection->basicRemove(element);
}

void ModelElementImpl::_basicClear(ReferenceCollection* collection) {
  if (collection) collection->basicClear();
}

void ModelElementImpl::_basicCopyValues(ReferenceCollection* target, ReferenceCollection const* source) {
  // copyCollection() is asked before `source` is tested, so it can be handed a null source. When
  // it answers true the work is finished; otherwise a null source empties the target.
  if (target == nullptr || ModelImpl::copyCollection(target, source)) return;
  if (source == nullptr)
    target->basicClear();
  else
    target->basicCopyValues(*source);
}

bool ModelElementImpl::_basicContainsProxyTo(ReferenceCollection* collection, ModelElement const& target) {
  return collection != nullptr && collection->basicContainsProxyTo(target);
}

GenericCollectionInterface::~GenericCollectionInterface() = default;

// --- SaturatedBloomFilter --------------------------------------------------------------------

SaturatedBloomFilter::SaturatedBloomFilter(std::size_t counters) : m_counters(std::max<std::size_t>(counters, 1), 0) {}

// Mixing the probe number into the hash gives one UUID up to kProbes slots. Two probes may meet in
// one slot: add() then raises that counter twice, say from 0 to 2, and remove() lowers it twice,
// back to 0. The constructor makes at least one counter, so the modulo never divides by zero.
std::size_t SaturatedBloomFilter::slot(boost::uuids::uuid const& uuid, int probe) const {
  std::uint64_t const h = services::hashers::VX0Hasher::hash(uuid);
  std::uint64_t const mixed = hashCombine(h, static_cast<std::uint64_t>(probe));
  return static_cast<std::size_t>(mixed % m_counters.size());
}

void SaturatedBloomFilter::add(boost::uuids::uuid const& uuid) {
  for (int probe = 0; probe < kProbes; ++probe) {
    auto& counter = m_counters[slot(uuid, probe)];
    // Without this test a counter at 255 would wrap to 0, and contains() would report elements
    // that are present as absent.
    if (counter != std::numeric_limits<std::uint8_t>::max()) ++counter;
  }
}

// Call this only for a UUID that was added before and not yet removed. Counters are shared, so an
// unmatched removal can bring another element's counter to 0 and make contains() deny it.
void SaturatedBloomFilter::remove(boost::uuids::uuid const& uuid) {
  for (int probe = 0; probe < kProbes; ++probe) {
    auto& counter = m_counters[slot(uuid, probe)];
    // A counter at 255 may stand for more than 255 additions, so its true count is unknown and it
    // is left alone. The test for 0 prevents a wrap to 255, where the counter would stick.
    if (counter != 0 && counter != std::numeric_limits<std::uint8_t>::max()) --counter;
  }
}

// add() raises the counter of every probe, so a single 0 proves absence. True is only a hint,
// since other UUIDs may have raised all the probed counters.
bool SaturatedBloomFilter::contains(boost::uuids::uuid const& uuid) const {
  for (int probe = 0; probe < kProbes; ++probe)
    if (m_counters[slot(uuid, probe)] == 0) return false;
  return true;
}

}  // namespace vx::zero
