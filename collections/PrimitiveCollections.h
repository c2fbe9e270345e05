// Collections of plain values of the value types (Point2D, Size, Rect2D, Color):
//   PrimitiveCollection   items by value in a container (a vector or an ordered set)
//   PrimitiveSequence     insertion order, duplicates unless unique, positions through its
//                         nested SequenceInterface
//   PrimitiveSetBase/Set  ascending operator< order, no two items that compare equal
// and the collection factories of the four value types. Every change of the contents is one
// framework collection change (Operation, modifying(), change, commit()).
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <boost/container/small_vector.hpp>

#include "metamodel/Export.h"
#include "metamodel/Messages.h"
#include "metamodel/values/ValueBoxing.h"
#include "metamodel/values/ValueTypes.h"
#include "platform/vx0/MetaRegistry.h"
#include "platform/vx0/PrimitiveCollection.h"
#include "platform/vx0/ReportException.h"

namespace vx::zero {

// The qualified name under which the meta registry holds the datatype of an item type.
template <class T>
struct PrimitiveItemTraits;

#define DRAVIK_VIEW_PRIMITIVE_TYPE(QualifiedType, Name, RegistryName) \
  template <>                                                         \
  struct PrimitiveItemTraits<QualifiedType> {                         \
    static constexpr char16_t const* registryName = RegistryName;     \
  };
#include "collections/PrimitiveValueTypes.def"

template <class T>
class PrimitiveSequence;

namespace internal {

// Raises std::out_of_range naming the operation, the position and the size.
[[noreturn]] DRAVIK_VIEW_API void raisePositionOutOfRange(char const* operation, unsigned long position,
                                                          std::size_t size);

// Positions reach the sequences from scripts through the generic interface, so each one is tested
// before anything is read or changed: below the size, or up to it where an insertion may append.
inline void checkPosition(char const* operation, unsigned long position, std::size_t size, bool endAllowed) {
  if (position < size || (endAllowed && position == size)) return;
  raisePositionOutOfRange(operation, position, size);
}

// Whether a value has a field that is not a number: such a field ties with any value under
// compareWith, so the items' order is only partial while one is held.
inline bool hasUnorderedField(double value) noexcept { return value != value; }
template <class T>
bool hasUnorderedField(T const& value) noexcept {
  return std::apply([&](auto... member) { return (hasUnorderedField(value.*member) || ...); }, T::fields);
}

// Designates one item of a primitive sequence by its place. Items are read through it only:
// writing goes through the sequence, so that every change is announced.
template <class T, bool IsConst>
class SequenceIteratorPrimitive {
 public:
  using Sequence = std::conditional_t<IsConst, PrimitiveSequence<T> const, PrimitiveSequence<T>>;
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = T const*;
  using reference = T const&;

  SequenceIteratorPrimitive() noexcept = default;
  SequenceIteratorPrimitive(Sequence* sequence, std::size_t place) noexcept : m_sequence(sequence), m_place(place) {}
  // A place in a sequence that may be changed is also a place to read from.
  operator SequenceIteratorPrimitive<T, true>() const noexcept requires(!IsConst) { return {m_sequence, m_place}; }

  Sequence* sequence() const noexcept { return m_sequence; }
  std::size_t place() const noexcept { return m_place; }

  reference operator*() const { return m_sequence->values()[m_place]; }
  pointer operator->() const { return &**this; }
  reference operator[](difference_type n) const { return m_sequence->values()[m_place + n]; }

  SequenceIteratorPrimitive& operator++() noexcept {
    ++m_place;
    return *this;
  }
  SequenceIteratorPrimitive operator++(int) noexcept {
    SequenceIteratorPrimitive old = *this;
    ++m_place;
    return old;
  }
  SequenceIteratorPrimitive& operator--() noexcept {
    --m_place;
    return *this;
  }
  SequenceIteratorPrimitive operator--(int) noexcept {
    SequenceIteratorPrimitive old = *this;
    --m_place;
    return old;
  }
  SequenceIteratorPrimitive& operator+=(difference_type n) noexcept {
    m_place += n;
    return *this;
  }
  SequenceIteratorPrimitive& operator-=(difference_type n) noexcept {
    m_place -= n;
    return *this;
  }
  friend SequenceIteratorPrimitive operator+(SequenceIteratorPrimitive it, difference_type n) noexcept {
    return it += n;
  }
  friend SequenceIteratorPrimitive operator+(difference_type n, SequenceIteratorPrimitive it) noexcept {
    return it += n;
  }
  friend SequenceIteratorPrimitive operator-(SequenceIteratorPrimitive it, difference_type n) noexcept {
    return it -= n;
  }
  friend difference_type operator-(SequenceIteratorPrimitive const& a, SequenceIteratorPrimitive const& b) noexcept {
    return static_cast<difference_type>(a.m_place) - static_cast<difference_type>(b.m_place);
  }
  friend bool operator==(SequenceIteratorPrimitive const& a, SequenceIteratorPrimitive const& b) noexcept {
    return a.m_sequence == b.m_sequence && a.m_place == b.m_place;
  }
  friend std::strong_ordering operator<=>(SequenceIteratorPrimitive const& a,
                                          SequenceIteratorPrimitive const& b) noexcept {
    return a.m_place <=> b.m_place;
  }

 private:
  Sequence* m_sequence = nullptr;
  std::size_t m_place = 0;
};

}  // namespace internal

// Items of type T held by value in a Container (a vector or an ordered set of T).
template <class T, class Container>
class DRAVIK_VIEW_API PrimitiveCollection : public AbstractPrimitiveCollection {
 public:
  using value_type = T;
  using container_type = Container;

  // The registry's datatype of T (null when the metamodel is not registered).
  meta::Type getCollectionType() const override {
    return meta::MetaRegistry::getInstance()->getType(PrimitiveItemTraits<T>::registryName);
  }
  bool empty() const override { return m_values.empty(); }
  std::size_t size() const override { return m_values.size(); }
  // Copies the items of `other`, which must be a collection of the same container and item type;
  // any other collection raises "CannotCastIncompatibleTypes" and changes nothing.
  void copyContents(AbstractOwnedCollection const& other) override;
  // One change, also when the collection is empty already.
  void clear() override;
  // Every item boxed with the registry's datatype of T, in container order.
  std::vector<Value> getAllValues() const override;

  // Replaces the items by those of `other`, in its order, as one change; no unique rule applies.
  void copyValues(PrimitiveCollection const& other);
  Container const& values() const noexcept { return m_values; }

 protected:
  PrimitiveCollection(ModelElementImpl* owner, meta::PropertyImpl* property)
      : AbstractPrimitiveCollection(owner, meta::Property(property)) {}

  std::unique_ptr<State> saveState() const override { return std::make_unique<SavedItems>(m_values); }
  void restoreState(State const& state) override {
    m_values = static_cast<SavedItems const&>(state).items;
    itemsReplaced();
  }
  // Called after the container was replaced as a whole (copy, clear, rollback, undo).
  virtual void itemsReplaced() {}

  // Runs `change` as one collection change; a change that raises is rolled back by the Operation.
  // The states saved for rollback and undo hold every item.
  template <class Change>
  void applyChange(Change&& change) {
    Operation operation(*this);
    operation.modifying();
    change();
    operation.commit();
  }

  // The same for a change that `edit` describes: while it runs, `pending` names the edit, so
  // that the derived class saves only what the change touches (one item for an append), and an
  // append to N items does not copy all N for its rollback and undo.
  template <class Edit, class Change>
  void applyEdit(Edit const*& pending, Edit const& edit, Change&& change) {
    struct Pending {
      Edit const*& pending;
      ~Pending() { pending = nullptr; }
    } const scope{pending};
    pending = &edit;
    m_editApplied = false;
    Operation operation(*this);
    operation.modifying();
    change();
    m_editApplied = true;
    operation.commit();
  }

  // The item in a box; raises "CannotCastIncompatibleTypes" unless the box is a single T.
  static T itemOf(Value const& value) { return value.getValue<T>(); }
  // A single, managed box of `type` holding a heap copy of `item`, checked to be a box of T.
  static Value boxItem(meta::Type type, T const& item);

  Container m_values;
  // Whether the change under applyEdit has been made: a state saved now is the state after it.
  bool m_editApplied = false;

 private:
  struct SavedItems : State {
    explicit SavedItems(Container items) : items(std::move(items)) {}
    Container items;
  };
};

// The ordered collection of T. A unique sequence ignores, silently, any item equal (operator==) to
// one it holds; since a NaN field is never equal, such items are always taken.
template <class T>
class DRAVIK_VIEW_API PrimitiveSequence : public PrimitiveCollection<T, std::vector<T>> {
  using Base = PrimitiveCollection<T, std::vector<T>>;

 public:
  using iterator = internal::SequenceIteratorPrimitive<T, false>;
  using const_iterator = internal::SequenceIteratorPrimitive<T, true>;

  // `owner` is null for a free copy (undo storage); `property` may be null, and then the sequence
  // is not unique. The unique flag is read from the property once, here.
  PrimitiveSequence(ModelElement::CollectionPrivateTag, ModelElementImpl* owner, meta::PropertyImpl* property);
  ~PrimitiveSequence() override;

  bool isUnique() const noexcept { return m_unique; }
  // The item at `place`; raises std::out_of_range outside the sequence.
  T const& at(std::size_t place) const {
    internal::checkPosition("at", place, this->size(), false);
    return this->m_values[place];
  }
  iterator begin() noexcept { return {this, 0}; }
  iterator end() noexcept { return {this, this->size()}; }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, this->size()}; }

  // Room for `count` items ahead of a run of push_back; no change of the contents.
  void reserve(std::size_t count) { this->m_values.reserve(count); }
  // Appends `item` as one change, unless the sequence is unique and holds an equal item.
  void push_back(T const& item);
  // Removes the item at `position` as one change; the following items move down one place. The
  // result designates the same place. A position outside this sequence raises std::out_of_range.
  iterator erase(iterator const& position);

  void genericAdd(Value const& value) override { push_back(this->itemOf(value)); }
  // Removes the first equal item; nothing happens, and nothing is announced, when none is equal.
  void genericRemove(Value const& value) override;
  GenericPrimitiveInterface* getGenericInterface() const override { return &m_interface; }
  int getKind() const override { return AbstractPrimitiveCollection::KIND_SEQUENCE; }

  // Access by position to one sequence. Every position is tested against the sequence first.
  class SequenceInterface final : public GenericPrimitiveSequenceInterface {
   public:
    explicit SequenceInterface(PrimitiveSequence& sequence) noexcept : owningSequence(&sequence) {}

    PrimitiveSequence& getSequence() const noexcept { return *owningSequence; }

    // Boxed with the declared type of the collection property (the registry's datatype of T for a
    // sequence without property).
    Value genericAt(unsigned long index) override;
    void genericInsert(Value const& value, unsigned long index) override;
    // On a unique sequence an item equal to any held one, the one at `index` included, is ignored.
    void genericReplace(Value const& value, unsigned long index) override;
    void genericRemoveAt(unsigned long index) override;
    // Raises "CannotCastIncompatibleTypes" for a box that is not a single T.
    std::int32_t genericIndexOf(Value const& value) const override;

   private:
    PrimitiveSequence* owningSequence;  // neither owned nor counted
  };

 private:
  // The place of the first item equal to `item`, or size() when none is.
  std::size_t findEqual(T const& item) const;
  bool holdsEqual(T const& item) const { return findEqual(item) != this->size(); }

  // A change that leaves the items before `place` as they are.
  struct Splice {
    std::size_t place;
  };
  // The items from `place` to the end; restoring puts them in place of whatever stands there,
  // so a state restores the same items whichever version of the tail it finds. A tail of one item
  // (that of an append, after it) is held without an allocation of its own.
  struct TailState : AbstractOwnedCollection::State {
    using Items = boost::container::small_vector<T, 1>;
    TailState(std::size_t place, Items items) : place(place), items(std::move(items)) {}
    std::size_t place;
    Items items;
  };
  template <class Change>
  void applySplice(Splice const& splice, Change&& change) {
    this->applyEdit(m_splice, splice, std::forward<Change>(change));
  }
  std::unique_ptr<AbstractOwnedCollection::State> saveState() const override;
  void restoreState(AbstractOwnedCollection::State const& state) override;

  // Part of the sequence (made with it, never replaced), so that a sequence is one allocation
  // fewer; handed out by the const getGenericInterface like the rest of its state.
  mutable SequenceInterface m_interface{*this};
  bool m_unique;
  Splice const* m_splice = nullptr;  // the change under way, while applySplice runs
};

// Set rules over an ordered Container: items that compare equal (compareWith 0, a NaN field
// tying with anything) are one item. Adding and removing are one change each, also when nothing
// changes. While the set holds an item with a NaN field, or the offered item has one, the order
// is only partial and a search of the tree could miss a tie or meet an item that does not tie,
// so the tie is then looked for item by item: an item is refused exactly when one held item ties
// with it, and removal takes exactly the item that ties.
template <class T, class Container>
class DRAVIK_VIEW_API PrimitiveSetBase : public PrimitiveCollection<T, Container> {
 public:
  void genericAdd(Value const& value) override;
  void genericRemove(Value const& value) override;
  int getKind() const override { return AbstractPrimitiveCollection::KIND_SET; }

 protected:
  using PrimitiveCollection<T, Container>::PrimitiveCollection;
  void itemsReplaced() override;

 private:
  // The held item that ties with `item`, or end().
  typename Container::const_iterator findTie(T const& item) const;
  void insertItem(T const& item);
  void eraseItem(typename Container::const_iterator held);

  // One change of the set: `item` goes in, goes out, or nothing changes.
  enum class ItemChange { None, Insert, Erase };
  struct ItemEdit {
    ItemChange change;
    T item;
  };
  // What restoring brings back: the item put in, taken out, or nothing.
  struct ItemState : AbstractOwnedCollection::State {
    ItemState(ItemChange change, T const& item) : change(change), item(item) {}
    ItemChange change;
    T item;
  };
  template <class Change>
  void applyItemEdit(ItemEdit const& edit, Change&& change) {
    this->applyEdit(m_edit, edit, std::forward<Change>(change));
  }
  std::unique_ptr<AbstractOwnedCollection::State> saveState() const override;
  void restoreState(AbstractOwnedCollection::State const& state) override;

  std::size_t m_itemsWithUnorderedFields = 0;
  ItemEdit const* m_edit = nullptr;  // the change under way, while applyItemEdit runs
};

// The unordered collection of T, kept in ascending operator< order. It has no generic interface.
template <class T>
class DRAVIK_VIEW_API PrimitiveSet : public PrimitiveSetBase<T, std::set<T>> {
 public:
  PrimitiveSet(ModelElement::CollectionPrivateTag, ModelElementImpl* owner, meta::PropertyImpl* property)
      : PrimitiveSetBase<T, std::set<T>>(owner, property) {}
};

// The collection a value-type property keeps its items in: a sequence for an ordered property
// (unique as the property is), a set otherwise (a null property included).
template <class T>
AbstractOwnedCollection* createPrimitiveCollection(ModelElement const& owner, meta::Property const& property) {
  if (property && property->isOrdered())
    return new PrimitiveSequence<T>(ModelElement::CollectionPrivateTag{}, owner.get(), property.get());
  return new PrimitiveSet<T>(ModelElement::CollectionPrivateTag{}, owner.get(), property.get());
}

// --- template definitions --------------------------------------------------------------------

template <class T, class Container>
Value PrimitiveCollection<T, Container>::boxItem(meta::Type type, T const& item) {
  return dravik::lang::view::values::makeSingleValue<T>(std::move(type), item);
}

template <class T, class Container>
void PrimitiveCollection<T, Container>::copyContents(AbstractOwnedCollection const& other) {
  auto const* source = dynamic_cast<PrimitiveCollection const*>(&other);
  if (source == nullptr) {
    std::u16string offered;
    if (auto const* primitive = dynamic_cast<AbstractPrimitiveCollection const*>(&other))
      if (meta::Type type = primitive->getCollectionType()) offered = type->getQualifiedName();
    reportException(vx0::messages::CannotCastIncompatibleTypes(offered));
  }
  copyValues(*source);
}

template <class T, class Container>
void PrimitiveCollection<T, Container>::copyValues(PrimitiveCollection const& other) {
  Container copy = other.m_values;
  applyChange([&] {
    m_values = std::move(copy);
    itemsReplaced();
  });
}

template <class T, class Container>
void PrimitiveCollection<T, Container>::clear() {
  applyChange([&] {
    m_values.clear();
    itemsReplaced();
  });
}

// Without the registry's datatype of T the items cannot be boxed: the check of the first box
// raises "CannotCastIncompatibleTypes" rather than report a collection with items as empty.
template <class T, class Container>
std::vector<Value> PrimitiveCollection<T, Container>::getAllValues() const {
  std::vector<Value> result;
  meta::Type const type = getCollectionType();
  result.reserve(m_values.size());
  for (T const& item : m_values) result.push_back(boxItem(type, item));
  return result;
}

template <class T>
PrimitiveSequence<T>::PrimitiveSequence(ModelElement::CollectionPrivateTag, ModelElementImpl* owner,
                                        meta::PropertyImpl* property)
    : Base(owner, property), m_unique(property != nullptr && property->isUnique()) {}

template <class T>
PrimitiveSequence<T>::~PrimitiveSequence() = default;

template <class T>
std::size_t PrimitiveSequence<T>::findEqual(T const& item) const {
  std::size_t place = 0;
  while (place < this->m_values.size() && !(this->m_values[place] == item)) ++place;
  return place;
}

template <class T>
void PrimitiveSequence<T>::push_back(T const& item) {
  if (m_unique && holdsEqual(item)) return;
  applySplice({this->size()}, [&] { this->m_values.push_back(item); });
}

template <class T>
typename PrimitiveSequence<T>::iterator PrimitiveSequence<T>::erase(iterator const& position) {
  std::size_t const place = position.place();
  if (position.sequence() != this || place >= this->size())
    internal::raisePositionOutOfRange("erase", place, this->size());
  applySplice({place}, [&] { this->m_values.erase(this->m_values.begin() + static_cast<std::ptrdiff_t>(place)); });
  return iterator(this, place);
}

template <class T>
std::unique_ptr<AbstractOwnedCollection::State> PrimitiveSequence<T>::saveState() const {
  if (m_splice == nullptr) return Base::saveState();
  std::size_t const place = std::min(m_splice->place, this->size());
  return std::make_unique<TailState>(
      place,
      typename TailState::Items(this->m_values.begin() + static_cast<std::ptrdiff_t>(place), this->m_values.end()));
}

template <class T>
void PrimitiveSequence<T>::restoreState(AbstractOwnedCollection::State const& state) {
  auto const* tail = dynamic_cast<TailState const*>(&state);
  if (tail == nullptr) return Base::restoreState(state);
  std::vector<T>& items = this->m_values;
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(std::min(tail->place, items.size())), items.end());
  items.insert(items.end(), tail->items.begin(), tail->items.end());
}

template <class T>
void PrimitiveSequence<T>::genericRemove(Value const& value) {
  T const item = this->itemOf(value);
  std::size_t const place = findEqual(item);
  if (place == this->size()) return;
  erase(iterator(this, place));
}

template <class T>
Value PrimitiveSequence<T>::SequenceInterface::genericAt(unsigned long index) {
  PrimitiveSequence& sequence = *owningSequence;
  internal::checkPosition("genericAt", index, sequence.size(), false);
  meta::Property const& property = sequence.getCollectionProperty();
  meta::Type type = property ? meta::Type(property->getType()) : sequence.getCollectionType();
  return Base::boxItem(std::move(type), sequence.m_values[index]);
}

template <class T>
void PrimitiveSequence<T>::SequenceInterface::genericInsert(Value const& value, unsigned long index) {
  PrimitiveSequence& sequence = *owningSequence;
  T const item = Base::itemOf(value);
  internal::checkPosition("genericInsert", index, sequence.size(), true);
  if (sequence.m_unique && sequence.holdsEqual(item)) return;
  sequence.applySplice(
      {index}, [&] { sequence.m_values.insert(sequence.m_values.begin() + static_cast<std::ptrdiff_t>(index), item); });
}

template <class T>
void PrimitiveSequence<T>::SequenceInterface::genericReplace(Value const& value, unsigned long index) {
  PrimitiveSequence& sequence = *owningSequence;
  T const item = Base::itemOf(value);
  internal::checkPosition("genericReplace", index, sequence.size(), false);
  if (sequence.m_unique && sequence.holdsEqual(item)) return;
  sequence.applySplice({index}, [&] { sequence.m_values[index] = item; });
}

template <class T>
void PrimitiveSequence<T>::SequenceInterface::genericRemoveAt(unsigned long index) {
  PrimitiveSequence& sequence = *owningSequence;
  internal::checkPosition("genericRemoveAt", index, sequence.size(), false);
  sequence.erase(iterator(&sequence, index));
}

template <class T>
std::int32_t PrimitiveSequence<T>::SequenceInterface::genericIndexOf(Value const& value) const {
  PrimitiveSequence const& sequence = *owningSequence;
  std::size_t const place = sequence.findEqual(Base::itemOf(value));
  return place == sequence.size() ? -1 : static_cast<std::int32_t>(place);
}

template <class T, class Container>
typename Container::const_iterator PrimitiveSetBase<T, Container>::findTie(T const& item) const {
  Container const& items = this->m_values;
  if (m_itemsWithUnorderedFields == 0 && !internal::hasUnorderedField(item)) return items.find(item);
  auto it = items.begin();
  while (it != items.end() && it->compareWith(item) != 0) ++it;
  return it;
}

template <class T, class Container>
void PrimitiveSetBase<T, Container>::insertItem(T const& item) {
  this->m_values.insert(item);
  if (internal::hasUnorderedField(item)) ++m_itemsWithUnorderedFields;
}

template <class T, class Container>
void PrimitiveSetBase<T, Container>::eraseItem(typename Container::const_iterator held) {
  bool const lastUnordered = internal::hasUnorderedField(*held) && --m_itemsWithUnorderedFields == 0;
  this->m_values.erase(held);
  // Items placed while a NaN item stood in the tree may sit out of their order; rebuilt from
  // the items alone, the tree can be searched again.
  if (lastUnordered) this->m_values = Container(this->m_values.begin(), this->m_values.end());
}

template <class T, class Container>
void PrimitiveSetBase<T, Container>::genericAdd(Value const& value) {
  T const item = this->itemOf(value);
  bool const inserting = findTie(item) == this->m_values.end();
  applyItemEdit({inserting ? ItemChange::Insert : ItemChange::None, item}, [&] {
    if (inserting) insertItem(item);
  });
}

template <class T, class Container>
void PrimitiveSetBase<T, Container>::genericRemove(Value const& value) {
  T const item = this->itemOf(value);
  auto const tie = findTie(item);
  if (tie == this->m_values.end()) return applyItemEdit({ItemChange::None, item}, [] {});
  applyItemEdit({ItemChange::Erase, *tie}, [&] { eraseItem(tie); });
}

// Before the change a restore undoes it, after the change a restore makes it again.
template <class T, class Container>
std::unique_ptr<AbstractOwnedCollection::State> PrimitiveSetBase<T, Container>::saveState() const {
  if (m_edit == nullptr) return PrimitiveCollection<T, Container>::saveState();
  ItemChange change = m_edit->change;
  if (!this->m_editApplied && change != ItemChange::None)
    change = change == ItemChange::Insert ? ItemChange::Erase : ItemChange::Insert;
  return std::make_unique<ItemState>(change, m_edit->item);
}

template <class T, class Container>
void PrimitiveSetBase<T, Container>::restoreState(AbstractOwnedCollection::State const& state) {
  auto const* saved = dynamic_cast<ItemState const*>(&state);
  if (saved == nullptr) return PrimitiveCollection<T, Container>::restoreState(state);
  if (m_edit != nullptr && !this->m_editApplied) return;  // the change under way was not made
  // The set holds no two items that tie, so the item that ties with the saved one is that item.
  auto const held = findTie(saved->item);
  if (saved->change == ItemChange::Insert && held == this->m_values.end()) insertItem(saved->item);
  if (saved->change == ItemChange::Erase && held != this->m_values.end()) eraseItem(held);
}

template <class T, class Container>
void PrimitiveSetBase<T, Container>::itemsReplaced() {
  m_itemsWithUnorderedFields = 0;
  for (T const& item : this->m_values)
    if (internal::hasUnorderedField(item)) ++m_itemsWithUnorderedFields;
}

}  // namespace vx::zero

// The instances live in the library.
#define DRAVIK_VIEW_PRIMITIVE_TYPE(QualifiedType, Name, RegistryName)                             \
  extern template class vx::zero::PrimitiveCollection<QualifiedType, std::vector<QualifiedType>>; \
  extern template class vx::zero::PrimitiveSequence<QualifiedType>;                               \
  extern template class vx::zero::PrimitiveCollection<QualifiedType, std::set<QualifiedType>>;    \
  extern template class vx::zero::PrimitiveSetBase<QualifiedType, std::set<QualifiedType>>;       \
  extern template class vx::zero::PrimitiveSet<QualifiedType>;
#include "collections/PrimitiveValueTypes.def"

namespace dravik::lang::view {

// The collection factories of the value types, registered with their datatypes: an ordered
// property gets a PrimitiveSequence (unique as the property is), any other an empty PrimitiveSet.
// The caller owns the result.
#define DRAVIK_VIEW_PRIMITIVE_TYPE(QualifiedType, Name, RegistryName)                              \
  vx::zero::AbstractOwnedCollection* create##Name##Collection(vx::zero::ModelElement const& owner, \
                                                              vx::zero::meta::Property const& property);
#include "collections/PrimitiveValueTypes.def"

}  // namespace dravik::lang::view
