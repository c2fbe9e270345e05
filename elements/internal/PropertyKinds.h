// The property kinds of the view element classes and the rules of each kind, written once.
//
// An element class describes each of its own properties with a small descriptor struct that
// derives from the kind's template (CRTP) and names, as static constexpr members:
//   index    the property index (inherited properties first, own ones from there on)
//   slot     the package singleton member that holds the property's meta object
//   field    the implementation's field (not for sparse values and container links)
//   old      the storage's old-value slot (not for container links)
//   pending  the builder part's pending value (not for container links)
// plus, per kind: the sparse map and default (sparse values), the opposite property's slot
// (collections, container links) and the element handle class. The descriptors of a class form a
// PropertyList in index order; the generic operations at the end of this file run the kinds'
// rules over that list, and each class hands what the list does not hold to its superclass.
//
// The order of a public change is the same for every kind: proxy guard, unchanged test, model
// check (references, containments) or circular-containment check (container links), the setter
// bracket (a transaction on the element's model), the change notice, the store, the commit. The
// upkeep calls that the framework makes back (inverseAdd, inverseRemove, the basic setters) skip
// the guard, the tests and the transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>
#include <boost/optional.hpp>

#include "collections/ElementSequence.h"
#include "collections/PrimitiveCollections.h"
#include "elements/ElementBuilders.h"
#include "elements/internal/SparseMap.h"

namespace dravik::lang::view::elements {

// The object behind a const reference, for the members that const operations keep up to date (a
// resolved proxy, a collection created on first use, a snapshot kept for later calls). Access
// through a pointer to member ignores `mutable`, so the kinds reach those fields through this.
template <class T>
T& writable(T const& object) noexcept {
  return const_cast<T&>(object);
}

// Groups of properties, for the operations that visit the properties of a class group by group:
// restoring old values (values first, then single-valued links, then collections), clearing
// links (single-valued ones, then collections) and destroying children (single containments,
// then collections).
enum class Group { Value, SingleLink, Collection };

// What every kind shares: the meta object and the identity test, the builder bit and the storage
// bit of the property.
template <class D>
struct PropertyKind {
  // Whether a builder's pending value is applied through the public setter (after the element
  // is constructed) rather than stored directly by the constructor.
  static constexpr bool appliedBySetter = false;
  // Whether an undo storage's value is put back by exchanging it with the element's (exchange),
  // which cannot fail; the kinds that restore otherwise say no.
  static constexpr bool exchangeable = false;

  static vx::zero::meta::Property const& property() { return package().*D::slot; }
  static bool is(vx::zero::meta::Property const& other) { return isSameProperty(other, property()); }
  // Whether a builder was given this property (through setOrAdd).
  static bool given(vx::zero::ModelElement::Builder const& builder) {
    auto const& bits = builder.givenProperties();
    return D::index < bits.size() && bits.test(D::index);
  }
  template <class Part>
  static bool given(Part const& part) {
    return given(part.frameworkBuilder());
  }
};

// Whether `field = value` cannot fail: by the type's own word, or for an optional of a trivially
// copyable value (whose assignment says nothing).
template <class Field, class T>
constexpr bool kStoreCannotFail = std::is_nothrow_assignable_v<Field&, T const&>;
template <class U>
constexpr bool kStoreCannotFail<boost::optional<U>, boost::optional<U>> = std::is_trivially_copyable_v<U>;

// The old value of a property stored in one field of the element is a plain copy of that field.
template <class D>
struct FieldSnapshot : PropertyKind<D> {
  // A setter's notice before it stores `value` into the field as its last step: when that store
  // cannot fail, the setter's bracket keeps no old value of the field, which it would only drop
  // at its commit (ModelElementImpl::notifyModifyingBeforeFinalStore).
  template <class Self, class T>
  static void noticeBeforeStore(Self& self, T const&) {
    if constexpr (kStoreCannotFail<std::remove_cvref_t<decltype(self.*D::field)>, T>)
      self.notifyModifyingBeforeFinalStore(D::index);
    else
      self.notifyModifyingOwnProperty(D::index);
  }

  static constexpr bool exchangeable = true;

  template <class Self, class Storage>
  static void copyValue(Self const& self, Storage& storage) {
    storage.*D::old = self.*D::field;
  }
  template <class Self, class Storage>
  static void restore(Self& self, Storage const& storage) {
    self.*D::field = storage.*D::old;
  }
  template <class Self, class Storage>
  static void exchange(Self& self, Storage& storage) noexcept {
    using std::swap;
    swap(self.*D::field, storage.*D::old);
  }
};

// --- value property ------------------------------------------------------------------------
// A field holding a value of a value type. Unchanged means equal by the value type's equality
// (a NaN component is never equal, so such a value always counts as a change).
template <class D>
struct ValueProperty : FieldSnapshot<D> {
  static constexpr Group group = Group::Value;

  template <class Self>
  static auto const& get(Self const& self) {
    return self.*D::field;
  }
  template <class Self, class T>
  static void set(Self& self, T const& value) {
    guardProxy(self);
    if (value == self.*D::field) return;
    SetterBracket bracket(self);
    FieldSnapshot<D>::noticeBeforeStore(self, value);
    self.*D::field = value;
    bracket.commit();
  }

  template <class Self>
  static bool reflectHas(Self const&, Tag const&) {
    return true;
  }
  template <class Self>
  static vx::zero::Value reflectGet(Self const& self, Tag const&) {
    return box(get(self));
  }
  template <class Self>
  static bool reflectSet(Self& self, vx::zero::Value const& value, Tag const&) {
    using T = std::remove_cvref_t<decltype(self.*D::field)>;
    set(self, value.template getValue<T>());
    return true;
  }

  template <class Storage>
  static vx::zero::Value oldValue(Storage const& storage, Tag const&) {
    return box(storage.*D::old);
  }
  template <class Storage, class Self>
  static bool unchanged(Storage const& storage, Self const& self) {
    return storage.*D::old == self.*D::field;
  }

  template <class Part>
  static int builderSet(Part& part, vx::zero::Value const& value) {
    using T = std::remove_cvref_t<decltype(part.*D::pending)>;
    part.*D::pending = value.template getValue<T>();
    return D::index;
  }
  // The pending value when given, the zero value otherwise; the constructor stores it directly.
  template <class Part>
  static auto pendingValue(Part const& part) {
    using T = std::remove_cvref_t<decltype(part.*D::pending)>;
    return PropertyKind<D>::given(part) ? part.*D::pending : T{};
  }

 private:
  template <class T>
  static vx::zero::Value box(T const& value) {
    return values::makeSingleValue<T>(PropertyKind<D>::property()->getType(), value);
  }
};

// --- optional value property ---------------------------------------------------------------
// A field holding an optional value. Unchanged: both unset, or both set and equal. An unset
// value reads as the empty value of the property's type.
template <class D>
struct OptionalValueProperty : FieldSnapshot<D> {
  static constexpr Group group = Group::Value;

  template <class Self>
  static auto const& get(Self const& self) {
    return self.*D::field;
  }
  template <class Self, class Optional>
  static void set(Self& self, Optional const& value) {
    guardProxy(self);
    if (same(value, self.*D::field)) return;
    SetterBracket bracket(self);
    FieldSnapshot<D>::noticeBeforeStore(self, value);
    self.*D::field = value;
    bracket.commit();
  }

  template <class Self>
  static bool reflectHas(Self const& self, Tag const&) {
    return static_cast<bool>(self.*D::field);
  }
  template <class Self>
  static vx::zero::Value reflectGet(Self const& self, Tag const&) {
    return box(self.*D::field, false);
  }
  template <class Self>
  static bool reflectSet(Self& self, vx::zero::Value const& value, Tag const&) {
    set(self, unbox<std::remove_cvref_t<decltype(self.*D::field)>>(value));
    return true;
  }

  template <class Storage>
  static vx::zero::Value oldValue(Storage const& storage, Tag const&) {
    return box(storage.*D::old, true);
  }
  template <class Storage, class Self>
  static bool unchanged(Storage const& storage, Self const& self) {
    return same(storage.*D::old, self.*D::field);
  }

  template <class Part>
  static int builderSet(Part& part, vx::zero::Value const& value) {
    part.*D::pending = unbox<std::remove_cvref_t<decltype(part.*D::pending)>>(value);
    return D::index;
  }
  // The pending value when given and set; unset otherwise.
  template <class Part>
  static auto pendingValue(Part const& part) {
    using Optional = std::remove_cvref_t<decltype(part.*D::pending)>;
    return PropertyKind<D>::given(part) ? part.*D::pending : Optional();
  }

 private:
  template <class Optional>
  static bool same(Optional const& a, Optional const& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
  }
  // A set value as a single value checked as the value type (or, for old values, as the
  // optional type); an unset one as the empty value of the property's type.
  template <class Optional>
  static vx::zero::Value box(Optional const& value, bool checkAsOptional) {
    using T = typename Optional::value_type;
    vx::zero::meta::Type type = PropertyKind<D>::property()->getType();
    if (!value) return values::makeEmptyValue(std::move(type));
    vx::zero::Value single{vx::zero::ValueMeta(std::move(type), vx::zero::ValueMeta::KIND_SINGLE)};
    single.setPayload(*value);
    if (checkAsOptional)
      single.template checkCompatible<Optional>();
    else
      single.template checkCompatible<T>();
    return single;
  }
  // A single value through the value type's read, anything else through the optional's (which
  // gives unset for an empty value).
  template <class Optional>
  static Optional unbox(vx::zero::Value const& value) {
    using T = typename Optional::value_type;
    if (value.kind == vx::zero::ValueMeta::KIND_SINGLE) return Optional(value.template getValue<T>());
    return value.template getValue<Optional>();
  }
};

// What the kinds held in a process-wide map share: the element's bit that tells whether the map
// has its entry (ElementImpl::outsideEntryBits, bit D::index). The bit is set whenever the entry
// exists (after it was made, cleared after it went), so an element whose bit is clear is read
// without taking the map's lock. A set bit only sends the read to the map.
template <class D>
struct OutsideEntry : PropertyKind<D> {
  static constexpr std::uint8_t bit() {
    static_assert(D::index < 8, "a property held in a process-wide map needs an index below 8");
    return std::uint8_t(1u << D::index);
  }
  template <class Self>
  static bool mayHaveEntry(Self const& self) noexcept {
    return (self.outsideEntryBits() & bit()) != 0;
  }
  template <class Self>
  static void noteEntry(Self const& self, bool made) noexcept {
    std::uint8_t const bits = self.outsideEntryBits();
    self.setOutsideEntryBits(made ? std::uint8_t(bits | bit()) : std::uint8_t(bits & ~bit()));
  }
  // The destructor's part: no entry outlives its element.
  template <class Self>
  static void forget(Self const& self) noexcept {
    if (!mayHaveEntry(self)) return;
    D::map().erase(&self);
    noteEntry(self, false);
  }
};

// --- sparse value property -----------------------------------------------------------------
// A bool or double kept in the class's process-wide map only while it differs from its default
// (D::map(), D::defaultValue). IEEE equality decides: a NaN is never equal, -0.0 equals 0.0.
template <class D>
struct SparseValueProperty : OutsideEntry<D> {
  using OutsideEntry<D>::mayHaveEntry;
  using OutsideEntry<D>::noteEntry;
  static constexpr Group group = Group::Value;
  static constexpr bool appliedBySetter = true;

  template <class Self>
  static auto get(Self const& self) {
    using T = std::remove_cv_t<decltype(D::defaultValue)>;
    return mayHaveEntry(self) ? D::map().getOr(&self, D::defaultValue) : T(D::defaultValue);
  }
  template <class Self, class T>
  static void set(Self& self, T value) {
    guardProxy(self);
    if (value == get(self)) return;
    SetterBracket bracket(self);
    self.notifyModifyingOwnProperty(D::index);
    store(self, value);
    bracket.commit();
  }
  // Erases the entry of a value equal to the default, sets it otherwise.
  template <class Self, class T>
  static void store(Self const& self, T value) {
    if (value == D::defaultValue) {
      OutsideEntry<D>::forget(self);
    } else {
      D::map().set(&self, value);
      noteEntry(self, true);
    }
  }

  template <class Self>
  static bool reflectHas(Self const&, Tag const&) {
    return true;
  }
  template <class Self>
  static vx::zero::Value reflectGet(Self const& self, Tag const&) {
    return box(get(self));
  }
  template <class Self>
  static bool reflectSet(Self& self, vx::zero::Value const& value, Tag const&) {
    set(self, value.template getValue<std::remove_cv_t<decltype(D::defaultValue)>>());
    return true;
  }

  template <class Self, class Storage>
  static void copyValue(Self const& self, Storage& storage) {
    storage.*D::old = get(self);
  }
  template <class Self, class Storage>
  static void restore(Self& self, Storage const& storage) {
    store(self, storage.*D::old);
  }
  template <class Storage>
  static vx::zero::Value oldValue(Storage const& storage, Tag const&) {
    return box(storage.*D::old);
  }
  template <class Storage, class Self>
  static bool unchanged(Storage const& storage, Self const& self) {
    return storage.*D::old == get(self);
  }

  template <class Part>
  static int builderSet(Part& part, vx::zero::Value const& value) {
    part.*D::pending = value.template getValue<std::remove_cvref_t<decltype(part.*D::pending)>>();
    return D::index;
  }
  // Given values go through the setter after construction.
  template <class Self, class Part>
  static void applyPending(Self& self, Part const& part) {
    if (PropertyKind<D>::given(part)) set(self, part.*D::pending);
  }
  template <class Part>
  static auto pendingValue(Part const& part) {
    using T = std::remove_cvref_t<decltype(part.*D::pending)>;
    return PropertyKind<D>::given(part) ? part.*D::pending : T{};
  }

 private:
  template <class T>
  static vx::zero::Value box(T value) {
    return values::makeSingleValue<T>(PropertyKind<D>::property()->getType(), value);
  }
};

// --- single-valued element links: what plain references and single containments share ---------
template <class D>
struct ElementField : FieldSnapshot<D> {
  static constexpr Group group = Group::SingleLink;

  template <class Self>
  static auto get(Self const& self) {
    return resolveField(self, writable(self).*D::field);
  }
  template <class Self>
  static bool has(Self const& self) {
    return isLive(self.*D::field);
  }
  template <class Self, class H>
  static void basicSet(Self& self, H const& handle) {
    self.*D::field = handle;
  }
  template <class Self>
  static void clear(Self& self) {
    using H = std::remove_cvref_t<decltype(self.*D::field)>;
    basicSet(self, H());
  }

  template <class Self>
  static bool reflectHas(Self const& self, Tag const&) {
    return has(self);
  }
  // With the tags that resolve nothing the field as stored (a proxy included), otherwise the
  // resolving getter's result.
  template <class Self>
  static vx::zero::Value reflectGet(Self const& self, Tag const& tag) {
    return box(staysInMemory(tag) ? self.*D::field : get(self));
  }
  // The handle from the value, then the kind's setter. With the tags that resolve nothing, a
  // stored proxy is replaced without being resolved: the setter then compares against the raw
  // field, and the proxy is dropped inside the change (after the notice), so that the old value
  // recorded for undo is the proxy. A refused change (proxy guard, model check) changes nothing.
  template <class Self>
  static bool reflectSet(Self& self, vx::zero::Value const& value, Tag const& tag) {
    using H = std::remove_cvref_t<decltype(self.*D::field)>;
    H const handle = value.template getValue<H>();
    guardProxy(self);
    H const& field = self.*D::field;
    bool const replacesProxy =
        staysInMemory(tag) && isLive(handle) && !handle->isProxy() && isLive(field) && field->isProxy();
    D::setFrom(self, handle, replacesProxy ? field : get(self));
    return true;
  }

  template <class Storage>
  static vx::zero::Value oldValue(Storage const& storage, Tag const&) {
    return box(storage.*D::old);
  }
  template <class Storage, class Self>
  static bool unchanged(Storage const& storage, Self const& self) {
    return (storage.*D::old).get() == (self.*D::field).get();
  }

  template <class Self>
  static void inverseAdd(Self& self, vx::zero::ModelElement const& element) {
    using H = std::remove_cvref_t<decltype(self.*D::field)>;
    H const handle = requireTyped<H>(element);
    self.notifyModifyingOwnProperty(D::index);
    basicSet(self, handle);
  }
  // Clears the end whatever element is named.
  template <class Self>
  static void inverseRemove(Self& self, vx::zero::ModelElement const&) {
    self.notifyModifyingOwnProperty(D::index);
    clear(self);
  }
  template <class Self>
  static void basicDisassociate(Self& self) {
    clear(self);
  }

 protected:
  template <class H>
  static vx::zero::Value box(H const& handle) {
    return makeElementValue(PropertyKind<D>::property(), handle);
  }
};

// --- plain reference -----------------------------------------------------------------------
// A counted handle without opposite and without containment.
template <class D>
struct PlainReference : ElementField<D> {
  static constexpr bool appliedBySetter = true;
  template <class Self, class H>
  static void set(Self& self, H const& handle) {
    guardProxy(self);
    setFrom(self, handle, ElementField<D>::get(self));
  }
  // The setter's steps after the proxy guard, `current` standing for the value held.
  template <class Self, class H, class Current>
  static void setFrom(Self& self, H const& handle, Current const& current) {
    if (current.get() == handle.get()) return;
    self.checkCompatibleModel(handle.get(), PropertyKind<D>::property());
    SetterBracket bracket(self);
    self.notifyModifyingOwnProperty(D::index);
    ElementField<D>::basicSet(self, handle);
    bracket.commit();
  }

  // True when the field holds `element`, or holds a proxy that the model resolves to it (without
  // loading); the field then holds the resolved element, without notice.
  template <class Self>
  static bool containsProxyTo(Self const& self, vx::zero::ModelElement const& element) {
    auto& field = writable(self).*D::field;
    if (element.get() == nullptr) return false;  // an empty field does not hold "no element"
    if (field.get() == element.get()) return true;
    if (!isLive(field) || !field->isProxy()) return false;
    vx::zero::ModelElement const peeked = vx::zero::ModelImpl::peekResolveProxy(self.getModel(), &self, untyped(field));
    if (peeked.get() == nullptr || peeked.get() != element.get()) return false;
    using H = std::remove_cvref_t<decltype(field)>;
    H typed = typedHandle<H>(peeked);
    if (!typed.get()) return false;
    field = std::move(typed);
    return true;
  }
  // Through the public setter: guard, test, transaction, notice.
  template <class Self>
  static void disassociateIncoming(Self& self) {
    using H = std::remove_cvref_t<decltype(self.*D::field)>;
    set(self, H());
  }
  // The reference is dropped; no proxy is made.
  template <class Self>
  static void convertToProxies(Self& self) {
    ElementField<D>::clear(self);
  }

  template <class Part>
  static int builderSet(Part& part, vx::zero::Value const& value) {
    using H = std::remove_cvref_t<decltype(part.*D::pending)>;
    part.*D::pending = value.template getValue<H>();
    return D::index;
  }
  template <class Self, class Part>
  static void applyPending(Self& self, Part const& part) {
    if (PropertyKind<D>::given(part)) set(self, part.*D::pending);
  }
};

// --- single containment --------------------------------------------------------------------
// A counted handle on the contained child; the child's container link is the framework's.
template <class D>
struct SingleContainment : ElementField<D> {
  template <class Self, class H>
  static void set(Self& self, H const& handle) {
    guardProxy(self);
    setFrom(self, handle, ElementField<D>::get(self));
  }
  template <class Self, class H, class Current>
  static void setFrom(Self& self, H const& handle, Current const& current) {
    if (current.get() == handle.get()) return;
    vx::zero::meta::Property const& property = PropertyKind<D>::property();
    self.checkCompatibleModel(handle.get(), property);
    // No live child enters a destroyed element, and no destroyed element becomes a child.
    if (handle.get() != nullptr) {
      vx::zero::ModelElementImpl::checkAlive(&self, "as container");
      vx::zero::ModelElementImpl::checkAlive(handle.get(), "as child");
    }
    SetterBracket bracket(self);
    self.notifyModifyingOwnProperty(D::index);
    if (auto const& old = self.*D::field; isLive(old)) vx::zero::ModelElementImpl::_basicSetUncontained(old.get());
    ElementField<D>::basicSet(self, handle);
    if (isLive(handle)) self._setContainedByThis(handle.get(), property);
    bracket.commit();
  }

  // The child is destroyed with its container: notice, recursive destruction (the child is held
  // for the length of the call, so that an upkeep call emptying the field cannot free it
  // midway), then the field is emptied.
  template <class Self>
  static void destroyContained(Self& self, bool disassociate, bool notify) {
    auto const child = self.*D::field;
    if (!isLive(child)) return;
    self.notifyModifyingOwnProperty(D::index);
    child->destroyRecursively(disassociate, false, notify);
    ElementField<D>::clear(self);
  }

  // Creates the child from `builder` in one transaction with its placing.
  template <class H, class Self>
  static H createInto(Self& self, vx::zero::ModelElement::Builder& builder, boost::uuids::uuid const& uuid) {
    vx::zero::ModelElementImpl::checkAlive(&self, "as container");  // before the child is made
    builder.setModel(self.getModel());
    SetterBracket bracket(self);
    H const child = requireTyped<H>(builder.create(uuid));
    set(self, child);
    bracket.commit();
    return child;
  }

  template <class Part>
  static int builderAdopt(Part& part, ChildBuilder& child) {
    if (!child || !builderConforms(child->getMetaClass(), PropertyKind<D>::property())) return -1;
    part.*D::pending = std::move(child);
    return D::index;
  }
  // The child of a given child builder is created after the element was announced, then placed
  // through the setter.
  template <class Self, class Part>
  static void cascade(Self& self, Part& part) {
    if (!PropertyKind<D>::given(part)) return;
    using H = std::remove_cvref_t<decltype(self.*D::field)>;
    set(self, pendingChild<H>(part));
  }
  // The child made from the pending child builder (registered with the creation's orchestrator,
  // fresh UUID); empty without one.
  template <class H, class Part>
  static H pendingChild(Part const& part) {
    ChildBuilder const& child = part.*D::pending;
    if (!child) return H();
    return requireTyped<H>(part.frameworkBuilder().createChild(*child));
  }
};

// --- container link ------------------------------------------------------------------------
// The element's own end of its container's containment (D::opposite, a many containment of the
// container class D::Container); the framework's container link holds it.
template <class D>
struct ContainerLink : PropertyKind<D> {
  static constexpr Group group = Group::SingleLink;
  static constexpr bool exchangeable = true;  // the framework's link

  static vx::zero::meta::Property const& opposite() { return package().*D::opposite; }

  template <class Self>
  static bool isContainedHere(Self const& self) {
    vx::zero::meta::PropertyImpl* const feature = self.containmentFeaturePointer();
    return feature != nullptr && feature == opposite().get();
  }
  // The container, when alive and holding the element through the opposite property; null
  // otherwise.
  template <class Self>
  static vx::zero::ModelElementImpl* liveContainer(Self const& self) {
    vx::zero::ModelElementImpl* container = self.container();
    return container == nullptr || !container->isAlive() || !isContainedHere(self) ? nullptr : container;
  }
  template <class Self>
  static auto get(Self const& self) {
    return typedHandle<typename D::Container>(liveContainer(self));
  }
  // Tests the containment feature only, not the container.
  template <class Self>
  static bool has(Self const& self) {
    return isContainedHere(self);
  }
  template <class Self, class Container>
  static void basicSet(Self& self, Container const& container) {
    self.basicSetContainer(container.get(), opposite(), D::index);
  }
  template <class Self, class Container>
  static void set(Self& self, Container const& container) {
    guardProxy(self);
    // An element that is not alive has no container (clearing it changes nothing) and takes none:
    // the container's collection passes over such an element, so neither end may name the other.
    if (container.get() == nullptr && !self.isAlive()) return;
    vx::zero::ModelElementImpl::checkAlive(&self, "a container");
    if (vx::zero::downcast<typename D::Container::Impl>(liveContainer(self)) == container.get()) return;
    // The checks that the container's collection makes when it is given the element: a container
    // of the same model, alive.
    self.checkCompatibleModel(container.get(), PropertyKind<D>::property());
    vx::zero::ModelElementImpl::checkAlive(container.get(), "as container");
    self.checkCircularContainment(static_cast<vx::zero::ModelElementImpl const*>(container.get()));
    SetterBracket bracket(self);
    if (container.get() != nullptr) self._prepareLinkInto(*container.get(), opposite());
    self.notifyModifyingOwnProperty(D::index);
    if (!self.isTopLevel()) self.makeUncontained();
    basicSet(self, container);
    self._inverseAddThis(container.get(), opposite(), true);
    bracket.commit();
  }

  template <class Self>
  static bool reflectHas(Self const& self, Tag const&) {
    return static_cast<bool>(get(self));
  }
  template <class Self>
  static vx::zero::Value reflectGet(Self const& self, Tag const&) {
    return makeElementValue(PropertyKind<D>::property(), get(self));
  }
  template <class Self>
  static bool reflectSet(Self& self, vx::zero::Value const& value, Tag const&) {
    set(self, value.template getValue<typename D::Container>());
    return true;
  }

  // The framework keeps the old link; the feature is passed as it is. A storage that keeps a link
  // already takes only the property's index from the call, so it is given no handles.
  template <class Self, class Storage>
  static void copyValue(Self const& self, Storage& storage) {
    if (storage.hasOldContainer()) return storage.setOldContainer(vx::zero::ModelElement(), vx::zero::meta::Property());
    vx::zero::meta::Property const feature = self.containmentFeature();
    if (feature)
      storage.setOldContainer(vx::zero::ModelElement(self.container()), feature);
    else
      storage.setOldContainer(vx::zero::ModelElement(), vx::zero::meta::Property());
  }
  template <class Storage>
  static vx::zero::Value oldValue(Storage const& storage, Tag const&) {
    using Container = typename D::Container;
    Container old;
    if (isSameProperty(storage.getOldContainmentFeature(), opposite()))
      old = typedHandle<Container>(storage.getOldContainer());
    return makeElementValue(PropertyKind<D>::property(), old);
  }

  template <class Self>
  static void inverseAdd(Self& self, vx::zero::ModelElement const& element) {
    auto const container = requireTyped<typename D::Container>(element);
    self.notifyModifyingOwnProperty(D::index);
    if (!self.isTopLevel()) self.makeUncontained();
    basicSet(self, container);
  }
  // Clears the link whatever element is named; the element does not leave its container's
  // property here (the container is the caller).
  template <class Self>
  static void inverseRemove(Self& self, vx::zero::ModelElement const&) {
    self.notifyModifyingOwnProperty(D::index);
    basicSet(self, typename D::Container());
  }
  template <class Self>
  static void basicDisassociate(Self& self) {
    basicSet(self, typename D::Container());
  }
};

// The old value of a collection property from a storage: its snapshot, an empty one made by
// `make` and kept when none was stored, so that every call gives the same collection.
template <class D, class Storage, class Make>
vx::zero::Value keptSnapshotValue(Storage const& storage, Make&& make) {
  auto& snapshot = writable(storage).*D::old;
  if (!snapshot) snapshot = std::forward<Make>(make)();
  return makeCollectionValue(PropertyKind<D>::property(), snapshot.get());
}

// --- many-valued element properties --------------------------------------------------------
// An owned ElementSequence of D::Element. D::lazy: created on first use and loaded from the data
// source (the property is sparse); otherwise created with the element (D::createEager from the
// constructors). D::containment: a containment (its children are destroyed with the element);
// otherwise a many reference. D::opposite: the element class's property pointing back, or
// nullptr.
template <class D>
struct ManyProperty : PropertyKind<D> {
  static constexpr Group group = Group::Collection;

  static vx::zero::meta::PropertyImpl* oppositeImpl() {
    if constexpr (D::opposite == nullptr)
      return nullptr;
    else
      return (package().*D::opposite).get();
  }
  // A sequence with the property's unique flag and opposite: owned by `owner` (null for an undo
  // snapshot).
  static auto makeSequence(vx::zero::ModelElementImpl* owner) {
    using Sequence = vx::zero::ElementSequence<typename D::Element>;
    vx::zero::meta::Property const& property = PropertyKind<D>::property();
    return std::make_unique<Sequence>(owner, property && property->isUnique(), property.get(), oppositeImpl());
  }
  template <class Self>
  static void createEager(Self& self) {
    self.*D::field = makeSequence(&self);
  }

  // The collection, created (and loaded) when lazy and absent; no proxy guard.
  template <class Self>
  static auto* collection(Self const& self) {
    auto& field = writable(self).*D::field;
    if (!field) {
      // Installed before it is loaded, so that loading finds the element's collection in place;
      // dropped again when loading fails, so that the next read loads again.
      field = makeSequence(&writable(self));
      try {
        vx::zero::ModelElementImpl::_loadCollectionContents(field.get());
      } catch (...) {
        field.reset();
        throw;
      }
    }
    return field.get();
  }
  // The creating accessor (get<P> and get<P>Mutable): proxy guard, also for reading.
  template <class Self>
  static auto* get(Self const& self) {
    guardProxy(self);
    return collection(self);
  }
  // Not empty when the collection exists; otherwise the data source's answer. Creates nothing.
  template <class Self>
  static bool has(Self const& self) {
    if (auto const& field = self.*D::field) return !field->empty();
    return D::lazy && dataSourceHasValues(self, PropertyKind<D>::property());
  }

  template <class Self>
  static bool reflectHas(Self const& self, Tag const& tag) {
    if (D::lazy && staysInMemory(tag) && !(self.*D::field)) return false;
    return has(self);
  }
  // A lazy collection through the creating accessor whatever the tag; an eager one as it is,
  // its proxies resolved first unless the tag resolves nothing.
  template <class Self>
  static vx::zero::Value reflectGet(Self const& self, Tag const& tag) {
    vx::zero::ElementSequence<typename D::Element>* sequence = nullptr;
    if constexpr (D::lazy) {
      sequence = get(self);
    } else {
      sequence = (self.*D::field).get();
      if (!staysInMemory(tag)) sequence->resolveAll();
    }
    return makeCollectionValue(PropertyKind<D>::property(), sequence);
  }

  // A snapshot of the live contents when has<P>, none otherwise; a collection that only the data
  // source holds is loaded first, so that the snapshot holds what the element really had. A
  // storage filled again refills the snapshot it holds.
  template <class Self, class Storage>
  static void copyValue(Self const& self, Storage& storage) {
    auto& old = storage.*D::old;
    if (!has(self) && !vx::zero::ModelImpl::derivesFromJournal(storage)) {
      old.reset();
      return;
    }
    auto* live = collection(self);
    if (vx::zero::ModelImpl::markInsteadOfCopy(storage, *live)) {  // a journal mark of the undo driver's instead
      old.reset();
      return;
    }
    if (old) return vx::zero::ModelImpl::copyOldCollection(storage, *old, *live);
    auto snapshot = makeSequence(nullptr);
    vx::zero::ModelImpl::copyOldCollection(storage, *snapshot, *live);
    old = std::move(snapshot);
  }
  // An absent snapshot stands for an empty collection: the copy is given an empty one, never
  // null. A collection that does not exist and is to stay empty is not made.
  template <class Self, class Storage>
  static void restore(Self& self, Storage const& storage) {
    auto const* snapshot = (storage.*D::old).get();
    if (snapshot == nullptr) {
      if (!(self.*D::field)) return;
      auto const empty = makeSequence(nullptr);
      vx::zero::ModelElementImpl::_basicCopyValues(collection(self), empty.get());
      return;
    }
    vx::zero::ModelElementImpl::_basicCopyValues(collection(self), snapshot);
  }
  // The snapshot, an empty one created and kept when none was stored.
  template <class Storage>
  static vx::zero::Value oldValue(Storage const& storage, Tag const&) {
    return keptSnapshotValue<D>(storage, [] { return makeSequence(nullptr); });
  }
  // Unchanged only when nothing was stored and there is nothing now, or when the snapshot and the
  // live collection each hold exactly the same one element.
  template <class Storage, class Self>
  static bool unchanged(Storage const& storage, Self const& self) {
    auto const* snapshot = (storage.*D::old).get();
    if (snapshot == nullptr) return !has(self);
    auto const* live = (self.*D::field).get();
    if (snapshot->size() != 1 || live == nullptr || live->size() != 1) return false;
    return snapshot->resolvedAt(0).get() == live->contents()[0].get();
  }

  // Notice first, then the collection (a lazy one created and loaded), then the basic add. An
  // element of another class is refused before anything changes, as for the single-valued ends.
  template <class Self>
  static void inverseAdd(Self& self, vx::zero::ModelElement const& element) {
    requireKind<typename D::Element>(element);
    self.notifyModifyingOwnProperty(D::index);
    vx::zero::ModelElementImpl::_basicAdd(collection(self), element);
  }
  // Room for the element that an inverseAdd brings next. A lazy collection that does not exist yet
  // is made here only where its loading reads nothing (the model has no data source); otherwise
  // its first use, after the notices, loads it.
  template <class Self>
  static bool makeRoomForInverseAdd(Self& self) {
    if (!(self.*D::field)) {
      vx::zero::ModelImpl const* model = self.getModelImpl();
      if (model == nullptr || model->getDataSource() != nullptr) return false;
      collection(self);
    }
    (self.*D::field)->makeRoomForOneMore();
    return true;
  }
  // The collection records the removal itself; an absent one has nothing to remove. An element
  // that leaves a containment listing it more than once leaves it whole, so that no entry stays
  // behind for a child that is now contained elsewhere, or nowhere.
  template <class Self>
  static void inverseRemove(Self& self, vx::zero::ModelElement const& element) {
    auto const& field = self.*D::field;
    if (!field) return;
    std::size_t before = 0;
    do {
      before = field->size();
      vx::zero::ModelElementImpl::_basicRemove(field.get(), element);
    } while (D::containment && !field->isUnique() && field->size() < before);
  }
  template <class Self>
  static void basicDisassociate(Self& self) {
    if (auto const& field = self.*D::field) vx::zero::ModelElementImpl::_basicClear(field.get());
  }
  template <class Self>
  static void invalidate(Self& self, vx::zero::ElementImpl::InvalidationCallback hook) {
    hook(&self, (self.*D::field).get());
  }

  // Children of a containment are destroyed from a snapshot (proxies are only dropped; an
  // element listed twice is destroyed once), then the collection is emptied without notice.
  template <class Self>
  static void destroyContained(Self& self, bool disassociate, bool notify) {
    if constexpr (D::containment) {
      auto const& field = self.*D::field;
      if (!field) return;
      std::vector<vx::zero::ModelElement> const children = field->getAllValuesAndProxies();
      for (vx::zero::ModelElement const& child : children)
        if (child && !child->isProxy()) child->destroyRecursively(disassociate, false, notify);
      vx::zero::ModelElementImpl::_basicClear(field.get());
    }
  }

  // Creates the child from `builder` in one transaction with its adding.
  template <class H, class Self>
  static H createInto(Self& self, vx::zero::ModelElement::Builder& builder, boost::uuids::uuid const& uuid) {
    vx::zero::ModelElementImpl::checkAlive(&self, "as container");  // before the child is made
    builder.setModel(self.getModel());
    SetterBracket bracket(self);
    H const child = requireTyped<H>(builder.create(uuid));
    get(self)->collectionAddElement(child);
    bracket.commit();
    return child;
  }
};

// The kinds of many-valued properties of the metamodel.
// A containment takes child builders, whose children are made after the element was announced.
template <class D>
struct ManyContainment : ManyProperty<D> {
  template <class Part>
  static int builderAdopt(Part& part, ChildBuilder& child) {
    if (!child || !builderConforms(child->getMetaClass(), PropertyKind<D>::property())) return -1;
    (part.*D::pending).push_back(std::move(child));
    return D::index;
  }
  // The children of the pending child builders, in their order, each added with the full add
  // (model check, unique rule, opposite or containment upkeep).
  template <class Self, class Part>
  static void cascade(Self& self, Part& part) {
    if (!PropertyKind<D>::given(part)) return;
    auto* sequence = ManyProperty<D>::get(self);
    auto const& children = part.*D::pending;
    if constexpr (requires { sequence->reserve(std::size_t{}); }) sequence->reserve(sequence->size() + children.size());
    for (ChildBuilder const& child : children) {
      if (!child) continue;
      sequence->collectionAddElement(requireTyped<typename D::Element>(part.frameworkBuilder().createChild(*child)));
    }
  }
};

// A many reference takes element handles from a builder, not child builders.
template <class D>
struct ManyReference : ManyProperty<D> {
  // A builder takes element handles for it, one per setOrAdd (each call appends); they are added
  // with the full add once the element is built.
  static constexpr bool appliedBySetter = true;

  template <class Part>
  static int builderSet(Part& part, vx::zero::Value const& value) {
    (part.*D::pending).push_back(value.template getValue<typename D::Element>());
    return D::index;
  }
  // The pending handles in their order, each with the full add (an empty handle is skipped, an
  // element of another model refused).
  template <class Self, class Part>
  static void applyPending(Self& self, Part const& part) {
    if (!PropertyKind<D>::given(part)) return;
    auto* sequence = ManyProperty<D>::collection(self);
    auto const& pending = part.*D::pending;
    if constexpr (requires { sequence->reserve(std::size_t{}); }) sequence->reserve(sequence->size() + pending.size());
    for (auto const& element : pending) sequence->collectionAddElement(element);
  }

  // Every element erased, first to last, as one collection change.
  template <class Self>
  static void disassociateIncoming(Self& self) {
    if (auto const& field = self.*D::field) field->eraseRange(0, field->endPosition());
  }
  template <class Self>
  static void convertToProxies(Self& self) {
    ManyProperty<D>::basicDisassociate(self);
  }
  template <class Self>
  static bool containsProxyTo(Self const& self, vx::zero::ModelElement const& element) {
    return vx::zero::ModelElementImpl::_basicContainsProxyTo((self.*D::field).get(), element);
  }
};

// --- sparse value collection ---------------------------------------------------------------
// A sequence of a value type held in the class's process-wide owning map (D::map(), a
// SparseOwningMap) and made on its first read; the element has no field for it. It has no proxy
// guard and no data source: a new sequence is empty. Its items change only through the sequence,
// each change one collection change.
template <class D>
struct SparseSequenceProperty : OutsideEntry<D> {
  using OutsideEntry<D>::mayHaveEntry;
  static constexpr Group group = Group::Collection;
  static constexpr bool appliedBySetter = true;

  // The element's sequence, made (owned by the element) on the first read.
  template <class Self>
  static auto* get(Self const& self) {
    auto* sequence = D::map().getOrMake(&self, [&] { return makeSequence(&writable(self)); });
    OutsideEntry<D>::noteEntry(self, true);
    return sequence;
  }
  // The element's sequence when it has one; makes nothing.
  template <class Self>
  static auto* peek(Self const& self) {
    using Sequence = typename D::Sequence;
    return mayHaveEntry(self) ? D::map().peek(&self) : static_cast<Sequence*>(nullptr);
  }
  // Whether the element has items; makes nothing.
  template <class Self>
  static bool has(Self const& self) {
    auto const* sequence = peek(self);
    return sequence != nullptr && !sequence->empty();
  }

  template <class Self>
  static bool reflectHas(Self const& self, Tag const&) {
    return has(self);
  }
  template <class Self>
  static vx::zero::Value reflectGet(Self const& self, Tag const&) {
    return makeCollectionValue(PropertyKind<D>::property(), get(self));
  }

  // A snapshot only of items that exist; none otherwise.
  template <class Self, class Storage>
  static void copyValue(Self const& self, Storage& storage) {
    auto const* live = peek(self);
    if (live == nullptr || live->empty()) return (storage.*D::old).reset();
    auto snapshot = makeSequence(nullptr);
    snapshot->copyValues(*live);
    storage.*D::old = std::move(snapshot);
  }
  // The snapshot's items, or none when nothing was stored; each a collection change.
  template <class Self, class Storage>
  static void restore(Self& self, Storage const& storage) {
    auto const* snapshot = (storage.*D::old).get();
    auto* live = snapshot ? get(self) : peek(self);
    if (live == nullptr) return;
    live->clear();
    if (snapshot) live->copyValues(*snapshot);
  }
  template <class Storage>
  static vx::zero::Value oldValue(Storage const& storage, Tag const&) {
    return keptSnapshotValue<D>(storage, [] { return makeSequence(nullptr); });
  }
  // A stored snapshot always counts as a change (items are not compared); without one, the
  // change is dropped when there are no items now.
  template <class Storage, class Self>
  static bool unchanged(Storage const& storage, Self const& self) {
    return !(storage.*D::old) && !has(self);
  }
  template <class Self>
  static void invalidate(Self& self, vx::zero::ElementImpl::InvalidationCallback hook) {
    if (auto* sequence = peek(self)) hook(&self, sequence);
  }

  // Each value given appends one item.
  template <class Part>
  static int builderSet(Part& part, vx::zero::Value const& value) {
    (part.*D::pending).push_back(value.template getValue<typename D::Sequence::value_type>());
    return D::index;
  }
  template <class Self, class Part>
  static void applyPending(Self& self, Part const& part) {
    if (!PropertyKind<D>::given(part)) return;
    auto* sequence = get(self);
    auto const& pending = part.*D::pending;
    sequence->reserve(sequence->size() + pending.size());
    for (auto const& item : pending) sequence->push_back(item);
  }

  // A sequence on the property, owned by `owner` (null for an undo snapshot).
  static auto makeSequence(vx::zero::ModelElementImpl* owner) {
    return std::make_unique<typename D::Sequence>(vx::zero::ModelElement::CollectionPrivateTag{}, owner,
                                                  PropertyKind<D>::property().get());
  }
};

// --- the list of a class's own properties --------------------------------------------------

template <class... P>
struct PropertyList {
  static constexpr std::size_t size = sizeof...(P);

  // f(P{}) for the property that `property` names; its answer, or false when none matches.
  template <class F>
  static bool dispatch([[maybe_unused]] vx::zero::meta::Property const& property, [[maybe_unused]] F&& f) {
    return ((P::is(property) ? f(P{}) : false) || ...);
  }
  // Whether one of the properties has index `index`.
  static constexpr bool holds([[maybe_unused]] std::uint64_t index) { return ((P::index == index) || ...); }
  // The same by property index.
  template <class F>
  static bool dispatchIndex([[maybe_unused]] std::uint64_t index, [[maybe_unused]] F&& f) {
    return ((P::index == index ? f(P{}) : false) || ...);
  }
  template <class F>
  static void forEach([[maybe_unused]] F&& f) {
    (f(P{}), ...);
  }
  // f(P{}) for the properties of one group, in index order.
  template <Group G, class F>
  static void forEachIn(F&& f) {
    forEach([&](auto p) {
      if constexpr (decltype(p)::group == G) f(p);
    });
  }
};

// --- the element operations over a property list --------------------------------------------
// Each takes the class's own list and a callable that runs the superclass's operation for what
// the list does not handle.

template <class L, class Self, class Base>
bool hasPropertyValue(Self const& self, vx::zero::meta::Property const& property, Tag const& tag, Base&& base) {
  bool answer = false;
  if (L::dispatch(property, [&](auto p) {
        answer = decltype(p)::reflectHas(self, tag);
        return true;
      }))
    return answer;
  return base();
}

template <class L, class Self, class Base>
vx::zero::Value getPropertyValue(Self const& self, vx::zero::meta::Property const& property, Tag const& tag,
                                 Base&& base) {
  vx::zero::Value answer;
  if (L::dispatch(property, [&](auto p) {
        answer = decltype(p)::reflectGet(self, tag);
        return true;
      }))
    return answer;
  return base();
}

// Collections are not set here: the framework changes them through the collection.
template <class L, class Self, class Base>
void setPropertyValue(Self& self, vx::zero::meta::Property const& property, vx::zero::Value const& value,
                      Tag const& tag, Base&& base) {
  bool const handled = L::dispatch(property, [&](auto p) {
    if constexpr (requires { decltype(p)::reflectSet(self, value, tag); })
      return decltype(p)::reflectSet(self, value, tag);
    else
      return false;
  });
  if (!handled) base();
}

template <class L, class Base>
vx::zero::meta::Property getPropertyByIndex(std::uint64_t index, Base&& base) {
  vx::zero::meta::Property answer;
  if (L::dispatchIndex(index, [&](auto p) {
        answer = decltype(p)::property();
        return true;
      }))
    return answer;
  return base();
}

template <class L, class Self, class Base>
void inverseAdd(Self& self, vx::zero::ModelElement const& element, vx::zero::meta::Property const& property,
                Base&& base) {
  bool const handled = L::dispatch(property, [&](auto p) {
    if constexpr (requires { decltype(p)::inverseAdd(self, element); }) {
      decltype(p)::inverseAdd(self, element);
      return true;
    } else {
      return false;
    }
  });
  if (!handled) base();
}

template <class L, class Self, class Base>
void inverseRemove(Self& self, vx::zero::ModelElement const& element, vx::zero::meta::Property const& property,
                   Base&& base) {
  bool const handled = L::dispatch(property, [&](auto p) {
    if constexpr (requires { decltype(p)::inverseRemove(self, element); }) {
      decltype(p)::inverseRemove(self, element);
      return true;
    } else {
      return false;
    }
  });
  if (!handled) base();
}

template <class L, class Self, class Base>
bool makeRoomForInverseAdd(Self& self, vx::zero::meta::Property const& property, Base&& base) {
  bool answer = false;
  if (L::dispatch(property, [&](auto p) {
        if constexpr (requires { decltype(p)::makeRoomForInverseAdd(self); }) {
          answer = decltype(p)::makeRoomForInverseAdd(self);
          return true;
        } else {
          return false;
        }
      }))
    return answer;
  return base();
}

template <class L, class Self, class Base>
bool inverseContainsProxyTo(Self const& self, vx::zero::ModelElement const& element,
                            vx::zero::meta::Property const& property, Base&& base) {
  bool answer = false;
  if (L::dispatch(property, [&](auto p) {
        if constexpr (requires { decltype(p)::containsProxyTo(self, element); }) {
          answer = decltype(p)::containsProxyTo(self, element);
          return true;
        } else {
          return false;
        }
      }))
    return answer;
  return base();
}

template <class L, class Self>
void disassociateIncoming(Self& self) {
  L::forEach([&](auto p) {
    if constexpr (requires { decltype(p)::disassociateIncoming(self); }) decltype(p)::disassociateIncoming(self);
  });
}

template <class L, class Self>
void basicDisassociateAll(Self& self) {
  auto clear = [&](auto p) {
    if constexpr (requires { decltype(p)::basicDisassociate(self); }) decltype(p)::basicDisassociate(self);
  };
  L::template forEachIn<Group::SingleLink>(clear);
  L::template forEachIn<Group::Collection>(clear);
}

template <class L, class Self>
void convertReferencesToProxies(Self& self) {
  L::forEach([&](auto p) {
    if constexpr (requires { decltype(p)::convertToProxies(self); }) decltype(p)::convertToProxies(self);
  });
}

// Each collection reported to the framework's hook (read afresh before each call).
template <class L, class Self>
void invalidate(Self& self) {
  L::forEach([&](auto p) {
    if constexpr (requires { decltype(p)::invalidate(self, vx::zero::ElementImpl::m_callback); }) {
      if (auto hook = vx::zero::ElementImpl::m_callback) decltype(p)::invalidate(self, hook);
    }
  });
}

template <class L, class Self>
void destroyContained(Self& self, bool disassociate, bool notify) {
  auto destroy = [&](auto p) {
    if constexpr (requires { decltype(p)::destroyContained(self, disassociate, notify); })
      decltype(p)::destroyContained(self, disassociate, notify);
  };
  L::template forEachIn<Group::SingleLink>(destroy);
  L::template forEachIn<Group::Collection>(destroy);
}

// The destructor's part for the process-wide maps.
template <class L, class Self>
void forgetSparseValues(Self const& self) noexcept {
  L::forEach([&](auto p) {
    if constexpr (requires { decltype(p)::forget(self); }) decltype(p)::forget(self);
  });
}

// The collections that are not created on first use: with the element, by both constructors.
template <class L, class Self>
void createEagerCollections(Self& self) {
  L::forEach([&](auto p) {
    if constexpr (requires { decltype(p)::lazy; }) {
      if constexpr (!decltype(p)::lazy) decltype(p)::createEager(self);
    }
  });
}

// --- undo storage ---------------------------------------------------------------------------

template <class L, class Self, class Storage, class Base>
void copyValue(Self const& self, Storage& storage, std::uint64_t index, Base&& base) {
  bool const handled = L::dispatchIndex(index, [&](auto p) {
    decltype(p)::copyValue(self, storage);
    return true;
  });
  if (!handled) base();
}

// f(P{}) for each property of the list in the order of restoring a storage: values, then
// single-valued links, then collections (container links are the framework's).
template <class L, class F>
void forEachInRestoringOrder(F&& f) {
  L::template forEachIn<Group::Value>(f);
  L::template forEachIn<Group::SingleLink>(f);
  L::template forEachIn<Group::Collection>(f);
}

template <class L, class Self, class Storage>
void copyStateFromStorage(Self& self, Storage const& storage) {
  forEachInRestoringOrder<L>([&](auto p) {
    if constexpr (requires { decltype(p)::restore(self, storage); })
      if (storage.isChanged(decltype(p)::index)) decltype(p)::restore(self, storage);
  });
}

// Whether every property of the list whose bit is set in `storage` is exchanged in place.
template <class L, class Storage>
bool exchangesInPlace(Storage const& storage) {
  bool inPlace = true;
  L::forEach([&](auto p) {
    if constexpr (!decltype(p)::exchangeable)
      if (storage.isChanged(decltype(p)::index)) inPlace = false;
  });
  return inPlace;
}

// copyStateFromStorage by exchange, in the same order.
template <class L, class Self, class Storage>
void exchangeState(Self& self, Storage& storage) noexcept {
  forEachInRestoringOrder<L>([&](auto p) {
    if constexpr (requires { decltype(p)::exchange(self, storage); })
      if (storage.isChanged(decltype(p)::index)) decltype(p)::exchange(self, storage);
  });
}

// A property answers only while its bit is set.
template <class L, class Storage, class Base>
vx::zero::Value getOldValue(Storage const& storage, vx::zero::meta::Property const& property, Tag const& tag,
                            Base&& base) {
  vx::zero::Value answer;
  if (L::dispatch(property, [&](auto p) {
        if (!storage.isChanged(decltype(p)::index)) return false;
        answer = decltype(p)::oldValue(storage, tag);
        return true;
      }))
    return answer;
  return base();
}

// Clears the bit of each property whose value ended where it began, in the order of restoring
// (values, then single-valued links, then collections); container links are the framework's to
// judge.
template <class L, class Storage, class Self>
void revertUnchanged(Storage& storage, Self const& self) {
  forEachInRestoringOrder<L>([&](auto p) {
    if constexpr (requires { decltype(p)::unchanged(storage, self); }) {
      if (storage.isChanged(decltype(p)::index) && decltype(p)::unchanged(storage, self))
        storage.setChanged(decltype(p)::index, false);
    }
  });
}

// --- builders -------------------------------------------------------------------------------

// The property index the builder part took, or -1.
template <class L, class Part>
int builderSetOrAdd(Part& part, vx::zero::meta::Property const& property, vx::zero::Value const& value) {
  int taken = -1;
  L::dispatch(property, [&](auto p) {
    if constexpr (requires { decltype(p)::builderSet(part, value); }) taken = decltype(p)::builderSet(part, value);
    return true;
  });
  return taken;
}

template <class L, class Part>
int builderSetOrAdd(Part& part, vx::zero::meta::Property const& property, ChildBuilder& child) {
  int taken = -1;
  L::dispatch(property, [&](auto p) {
    if constexpr (requires { decltype(p)::builderAdopt(part, child); }) taken = decltype(p)::builderAdopt(part, child);
    return true;
  });
  return taken;
}

// The given sparse values and references through their setters, in property order.
template <class L, class Self, class Part>
void applyPendingSetters(Self& self, Part const& part) {
  L::forEach([&](auto p) {
    if constexpr (requires { decltype(p)::applyPending(self, part); }) decltype(p)::applyPending(self, part);
  });
}

// Whether a builder part was given any property that goes through a setter.
template <class L, class Part>
bool hasPendingSetters(Part const& part) {
  bool any = false;
  L::forEach([&](auto p) {
    if constexpr (decltype(p)::appliedBySetter) any = any || decltype(p)::given(part);
  });
  return any;
}

// The children of the given child builders, containment by containment in property order.
template <class L, class Self, class Part>
void cascadeCreation(Self& self, Part& part) {
  L::forEach([&](auto p) {
    if constexpr (requires { decltype(p)::cascade(self, part); }) decltype(p)::cascade(self, part);
  });
}

}  // namespace dravik::lang::view::elements
