// The members every element implementation and its undo storage have, defined once (their
// declarations are in ElementDeclarations.h):
// the virtual operations that the framework calls (reflection, upkeep, destruction, undo), each
// running the kinds' rules over the class's own property list (PropertyKinds.h) and handing what
// the list does not hold to the superclass's implementation; and the static parts of the handle
// (create, the identity token).
//
// An implementation class X provides, for these macros:
//   using Base = <superclass implementation>;   the framework's element base for a root class
//   struct Properties;                          its descriptors, `using List = PropertyList<...>`
//   static constexpr std::uint64_t highestIndex;
//   class Storage;                              with `using Base = <superclass storage>`
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "elements/ElementDeclarations.h"
#include "elements/internal/PropertyKinds.h"

namespace dravik::lang::view::elements {

// The storage of an element of class Impl, or null for a storage of another class. A storage of a
// class seen before, the usual case, is recognised without a walk of the class tree.
template <class Impl>
typename Impl::Storage* ownStorage(vx::zero::ModelElementImpl::Storage& storage) noexcept {
  return vx::zero::downcast<typename Impl::Storage>(&storage);
}

// The superclass's part of exchanging an element's own storage: the next class up, or the
// framework's part for a root class.
template <class Impl>
void exchangeSuperclassState(Impl& self, typename Impl::Storage& own) noexcept {
  if constexpr (isRootImpl<Impl>)
    self.Impl::Base::exchangeState(own);
  else
    self.Impl::Base::exchangeOwnState(own);
}

// A new element of class H in `model`, announced in a transaction of its own: no property set, no
// builder, no children.
template <class H>
H createElement(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {
  if (!model) throw vx::zero::FrameworkError("an element needs a model");
  model->prefetchUuidEntry(uuid);
  vx::zero::Transaction transaction = model->beginTransaction(false);
  H element(new typename H::Impl(model, uuid));
  element->notifyCreated();
  transaction.commit(boost::none);
  return element;
}

// The identity token of an element class: the address of a static object of its own.
template <class H>
void const* identityToken() noexcept {
  static char const token = 0;
  return &token;
}

}  // namespace dravik::lang::view::elements

// In the class's source: the definitions of both, for implementation class Impl whose handle
// class is Handle (its metaClass() is the class's meta class).
#define DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(Handle, Impl)                                                           \
  /* The deleting mark first, then the sparse entries; the members release the rest. */                               \
  Impl::~Impl() {                                                                                                     \
    markDeleting();                                                                                                   \
    ::dravik::lang::view::elements::forgetSparseValues<Properties::List>(*this);                                      \
  }                                                                                                                   \
  vx::zero::meta::Class const& Impl::getMetaClass() const { return Handle::metaClass(); }                             \
  void Impl::invalidate() {                                                                                           \
    ::dravik::lang::view::elements::invalidate<Properties::List>(*this);                                              \
    Base::invalidate();                                                                                               \
  }                                                                                                                   \
  bool Impl::hasPropertyValue(vx::zero::meta::Property const& property,                                               \
                              ::dravik::lang::view::elements::Tag const& tag) const {                                 \
    return ::dravik::lang::view::elements::hasPropertyValue<Properties::List>(                                        \
        *this, property, tag, [&] { return Base::hasPropertyValue(property, tag); });                                 \
  }                                                                                                                   \
  vx::zero::Value Impl::getPropertyValue(vx::zero::meta::Property const& property,                                    \
                                         ::dravik::lang::view::elements::Tag const& tag) const {                      \
    return ::dravik::lang::view::elements::getPropertyValue<Properties::List>(                                        \
        *this, property, tag, [&] { return Base::getPropertyValue(property, tag); });                                 \
  }                                                                                                                   \
  void Impl::setPropertyValue(vx::zero::meta::Property const& property, vx::zero::Value const& value,                 \
                              ::dravik::lang::view::elements::Tag const& tag) {                                       \
    ::dravik::lang::view::elements::setPropertyValue<Properties::List>(                                               \
        *this, property, value, tag, [&] { Base::setPropertyValue(property, value, tag); });                          \
  }                                                                                                                   \
  void Impl::doDestroy(bool disassociate, bool notify) {                                                              \
    ::dravik::lang::view::elements::destroyContained<Properties::List>(*this, disassociate, notify);                  \
    Base::doDestroy(disassociate, notify);                                                                            \
  }                                                                                                                   \
  void Impl::inverseAdd(vx::zero::ModelElement const& element, vx::zero::meta::Property const& property) {            \
    ::dravik::lang::view::elements::inverseAdd<Properties::List>(*this, element, property,                            \
                                                                 [&] { Base::inverseAdd(element, property); });       \
  }                                                                                                                   \
  void Impl::inverseRemove(vx::zero::ModelElement const& element, vx::zero::meta::Property const& property) {         \
    ::dravik::lang::view::elements::inverseRemove<Properties::List>(*this, element, property,                         \
                                                                    [&] { Base::inverseRemove(element, property); }); \
  }                                                                                                                   \
  bool Impl::makeRoomForInverseAdd(vx::zero::meta::Property const& property) {                                        \
    return ::dravik::lang::view::elements::makeRoomForInverseAdd<Properties::List>(                                   \
        *this, property, [&] { return Base::makeRoomForInverseAdd(property); });                                      \
  }                                                                                                                   \
  bool Impl::inverseContainsProxyTo(vx::zero::ModelElement const& element, vx::zero::meta::Property const& property)  \
      const {                                                                                                         \
    return ::dravik::lang::view::elements::inverseContainsProxyTo<Properties::List>(                                  \
        *this, element, property, [&] { return Base::inverseContainsProxyTo(element, property); });                   \
  }                                                                                                                   \
  /* A root class does not pass the three disassociations on to the framework's. */                                   \
  void Impl::disassociateIncoming() {                                                                                 \
    ::dravik::lang::view::elements::disassociateIncoming<Properties::List>(*this);                                    \
    if constexpr (!::dravik::lang::view::elements::isRootImpl<Impl>) Base::disassociateIncoming();                    \
  }                                                                                                                   \
  void Impl::convertReferencesToProxies(bool persistent, boost::optional<vx::zero::ProxyId>& proxyId) {               \
    ::dravik::lang::view::elements::convertReferencesToProxies<Properties::List>(*this);                              \
    if constexpr (!::dravik::lang::view::elements::isRootImpl<Impl>)                                                  \
      Base::convertReferencesToProxies(persistent, proxyId);                                                          \
    (void)persistent;                                                                                                 \
    (void)proxyId;                                                                                                    \
  }                                                                                                                   \
  void Impl::basicDisassociateAll() {                                                                                 \
    ::dravik::lang::view::elements::basicDisassociateAll<Properties::List>(*this);                                    \
    if constexpr (!::dravik::lang::view::elements::isRootImpl<Impl>) Base::basicDisassociateAll();                    \
  }                                                                                                                   \
  vx::zero::ModelElementImpl::Changes* Impl::createChanges() const {                                                  \
    return new vx::zero::ModelElementImpl::Changes(uuid(), getModel(), getMetaClass(), highestIndex);                 \
  }                                                                                                                   \
  vx::zero::ModelElementImpl::Storage* Impl::createStorage() const {                                                  \
    return new Storage(uuid(), modelHandle(), getMetaClass(), highestIndex + 1);                                      \
  }                                                                                                                   \
  std::uint64_t Impl::propertyIndexBound() const noexcept { return highestIndex + 1; }                                \
  /* A property of a superclass goes there without looking at the storage's class. */                                 \
  void Impl::copyValue(vx::zero::ModelElementImpl::Storage& storage, std::uint64_t index) const {                     \
    if (!Properties::List::holds(index)) return Base::copyValue(storage, index);                                      \
    auto* own = ::dravik::lang::view::elements::ownStorage<Impl>(storage);                                            \
    if (own == nullptr) return Base::copyValue(storage, index);                                                       \
    ::dravik::lang::view::elements::copyValue<Properties::List>(*this, *own, index,                                   \
                                                                [&] { Base::copyValue(storage, index); });            \
  }                                                                                                                   \
  /* The model is held by the call for the element's own class; a superclass's part runs inside it. */                \
  void Impl::copyStateFromStorage(vx::zero::ModelElementImpl::Storage& storage) {                                     \
    vx::zero::Model const held = &typeid(*this) == &typeid(Impl) ? getModel() : vx::zero::Model();                    \
    if (auto* own = ::dravik::lang::view::elements::ownStorage<Impl>(storage))                                        \
      ::dravik::lang::view::elements::copyStateFromStorage<Properties::List>(*this, *own);                            \
    Base::copyStateFromStorage(storage);                                                                              \
  }                                                                                                                   \
  /* The framework's answer (no) is for classes that exchange nothing; a root class answers for the rest. */          \
  bool Impl::exchangesInPlace(vx::zero::ModelElementImpl::Storage const& storage) const {                             \
    bool const own = ::dravik::lang::view::elements::exchangesInPlace<Properties::List>(storage);                     \
    if constexpr (::dravik::lang::view::elements::isRootImpl<Impl>)                                                   \
      return own;                                                                                                     \
    else                                                                                                              \
      return own && Base::exchangesInPlace(storage);                                                                  \
  }                                                                                                                   \
  void Impl::exchangeState(vx::zero::ModelElementImpl::Storage& storage) noexcept {                                   \
    if (auto* own = ::dravik::lang::view::elements::ownStorage<Impl>(storage)) return exchangeOwnState(*own);         \
    Base::exchangeState(storage);                                                                                     \
  }                                                                                                                   \
  /* Down the class tree with the storage converted once: each class exchanges its own properties, then the */        \
  /* superclass's; the framework's part (the container link) comes last. */                                           \
  void Impl::exchangeOwnState(Storage& own) noexcept {                                                                \
    ::dravik::lang::view::elements::exchangeState<Properties::List>(*this, own);                                      \
    ::dravik::lang::view::elements::exchangeSuperclassState(*this, own);                                              \
  }                                                                                                                   \
  vx::zero::meta::Property Impl::getPropertyByIndex(std::uint64_t index) const {                                      \
    return ::dravik::lang::view::elements::getPropertyByIndex<Properties::List>(                                      \
        index, [&] { return Base::getPropertyByIndex(index); });                                                      \
  }                                                                                                                   \
  void Impl::Storage::revertUnchanged(vx::zero::ModelElementImpl* element) {                                          \
    if (auto const* own = vx::zero::downcast<Impl const>(element))                                                    \
      ::dravik::lang::view::elements::revertUnchanged<Properties::List>(*this, *own);                                 \
    Storage::Base::revertUnchanged(element);                                                                          \
  }                                                                                                                   \
  vx::zero::Value Impl::Storage::getOldValue(vx::zero::meta::Property const& property,                                \
                                             ::dravik::lang::view::elements::Tag const& tag) const {                  \
    return ::dravik::lang::view::elements::getOldValue<Properties::List>(                                             \
        *this, property, tag, [&] { return Storage::Base::getOldValue(property, tag); });                             \
  }
