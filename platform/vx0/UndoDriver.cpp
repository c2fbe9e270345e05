// The undo driver of element changes: change records and old-value storages, the storage record
// that a transaction keeps per element, and the model's side (taking old values at the first
// notice, dropping the unchanged at commit, restoring at rollback, undo and redo).
//
// Every open transaction keeps its own storage of each element it changed, so that rolling back
// an inner transaction restores exactly what that transaction changed. A notice copies the old
// value into the storage of every open transaction that has not copied that property yet. When an
// inner transaction commits, its storages are dropped: the enclosing transaction's storages hold
// the same or older values of every property concerned.
#include <boost/uuid/uuid_io.hpp>

#include "platform/vx0/Growth.h"
#include "platform/vx0/ChangeStorage.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/Strings.h"

namespace vx::zero {

// --- Changes ---------------------------------------------------------------------------------

ModelElementImpl::Changes::Changes(boost::uuids::uuid const& uuid, Model const& model, meta::Class const& metaClass,
                                   std::size_t propertyCount)
    : m_uuid(uuid),
      m_modelImpl(model.get()),
      m_modelHold(model),
      m_metaClass(metaClass),
      m_propertyCount(propertyCount) {}

ModelElementImpl::Changes::~Changes() = default;

void ModelElementImpl::Changes::setChangedBeyondFirstWord(std::uint64_t index, bool changed) {
  std::size_t const more = static_cast<std::size_t>(index / kWordBits - 1);
  if (more >= m_more.size()) {
    if (!changed) return;
    m_more.resize(more + 1, 0);
  }
  std::uint64_t const mask = std::uint64_t{1} << (index % kWordBits);
  m_more[more] = changed ? m_more[more] | mask : m_more[more] & ~mask;
}

bool ModelElementImpl::Changes::anyChanged() const noexcept {
  if (m_word != 0) return true;
  for (std::uint64_t word : m_more)
    if (word != 0) return true;
  return false;
}

// --- Storage ---------------------------------------------------------------------------------

ModelElementImpl::Storage::Storage(boost::uuids::uuid const& uuid, Model const& model, meta::Class const& metaClass,
                                   std::size_t propertyCount)
    : m_changes(uuid, model, metaClass, propertyCount) {}

ModelElementImpl::Storage::~Storage() = default;

void ModelElementImpl::Storage::setOldContainer(ModelElement const& container, meta::Property const& feature) {
  if (m_copyingIndex != NO_PROPERTY) m_containerLinkIndex = m_copyingIndex;
  if (m_containerKept) return;
  m_containerKept = true;
  m_oldContainer = container;
  m_oldFeature = feature;
  m_oldIndex = container && m_copyingIndex != NO_PROPERTY ? static_cast<unsigned long>(m_copyingIndex)
                                                          : ElementImpl::NO_INDEX;
}

void ModelElementImpl::Storage::keepContainerOf(ModelElementImpl const& element) {
  m_containerKept = true;
  m_oldContainer = ModelElement(element.container());
  m_oldFeature = element.containmentFeature();
  m_oldIndex = element.containmentIndex();
}

void ModelElementImpl::Storage::revertUnchanged(ModelElementImpl* element) {
  if (element == nullptr || !m_containerKept) return;
  // The container link's index: told by the copyValue that kept the link; for a storage filled
  // outside the framework's recording, the index of the old or the current link.
  std::uint64_t index = m_containerLinkIndex;
  if (index == NO_PROPERTY) {
    unsigned long const known = m_oldIndex != ElementImpl::NO_INDEX ? m_oldIndex : element->containmentIndex();
    if (known == ElementImpl::NO_INDEX) return;
    index = known;
  }
  if (!isChanged(index)) return;
  if (element->container() == m_oldContainer.get() && element->containmentFeature() == m_oldFeature)
    setChanged(index, false);
}

Value ModelElementImpl::Storage::getOldValue(meta::Property const& property, ReflectionPrivateTag const& tag) const {
  Model const model = getModel();
  if (!model) return Value();
  ModelElement element = model->findElement(getUuid(), FIND_INCLUDING_DESTROYED);
  if (!element) return Value();
  return element->getPropertyValue(property, tag);
}

// --- the framework's storage operations of elements -----------------------------------------

ModelElementImpl::Changes* ModelElementImpl::createChanges() const {
  return new Changes(m_uuid, getModel(), getMetaClass(), 0);
}

ModelElementImpl::Storage* ModelElementImpl::createStorage() const { return nullptr; }

void ModelElementImpl::copyValue(Storage&, std::uint64_t) const {}

void ModelElementImpl::copyStateFromStorage(Storage& storage) {
  if (!storage.m_containerKept) return;
  m_container = storage.m_oldContainer.get();
  m_containmentFeature = storage.m_oldFeature;
  m_containmentIndex = storage.m_oldIndex;
}

// --- the record a transaction keeps per element -----------------------------------------------
//
// A storage made at a notice while deeper transactions were open serves those transactions too:
// from then on every notice reaches all of them alike, so each of them would copy the same values
// at the same moments. Their records share it instead of making copies of their own: the first
// change of an element in a transaction, made by a setter in its own nested transaction, makes
// one storage instead of two.
class ModelImpl::StorageRecord final : public ChangeRecord {
 public:
  // A record with a storage of its own; `newestOpen` is the serial number of the innermost
  // transaction open when the storage is made.
  StorageRecord(ModelElementImpl& element, std::unique_ptr<ModelElementImpl::Storage> storage, std::size_t level,
                std::uint64_t newestOpen)
      : m_element(&element), m_storage(std::move(storage)), m_level(level), m_newestOpen(newestOpen) {
    m_storage->getChanges().releaseModelReference();
  }
  // A record of a transaction nested in that of `owner`, sharing its storage.
  StorageRecord(StorageRecord& owner, std::size_t level)
      : m_element(&owner.element()), m_shared(&owner), m_level(level), m_newestOpen(owner.m_newestOpen) {}

  ModelElementImpl& element() const noexcept { return *m_element; }
  ModelElementImpl::Storage& storage() const noexcept { return m_shared ? m_shared->storage() : *m_storage; }
  // The record whose storage this one holds: itself, or the enclosing transaction's it shares.
  StorageRecord& owner() noexcept { return m_shared ? *m_shared : *this; }
  // Whether the transaction with serial number `serial` was open when the storage was made.
  bool madeWhileOpen(std::uint64_t serial) const noexcept { return serial <= m_newestOpen; }
  // The open transaction (its nesting level, 0 for the outermost) whose storage this is.
  std::size_t level() const noexcept { return m_level; }
  // The element's record of the nearest enclosing transaction that has one, while linked.
  StorageRecord* outer() const noexcept { return m_outer; }
  void setOuter(StorageRecord* outer) noexcept { m_outer = outer; }

  // Copies property `index` unless it was copied already. A shared storage is filled by its owner,
  // whose transaction hears every notice first.
  void copy(std::uint64_t index) {
    if (m_shared || m_storage->isChanged(index)) return;
    copyInto(*m_storage, index);
    m_storage->setChanged(index);
  }

  // Takes the current state of every property this storage holds, for the way back.
  void beforeReplay() override {
    m_counterpart.reset();
    if (m_shared) return;  // only the outermost transaction's records are replayed
    std::unique_ptr<ModelElementImpl::Storage> now(m_element->createStorage());
    if (!now) return;
    now->getChanges().releaseModelReference();
    now->keepContainerOf(*m_element);
    now->m_containerLinkIndex = m_storage->m_containerLinkIndex;
    m_storage->getChanges().forEachChanged([&](std::uint64_t index) {
      copyInto(*now, index);
      now->setChanged(index);
    });
    m_counterpart = std::move(now);
  }
  void undo() override { apply(); }
  void redo() override { apply(); }

 private:
  void copyInto(ModelElementImpl::Storage& target, std::uint64_t index) {
    target.m_copyingIndex = index;
    try {
      m_element->copyValue(target, index);
    } catch (...) {
      target.m_copyingIndex = ModelElementImpl::Storage::NO_PROPERTY;
      throw;
    }
    target.m_copyingIndex = ModelElementImpl::Storage::NO_PROPERTY;
  }
  // Restores the kept state; the state taken by beforeReplay becomes the kept one. The storage
  // just restored stays allocated until the next replay frees it right before making its
  // successor, so that the allocator hands the same memory back: replaying a large entry again
  // then walks the memory it walked before instead of the heap's scattered free chunks.
  void apply() {
    m_element->copyStateFromStorage(storage());
    if (m_counterpart) std::swap(m_storage, m_counterpart);
  }

  ModelElement m_element;
  std::unique_ptr<ModelElementImpl::Storage> m_storage;  // null when shared
  std::unique_ptr<ModelElementImpl::Storage> m_counterpart;
  StorageRecord* m_shared = nullptr;
  std::size_t m_level;
  std::uint64_t m_newestOpen;
  StorageRecord* m_outer = nullptr;
};

// --- the model's side ------------------------------------------------------------------------

// An element's records are linked innermost level first; each open level has at most one.
ModelImpl::StorageRecord* ModelImpl::findStorage(std::size_t level, ModelElementImpl const& element) noexcept {
  auto* record = static_cast<StorageRecord*>(element.m_newestStorage);
  while (record != nullptr && record->level() > level) record = record->outer();
  return record != nullptr && record->level() == level ? record : nullptr;
}

void ModelImpl::linkStorage(StorageRecord& record) noexcept {
  ModelElementImpl& element = record.element();
  auto* newest = static_cast<StorageRecord*>(element.m_newestStorage);
  if (newest == nullptr || newest->level() < record.level()) {
    record.setOuter(newest);
    element.m_newestStorage = &record;
    return;
  }
  StorageRecord* inner = newest;
  while (inner->outer() != nullptr && inner->outer()->level() > record.level()) inner = inner->outer();
  record.setOuter(inner->outer());
  inner->setOuter(&record);
}

void ModelImpl::unlinkStorage(StorageRecord& record) noexcept {
  ModelElementImpl& element = record.element();
  if (element.m_newestStorage == &record) {
    element.m_newestStorage = record.outer();
  } else {
    for (auto* inner = static_cast<StorageRecord*>(element.m_newestStorage); inner != nullptr; inner = inner->outer()) {
      if (inner->outer() == &record) {
        inner->setOuter(record.outer());
        break;
      }
    }
  }
  record.setOuter(nullptr);
}

ModelImpl::StorageRecord* ModelImpl::storageAt(std::size_t level, ModelElementImpl& element) {
  auto* enclosing = static_cast<StorageRecord*>(element.m_newestStorage);
  while (enclosing != nullptr && enclosing->level() > level) enclosing = enclosing->outer();
  if (enclosing != nullptr && enclosing->level() == level) return enclosing;
  std::unique_ptr<StorageRecord> record;
  if (enclosing != nullptr && enclosing->owner().madeWhileOpen(m_open[level].serial)) {
    record = std::make_unique<StorageRecord>(enclosing->owner(), level);
  } else {
    std::unique_ptr<ModelElementImpl::Storage> storage(element.createStorage());
    if (!storage) return nullptr;
    storage->keepContainerOf(element);
    record = std::make_unique<StorageRecord>(element, std::move(storage), level, m_open.back().serial);
  }
  StorageRecord* raw = record.get();
  // The record goes at the end of this transaction's own records, before those of the
  // transactions nested in it; so does its entry in m_storages.
  bool const nested = level + 1 < m_open.size();
  std::size_t const position = nested ? m_open[level + 1].firstRecord : m_pending.size();
  std::size_t const storagePosition = nested ? m_open[level + 1].firstStorage : m_storages.size();
  reserveOneMore(m_pending);
  reserveOneMore(m_storages);
  m_pending.insert(m_pending.begin() + static_cast<std::ptrdiff_t>(position), std::move(record));
  m_storages.insert(m_storages.begin() + static_cast<std::ptrdiff_t>(storagePosition), raw);
  for (std::size_t inner = level + 1; inner < m_open.size(); ++inner) {
    ++m_open[inner].firstRecord;
    ++m_open[inner].firstStorage;
  }
  linkStorage(*raw);
  return raw;
}

void ModelImpl::noteModifying(ModelElementImpl& element, std::uint64_t index) {
  if (m_suppressRecording > 0 || m_open.empty() || element.m_creationSequence == 0) return;
  RecordingSuppressor copying(this);  // copying old values may load; that is no change
  for (std::size_t level = 0; level < m_open.size(); ++level) {
    StorageRecord* record = storageAt(level, element);
    if (record == nullptr) return;
    record->copy(index);
  }
}

bool ModelImpl::noteContainerChange(ModelElementImpl& element) {
  if (m_suppressRecording > 0 || m_open.empty() || element.m_creationSequence == 0) return true;
  RecordingSuppressor copying(this);
  for (std::size_t level = 0; level < m_open.size(); ++level)
    if (storageAt(level, element) == nullptr) return false;
  return true;
}

// The innermost open transaction's storages are dropped: its records, from firstRecord on, hold
// them in the order of m_storages.
void ModelImpl::foldStorages(std::size_t level) {
  auto const& open = m_open[level];
  auto const first = m_storages.begin() + static_cast<std::ptrdiff_t>(open.firstStorage);
  if (first == m_storages.end()) return;
  for (auto it = first; it != m_storages.end(); ++it) unlinkStorage(**it);
  auto next = first;
  auto kept = m_pending.begin() + static_cast<std::ptrdiff_t>(open.firstRecord);
  for (auto it = kept; it != m_pending.end(); ++it) {
    if (next != m_storages.end() && it->get() == *next) {
      ++next;
      it->reset();
      continue;
    }
    if (kept != it) *kept = std::move(*it);
    ++kept;
  }
  m_pending.erase(kept, m_pending.end());
  m_storages.erase(first, m_storages.end());
}

// Unlinks the storages of the innermost open transaction (at `level`) from their elements and
// forgets them; their records are the caller's to drop or keep.
void ModelImpl::dropStorages(std::size_t level) noexcept {
  auto const first = m_storages.begin() + static_cast<std::ptrdiff_t>(m_open[level].firstStorage);
  for (auto it = first; it != m_storages.end(); ++it) unlinkStorage(**it);
  m_storages.erase(first, m_storages.end());
}

// At the outermost commit: each storage clears the bits of the properties that ended where they
// began and is unlinked from its element; the records go with the undo entry.
void ModelImpl::closeStorages() {
  RecordingSuppressor judging(this);
  for (StorageRecord* storageRecord : m_storages) {
    try {
      storageRecord->storage().revertUnchanged(&storageRecord->element());
    } catch (...) {
      // A property that cannot be compared counts as changed.
    }
    unlinkStorage(*storageRecord);  // in the same pass: the element is at hand
  }
  m_storages.clear();
}

ModelElementImpl::Storage* ModelImpl::getTransactionStorage(ModelElementImpl const& element) const {
  if (m_open.empty()) return nullptr;
  StorageRecord const* record = findStorage(m_open.size() - 1, element);
  return record == nullptr ? nullptr : &record->storage();
}

std::vector<ModelImpl::ElementChange> ModelImpl::getLastUndoableChanges() const {
  std::vector<ElementChange> out;
  if (m_undo.empty()) return out;
  for (auto const& record : m_undo.back().records)
    if (auto* storageRecord = dynamic_cast<StorageRecord*>(record.get()))
      out.push_back(ElementChange{ModelElement(&storageRecord->element()), &storageRecord->storage()});
  return out;
}

}  // namespace vx::zero
