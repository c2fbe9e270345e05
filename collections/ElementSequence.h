// The ordered element collection: TypedReferenceCollection over a vector of T (the vector base)
// and ElementSequence<T> with its generic adaptor GenericSequence. One template for every element
// class; the library instantiates it once per class (ElementCollections.cpp).
//
// Positions are indexes into the element vector (end = size()), so a position stays valid while
// the vector grows. Slots may hold proxies; readers resolve them in place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "collections/ElementCollectionSupport.h"
#include "metamodel/Export.h"
#include "metamodel/values/ValueBoxing.h"

namespace vx::zero {

// The common base of the ordered and the unordered element collections over their container:
// the collection type, emptiness, basic clear and copy. Container is the element vector of the
// sequence (its order is the sequence's; proxies stay in their slots) or the element hash set of
// the unordered set (pending proxies live in a separate map and do not count).
template <class T, class Container>
class TypedReferenceCollection : public ReferenceCollection {
 public:
  using ReferenceCollection::ReferenceCollection;

  meta::Type getCollectionType() const override { return meta::Type(T::metaClass()); }
  bool empty() const override { return this->isDerived() ? this->derivedSize() == 0 : m_elements.empty(); }
  std::size_t size() const override { return this->isDerived() ? this->derivedSize() : m_elements.size(); }

  // Announces the change and drops every element, without bracket and without unlink.
  void basicClear() override {
    modifying();
    bool const journaled = this->beginEdit();
    CollectionEdit edit = journaled ? replaceEdit(Container()) : CollectionEdit();
    m_elements.clear();
    if (journaled) this->noteEdit(std::move(edit));
  }

  // Replaces the contents by the source's (proxies as they stand) as one change, without link or
  // unlink. The source must be a collection of the same kind and T; another one is refused before
  // anything changes. Copying from itself keeps the contents.
  void basicCopyValues(ReferenceCollection const& source) override {
    auto const* same = downcast<TypedReferenceCollection const>(&source);
    if (same == nullptr)
      throw FrameworkError("basicCopyValues: the source is not a collection of the same kind and class");
    same->settle();
    Container copy(same->m_elements);
    Operation operation(*this);
    operation.modifying();
    bool const journaled = this->beginEdit();
    CollectionEdit edit = journaled ? replaceEdit(copy) : CollectionEdit();
    m_elements.swap(copy);
    if (journaled) this->noteEdit(std::move(edit));
    operation.commit();
  }

  // The contents as they stand (proxies included in a sequence), for inspection.
  Container const& contents() const {
    this->settle();
    return m_elements;
  }

 protected:
  static CollectionEdit::Contents untypedContents(Container const& elements) {
    CollectionEdit::Contents out;
    out.reserve(elements.size());
    for (T const& element : elements) out.push_back(collections::untyped(element));
    return out;
  }
  // The journal's record of a change of the whole contents to `after`, made before the change.
  CollectionEdit replaceEdit(Container const& after) const {
    CollectionEdit edit;
    edit.kind = CollectionEdit::Kind::Replace;
    edit.replaced = std::make_shared<std::pair<CollectionEdit::Contents, CollectionEdit::Contents> const>(
        untypedContents(m_elements), untypedContents(after));
    return edit;
  }
  // The journal's record of one slot's change.
  static CollectionEdit slotEdit(CollectionEdit::Kind kind, std::size_t position, ModelElement element,
                                 ModelElement previous = {}) noexcept {
    CollectionEdit edit;
    edit.kind = kind;
    edit.position = position;
    edit.element = std::move(element);
    edit.previous = std::move(previous);
    return edit;
  }

  // Mutable: the const readers of a sequence store resolved proxies in place.
  mutable Container m_elements;
};

template <class T>
class ElementSequence : public TypedReferenceCollection<T, std::vector<T>> {
  using Base = TypedReferenceCollection<T, std::vector<T>>;

 public:
  using Position = std::size_t;

  // `owner` null makes a detached sequence (undo snapshots); `property` gets a reference;
  // `opposite` is borrowed.
  ElementSequence(ModelElementImpl* owner, bool unique, meta::PropertyImpl* property, meta::PropertyImpl* opposite)
      : Base(owner, property, opposite), m_unique(unique) {
    this->setGenericInterface(m_generic);
  }
  ~ElementSequence() override = default;

  bool isUnique() const noexcept { return m_unique; }
  SaturatedBloomFilter const* getFilter() const noexcept { return m_filter.get(); }
  Position endPosition() const noexcept { return this->m_elements.size(); }

  // --- adding and replacing ---

  // Appends with full upkeep: nothing for an unusable element or a duplicate in a unique
  // sequence; the model check raises before any change; append and link in one outer bracket.
  void collectionAddElement(T const& element);
  // Whether the element is held (never for a proxy). With a single-valued opposite end the
  // element's own end answers (whether it names the owner), without looking at the slots.
  bool collectionContainsCheck(T const& element) const;
  // Replaces the element at a position, raising "CannotAddNonExistentObject" for an unusable
  // element and "CannotAddSecondObject" for one a unique sequence already holds.
  void setAtChecked(Position position, T const& element);
  // Inserts before a position; returns where the element stands (end for an unusable element,
  // the existing position for one a unique sequence already holds).
  Position insertAtHelper(Position position, T const& element);

  // --- virtual operations ---
  std::vector<ModelElement> getAllValues() const override;
  std::vector<ModelElement> getAllValuesAndProxies() const override;
  void replaceProxy(ModelElement const& element, unsigned long index) override;
  void resolveAll() override;
  void resolveLocal() override;
  void basicAdd(ModelElement const& element) override;
  void basicRemove(ModelElement const& element) override;
  bool basicContainsProxyTo(ModelElement const& target) override;
  // Replaces the slot's element with upkeep: the new element is linked before the old one is
  // unlinked; one change.
  virtual void basicSet(Position slot, ModelElement const& element);

  // --- slots without upkeep (undo driver) ---
  bool supportsEditJournal() const override { return true; }
  CollectionEdit::Contents rawContents() const override { return Base::untypedContents(this->m_elements); }
  void rawReserve(std::size_t count) override { this->m_elements.reserve(count); }
  void rawInsert(std::size_t position, ModelElement const& element) noexcept override {
    this->m_elements.insert(this->m_elements.begin() + static_cast<std::ptrdiff_t>(position),
                            collections::typedHandle<T>(element));
  }
  void rawErase(std::size_t position) noexcept override {
    this->m_elements.erase(this->m_elements.begin() + static_cast<std::ptrdiff_t>(position));
  }
  void rawSet(std::size_t position, ModelElement const& element) noexcept override {
    this->m_elements[position] = collections::typedHandle<T>(element);
  }
  bool rawSwap(CollectionSlots& other) noexcept override {
    auto* same = downcast<ElementSequence>(&other);
    if (same == nullptr) return false;
    this->m_elements.swap(same->m_elements);
    return true;
  }
  bool rawCopy(CollectionSlots const& source) noexcept override {
    auto const* same = downcast<ElementSequence const>(&source);
    if (same == nullptr) return false;
    this->m_elements.assign(same->m_elements.begin(), same->m_elements.end());
    return true;
  }
  void rawAssign(CollectionEdit::Contents const& contents) noexcept override {
    this->m_elements.clear();
    for (ModelElement const& element : contents) this->m_elements.push_back(collections::typedHandle<T>(element));
  }

  // --- reading, searching, removing ---
  // The positional reads raise std::out_of_range for a position that names no slot.
  void resolveProxyInPlace(Position slot) const;
  T resolvedAt(Position position) const;
  T const& resolveAtIterator(Position position) const;
  Position findResolved(Position first, Position last, T const& element) const;
  void unlinkRange(Position first, Position last);
  void eraseRange(Position first, Position last);
  Position removeAtHelper(Position position);
  // Room for one more slot, grown as an append grows it, and for its journal entry: the append
  // that follows allocates nothing.
  void makeRoomForOneMore() {
    reserveFirstSlots();
    if (this->m_elements.size() == this->m_elements.capacity()) this->m_elements.reserve(2 * this->m_elements.size());
    this->beginEdit();
  }

 private:
  void checkPosition(Position position, char const* operation) const {
    collections::checkIndexBelow(position, this->m_elements.size(), operation);
  }
  bool holdsProxy(Position slot) const { return this->m_elements[slot]->isProxy(); }
  // Before the first element goes in: room for a few, so that a small sequence (the ports of a
  // block) is allocated once instead of growing through one, two and four slots.
  void reserveFirstSlots() {
    if (this->m_elements.capacity() == 0) this->m_elements.reserve(4);
  }
  // The element of a slot known to exist, its proxy resolved in place first.
  T const& resolvedSlot(Position slot) const {
    if (holdsProxy(slot)) resolveSlot(slot);
    return this->m_elements[slot];
  }
  void resolveSlot(Position slot) const;
  Position scanFor(ModelElementImpl const* element) const {
    auto const& slots = this->m_elements;
    for (Position i = 0; i < slots.size(); ++i)
      if (slots[i].get() == element) return i;
    return slots.size();
  }
  void recordInverseAdd(ModelElementImpl const* element) const;
  // Whether a sequence that allows duplicates lists `element` in a slot outside [first, last):
  // an element that stays listed keeps its link when one of its entries goes.
  bool listedOutside(ModelElementImpl const* element, Position first, Position last) const {
    if (m_unique) return false;
    auto const& slots = this->m_elements;
    for (Position i = 0; i < slots.size(); ++i)
      if ((i < first || i >= last) && slots[i].get() == element) return true;
    return false;
  }

 public:
  // The sequence's generic adaptor: admits only elements of T's class and hands each operation to
  // the sequence. Indexes are checked: one that names no slot raises std::out_of_range before
  // anything changes.
  class GenericSequence : public GenericSequenceInterface {
   public:
    explicit GenericSequence(ElementSequence* sequence) noexcept : owningSequence(sequence) {}

    unsigned long genericSize() const override { return owningSequence->size(); }
    void genericAdd(ModelElement const& element) override {
      if (T admitted = admit(element)) owningSequence->collectionAddElement(admitted);
    }
    void genericEnsureAt(ModelElement const& element, unsigned long index) override;
    void genericRemove(ModelElement const& element) override {
      T admitted = admit(element);
      if (!admitted) return;
      auto const position = owningSequence->findResolved(0, owningSequence->endPosition(), admitted);
      if (position != owningSequence->endPosition()) owningSequence->removeAtHelper(position);
    }
    void genericClear() override { owningSequence->eraseRange(0, owningSequence->endPosition()); }
    void genericBasicClear() override { owningSequence->basicClear(); }
    bool genericContains(ModelElement const& element) const override {
      T admitted = admitQuietly(element);
      return admitted && owningSequence->collectionContainsCheck(admitted);
    }
    ModelElement genericAt(unsigned long index) override {
      collections::checkIndexBelow(index, owningSequence->size(), "genericAt");
      return collections::untyped(owningSequence->resolvedAt(index));
    }
    void genericInsert(ModelElement const& element, unsigned long index) override {
      T admitted = admit(element);
      if (!admitted) return;
      collections::checkIndexAtMost(index, owningSequence->size(), "genericInsert");
      owningSequence->insertAtHelper(index, admitted);
    }
    void genericReplace(ModelElement const& element, unsigned long index) override {
      T admitted = admit(element);
      if (!admitted) return;
      collections::checkIndexBelow(index, owningSequence->size(), "genericReplace");
      owningSequence->setAtChecked(index, admitted);
    }
    void genericRemoveAt(unsigned long index) override {
      collections::checkIndexBelow(index, owningSequence->size(), "genericRemoveAt");
      owningSequence->removeAtHelper(index);
    }
    std::int32_t genericIndexOf(ModelElement const& element) const override {
      T admitted = admitQuietly(element);
      if (!admitted) return -1;
      auto const position = owningSequence->scanFor(admitted.get());
      return position == owningSequence->endPosition() ? -1 : static_cast<std::int32_t>(position);
    }

   private:
    static T admit(ModelElement const& element) { return collections::admitElement<T>(element); }
    static T admitQuietly(ModelElement const& element) { return collections::admitElementQuietly<T>(element); }

    ElementSequence* owningSequence;
  };

 private:
  bool m_unique;
  std::unique_ptr<SaturatedBloomFilter> m_filter;
  // Part of the sequence, so that a sequence (and every undo snapshot of one) is one allocation
  // fewer.
  GenericSequence m_generic{this};
};

// --- definitions -----------------------------------------------------------------------------

template <class T>
void ElementSequence<T>::recordInverseAdd(ModelElementImpl const* element) const {
  if (EventLog* log = collections::recordingLog(this->getOwner()))
    log->record(ModelEvent::Kind::Link, element->getUuid(), -1,
                "inverseAdd:" + this->getOppositeProperty()->getNameNarrow());
}

template <class T>
void ElementSequence<T>::collectionAddElement(T const& offered) {
  if (!offered) return;
  T const element = offered;  // the caller's handle may stand in the vector, which may grow
  this->checkCompatibleModel(element.get());
  this->checkContainable(element.get());
  if (m_unique && collectionContainsCheck(element)) return;
  typename Base::Operation operation(*this);
  this->basicAdd(collections::untyped(element));
  this->linkElement(element.get());
  operation.commit();
}

template <class T>
bool ElementSequence<T>::collectionContainsCheck(T const& element) const {
  if (!element || element->isProxy()) return false;
  meta::PropertyImpl* opposite = this->getOppositeProperty();
  // Without an owner nothing can name it: the shortcut would compare two nulls, so scan instead.
  if (opposite != nullptr && opposite->getValueFlags() == VALUE_SINGLE && this->getOwner() != nullptr) {
    // The single-valued end of a containment is the element's container link, which names a
    // container that is alive: asked directly, without boxing the end's value.
    if (this->isComposite())
      return element->container() == this->getOwner() &&
             element->containmentFeaturePointer() == this->getCollectionProperty().get() && this->getOwner()->isAlive();
    Value const value =
        element->getPropertyValue(meta::Property(opposite), ModelElementImpl::ReflectionPrivateTag::PUBLIC_ACCESS);
    ModelElement const other = value.getValue<ModelElement>();
    return other.get() == this->getOwner();
  }
  if (m_filter && !m_filter->contains(element->getUuid())) return false;
  return scanFor(element.get()) != endPosition();
}

template <class T>
void ElementSequence<T>::setAtChecked(Position position, T const& element) {
  checkPosition(position, "setAtChecked");
  if (holdsProxy(position)) resolveSlot(position);
  if (this->m_elements[position].get() == element.get()) return;
  if (!element) reportException(vx0::messages::CannotAddNonExistentObject());
  if (m_unique && collectionContainsCheck(element)) reportException(vx0::messages::CannotAddSecondObject());
  basicSet(position, collections::untyped(element));
}

template <class T>
typename ElementSequence<T>::Position ElementSequence<T>::insertAtHelper(Position position, T const& offered) {
  if (!offered) return endPosition();
  T const element = offered;  // the caller's handle may stand in the vector, which may grow
  collections::checkIndexAtMost(position, this->m_elements.size(), "insertAtHelper");
  this->checkCompatibleModel(element.get());
  this->checkContainable(element.get());
  if (m_unique) {
    Position const existing = scanFor(element.get());
    if (existing != endPosition()) return existing;
  }
  typename Base::Operation operation(*this);
  operation.modifying();
  reserveFirstSlots();
  bool const journaled = this->beginEdit();
  this->m_elements.insert(this->m_elements.begin() + static_cast<std::ptrdiff_t>(position), element);
  if (journaled) this->noteEdit(Base::slotEdit(CollectionEdit::Kind::Insert, position, collections::untyped(element)));
  this->linkElement(element.get());
  if (m_filter && !element->isProxy()) m_filter->add(element->getUuid());
  operation.commit();
  return position;
}

template <class T>
void ElementSequence<T>::basicAdd(ModelElement const& element) {
  // A handle that holds nothing of T's kind would make a slot that every reader trips over.
  T typed = collections::typedHandle<T>(element);
  if (!typed.get()) return;
  typename Base::Operation operation(*this);
  operation.modifying();
  reserveFirstSlots();
  bool const journaled = this->beginEdit();
  this->m_elements.push_back(std::move(typed));
  if (journaled)
    this->noteEdit(Base::slotEdit(CollectionEdit::Kind::Insert, this->m_elements.size() - 1,
                                  collections::untyped(this->m_elements.back())));
  if (m_filter) m_filter->add(element->getUuid());
  operation.commit();
}

template <class T>
void ElementSequence<T>::basicSet(Position slot, ModelElement const& element) {
  checkPosition(slot, "basicSet");
  T incoming = collections::typedHandle<T>(element);
  if (!incoming.get()) reportException(vx0::messages::CannotAddNonExistentObject());
  if (this->m_elements[slot].get() == incoming.get()) return;  // linking and unlinking itself would cut it loose
  this->checkCompatibleModel(incoming.get());
  this->checkContainable(incoming.get());
  typename Base::Operation operation(*this);
  operation.modifying();
  if (holdsProxy(slot)) resolveSlot(slot);
  T const outgoing = this->m_elements[slot];
  // The slot's proxy stood for the new element itself: it is in place already.
  if (outgoing.get() == incoming.get()) {
    operation.commit();
    return;
  }
  ModelElementImpl* owner = this->getOwner();
  if (owner != nullptr) {
    if (meta::PropertyImpl* oppositeImpl = this->getOppositeProperty()) {
      meta::Property const opposite(oppositeImpl);
      ModelElement const ownerHandle(owner);
      if (!incoming->isProxy()) {
        recordInverseAdd(incoming.get());
        incoming->inverseAdd(ownerHandle, opposite);
      }
      if (!outgoing->isProxy() && !listedOutside(outgoing.get(), slot, slot + 1)) this->unlinkElement(outgoing.get());
    } else if (this->isComposite()) {
      owner->_setContainedByThis(incoming.get(), this->getCollectionProperty());
      if (!listedOutside(outgoing.get(), slot, slot + 1)) this->unlinkElement(outgoing.get());
    }
  }
  if (m_filter) {
    if (!outgoing->isProxy()) m_filter->remove(outgoing->getUuid());
    if (!incoming->isProxy()) m_filter->add(incoming->getUuid());
  }
  // The upkeep may have moved slots; store where the old element now stands.
  Position target = slot;
  if (target >= this->m_elements.size() || this->m_elements[target].get() != outgoing.get())
    target = scanFor(outgoing.get());
  if (target != endPosition()) {
    bool const journaled = this->beginEdit();
    this->m_elements[target] = incoming;
    if (journaled)
      this->noteEdit(Base::slotEdit(CollectionEdit::Kind::Set, target, collections::untyped(incoming),
                                    collections::untyped(outgoing)));
  }
  operation.commit();
}

template <class T>
void ElementSequence<T>::resolveProxyInPlace(Position slot) const {
  checkPosition(slot, "resolveProxyInPlace");
  resolveSlot(slot);
}

template <class T>
void ElementSequence<T>::resolveSlot(Position slot) const {
  T const proxy = this->m_elements[slot];
  ModelElement const result = this->resolveProxy(collections::untyped(proxy));
  // A result of another class would put an element of the wrong kind into a typed slot.
  if (!collections::conformsToElementClass<T>(result.get())) return;
  T resolved = collections::typedHandle<T>(result);
  if (!resolved || resolved->isProxy()) return;
  if (meta::PropertyImpl* opposite = this->getOppositeProperty(); opposite != nullptr && !this->isComposite()) {
    ModelElementImpl* owner = this->getOwner();
    if (owner == nullptr || !owner->_inverseContainsThis(resolved.get(), meta::Property(opposite))) return;
  }
  // Resolution may have loaded elements into this very sequence: store only into the same slot.
  if (slot < this->m_elements.size() && this->m_elements[slot].get() == proxy.get())
    this->m_elements[slot] = std::move(resolved);
}

template <class T>
T ElementSequence<T>::resolvedAt(Position position) const {
  return resolveAtIterator(position);
}

template <class T>
T const& ElementSequence<T>::resolveAtIterator(Position position) const {
  this->settle();
  checkPosition(position, "resolveAtIterator");
  return resolvedSlot(position);
}

template <class T>
typename ElementSequence<T>::Position ElementSequence<T>::findResolved(Position first, Position last,
                                                                       T const& element) const {
  for (Position i = first; i < std::min(last, this->m_elements.size()); ++i)
    if (resolvedSlot(i).get() == element.get()) return i;
  return last;
}

template <class T>
std::vector<ModelElement> ElementSequence<T>::getAllValues() const {
  this->settle();
  std::vector<ModelElement> values;
  values.reserve(this->m_elements.size());
  for (Position i = 0; i < this->m_elements.size(); ++i) {
    T const& held = resolvedSlot(i);
    if (!held->isProxy()) values.push_back(collections::untyped(held));
  }
  return values;
}

template <class T>
std::vector<ModelElement> ElementSequence<T>::getAllValuesAndProxies() const {
  this->settle();
  std::vector<ModelElement> values;
  values.reserve(this->m_elements.size());
  for (T const& held : this->m_elements) values.push_back(collections::untyped(held));
  return values;
}

template <class T>
void ElementSequence<T>::replaceProxy(ModelElement const& element, unsigned long index) {
  checkPosition(index, "replaceProxy");
  // An element that is none of T's kind stays out; the slot keeps what it holds.
  if (!collections::conformsToElementClass<T>(element.get())) return;
  T replacement = collections::typedHandle<T>(element);
  if (!replacement.get()) return;
  this->m_elements[index] = replacement;
  this->linkElement(replacement.get());
}

template <class T>
void ElementSequence<T>::resolveAll() {
  for (Position i = 0; i < this->m_elements.size(); ++i)
    if (holdsProxy(i)) resolveSlot(i);
}

template <class T>
void ElementSequence<T>::resolveLocal() {
  for (Position i = 0; i < this->m_elements.size(); ++i) {
    if (!holdsProxy(i)) continue;
    // A proxy without id cannot be told local: it stays.
    auto const id = this->m_elements[i]->getProxyId();
    if (id && !id->isForeign()) resolveSlot(i);
  }
}

template <class T>
void ElementSequence<T>::basicRemove(ModelElement const& element) {
  ModelElement const held(element);
  Position const position = scanFor(held.get());
  if (position == endPosition()) return;
  typename Base::Operation operation(*this);
  operation.modifying();
  bool const journaled = this->beginEdit();
  ModelElement const leaving = collections::untyped(this->m_elements[position]);
  this->m_elements.erase(this->m_elements.begin() + static_cast<std::ptrdiff_t>(position));
  if (journaled) this->noteEdit(Base::slotEdit(CollectionEdit::Kind::Erase, position, leaving));
  if (m_filter) m_filter->remove(held->getUuid());
  operation.commit();
}

template <class T>
bool ElementSequence<T>::basicContainsProxyTo(ModelElement const& target) {
  if (this->getOwner() == nullptr || !target) return false;
  for (Position i = 0; i < this->m_elements.size(); ++i) {
    if (!holdsProxy(i)) continue;
    T const proxy = this->m_elements[i];
    ModelElement const peeked = this->peekResolveProxy(collections::untyped(proxy));
    if (!peeked || peeked->isProxy()) continue;
    if (!collections::conformsToElementClass<T>(peeked.get())) continue;
    if (peeked.get() != target.get()) continue;
    T resolved = collections::typedHandle<T>(peeked);
    if (!resolved.get()) continue;
    if (i < this->m_elements.size() && this->m_elements[i].get() == proxy.get())
      this->m_elements[i] = std::move(resolved);
    return true;
  }
  return false;
}

template <class T>
void ElementSequence<T>::unlinkRange(Position first, Position last) {
  // The elements that stay listed outside the range, gathered once (a sequence with duplicates).
  std::unordered_set<ModelElementImpl const*> staying;
  if (!m_unique)
    for (Position i = 0; i < this->m_elements.size(); ++i)
      if (i < first || i >= last) staying.insert(this->m_elements[i].get());
  for (Position i = first; i < std::min(last, this->m_elements.size()); ++i) {
    T const held = resolvedSlot(i);
    if (staying.count(held.get()) == 0) this->unlinkElement(held.get());
    if (m_filter) m_filter->remove(held->getUuid());
  }
}

template <class T>
void ElementSequence<T>::eraseRange(Position first, Position last) {
  collections::checkIndexAtMost(last, this->m_elements.size(), "eraseRange");
  if (first > last) first = last;
  typename Base::Operation operation(*this);
  operation.modifying();
  if (this->getOppositeProperty() != nullptr || this->isComposite() || m_filter) unlinkRange(first, last);
  last = std::min(last, this->m_elements.size());
  first = std::min(first, last);
  // A short range is journaled slot by slot (as if erased one at a time at `first`), a long one
  // as a change of the whole contents.
  constexpr std::size_t kSlotBySlot = 16;
  std::size_t const count = last - first;
  bool const journaled = count != 0 && this->beginEdit(std::min(count, kSlotBySlot));
  CollectionEdit whole;
  std::vector<ModelElement> leaving;
  if (journaled && count <= kSlotBySlot) {
    leaving.reserve(count);
    for (Position i = first; i < last; ++i) leaving.push_back(collections::untyped(this->m_elements[i]));
  } else if (journaled) {
    std::vector<T> after(this->m_elements.begin(), this->m_elements.begin() + static_cast<std::ptrdiff_t>(first));
    after.insert(after.end(), this->m_elements.begin() + static_cast<std::ptrdiff_t>(last), this->m_elements.end());
    whole = this->replaceEdit(after);
  }
  this->m_elements.erase(this->m_elements.begin() + static_cast<std::ptrdiff_t>(first),
                         this->m_elements.begin() + static_cast<std::ptrdiff_t>(last));
  if (journaled && count <= kSlotBySlot) {
    for (ModelElement& element : leaving)
      this->noteEdit(Base::slotEdit(CollectionEdit::Kind::Erase, first, std::move(element)));
  } else if (journaled) {
    this->noteEdit(std::move(whole));
  }
  operation.commit();
}

template <class T>
typename ElementSequence<T>::Position ElementSequence<T>::removeAtHelper(Position position) {
  checkPosition(position, "removeAtHelper");
  typename Base::Operation operation(*this);
  operation.modifying();
  T const held = resolvedSlot(position);
  if (this->getOppositeProperty() != nullptr || this->isComposite()) {
    if (!listedOutside(held.get(), position, position + 1)) this->unlinkElement(held.get());
  }
  if (m_filter) m_filter->remove(held->getUuid());
  if (position < this->m_elements.size()) {
    bool const journaled = this->beginEdit();
    ModelElement const leaving = collections::untyped(this->m_elements[position]);
    this->m_elements.erase(this->m_elements.begin() + static_cast<std::ptrdiff_t>(position));
    if (journaled) this->noteEdit(Base::slotEdit(CollectionEdit::Kind::Erase, position, leaving));
  }
  operation.commit();
  return position;
}

template <class T>
void ElementSequence<T>::GenericSequence::genericEnsureAt(ModelElement const& element, unsigned long index) {
  T admitted = admit(element);
  if (!admitted) return;
  ElementSequence& sequence = *owningSequence;
  collections::checkIndexAtMost(index, sequence.size(), "genericEnsureAt");
  // A unique sequence that holds the element already swaps it with the slot at the index, which
  // must then exist.
  if (sequence.m_unique && index == sequence.size() && sequence.scanFor(admitted.get()) != sequence.endPosition())
    collections::checkIndexBelow(index, sequence.size(), "genericEnsureAt");
  Position const position = sequence.insertAtHelper(index, admitted);
  if (position >= sequence.size() || index >= sequence.size()) return;
  typename Base::Operation operation(sequence);
  operation.modifying();
  bool const journaled = sequence.beginEdit();
  std::swap(sequence.m_elements[position], sequence.m_elements[index]);
  if (journaled) {
    ModelElement const atPosition = collections::untyped(sequence.m_elements[position]);
    ModelElement const atIndex = collections::untyped(sequence.m_elements[index]);
    sequence.noteEdit(Base::slotEdit(CollectionEdit::Kind::Set, position, atPosition, atIndex));
    sequence.noteEdit(Base::slotEdit(CollectionEdit::Kind::Set, index, atIndex, atPosition));
  }
  operation.commit();
}

}  // namespace vx::zero
