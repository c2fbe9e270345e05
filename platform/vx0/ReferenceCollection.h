// Element collections as the framework sees them: the generic collection interfaces, the UUID
// filter, and ReferenceCollection, the abstract base of every collection of element handles.
// ReferenceCollection and the element base's entry points into it are defined in the framework
// (ReferenceCollection.cpp), so that the framework links on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/ModelElement.h"
#include "platform/vx0/OwnedCollection.h"
#include "platform/vx0/PooledAllocation.h"

namespace vx::zero {

// An element of one model was offered to a collection whose owner lives in another model.
class VX_ZERO_API CrossModelReferenceError : public FrameworkError {
 public:
  using FrameworkError::FrameworkError;
};

// Untyped access to an element collection, for callers that do not know its element class.
// The order of the virtual operations is fixed; GenericSequenceInterface appends its own.
class VX_ZERO_API GenericCollectionInterface {
 public:
  GenericCollectionInterface() = default;
  GenericCollectionInterface(GenericCollectionInterface const&) = delete;
  GenericCollectionInterface& operator=(GenericCollectionInterface const&) = delete;
  virtual ~GenericCollectionInterface();

  virtual unsigned long genericSize() const = 0;
  virtual void genericAdd(ModelElement const& element) = 0;
  // A collection without positions adds the element; the index is ignored.
  virtual void genericEnsureAt(ModelElement const& element, unsigned long index) {
    (void)index;
    genericAdd(element);
  }
  virtual void genericRemove(ModelElement const& element) = 0;
  virtual void genericClear() = 0;
  virtual void genericBasicClear() = 0;
  virtual bool genericContains(ModelElement const& element) const = 0;
  virtual bool isSequenceInterface() const { return false; }
  virtual bool isMapInterface() const { return false; }
  virtual bool isMultimapInterface() const { return false; }
};

// Untyped access to an ordered element collection by position (indexes count from 0).
class VX_ZERO_API GenericSequenceInterface : public GenericCollectionInterface {
 public:
  bool isSequenceInterface() const override { return true; }
  virtual ModelElement genericAt(unsigned long index) = 0;
  virtual void genericInsert(ModelElement const& element, unsigned long index) = 0;
  virtual void genericReplace(ModelElement const& element, unsigned long index) = 0;
  virtual void genericRemoveAt(unsigned long index) = 0;
  // The first position holding the element, or -1.
  virtual std::int32_t genericIndexOf(ModelElement const& element) const = 0;
};

// A counting Bloom filter of element UUIDs: contains() false means certainly absent. A counter
// that reaches its maximum stays there (removal no longer lowers it), so an overflow can only
// make the filter less precise, never give a false "absent".
class VX_ZERO_API SaturatedBloomFilter {
 public:
  explicit SaturatedBloomFilter(std::size_t counters = 1024);
  void add(boost::uuids::uuid const& uuid);
  void remove(boost::uuids::uuid const& uuid);
  bool contains(boost::uuids::uuid const& uuid) const;

 private:
  static constexpr int kProbes = 3;
  std::size_t slot(boost::uuids::uuid const& uuid, int probe) const;
  std::vector<std::uint8_t> m_counters;
};

// One change of an ordered collection's slots, as the undo driver keeps it: enough to take the
// change back (an old-value snapshot is then the live contents with the newer edits taken back)
// and to make it again (redo).
struct VX_ZERO_API CollectionEdit {
  enum class Kind : std::uint8_t {
    Insert,   // `element` entered at `position`
    Erase,    // `element` left `position`
    Set,      // the slot at `position` went from `previous` to `element`
    Replace,  // the whole contents went from `replaced->first` to `replaced->second`
  };
  using Contents = std::vector<ModelElement>;
  Kind kind = Kind::Insert;
  std::size_t position = 0;
  ModelElement element;
  ModelElement previous;
  std::shared_ptr<std::pair<Contents, Contents> const> replaced;
};

// The slots of an element collection as the undo driver sees them (defined with the driver, in
// the framework): a collection that keeps its slots in order answers supportsEditJournal() and
// implements the raw operations, which change slots without upkeep and without journal; its undo
// snapshots are then derived from its edits instead of copied whole.
class VX_ZERO_API CollectionSlots {
 public:
  CollectionSlots();
  CollectionSlots(CollectionSlots const&) = delete;
  CollectionSlots& operator=(CollectionSlots const&) = delete;
  // Nothing keeps pointing at the collection afterwards.
  virtual ~CollectionSlots();

  virtual bool supportsEditJournal() const { return false; }
  virtual ModelElementImpl* slotsOwner() const = 0;
  virtual std::size_t slotCount() const = 0;
  virtual CollectionEdit::Contents rawContents() const = 0;
  // Room for `count` slots; the raw operations below then allocate nothing.
  virtual void rawReserve(std::size_t count) { (void)count; }
  virtual void rawInsert(std::size_t position, ModelElement const& element) noexcept { (void)position, (void)element; }
  virtual void rawErase(std::size_t position) noexcept { (void)position; }
  virtual void rawSet(std::size_t position, ModelElement const& element) noexcept { (void)position, (void)element; }
  virtual void rawAssign(CollectionEdit::Contents const& contents) noexcept { (void)contents; }
  // Exchanges the slots with a collection of the same kind; false (nothing done) for another.
  virtual bool rawSwap(CollectionSlots& other) noexcept {
    (void)other;
    return false;
  }
  // Takes a copy of the slots of a collection of the same kind, room for them made beforehand
  // (rawReserve); false (nothing done) for another kind.
  virtual bool rawCopy(CollectionSlots const& source) noexcept {
    (void)source;
    return false;
  }

  // The undo driver's bookkeeping (CollectionUndoLink.h): the edits journaled while a derived
  // snapshot depends on them, or, for a snapshot, where its contents come from.
  using UndoLink = CollectionUndoLink;
  UndoLink* getUndoLink() const noexcept { return m_undoLink.get(); }

 protected:
  // A snapshot whose contents are still derived from a live collection holds no slots of its
  // own: its readers ask derivedSize() for its element count and call settle() before they read
  // a slot, which fills the slots in (a plain collection passes straight through both).
  bool isDerived() const noexcept { return m_undoLink != nullptr && derivedLink(); }
  std::size_t derivedSize() const noexcept;
  void settle() const {
    if (m_undoLink != nullptr) settleDerived();
  }

  // Around each change of the slots: beginEdit() after the change was announced and before the
  // slots change (it makes room for `count` edits, so that noting them cannot fail), true when
  // the edits must be noted; noteEdit() right after the change.
  bool beginEdit(std::size_t count = 2);
  void noteEdit(CollectionEdit&& edit) noexcept;

 private:
  friend class ModelImpl;
  bool derivedLink() const noexcept;
  void settleDerived() const;
  std::unique_ptr<UndoLink> m_undoLink;
};

// Element collections come from the per-thread pools of PooledAllocation: transactions make and
// drop undo snapshots of them by the thousand, one per collection change in a nested transaction.
class VX_ZERO_API ReferenceCollection : public AbstractOwnedCollection,
                                        public CollectionSlots,
                                        public PooledAllocation {
 public:
  // `owner` may be null (a detached collection: undo snapshots); `property` gets a reference;
  // `opposite` is borrowed (meta objects live for the process) and may be null.
  ReferenceCollection(ModelElementImpl* owner, meta::PropertyImpl* property, meta::PropertyImpl* opposite);
  // Unlinks nothing.
  ~ReferenceCollection() override;

  // --- virtual operations, in their fixed order ---
  meta::Type getCollectionType() const override = 0;
  bool empty() const override = 0;
  // Replaces the contents by a copy of `source`'s through basicCopyValues; a source that is not
  // an element collection raises FrameworkError, and the contents stay.
  void copyContents(AbstractOwnedCollection const& source) override;
  // Forward to the generic interface, which checks the element's class.
  virtual void genericAdd(ModelElement const& element);
  virtual void genericRemove(ModelElement const& element);
  virtual std::vector<ModelElement> getAllValues() const = 0;
  virtual std::vector<ModelElement> getAllValuesAndProxies() const;
  // The generic interface (the same object for the collection's whole life).
  virtual GenericCollectionInterface* getGenericInterface() const;
  virtual void replaceProxy(ModelElement const& element, unsigned long index) = 0;
  virtual void resolveAll() = 0;
  virtual void resolveLocal() = 0;
  virtual void basicAdd(ModelElement const& element) = 0;
  virtual void basicAddWithProxy(ModelElement const& element);
  virtual void basicRemove(ModelElement const& element) = 0;
  virtual void basicClear() = 0;
  virtual void basicCopyValues(ReferenceCollection const& source) = 0;
  virtual bool basicContainsProxyTo(ModelElement const& target) = 0;

  // --- framework services ---
  // Returns when `element` may be referenced from the owner's model (always for a detached
  // collection or a null element); raises CrossModelReferenceError otherwise.
  void checkCompatibleModel(ModelElementImpl* element) const;
  // For a containment with an owner: raises DestroyedElementError when the owner or `element` is
  // no longer alive, so that no live element enters a destroyed container and no destroyed
  // element is stored as a child. A null element passes.
  void checkContainable(ModelElementImpl* element) const;
  // Whether the collection property is a containment.
  bool isComposite() const noexcept;
  // What the proxy stands for, asked of the proxy's model (null for a null handle or a proxy
  // without model). A result that is set, alive and not a proxy is the resolved element.
  ModelElement resolveProxy(ModelElement const& proxy) const;
  // The same question without loading anything.
  ModelElement peekResolveProxy(ModelElement const& proxy) const;

  meta::PropertyImpl* getOppositeProperty() const noexcept { return m_opposite; }

  ModelElementImpl* slotsOwner() const override { return getOwner(); }
  std::size_t slotCount() const override { return size(); }
  CollectionEdit::Contents rawContents() const override { return getAllValuesAndProxies(); }

 protected:
  // Installs the generic interface (once, from the concrete class's constructor): a member of the
  // concrete collection, which lives as long as the collection does.
  void setGenericInterface(GenericCollectionInterface& genericInterface) noexcept;

  // Link after `element` entered the collection: through the opposite end when there is one,
  // else as contained by the owner when the property is a containment. A detached collection
  // never links.
  void linkElement(ModelElementImpl* element);
  // Unlink while `element` leaves: the element's inverseRemove towards the owner when there is an
  // opposite end, else its container is cleared when the property is a containment. A detached
  // collection never unlinks (its elements belong to a live collection).
  void unlinkElement(ModelElementImpl* element);
  // Whether link or unlink has anything to do.
  bool hasUpkeep() const noexcept { return getOwner() != nullptr && (m_opposite != nullptr || isComposite()); }

 private:
  meta::PropertyImpl* m_opposite;
  GenericCollectionInterface* m_genericInterface = nullptr;
};

// --- loading of lazy collections (inline: it calls the collection's virtual operations, which
// the typed element collections define) -----------------------------------------------------

// What the data source hands is checked before anything is loaded: the owner must still be alive
// (a data source may destroy it), and no element may be of another model or, for a containment,
// destroyed. A load that fails midway takes back the container links it set and empties the
// collection, so that it can be dropped and loaded again.
inline void ModelElementImpl::_loadCollectionContents(ReferenceCollection* collection) {
  if (collection == nullptr) return;
  ModelElementImpl* owner = collection->getOwner();
  meta::Property const& property = collection->getCollectionProperty();
  std::vector<ModelElement> const contents = _dataSourceContents(owner, property);
  if (contents.empty()) return;
  checkAlive(owner, "as owner of a collection that is loading");
  for (ModelElement const& element : contents) {
    collection->checkCompatibleModel(element.get());
    collection->checkContainable(element.get());
  }
  ModelImpl::RecordingSuppressor loading(owner->getModelImpl());  // loaded, not changed
  bool const composite = property && property->isComposite();
  meta::PropertyImpl const* opposite = collection->getOppositeProperty();
  unsigned long const linkIndex =
      opposite && opposite->getIndex() > 0 ? static_cast<unsigned long>(opposite->getIndex()) : NO_INDEX;
  std::vector<ModelElementImpl*> linked;
  linked.reserve(contents.size());
  try {
    for (ModelElement const& element : contents) {
      if (!element) continue;
      collection->basicAddWithProxy(element);
      if (composite && element->isTopLevel()) {
        element->basicSetContainer(owner, property, linkIndex);
        linked.push_back(element.get());
      }
    }
  } catch (...) {
    for (ModelElementImpl* element : linked) element->basicSetContainer(nullptr, meta::Property(), NO_INDEX);
    collection->basicClear();
    throw;
  }
}

}  // namespace vx::zero
