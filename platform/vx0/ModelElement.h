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
#include "platform/vx0/ProxyId.h"

namespace vx::zero {

class Model;
class ReferenceCollection;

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

  // Pass key of the collection constructors that only element implementations call.
  struct CollectionPrivateTag {
    explicit CollectionPrivateTag() = default;
  };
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

  // --- opposite ends, containment upkeep, reflection and proxies (ElementLinks.cpp) ----------

  // Tags of reflective access, told apart by the identity of the tag object.
  class ReflectionPrivateTag {
   public:
    static ReflectionPrivateTag const PUBLIC_ACCESS;
    static ReflectionPrivateTag const IN_MEMORY_ONLY;    // load nothing from a data source
    static ReflectionPrivateTag const NO_PROXY_RESOLVE;  // resolve no proxy while reading

   private:
    ReflectionPrivateTag() = default;
  };

  // The value of `property` (element classes override; the framework's own raises FrameworkError).
  virtual Value getPropertyValue(meta::Property const& property, ReflectionPrivateTag const& tag) const;
  // Set or clear this element's own end of the relation `property` towards `other`, without
  // calling back. The element classes handle their properties; the framework's own raises
  // FrameworkError for any property that reaches it.
  virtual void inverseAdd(ModelElement const& other, meta::Property const& property);
  virtual void inverseRemove(ModelElement const& other, meta::Property const& property);
  // Enters this element into `element`'s end `opposite` through its inverseAdd; a null element
  // is ignored. `fromSetter` tells that this element's own end is already set.
  void _inverseAddThis(ModelElementImpl* element, meta::Property const& opposite, bool fromSetter);
  // Whether `element`'s end `opposite` holds this element.
  bool _inverseContainsThis(ModelElementImpl* element, meta::Property const& opposite) const;
  // Makes this element the container of `element` through `property`. The element first leaves
  // its former container's property through that container's inverseRemove (unless it is
  // already contained here through the same property). A null element is ignored.
  void _setContainedByThis(ModelElementImpl* element, meta::Property const& property);

  // Hooks around creation and destruction; the framework's do nothing.
  virtual void aboutToDestroy() {}
  virtual void didCreate() {}

  // The id a proxy stands for; none for an element that is not a proxy.
  boost::optional<ProxyId> getProxyId() const;
  // The id under which proxies of this element are known (a proxy's own id for a proxy). The
  // flag is accepted for callers that ask for an id fit for storing; the ids do not depend on it.
  ProxyId getPersistentProxyId(bool persistent) const;

  // Changes of a collection without opposite or containment upkeep, for the inverse upkeep and
  // undo of the element classes. A null collection is ignored; a null copy source stands for an
  // empty collection.
  static void _basicAdd(ReferenceCollection* collection, ModelElement const& element);
  static void _basicRemove(ReferenceCollection* collection, ModelElement const& element);
  static void _basicClear(ReferenceCollection* collection);
  static void _basicCopyValues(ReferenceCollection* target, ReferenceCollection const* source);
  static bool _basicContainsProxyTo(ReferenceCollection* collection, ModelElement const& target);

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
