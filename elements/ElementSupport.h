// What every element class of the view model shares, below the per-kind property rules of
// PropertyKinds.h: the package singleton's members, the proxy guard, the setter bracket, the
// reflection tag test, typed handles of untyped elements, the resolving getter of a reference
// field and the boxing of element handles into framework values.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "metamodel/Export.h"
#include "collections/ElementCollectionSupport.h"
#include "metamodel/Messages.h"
#include "metamodel/MetaPackageDravik_lang_view.h"
#include "metamodel/values/ValueBoxing.h"
#include "platform/vx0/Builder.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/ReportException.h"
#include "platform/vx0/Value.h"

namespace dravik::lang::view::elements {

using Package = ::MetaPackageDravik_lang_view;
using ElementImplBase = vx::zero::ModelElementImpl;
using Tag = vx::zero::ModelElementImpl::ReflectionPrivateTag;

// The package singleton (built on first use).
inline Package& package() { return *Package::getInstance(); }

// Whether an implementation class derives directly from the framework's element base.
template <class Impl>
inline constexpr bool isRootImpl = std::is_same_v<typename Impl::Base, vx::zero::ModelElementImpl>;

// Whether `property` is the very property object `slot` holds (an empty handle matches nothing).
inline bool isSameProperty(vx::zero::meta::Property const& property, vx::zero::meta::Property const& slot) noexcept {
  return property.get() != nullptr && property.get() == slot.get();
}

// The two tags that ask an element to load nothing from the data source and to resolve no proxy.
inline bool staysInMemory(Tag const& tag) noexcept {
  return &tag == &Tag::IN_MEMORY_ONLY || &tag == &Tag::NO_PROXY_RESOLVE;
}

// First step of every setter and collection getter: an unresolved proxy refuses to be changed
// (and its collections to be handed out) with "CannotModifyProxy"; nothing has changed then.
inline void guardProxy(ElementImplBase const& self) {
  if (self.isProxy()) vx::zero::reportException(vx0::messages::CannotModifyProxy());
}

// One recorded change of an element: a transaction on the element's model that commit() makes
// final; left without commit (an exception), it rolls back everything done inside it. It is the
// model's change bracket, so the collection operations the setter makes open none of their own.
class DRAVIK_VIEW_API SetterBracket {
 public:
  explicit SetterBracket(ElementImplBase const& self) : m_transaction(beginOn(self)) {}
  SetterBracket(SetterBracket const&) = delete;
  SetterBracket& operator=(SetterBracket const&) = delete;
  void commit() { m_transaction.commit(boost::none); }

 private:
  // Raises FrameworkError for an element whose model is gone.
  static vx::zero::Transaction beginOn(ElementImplBase const& self);

  vx::zero::Transaction m_transaction;
};

// Runs `change` inside a setter bracket.
template <class Change>
void bracketed(ElementImplBase const& self, Change&& change) {
  SetterBracket bracket(self);
  std::forward<Change>(change)();
  bracket.commit();
}

// A handle of class H on `element`, or an empty one when the element is none of H's kind.
template <class H>
H typedHandle(ElementImplBase* element) {
  return vx::zero::collections::typedHandle<H>(element);
}
template <class H>
H typedHandle(vx::zero::ModelElement const& element) {
  return typedHandle<H>(element.get());
}

// A handle of class H on `element`, which the caller hands over as one of H's elements: an
// element of another class is refused with "CannotAddIncompatibleTypes" instead of being stored
// under a type it does not have. An empty handle stays empty.
template <class H>
H requireTyped(vx::zero::ModelElement const& element) {
  if (!element.get()) return H();
  H typed = typedHandle<H>(element);
  if (!typed.get()) vx::zero::collections::raiseIncompatibleElement<H>(*element);
  return typed;
}

// The check of requireTyped without a handle: raises "CannotAddIncompatibleTypes" unless
// `element` is empty or one of H's elements.
template <class H>
void requireKind(vx::zero::ModelElement const& element) {
  if (element.get() && !vx::zero::downcast<typename H::Impl>(element.get()))
    vx::zero::collections::raiseIncompatibleElement<H>(*element);
}

// Whether a handle of any kind holds an element that is alive (the syntax handles' own test is
// only whether they hold one).
template <class H>
bool isLive(H const& handle) noexcept {
  return handle.get() != nullptr && handle->isAlive();
}

// An untyped handle on the element of `handle` (reference added).
template <class H>
vx::zero::ModelElement untyped(H const& handle) {
  return vx::zero::ModelElement(static_cast<ElementImplBase*>(handle.get()));
}

// The resolving getter of a reference or containment field:
// - an empty field gives an empty handle;
// - a referent that is no longer alive is given back as it is when it belongs to this element's
//   model, and dropped from the field otherwise;
// - a live proxy is resolved through the model; a live, loaded element of the field's class
//   replaces it in the field (the proxy stays when resolution fails);
// - any other referent is given back as it is.
template <class H>
H resolveField(ElementImplBase const& self, H& field) {
  auto* referent = field.get();
  if (referent == nullptr) return H();
  if (!referent->isAlive()) {
    if (referent->getModelImpl() == self.getModelImpl()) return field;
    field = H();
    return H();
  }
  if (referent->isProxy()) {
    vx::zero::ModelElement const resolved = vx::zero::ModelImpl::resolveProxy(self.getModel(), &self, untyped(field));
    if (resolved.get() != nullptr && resolved->isAlive() && !resolved->isProxy()) {
      if (H typed = typedHandle<H>(resolved); typed.get() != nullptr) field = std::move(typed);
    }
  }
  return field;
}

// The element value of a handle: a single value typed by the referent's metaclass when the handle
// holds a live element and by the property's declared type otherwise, holding a new handle with
// H's payload functions, checked as an H.
template <class H>
vx::zero::Value makeElementValue(vx::zero::meta::Property const& property, H const& handle) {
  vx::zero::meta::Type type;
  if (handle.get() != nullptr && handle->isAlive())
    type = handle->getMetaClass();
  else if (property)
    type = property->getType();
  vx::zero::Value box{vx::zero::ValueMeta(std::move(type), vx::zero::ValueMeta::KIND_SINGLE)};
  box.setPayload(handle);
  box.template checkCompatible<H>();
  return box;
}

// The value of a many-valued property: the head made from the property around the live
// collection (or snapshot), which the value does not own.
inline vx::zero::Value makeCollectionValue(vx::zero::meta::Property const& property,
                                           vx::zero::AbstractOwnedCollection* collection) {
  return vx::zero::Value(vx::zero::ValueMeta(property), collection);
}

// Whether the model's data source holds values of `property` for `self`; false without one.
DRAVIK_VIEW_API bool dataSourceHasValues(ElementImplBase const& self, vx::zero::meta::Property const& property);

// Whether a builder of metaclass `builderClass` may build an element for `property`: the
// metaclass conforms to the property's declared type.
DRAVIK_VIEW_API bool builderConforms(vx::zero::meta::Class const& builderClass,
                                     vx::zero::meta::Property const& property);

}  // namespace dravik::lang::view::elements
