// ElementImpl: the state every model element carries (count, UUID, alive and proxy flags, model,
// container link).
#pragma once

#include <cstddef>
#include <cstdint>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/Fwd.h"
#include "platform/vx0/Handle.h"
#include "platform/vx0/PooledAllocation.h"
#include "platform/vx0/RefCounted.h"

namespace vx::zero {

class VX_ZERO_API ElementImpl : public RefCounted, public PooledAllocation {
 public:
  // Index value of a container link that has no position.
  static constexpr unsigned long NO_INDEX = static_cast<unsigned long>(-1);

  // Process-wide invalidation hook: element classes with collections call it once per collection
  // (null for a collection not created yet) from invalidate(). Unset by default; callers read it
  // afresh before each call. Set it only while no other thread invalidates elements.
  using InvalidationCallback = void (*)(ModelElementImpl* element, AbstractOwnedCollection* collection);
  static inline InvalidationCallback m_callback = nullptr;

  // A fresh random UUID (never the nil UUID).
  static boost::uuids::uuid generateNewUuid();

  boost::uuids::uuid const& getUuid() const noexcept { return m_uuid; }
  bool isAlive() const noexcept { return m_alive; }
  bool isProxy() const noexcept { return m_proxy; }
  // The model this element belongs to; null once the model has been torn down.
  ModelImpl* getModelImpl() const noexcept { return m_model; }
  // Bits that the element classes keep for themselves: which of the element's values held outside
  // it (in process-wide maps) have an entry there, so that reading one that has none needs no
  // look-up. Zero for a new element; the framework does not read them.
  std::uint8_t outsideEntryBits() const noexcept { return m_outsideEntryBits; }
  void setOutsideEntryBits(std::uint8_t bits) const noexcept { m_outsideEntryBits = bits; }

 protected:
  ElementImpl(ModelImpl* model, boost::uuids::uuid const& uuid) noexcept : m_uuid(uuid), m_model(model) {}
  ~ElementImpl() override;

  // How the model's UUID table holds the element: not at all (another element took the UUID, or
  // the element was never announced), as the element found under its UUID, or as a kept entry
  // that counts as none (its creation was rolled back or undone). Keeping the entry lets undo and
  // redo of a creation leave the table alone.
  enum class UuidEntry : std::uint8_t { None, Listed, Hidden };

  boost::uuids::uuid m_uuid{};
  bool m_alive = false;  // set when the model accepts the element (notifyCreated)
  bool m_proxy = false;
  UuidEntry m_uuidEntry = UuidEntry::None;
  mutable std::uint8_t m_outsideEntryBits = 0;  // in what would be padding before m_model
  ModelImpl* m_model = nullptr;
  // Container link: kept here for the containment bookkeeping of the element classes. The
  // container is not counted: the model keeps every element it ever held allocated.
  ModelElementImpl* m_container = nullptr;
  CountedHandle<meta::PropertyImpl> m_containmentFeature;
  unsigned long m_containmentIndex = NO_INDEX;
  // Position in the model's creation order: 0 until the element is announced, from 2 on; 1 once
  // its creation was taken back (ModelImpl::firstKeepingLevel).
  std::uint64_t m_creationSequence = 0;
  // The model's undo bookkeeping: the element's old-value storage record of the innermost open
  // transaction that has one, linked to those of the enclosing transactions (null outside).
  ChangeRecord* m_newestStorage = nullptr;
  // Room for the record of the element's creation in a transaction: an element is announced once,
  // so that record needs no block of its own.
  static constexpr std::size_t kCreationRecordSize = 5 * sizeof(void*);
  alignas(void*) unsigned char m_creationRecordRoom[kCreationRecordSize];

  friend class ModelImpl;
};

// Every element carries this base, so it stays 15 words: the four one-byte fields above sit in
// what would be padding before m_model, and a further field there would add a word.
static_assert(sizeof(ElementImpl) == 15 * sizeof(void*));

}  // namespace vx::zero
