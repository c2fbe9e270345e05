// ModelElement: the generic counted element handle, its implementation base ModelElement::Impl and
// the abstract builder base ModelElement::Builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/ElementImpl.h"
#include "platform/vx0/Uuids.h"
#include "platform/vx0/Fwd.h"
#include "platform/vx0/Handle.h"
#include "platform/vx0/ProxyId.h"

namespace vx::zero {

class Model;
class ReferenceCollection;

class VX_ZERO_API ModelElement : public CountedHandle<ModelElementImpl> {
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
class VX_ZERO_API ModelElementImpl : public ElementImpl {
 public:
  // The element belongs to `model`; it becomes alive with notifyCreated().
  ModelElementImpl(Model const& model, boost::uuids::uuid const& uuid);
  ModelElementImpl(ModelElement::Builder& builder, boost::uuids::uuid const& uuid);

  // Undo records of one element (ChangeStorage.h): the change bits, and the old values that the
  // element's storage operations keep.
  class Changes;
  class Storage;

  virtual meta::Class const& getMetaClass() const;
  // The element's model (a null handle once the model has been torn down).
  virtual Model getModel() const;
  // The same model as a handle of the model's own that counts nothing (a null one once the model
  // has been torn down), for handing the model to the storages the model takes without a count
  // change.
  Model const& modelHandle() const noexcept;
  // Same as getUuid(); the name the element classes use.
  boost::uuids::uuid const& uuid() const noexcept { return m_uuid; }

  // Makes the new element known to its model: the model takes a reference, indexes its UUID and
  // records the creation in the open transaction (a rollback removes it again), then calls
  // didCreate(). Raises when the model is frozen or already holds a live element with the same
  // UUID.
  void notifyCreated();
  // Announces a change of property `index` before it is stored. Raises when the model is frozen,
  // and FrameworkError, changing nothing, for an index at or beyond propertyIndexBound(). Inside
  // a transaction, the first notice of an announced element per transaction creates its
  // old-value storage (createStorage) and every first notice of a property copies that
  // property's old value into it (copyValue); later notices of the same property copy nothing.
  // A transaction that created the element, or encloses its creation, keeps no storage of it.
  void notifyModifying(unsigned long index);
  // The same without the check of the index, for a caller whose index is a property index of
  // the element's class by construction (the element classes' generated accessors): a notice on
  // their hot path costs no virtual call.
  void notifyModifyingOwnProperty(unsigned long index);
  // notifyModifyingOwnProperty for a public change whose only step after this notice is a store
  // that cannot fail, inside the change bracket the change opened just before: that bracket then
  // always commits what the notice announces, and is told so (ModelImpl::bracketCannotFail), so
  // it keeps no old value of the property (the enclosing transactions keep theirs as before).
  // Saves a setter inside a transaction the record that its bracket would make and drop at its
  // commit.
  void notifyModifyingBeforeFinalStore(unsigned long index);
  // Destroys the element and everything it contains (destroyCascade; nothing when it is not
  // alive). The element stays allocated (held by its model) but is no longer alive. One public
  // change: the whole cascade (disassociation, leaving the container, the contained elements)
  // runs in a change bracket of its own, so that a destruction that raises leaves the state from
  // before it, and one outside a transaction is one undo entry (undo brings the elements back).
  void destroy();
  // Destroys this element (nothing when it is not alive): aboutToDestroy(); when `uncontain` is
  // set and the element is contained, makeUncontained(); then doDestroy(disassociate, notify).
  // A container destroying its children passes `uncontain` false and empties its own field.
  void destroyRecursively(bool disassociate, bool uncontain, bool notify);
  static void destroyRecursively(ModelElementImpl* element, bool disassociate, bool uncontain, bool notify);

  // Container link (filled by the containment bookkeeping of the element classes).
  ModelElementImpl* container() const noexcept { return m_container; }
  meta::Property containmentFeature() const;
  // The same as a plain pointer, for identity tests that need no reference of their own.
  meta::PropertyImpl* containmentFeaturePointer() const noexcept { return m_containmentFeature.get(); }
  unsigned long containmentIndex() const noexcept { return m_containmentIndex; }
  bool isTopLevel() const noexcept { return m_container == nullptr; }
  // Sets (or, with a null container, clears: feature and index too) the container link only: no
  // upkeep of the container's property. `index` is the property index of the element's own
  // container-link property, or NO_INDEX. Inside a transaction the old link is kept for rollback
  // and undo.
  void basicSetContainer(ModelElementImpl* container, meta::Property const& feature, unsigned long index);
  // Leaves the current container: the container (when alive) removes this element from its
  // containment property through its inverseRemove, then the link is cleared. Nothing when top
  // level.
  void makeUncontained();
  // Clears the container link of `child` (null ignored); the caller empties its own field.
  static void _basicSetUncontained(ModelElementImpl* child);
  // Raises CrossModelReferenceError when `other` belongs to another model than this element
  // (`property` names the reference in the message). A null `other` passes.
  void checkCompatibleModel(ModelElementImpl const* other, meta::Property const& property) const;
  static void checkCompatibleModel(ModelElementImpl const* self, ModelElementImpl const* other,
                                   meta::Property const& property);
  // Raises CircularContainmentError when `newContainer` is this element or is contained in it
  // (directly or through its containers). An empty handle passes.
  void checkCircularContainment(ModelElement const& newContainer) const;
  // The same for a plain pointer (null passes), for a caller that holds the container by a handle
  // of another type.
  void checkCircularContainment(ModelElementImpl const* newContainer) const;
  static void checkCircularContainment(ModelElementImpl const* self, ModelElement const& newContainer);
  // Raises DestroyedElementError when `element` is set and no longer alive; `role` ends the
  // message "a destroyed <class> cannot be given <role>" ("as container", "a container", ...). A
  // null element passes. The container-link setters ask this of their element before they change
  // anything: an element that is not alive (destroyed, or its creation taken back) has no
  // container and takes none, since its container would list a dead element.
  static void checkAlive(ModelElementImpl const* element, char const* role);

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
  // Makes room in this element's many end `property` for one more element, so that an inverseAdd
  // there that follows allocates and loads nothing; false when it cannot promise that (no such
  // end here, or a collection that its first use would load). The element classes override.
  virtual bool makeRoomForInverseAdd(meta::Property const& property);
  // Before this element, top-level, is linked into `container`'s end `opposite` inside a change
  // bracket: when that cannot fail after this element's own notice, tells the bracket so
  // (ModelImpl::bracketCannotFail). Nothing has changed when it raises.
  void _prepareLinkInto(ModelElementImpl& container, meta::Property const& opposite);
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
  // Fills a newly created lazy collection from the owner's model's data source (nothing without
  // one, or for a null collection or one without owner). The contents are added without upkeep
  // and without being recorded as a change (they are loaded, not changed); an element of a
  // containment that is still top level gets its container link to the owner. (Defined inline
  // in ReferenceCollection.h, with the collection type it works on.)
  static void _loadCollectionContents(ReferenceCollection* collection);
  // What the data source of `owner`'s model holds for its collection property `property` (empty
  // without data source); the query is logged.
  static std::vector<ModelElement> _dataSourceContents(ModelElementImpl const* owner, meta::Property const& property);

  // Static forms of the upkeep calls, for callers that name the element explicitly.
  static void _inverseAddThis(ModelElementImpl* self, ModelElementImpl* element, meta::Property const& opposite,
                              bool fromSetter);
  static void _setContainedByThis(ModelElementImpl* container, ModelElementImpl* element,
                                  meta::Property const& property);

  // --- the remaining virtual operations of the element base (ElementBase.cpp) --------------
  // Element classes handle their own properties and pass everything else to their superclass's
  // implementation, and finally here.

  // Reports invalidation: the framework's part logs it; classes first call m_callback per
  // collection.
  virtual void invalidate();
  // The framework holds no property values of its own: false.
  virtual bool hasPropertyValue(meta::Property const& property, ReflectionPrivateTag const& tag) const;
  // Raises FrameworkError: no property reaches the framework for writing.
  virtual void setPropertyValue(meta::Property const& property, Value const& value, ReflectionPrivateTag const& tag);
  // Raises FrameworkError: elements have no operations to invoke.
  virtual Value invoke(meta::Operation const& operation, std::vector<Value> const& arguments,
                       ReflectionPrivateTag const& tag);
  // The element's UUID in its 36-character text form.
  virtual std::u16string identifier() const;
  // The framework's part of destruction: notifyDestroying() when `notify`; disassociateIncoming()
  // when `disassociate` and the element is no proxy; then the element stops being alive
  // (recorded in the open transaction).
  virtual void doDestroy(bool disassociate, bool notify);
  // No property of the framework holds proxies: false.
  virtual bool inverseContainsProxyTo(ModelElement const& element, meta::Property const& property) const;
  // Logs the coming destruction.
  virtual void notifyDestroying();
  // Nothing of the framework's own to disassociate.
  virtual void disassociateIncoming();
  virtual void convertReferencesToProxies(bool persistent, boost::optional<ProxyId>& proxyId);
  virtual void basicDisassociateAll();
  // Replaces `element` in this element's end `property` by a proxy of the element's class that
  // stands for `id` (created in this element's model with Model::Impl::createProxy): the old end
  // goes through inverseRemove, the proxy through inverseAdd.
  virtual void convertToProxy(meta::Property const& property, ProxyId const& id, ModelElement const& element);
  // A new change record of the element, owned by the caller (the framework's: no properties).
  virtual Changes* createChanges() const;
  // A new old-value storage, owned by the caller. The framework's returns null: such an element
  // (the meta objects) records its changes itself through recordChange.
  virtual Storage* createStorage() const;
  // Copies the current value of property `index` into `storage`, replacing whatever the storage
  // held for it (the undo driver fills a storage again for each replay): a copy of "no value"
  // drops what was there. Nothing for an index that no class handles.
  virtual void copyValue(Storage& storage, std::uint64_t index) const;
  // Restores the container link kept in `storage` (classes restore their own properties first,
  // then call this).
  virtual void copyStateFromStorage(Storage& storage);
  // Whether exchangeState can restore `storage`: every property whose bit is set is one that the
  // element exchanges in place. The framework's answers no; a class answers for its own
  // properties and asks its superclass about the rest.
  virtual bool exchangesInPlace(Storage const& storage) const;
  // Restores `storage` as copyStateFromStorage does, by exchanging the kept values with the
  // element's own, so that the storage then holds the state from before the call; never fails.
  // Only for a storage that exchangesInPlace accepts. The framework's exchanges the container
  // link.
  virtual void exchangeState(Storage& storage) noexcept;
  // The property of index `index`: an empty handle for an index no class has.
  virtual meta::Property getPropertyByIndex(std::uint64_t index) const;
  // One past the highest index that the element's class announces changes of (its highest
  // property index + 1): notifyModifying refuses any index from there on. The framework's names
  // no bound: its elements keep no undo storage, which a notice would size; a class that keeps
  // storages answers with their property count.
  virtual std::uint64_t propertyIndexBound() const noexcept;

 protected:
  ~ModelElementImpl() override;

  // The change bracket of one public change of this element (ModelImpl::beginChangeBracket); a
  // transaction that is not open when the element's model is gone.
  Transaction beginChangeBracket() const;

  // What destroy() does inside its bracket, for an alive element: the framework's is
  // destroyRecursively(true, true, true); a class whose element owns others that it does not
  // contain destroys those too.
  virtual void destroyCascade();
  // The notices' shared body, without the check of the index.
  void announceModifying(unsigned long index);

  // Called by the model whenever the element becomes alive in it (creation, undo of a destruction
  // or of a rolled-back creation) and when it stops being alive.
  virtual void onAttached() {}
  virtual void onDetached() {}
  // Called once, when the model is torn down, before the model drops its reference: drops the
  // element's own counted references to other elements so that reference cycles are broken. The
  // framework's calls basicDisassociateAll() (what the element classes clear) and drops the
  // containment feature.
  virtual void releaseReferences();

  // Changes a field with undo recording: notifies property `index`, then stores the new value.
  template <class Field, class V>
  void changeField(Field& field, V&& newValue, unsigned long index);

  void setProxyFlag(bool proxy) noexcept { m_proxy = proxy; }

 private:
  void recordContainerChange(ModelElementImpl* container, meta::Property const& feature, unsigned long index);

  friend class ModelImpl;
};

// --- template definitions --------------------------------------------------------------------

template <class Field, class V>
void ModelElementImpl::changeField(Field& field, V&& newValue, unsigned long index) {
  notifyModifying(index);
  Field oldValue = field;
  Field changed = std::forward<V>(newValue);
  ModelElement self(this);
  Field* target = &field;
  recordChange([self, target, oldValue]() { *target = oldValue; }, [self, target, changed]() { *target = changed; });
  field = std::move(changed);
}

}  // namespace vx::zero
