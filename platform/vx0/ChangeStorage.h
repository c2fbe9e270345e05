// ModelElement::Impl::Changes and ModelElement::Impl::Storage: the change record of one element
// (which of its properties changed) and the old-value storage that the element's storage
// operations fill, with the old container link the framework keeps itself.
//
// Change bits: bit i stands for property index i (indexes count from 1). Bits 0 to 63 are one word
// kept in the record (every class of the metamodel has fewer properties), so that the record of a
// changed element costs no allocation of its own; a higher bit goes to words allocated when set.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/ModelElement.h"
#include "platform/vx0/PooledAllocation.h"
#include "platform/vx0/Value.h"

namespace vx::zero {

class VX_ZERO_API ModelElementImpl::Changes {
 public:
  Changes(boost::uuids::uuid const& uuid, Model const& model, meta::Class const& metaClass, std::size_t propertyCount);
  virtual ~Changes();
  Changes(Changes const&) = delete;
  Changes& operator=(Changes const&) = delete;

  boost::uuids::uuid const& getUuid() const noexcept { return m_uuid; }
  // The element's model. A record kept by the model's own undo recording does not count the
  // model (the model owns the record); any other record holds a reference.
  Model getModel() const noexcept { return Model(m_modelImpl); }
  meta::Class const& getMetaClass() const noexcept { return m_metaClass; }
  std::size_t getPropertyCount() const noexcept { return m_propertyCount; }

  bool isChanged(std::uint64_t index) const noexcept {
    if (index < kWordBits) return (m_word >> index) & 1u;
    std::uint64_t const word = index / kWordBits - 1;
    return word < m_more.size() && ((m_more[word] >> (index % kWordBits)) & 1u);
  }
  void setChanged(std::uint64_t index, bool changed = true) {
    if (index >= kWordBits) return setChangedBeyondFirstWord(index, changed);
    std::uint64_t const mask = std::uint64_t{1} << index;
    m_word = changed ? m_word | mask : m_word & ~mask;
  }
  // Bits 0 to 63 as one word (bit i: the mask 1 << i).
  std::uint64_t getChangedBits() const noexcept { return m_word; }
  bool anyChanged() const noexcept;
  // f(index) for every set bit, in increasing order.
  template <class F>
  void forEachChanged(F&& f) const {
    for (std::uint64_t word = m_word; word != 0; word &= word - 1)
      f(static_cast<std::uint64_t>(std::countr_zero(word)));
    for (std::size_t i = 0; i < m_more.size(); ++i)
      for (std::uint64_t word = m_more[i]; word != 0; word &= word - 1)
        f((i + 1) * kWordBits + static_cast<std::uint64_t>(std::countr_zero(word)));
  }

 private:
  friend class ModelImpl;
  // The model stops being counted (called when the model takes the record over).
  void releaseModelReference() noexcept { m_modelHold.reset(); }
  void setChangedBeyondFirstWord(std::uint64_t index, bool changed);

  boost::uuids::uuid m_uuid;
  ModelImpl* m_modelImpl;
  Model m_modelHold;
  meta::Class m_metaClass;
  static constexpr std::uint64_t kWordBits = 64;

  std::size_t m_propertyCount;
  std::uint64_t m_word = 0;
  std::vector<std::uint64_t> m_more;  // bits 64 and up, 64 a word
};

// Storages come from the per-thread pools: a setter bracket may make and drop one.
class VX_ZERO_API ModelElementImpl::Storage : public PooledAllocation {
 public:
  static constexpr std::uint64_t NO_PROPERTY = static_cast<std::uint64_t>(-1);

  Storage(boost::uuids::uuid const& uuid, Model const& model, meta::Class const& metaClass, std::size_t propertyCount);
  virtual ~Storage();
  Storage(Storage const&) = delete;
  Storage& operator=(Storage const&) = delete;

  // --- virtual operations, in their fixed order ---
  // Keeps the old container link (a counted container, the containment feature). Inside the
  // framework's undo recording the link is taken when the storage is created, before any
  // change, and a later call only tells which property index is the container link (the index
  // being copied); outside it, the first call keeps the values given.
  virtual void setOldContainer(ModelElement const& container, meta::Property const& feature);
  // The framework's part: clears the container link's bit when the element's container and
  // feature are again the old ones. Classes clear the bits of their own properties first.
  virtual void revertUnchanged(ModelElementImpl* element);
  // The framework's answer for a property no class answers: the element's current value
  // (getPropertyValue with the same tag), since a property whose bit is clear did not change;
  // an empty value when the element is no longer in its model.
  virtual Value getOldValue(meta::Property const& property, ReflectionPrivateTag const& tag) const;

  // --- the framework part ---
  Changes& getChanges() noexcept { return m_changes; }
  Changes const& getChanges() const noexcept { return m_changes; }
  bool isChanged(std::uint64_t index) const noexcept { return m_changes.isChanged(index); }
  void setChanged(std::uint64_t index, bool changed = true) { m_changes.setChanged(index, changed); }
  std::uint64_t getChangedBits() const noexcept { return m_changes.getChangedBits(); }
  boost::uuids::uuid const& getUuid() const noexcept { return m_changes.getUuid(); }
  Model getModel() const noexcept { return m_changes.getModel(); }
  meta::Class const& getMetaClass() const noexcept { return m_changes.getMetaClass(); }
  std::size_t getPropertyCount() const noexcept { return m_changes.getPropertyCount(); }

  // The old container link. hasOldContainer() is false until a link was kept.
  bool hasOldContainer() const noexcept { return m_containerKept; }
  ModelElement const& getOldContainer() const noexcept { return m_oldContainer; }
  meta::Property const& getOldContainmentFeature() const noexcept { return m_oldFeature; }
  unsigned long getOldContainmentIndex() const noexcept { return m_oldIndex; }
  // The property index of the container link (from the copyValue that called setOldContainer),
  // or NO_PROPERTY.
  std::uint64_t getContainerLinkIndex() const noexcept { return m_containerLinkIndex; }

 private:
  friend class ModelImpl;
  friend class ModelElementImpl;

  // Keeps `element`'s current link (the framework's own capture, before any change).
  void keepContainerOf(ModelElementImpl const& element);

  Changes m_changes;
  bool m_containerKept = false;
  ModelElement m_oldContainer;
  meta::Property m_oldFeature;
  unsigned long m_oldIndex = ElementImpl::NO_INDEX;
  std::uint64_t m_containerLinkIndex = NO_PROPERTY;
  // While the undo driver copies an old value into this storage (copyValue), the copy's terms
  // (on the driver's stack; null otherwise): the property copied, and how the old value of an
  // ordered collection is taken (CollectionUndoLink.h): as a journal mark of `marking` when that
  // is set (a nested transaction's record), else as a snapshot derived from the collection's
  // journal, from position `from` on (ModelImpl::kJournalEnd: its end), or, for a replay's way
  // back (`forReplay`), from the contents as they stand.
  struct Copying {
    std::uint64_t index = NO_PROPERTY;
    ChangeRecord* marking = nullptr;
    std::size_t from = static_cast<std::size_t>(-1);
    bool forReplay = false;
  };
  Copying const* m_copying = nullptr;
  std::uint64_t copyingIndex() const noexcept { return m_copying != nullptr ? m_copying->index : NO_PROPERTY; }
  // The snapshots of this storage whose contents are still derived from a live collection.
  std::vector<CollectionSlots*> m_derived;
};

}  // namespace vx::zero
