// The declarations that every element class's header expands: the overridden virtual operations
// of its implementation and its undo storage, the framework value-box functions of its handle
// class (specialised for each handle class right after it, so that no unit takes the framework's
// generic payload functions for it by mistake), and the process-wide sparse maps its
// implementation may hold. Their definitions are the library's own.
#pragma once

#include <cstdint>

#include "elements/ElementSupport.h"
#include "platform/vx0/ChangeStorage.h"

namespace dravik::lang::view::elements {

// The maps of sparse values and of sparse collections, keyed by element implementation.
template <class Key, class V>
class SparseMap;
template <class Key, class T>
class SparseOwningMap;

}  // namespace dravik::lang::view::elements

// Inside the implementation class: the overridden virtual operations of the element base.
#define DRAVIK_VIEW_ELEMENT_OPERATIONS                                                                            \
  vx::zero::meta::Class const& getMetaClass() const override;                                                     \
  void invalidate() override;                                                                                     \
  bool hasPropertyValue(vx::zero::meta::Property const& property, ::dravik::lang::view::elements::Tag const& tag) \
      const override;                                                                                             \
  vx::zero::Value getPropertyValue(vx::zero::meta::Property const& property,                                      \
                                   ::dravik::lang::view::elements::Tag const& tag) const override;                \
  void setPropertyValue(vx::zero::meta::Property const& property, vx::zero::Value const& value,                   \
                        ::dravik::lang::view::elements::Tag const& tag) override;                                 \
  void doDestroy(bool disassociate, bool notify) override;                                                        \
  void inverseAdd(vx::zero::ModelElement const& element, vx::zero::meta::Property const& property) override;      \
  void inverseRemove(vx::zero::ModelElement const& element, vx::zero::meta::Property const& property) override;   \
  bool makeRoomForInverseAdd(vx::zero::meta::Property const& property) override;                                  \
  bool inverseContainsProxyTo(vx::zero::ModelElement const& element, vx::zero::meta::Property const& property)    \
      const override;                                                                                             \
  void disassociateIncoming() override;                                                                           \
  void convertReferencesToProxies(bool persistent, boost::optional<vx::zero::ProxyId>& proxyId) override;         \
  void basicDisassociateAll() override;                                                                           \
  vx::zero::ModelElementImpl::Changes* createChanges() const override;                                            \
  vx::zero::ModelElementImpl::Storage* createStorage() const override;                                            \
  void copyValue(vx::zero::ModelElementImpl::Storage& storage, std::uint64_t index) const override;               \
  void copyStateFromStorage(vx::zero::ModelElementImpl::Storage& storage) override;                               \
  bool exchangesInPlace(vx::zero::ModelElementImpl::Storage const& storage) const override;                       \
  void exchangeState(vx::zero::ModelElementImpl::Storage& storage) noexcept override;                             \
  void exchangeOwnState(Storage& own) noexcept;                                                                   \
  vx::zero::meta::Property getPropertyByIndex(std::uint64_t index) const override;                                \
  std::uint64_t propertyIndexBound() const noexcept override;

// Inside the storage class: its overridden virtual operations.
#define DRAVIK_VIEW_STORAGE_OPERATIONS                                  \
  void revertUnchanged(vx::zero::ModelElementImpl* element) override;   \
  vx::zero::Value getOldValue(vx::zero::meta::Property const& property, \
                              ::dravik::lang::view::elements::Tag const& tag) const override;

// Right after handle class H: the explicit specialisations of the value-box functions for H.
#define DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(H)                                                    \
  namespace vx::zero {                                                                           \
  template <>                                                                                    \
  void Value::genericDeleter<H>(void* payload);                                                  \
  template <>                                                                                    \
  void* Value::genericCloner<H>(void const* payload);                                            \
  template <>                                                                                    \
  bool Value::genericComparator<H>(void const* a, void const* b);                                \
  template <>                                                                                    \
  std::uint64_t Value::genericHasher<H>(void const* payload);                                    \
  /* Kind empty or single, typed by a metaclass that conforms to H's; else                     \
     "CannotCastIncompatibleTypes" naming the value's type. */ \
  template <>                                                                                    \
  void Value::checkCompatible<H>() const;                                                        \
  /* The check, then a new handle on the payload's element (empty without payload). */           \
  template <>                                                                                    \
  H Value::getValue<H>() const;                                                                  \
  /* A single value holding `element` (see elements::makeElementValue). */                       \
  template <>                                                                                    \
  Value Value::createElementValue<H>(meta::Property const& property, H const& element);          \
  }
