// The unordered element collection: TypedReferenceCollection over a hash set of T (the set base),
// TypedReferenceCollectionWithProxies (the map of pending proxies), UnorderedElementSet<T> and its
// generic adaptor WrapperInterface. One template for every element class.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "collections/ElementCollectionSupport.h"
#include "collections/ElementSequence.h"

namespace vx::zero {

// Hash of an element handle: VX0Hasher of the element's UUID, 0 for an empty handle. Not noexcept
// on purpose: the hash table then keeps each node's hash and never hashes a UUID again.
template <class T>
struct ElementHandleHash {
  std::size_t operator()(T const& element) const {
    return element.get() ? static_cast<std::size_t>(services::hashers::VX0Hasher::hash(element->getUuid())) : 0;
  }
};
// Two handles are equal when they hold the same element implementation.
template <class T>
struct ElementHandleIdentity {
  bool operator()(T const& a, T const& b) const noexcept { return a.get() == b.get(); }
};

template <class T>
using ElementHashSet = std::unordered_set<T, ElementHandleHash<T>, ElementHandleIdentity<T>>;

// Adds the pending proxies, keyed by the id each stands for; the map exists from the first proxy.
template <class T, class Set>
class TypedReferenceCollectionWithProxies : public TypedReferenceCollection<T, Set> {
  using Base = TypedReferenceCollection<T, Set>;

 public:
  using ProxyMap = std::unordered_map<ProxyId, T, ProxyIdHash>;
  using Base::Base;

  std::vector<ModelElement> getAllValuesAndProxies() const override {
    std::vector<ModelElement> values = this->getAllValues();
    if (m_proxies) {
      values.reserve(values.size() + m_proxies->size());
      for (auto const& entry : *m_proxies) values.push_back(collections::untyped(entry.second));
    }
    return values;
  }

  // The element takes the place of the pending proxy stored under its persistent id, and is
  // linked; nothing happens when no entry has that id or the element is held already (the
  // entry then stays). The index is not used.
  void replaceProxy(ModelElement const& element, unsigned long index) override {
    (void)index;
    if (!m_proxies || !element) return;
    auto it = m_proxies->find(element->getPersistentProxyId(true));
    if (it == m_proxies->end()) return;
    // An element of another class stays out of the typed set.
    if (!collections::conformsToElementClass<T>(element.get())) return;
    T resolved = collections::typedHandle<T>(element);
    if (!resolved.get() || !basicInsertResolved(resolved)) return;
    m_proxies->erase(it);
    this->linkElement(resolved.get());
  }

  // Moves every local proxy that resolves into the element set (no change, no link).
  void resolveLocal() override {
    forEachPendingProxy([this](ProxyId const& id, T const&) { return !id.isForeign(); }, [](T const&) { return true; });
  }

  // Moves every proxy that resolves into the element set; with an opposite end, only those whose
  // element refers back to the owner. Nothing without owner.
  void resolveAll() override {
    ModelElementImpl* owner = this->getOwner();
    if (owner == nullptr) return;
    meta::PropertyImpl* opposite = this->getOppositeProperty();
    forEachPendingProxy([](ProxyId const&, T const&) { return true; },
                        [owner, opposite](T const& resolved) {
                          return opposite == nullptr ||
                                 owner->_inverseContainsThis(resolved.get(), meta::Property(opposite));
                        });
  }

  // A proxy goes to the proxy map, any other element to basicAdd.
  void basicAddWithProxy(ModelElement const& element) override {
    if (element && element->isProxy()) {
      if (T proxy = collections::typedHandle<T>(element); proxy.get()) addProxy(proxy);
      return;
    }
    this->basicAdd(element);
  }

  // Copies the element set (one change), then, after its commit, the proxy map: a copy of the
  // source's, or none when the source has none.
  void basicCopyValues(ReferenceCollection const& source) override {
    auto const* same = dynamic_cast<TypedReferenceCollectionWithProxies const*>(&source);
    if (same == nullptr)
      throw FrameworkError("basicCopyValues: the source is not an unordered collection of the same class");
    std::unique_ptr<ProxyMap> proxies = same->m_proxies ? std::make_unique<ProxyMap>(*same->m_proxies) : nullptr;
    Base::basicCopyValues(source);
    m_proxies = std::move(proxies);
  }

  // Whether a pending proxy stands for the target; that proxy's element then joins the element
  // set in its place (only when it was not held yet).
  bool basicContainsProxyTo(ModelElement const& target) override {
    if (!m_proxies || m_proxies->empty() || !target) return false;
    for (auto const& [id, proxy] : snapshotProxies()) {
      if (!stillPending(id, proxy)) continue;
      ModelElement const peeked = this->peekResolveProxy(collections::untyped(proxy));
      if (peeked.get() != target.get()) continue;
      if (!collections::conformsToElementClass<T>(peeked.get())) continue;
      T resolved = collections::typedHandle<T>(peeked);
      if (!resolved.get() || !basicInsertResolved(resolved)) continue;
      erasePending(id, proxy);
      return true;
    }
    return false;
  }

  // Inserts without change bracket or notice; false when the element was held already.
  virtual bool basicInsertResolved(T const& element) = 0;

  // Enters a proxy under its id as one change; an id already present keeps its entry. Raises
  // "CannotCreateCrossModelAssociation" before any change for a proxy of another model when the
  // property refuses those. A proxy without id has nothing to be kept under and is left out.
  void addProxy(T const& proxy) {
    auto const id = proxy->getProxyId();
    if (!id) return;
    auto const& property = this->getCollectionProperty();
    if (property && property->refusesCrossModelProxies() && id->isForeign())
      reportException(vx0::messages::CannotCreateCrossModelAssociation());
    if (!m_proxies) m_proxies = std::make_unique<ProxyMap>();
    typename Base::Operation operation(*this);
    operation.modifying();
    m_proxies->emplace(*id, proxy);
    operation.commit();
  }

  // Drops the entry of the proxy's id as one change; nothing at all without proxy map.
  void removeProxy(T const& proxy) {
    if (!m_proxies) return;
    typename Base::Operation operation(*this);
    operation.modifying();
    if (auto const id = proxy->getProxyId()) m_proxies->erase(*id);
    operation.commit();
  }

  ProxyMap const* getProxyMap() const noexcept { return m_proxies.get(); }

 protected:
  // Empties the proxy map (kept allocated), without change or notice.
  void dropPendingProxies() noexcept {
    if (m_proxies) m_proxies->clear();
  }

 private:
  // The entries as they stand; the loops work on this copy and look each entry up again before
  // erasing it, so a resolution that changes the map under them cannot leave them dangling.
  std::vector<std::pair<ProxyId, T>> snapshotProxies() const {
    std::vector<std::pair<ProxyId, T>> entries;
    if (m_proxies) entries.assign(m_proxies->begin(), m_proxies->end());
    return entries;
  }
  bool stillPending(ProxyId const& id, T const& proxy) const {
    if (!m_proxies) return false;
    auto it = m_proxies->find(id);
    return it != m_proxies->end() && it->second.get() == proxy.get();
  }
  void erasePending(ProxyId const& id, T const& proxy) {
    if (!m_proxies) return;
    auto it = m_proxies->find(id);
    if (it != m_proxies->end() && it->second.get() == proxy.get()) m_proxies->erase(it);
  }
  // For each pending proxy that `visit` selects: resolve it; a result that is usable, not a
  // proxy, of T's class and `accepted` joins the element set, and its entry goes when inserted.
  template <class Select, class Accept>
  void forEachPendingProxy(Select visit, Accept accepted) {
    if (!m_proxies) return;
    for (auto const& [id, proxy] : snapshotProxies()) {
      if (!stillPending(id, proxy) || !visit(id, proxy)) continue;
      ModelElement const result = this->resolveProxy(collections::untyped(proxy));
      if (!collections::isUsable(result.get()) || result->isProxy()) continue;
      if (!collections::conformsToElementClass<T>(result.get())) continue;
      T resolved = collections::typedHandle<T>(result);
      if (!resolved.get() || !accepted(resolved)) continue;
      if (basicInsertResolved(resolved)) erasePending(id, proxy);
    }
  }

  std::unique_ptr<ProxyMap> m_proxies;
};

// The generic adaptor of a collection; defined for the unordered element set only.
template <class Collection>
class WrapperInterface;

template <class T>
class UnorderedElementSet;

// The set's generic adaptor: admits only usable elements of T's class.
template <class T>
class WrapperInterface<UnorderedElementSet<T>> : public GenericCollectionInterface {
 public:
  explicit WrapperInterface(UnorderedElementSet<T>* set) noexcept : m_set(set) {}

  unsigned long genericSize() const override { return m_set->size(); }
  void genericAdd(ModelElement const& element) override {
    if (T admitted = admit(element)) m_set->insertElement(admitted);
  }
  void genericRemove(ModelElement const& element) override {
    T admitted = admit(element);
    if (!admitted) return;
    if (admitted->isProxy()) {
      m_set->removeProxy(admitted);
      return;
    }
    auto found = m_set->m_elements.find(admitted);
    if (found != m_set->m_elements.end()) m_set->eraseElement(found);
  }
  // Removes every element with upkeep as one change, then drops the pending proxies.
  void genericClear() override {
    m_set->eraseRange(m_set->begin(), m_set->end());
    m_set->clearPendingProxies();
  }
  void genericBasicClear() override { m_set->basicClear(); }
  bool genericContains(ModelElement const& element) const override {
    T const typed = collections::admitElementQuietly<T>(element);
    return typed.get() && m_set->m_elements.count(typed) != 0;
  }

 private:
  static T admit(ModelElement const& element) { return collections::admitElement<T>(element); }

  UnorderedElementSet<T>* m_set;
};

template <class T>
class UnorderedElementSet : public TypedReferenceCollectionWithProxies<T, ElementHashSet<T>> {
  using Base = TypedReferenceCollectionWithProxies<T, ElementHashSet<T>>;
  friend class WrapperInterface<UnorderedElementSet>;

 public:
  using iterator = typename ElementHashSet<T>::const_iterator;

  // The set of a collection factory: no opposite end unless given.
  UnorderedElementSet(ModelElementImpl* owner, meta::PropertyImpl* property, meta::PropertyImpl* opposite = nullptr)
      : Base(owner, property, opposite) {
    this->setGenericInterface(m_generic);
  }
  ~UnorderedElementSet() override = default;

  iterator begin() const noexcept { return this->m_elements.begin(); }
  iterator end() const noexcept { return this->m_elements.end(); }

  std::vector<ModelElement> getAllValues() const override {
    std::vector<ModelElement> values;
    values.reserve(this->m_elements.size());
    for (T const& element : this->m_elements) values.push_back(collections::untyped(element));
    return values;
  }

  // Inserts as one change (also when the element is there already); no proxy test, no link.
  void basicAdd(ModelElement const& element) override {
    T typed = collections::typedHandle<T>(element);
    if (!typed.get()) return;
    typename Base::Operation operation(*this);
    operation.modifying();
    this->m_elements.insert(std::move(typed));
    operation.commit();
  }

  // Removes as one change (also when the element is absent); pending proxies are not searched.
  void basicRemove(ModelElement const& element) override {
    T const typed = collections::typedHandle<T>(element);
    typename Base::Operation operation(*this);
    operation.modifying();
    if (typed.get()) this->m_elements.erase(typed);
    operation.commit();
  }

  bool basicInsertResolved(T const& element) override { return this->m_elements.insert(element).second; }

  // The add with checks: (end, false) for an unusable element or a proxy (which goes to the
  // proxy map); the model check raises before any change; an element held already gives its
  // position and false without a change; else one change that inserts and links.
  std::pair<iterator, bool> insertElement(T const& element) {
    if (!element) return {end(), false};
    this->checkCompatibleModel(element.get());
    this->checkContainable(element.get());
    if (element->isProxy()) {
      this->addProxy(element);
      return {end(), false};
    }
    if (auto found = this->m_elements.find(element); found != this->m_elements.end()) return {found, false};
    typename Base::Operation operation(*this);
    operation.modifying();
    this->m_elements.insert(element);
    this->linkElement(element.get());
    operation.commit();
    return {this->m_elements.find(element), true};
  }

  // Unlinks and removes the element at the position as one change; returns the next position.
  iterator eraseElement(iterator position) {
    T const held = *position;
    typename Base::Operation operation(*this);
    operation.modifying();
    this->unlinkElement(held.get());
    iterator next = end();
    if (auto found = this->m_elements.find(held); found != this->m_elements.end()) next = this->m_elements.erase(found);
    operation.commit();
    return next;
  }

  // Unlinks every element of the range, then removes them all, as one change.
  void eraseRange(iterator first, iterator last) {
    bool const whole = first == begin() && last == end();
    std::vector<T> const range(first, last);
    typename Base::Operation operation(*this);
    operation.modifying();
    if (this->getOppositeProperty() != nullptr) {
      for (T const& element : range) this->unlinkElement(element.get());
    } else if (this->isComposite()) {
      clearContainers(range.begin(), range.end());
    }
    if (whole)
      this->m_elements.clear();
    else
      for (T const& element : range) this->m_elements.erase(element);
    operation.commit();
  }

  // The containment form of the unlink over a range: each element loses its container.
  template <class Iterator>
  void clearContainers(Iterator first, Iterator last) {
    if (this->getOwner() == nullptr) return;
    for (; first != last; ++first) {
      T const held = *first;
      held->basicSetContainer(nullptr, meta::Property(), ModelElementImpl::NO_INDEX);
    }
  }

  void clearPendingProxies() noexcept { this->dropPendingProxies(); }

 private:
  // Part of the set, so that a set is one allocation fewer.
  WrapperInterface<UnorderedElementSet> m_generic{this};
};

}  // namespace vx::zero
