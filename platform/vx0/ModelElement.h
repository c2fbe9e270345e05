// ModelElement: the generic counted element handle, its implementation base ModelElement::Impl and
// the abstract builder base ModelElement::Builder.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/ElementImpl.h"
#include "platform/vx0/Fwd.h"
#include "platform/vx0/Handle.h"

namespace vx::zero {

class Model;

class ModelElement : public CountedHandle<ModelElementImpl> {
 public:
  using Impl = ModelElementImpl;
  class Builder;
  // Base of the query terms of an element class (platform/vx0/Query.h).
  class Constrainables;

  using CountedHandle<ModelElementImpl>::CountedHandle;
  ModelElement(CountedHandle<ModelElementImpl> const& h) noexcept : CountedHandle<ModelElementImpl>(h) {}
  ModelElement(CountedHandle<ModelElementImpl>&& h) noexcept : CountedHandle<ModelElementImpl>(std::move(h)) {}

  // The framework's own metaclass "ModelElement", superclass of the library's element classes.
  static meta::Class const& metaClass();
};

// Base of every element implementation. Meta objects are elements of the registry's model too.
class ModelElementImpl : public ElementImpl {
 public:
  // The element belongs to `model`; it becomes alive with notifyCreated().
  ModelElementImpl(Model const& model, boost::uuids::uuid const& uuid);
  ModelElementImpl(ModelElement::Builder& builder, boost::uuids::uuid const& uuid);

  virtual meta::Class const& getMetaClass() const;
  Model getModel() const;
  // Same as getUuid(); the name the element classes use.
  boost::uuids::uuid const& uuid() const noexcept { return m_uuid; }

  // Makes the new element known to its model: the model takes a reference, indexes its UUID and
  // records the creation in the open transaction (a rollback removes it again). Raises when the
  // model is frozen or already holds a live element with the same UUID.
  void notifyCreated();
  // Announces a change of property `index` before it is stored. Raises when the model is frozen.
  void notifyModifying(unsigned long index);
  // Destroys the element: it stays allocated (held by its model) but is no longer alive.
  // Recorded in the open transaction like every other change.
  virtual void destroy();

  // Container link (filled by the containment bookkeeping of the element classes).
  ModelElementImpl* container() const noexcept { return m_container; }
  meta::Property containmentFeature() const;
  unsigned long containmentIndex() const noexcept { return m_containmentIndex; }
  bool isTopLevel() const noexcept { return m_container == nullptr; }
  void basicSetContainer(ModelElementImpl* container, meta::Property const& feature, unsigned long index);

  // Records an undoable change in the model's open transaction: `undo` restores the old state,
  // `redo` applies the change again. Outside a transaction the change is applied and not recorded.
  void recordChange(std::function<void()> undo, std::function<void()> redo);

 protected:
  ~ModelElementImpl() override;

  // Called by the model whenever the element becomes alive in it (creation, undo of a destruction
  // or of a rolled-back creation) and when it stops being alive.
  virtual void onAttached() {}
  virtual void onDetached() {}
  // Called once, when the model is torn down, before the model drops its reference: drops the
  // element's own counted references to other elements so that reference cycles are broken.
  virtual void releaseReferences();

  // Changes a field with undo recording: notifies property `index`, then stores the new value.
  template <class Field, class V>
  void changeField(Field& field, V&& newValue, unsigned long index);

  void setProxyFlag(bool proxy) noexcept { m_proxy = proxy; }

  friend class ModelImpl;
};

// Random UUID for new elements.
boost::uuids::uuid newRandomUuid();

// --- template definitions --------------------------------------------------------------------

template <class Field, class V>
void ModelElementImpl::changeField(Field& field, V&& newValue, unsigned long index) {
  notifyModifying(index);
  Field oldValue = field;
  Field changed = std::forward<V>(newValue);
  ModelElement self(this);
  Field* target = &field;
  recordChange([self, target, oldValue]() { *target = oldValue; },
               [self, target, changed]() { *target = changed; });
  field = std::move(changed);
}

}  // namespace vx::zero
