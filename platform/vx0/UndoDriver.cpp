// The undo driver of element changes: change records and old-value storages, the storage record
// that a transaction keeps per element, and the model's side (taking old values at the first
// notice, dropping the unchanged at commit, restoring at rollback, undo and redo).
//
// Every open transaction keeps a record of each element it changed, so that rolling back an inner
// transaction restores exactly what that transaction changed; an element created in a
// transaction has none there nor in the transactions enclosing it, whose creation record stands
// for it (ModelImpl::firstKeepingLevel). A notice takes the old value for every open transaction
// that keeps the element's and has not taken that property yet. When an inner transaction
// commits, its records are dropped: the enclosing transaction's records hold the same or older
// values of every property concerned, or the enclosing one created the element.
//
// What each trick saves, and where it is:
// - levels that take a property at the same notice share one copy (StorageRecord::take): a setter
//   bracket inside a transaction copies each value once;
// - a nested bracket whose remaining steps cannot fail takes no old values for itself
//   (ModelImpl::bracketCannotFail, keepingEnd): told so before a final store's notice, and when a
//   top-level element is linked into a container that records nothing outside the bracket and
//   has room made for it (ModelElementImpl::_prepareLinkInto): a value setter, and a port view
//   placed into a new block view, record nothing;
// - an ordered collection's old value is derived from its journaled edits (CollectionUndoLink.h),
//   and a nested record keeps a journal position instead (StorageRecord::markJournal): no copy of
//   a long collection, nor of a container's children per bracket;
// - dropped records keep their blocks and storages, the model an idle journal and collection
//   bookkeeping (makeRecord, takeStorage, endJournal, releaseIfIdle): a bracket on an element
//   created in the enclosing transaction allocates nothing;
// - a replay exchanges a storage in place where the element can, and refills the storage of the
//   way back otherwise (StorageRecord::apply): replaying an entry again allocates nothing;
// - long passes ask for the memory of the records ahead (closeStorages, ModelImpl::replay).
#include <algorithm>
#include <boost/uuid/uuid_io.hpp>
#include <typeinfo>
#include <utility>

#include "platform/vx0/ChangeStorage.h"
#include "platform/vx0/CollectionUndoLink.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Growth.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/Strings.h"

namespace vx::zero {

// --- Changes ---------------------------------------------------------------------------------

ModelElementImpl::Changes::Changes(boost::uuids::uuid const& uuid, Model const& model, meta::Class const& metaClass,
                                   std::size_t propertyCount)
    : m_uuid(uuid),
      m_modelImpl(model.get()),
      m_modelHold(m_modelImpl != nullptr && m_modelImpl->m_takingStorage ? Model() : model),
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
  std::uint64_t const copying = copyingIndex();
  if (copying != NO_PROPERTY) m_containerLinkIndex = copying;
  if (m_containerKept) return;
  m_containerKept = true;
  m_oldContainer = container;
  m_oldFeature = feature;
  m_oldIndex = container && copying != NO_PROPERTY ? static_cast<unsigned long>(copying) : ElementImpl::NO_INDEX;
}

// A storage filled again mostly finds the link it kept: its handles are set only where it differs.
void ModelElementImpl::Storage::keepContainerOf(ModelElementImpl const& element) {
  m_containerKept = true;
  if (m_oldContainer.get() != element.container()) m_oldContainer = ModelElement(element.container());
  if (m_oldFeature.get() != element.containmentFeaturePointer()) m_oldFeature = element.containmentFeature();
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

bool ModelElementImpl::exchangesInPlace(Storage const&) const { return false; }

void ModelElementImpl::exchangeState(Storage& storage) noexcept {
  if (!storage.m_containerKept) return;
  ModelElementImpl* const container = m_container;
  m_container = storage.m_oldContainer.get();
  if (storage.m_oldContainer.get() != container) storage.m_oldContainer = ModelElement(container);
  m_containmentFeature.swap(storage.m_oldFeature);
  std::swap(m_containmentIndex, storage.m_oldIndex);
}

void ModelElementImpl::copyStateFromStorage(Storage& storage) {
  if (!storage.m_containerKept) return;
  m_container = storage.m_oldContainer.get();
  if (m_containmentFeature.get() != storage.m_oldFeature.get()) m_containmentFeature = storage.m_oldFeature;
  m_containmentIndex = storage.m_oldIndex;
}

// --- snapshots derived from a collection's edits ----------------------------------------------

namespace {

using Link = CollectionSlots::UndoLink;
using Contents = CollectionEdit::Contents;

template <class V>
void dropValue(std::vector<V>& values, V value) noexcept {
  auto it = std::find(values.begin(), values.end(), value);
  if (it == values.end()) return;
  *it = values.back();
  values.pop_back();
}

// The slots of a plain vector, for filling in a snapshot's contents.
struct VectorSlots {
  Contents& slots;
  std::size_t size() const noexcept { return slots.size(); }
  void reserve(std::size_t count) { slots.reserve(count); }
  void insert(std::size_t position, ModelElement const& element) {
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(position), element);
  }
  void erase(std::size_t position) { slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(position)); }
  void set(std::size_t position, ModelElement const& element) { slots[position] = element; }
  void assign(Contents const& contents) { slots = contents; }
};

// The slots of a live collection, changed without upkeep and without journal.
struct LiveSlots {
  CollectionSlots& collection;
  std::size_t size() const { return collection.slotCount(); }
  void reserve(std::size_t count) { collection.rawReserve(count); }
  void insert(std::size_t position, ModelElement const& element) noexcept { collection.rawInsert(position, element); }
  void erase(std::size_t position) noexcept { collection.rawErase(position); }
  void set(std::size_t position, ModelElement const& element) noexcept { collection.rawSet(position, element); }
  void assign(Contents const& contents) noexcept { collection.rawAssign(contents); }
};

// Makes edits[begin, end) again (forward) or takes them back, newest first. Room for the largest
// size on the way is made first, so that nothing changes when that fails and nothing allocates
// afterwards.
template <class Slots>
void replayEdits(Slots slots, CollectionEditLog const& edits, std::size_t begin, std::size_t end, bool forward) {
  using Kind = CollectionEdit::Kind;
  auto const step = [&](CollectionEdit const& edit, auto&& apply) {
    switch (edit.kind) {
      case Kind::Insert:
        forward ? apply.insert(edit.position, edit.element) : apply.erase(edit.position);
        break;
      case Kind::Erase:
        forward ? apply.erase(edit.position) : apply.insert(edit.position, edit.element);
        break;
      case Kind::Set:
        apply.set(edit.position, forward ? edit.element : edit.previous);
        break;
      case Kind::Replace:
        apply.assign(forward ? edit.replaced->second : edit.replaced->first);
        break;
    }
  };
  struct Sizes {
    std::size_t size, largest;
    void insert(std::size_t, ModelElement const&) { largest = std::max(largest, ++size); }
    void erase(std::size_t) { --size; }
    void set(std::size_t, ModelElement const&) {}
    void assign(Contents const& contents) { largest = std::max(largest, size = contents.size()); }
  } sizes{slots.size(), slots.size()};
  auto const walk = [&](auto&& apply) {
    if (forward)
      for (std::size_t i = begin; i < end; ++i) step(edits[i], apply);
    else
      for (std::size_t i = end; i-- > begin;) step(edits[i], apply);
  };
  walk(sizes);
  slots.reserve(sizes.largest);
  walk(slots);
}

// Takes the live collection back to what it held at `position` of its journal; the edits since
// then leave the journal.
void rollBackJournal(CollectionSlots& live, CollectionEditLog& journal, std::size_t position) {
  replayEdits(LiveSlots{live}, journal, position, journal.size(), false);
  journal.erase(journal.begin() + static_cast<std::ptrdiff_t>(position), journal.end());
}

// The element count a collection of `size` elements had before edits[position, end of edits).
std::size_t sizeBefore(CollectionEditLog const& edits, std::size_t position, std::size_t size) noexcept {
  using Kind = CollectionEdit::Kind;
  for (std::size_t i = edits.size(); i-- > position;) {
    CollectionEdit const& edit = edits[i];
    if (edit.kind == Kind::Insert)
      --size;
    else if (edit.kind == Kind::Erase)
      ++size;
    else if (edit.kind == Kind::Replace)
      size = edit.replaced->first.size();
  }
  return size;
}

}  // namespace

CollectionSlots::CollectionSlots() = default;

CollectionSlots::~CollectionSlots() { ModelImpl::forgetCollection(*this); }

bool CollectionSlots::derivedLink() const noexcept {
  return m_undoLink->state != Link::State::None && m_undoLink->live != nullptr;
}

std::size_t CollectionSlots::derivedSize() const noexcept { return m_undoLink->size; }

void CollectionSlots::settleDerived() const {
  if (derivedLink()) ModelImpl::settleSnapshot(const_cast<CollectionSlots&>(*this));
}

bool CollectionSlots::beginEdit(std::size_t count) {
  if (!m_undoLink || !m_undoLink->journal) return false;
  CollectionEditLog& journal = *m_undoLink->journal;
  if (journal.capacity() < journal.size() + count)
    journal.reserve(std::max<std::size_t>(16, 2 * journal.size() + count));
  return true;
}

void CollectionSlots::noteEdit(CollectionEdit&& edit) noexcept {
  if (m_undoLink && m_undoLink->journal) m_undoLink->journal->push_back(std::move(edit));
}

// No snapshot depends on the journal any more: it stops, and a short one that no kept snapshot
// shares is emptied and kept by the model for the next one.
void ModelImpl::endJournal(CollectionSlots& live) noexcept {
  Link& link = *live.m_undoLink;
  ModelElementImpl* owner = live.slotsOwner();
  ModelImpl* model = owner != nullptr ? owner->getModelImpl() : nullptr;
  if (model != nullptr && !model->m_spareJournal && link.journal.use_count() == 1 && link.journal->capacity() <= 64) {
    link.journal->clear();
    model->m_spareJournal = std::move(link.journal);
  }
  link.journal.reset();
}

// A live collection that nothing depends on any more drops its bookkeeping.
void ModelImpl::releaseIfIdle(CollectionSlots& live) noexcept {
  Link const* link = live.m_undoLink.get();
  if (link == nullptr || link->state != Link::State::None || link->journal || !link->bound.empty() ||
      !link->pending.empty() || link->keepers != 0)
    return;
  ModelElementImpl const* owner = live.slotsOwner();
  ModelImpl* model = owner != nullptr ? owner->getModelImpl() : nullptr;
  // The model keeps one idle bookkeeping for the next collection: a bracket per child added to a
  // container makes none.
  if (model != nullptr && !model->m_spareLink)
    model->m_spareLink = std::move(live.m_undoLink);
  else
    live.m_undoLink.reset();
}

std::unique_ptr<CollectionUndoLink> ModelImpl::makeLink(CollectionSlots const& live) {
  ModelElementImpl const* owner = live.slotsOwner();
  ModelImpl* model = owner != nullptr ? owner->getModelImpl() : nullptr;
  if (model != nullptr && model->m_spareLink) return std::move(model->m_spareLink);
  return std::make_unique<Link>();
}

void ModelImpl::forgetCollection(CollectionSlots& collection) noexcept {
  Link* link = collection.m_undoLink.get();
  if (link == nullptr) return;
  // As a snapshot: the live collection and the storage stop listing it.
  if (CollectionSlots* live = link->live) {
    if (Link* liveLink = live->m_undoLink.get()) {
      if (link->state == Link::State::Bound) {
        dropValue(liveLink->bound, &collection);
        if (liveLink->bound.empty() && liveLink->keepers == 0) endJournal(*live);
      } else if (link->state == Link::State::Pending) {
        dropValue(liveLink->pending, &collection);
      }
      releaseIfIdle(*live);
    }
  }
  if (link->holder != nullptr) dropValue(link->holder->m_derived, &collection);
  link->state = Link::State::None;
  link->live = nullptr;
  link->holder = nullptr;
  // As a live collection: the snapshots that depend on it keep what they hold.
  for (auto* list : {&link->bound, &link->pending})
    for (CollectionSlots* snapshot : *list)
      if (Link* dependent = snapshot->m_undoLink.get()) {
        dependent->state = Link::State::None;
        dependent->live = nullptr;
      }
  link->bound.clear();
  link->pending.clear();
  link->journal.reset();
}

// A snapshot of `live` for the storage being filled, derived from the live collection's edits.
void ModelImpl::deriveSnapshot(CollectionSlots& snapshot, CollectionSlots& live, ModelElementImpl::Storage& holder,
                               bool forReplay, std::size_t from) {
  // A snapshot filled again keeps its link, unbound by forgetCollection. Everything that may fail
  // comes before the first change.
  std::unique_ptr<Link> made = snapshot.m_undoLink ? nullptr : std::make_unique<Link>();
  std::unique_ptr<Link>& liveSlot = live.m_undoLink;
  if (!liveSlot) liveSlot = makeLink(live);
  Link& liveLink = *liveSlot;
  reserveOneMore(holder.m_derived);
  if (forReplay) {
    reserveOneMore(liveLink.pending);
  } else {
    reserveOneMore(liveLink.bound);
    if (!liveLink.journal) {
      ModelImpl* model = live.slotsOwner()->getModelImpl();
      liveLink.journal = model != nullptr && model->m_spareJournal ? std::move(model->m_spareJournal)
                                                                   : std::make_shared<CollectionEditLog>();
    }
  }
  if (made) snapshot.m_undoLink = std::move(made);
  Link& link = *snapshot.m_undoLink;
  link.live = &live;
  link.liveOwner = ModelElement(live.slotsOwner());
  link.size = live.slotCount();
  link.holder = &holder;
  link.index = holder.copyingIndex();
  if (forReplay) {
    link.state = Link::State::Pending;
    link.edits.reset();
    link.begin = link.end = 0;
    link.forward = false;
    liveLink.pending.push_back(&snapshot);
  } else {
    link.state = Link::State::Bound;
    link.edits = liveLink.journal;
    link.begin = liveLink.journal->size();
    if (from < link.begin) {
      link.size = sizeBefore(*link.edits, from, link.size);
      link.begin = from;
    }
    link.end = 0;
    link.forward = false;
    liveLink.bound.push_back(&snapshot);
  }
  holder.m_derived.push_back(&snapshot);
}

// Fills in the snapshot's contents from the live collection and ends its dependence.
void ModelImpl::settleSnapshot(CollectionSlots& snapshot) {
  Link& link = *snapshot.getUndoLink();
  if (link.live != nullptr && link.state != Link::State::None) {
    CollectionSlots& live = *link.live;
    if (link.state == Link::State::Pending) {
      // Nothing to take back: the live slots as they stand, copied straight across.
      snapshot.rawReserve(live.slotCount());
      if (snapshot.rawCopy(live)) return forgetCollection(snapshot);
    }
    Contents contents = live.rawContents();
    if (link.state == Link::State::Bound) {
      replayEdits(VectorSlots{contents}, *link.edits, link.begin, link.edits->size(), false);
    } else if (link.state == Link::State::Derived) {
      // Valid while the live collection holds what it held after the edits (or before them, for
      // a forward one), apart from the edits of a transaction still open.
      if (Link const* liveLink = live.getUndoLink(); liveLink && liveLink->journal)
        replayEdits(VectorSlots{contents}, *liveLink->journal, 0, liveLink->journal->size(), false);
      replayEdits(VectorSlots{contents}, *link.edits, link.begin, link.end, link.forward);
    }
    snapshot.rawReserve(contents.size());
    snapshot.rawAssign(contents);
  }
  forgetCollection(snapshot);
}

void ModelImpl::settleSnapshots(ModelElementImpl::Storage& storage) {
  while (!storage.m_derived.empty()) settleSnapshot(*storage.m_derived.back());
}

bool ModelImpl::derivesFromJournal(ModelElementImpl::Storage const& storage) noexcept {
  return storage.m_copying != nullptr && storage.m_copying->from != kJournalEnd;
}

// An old-value copy of the driver's is derived instead of copied. A snapshot filled again (a
// storage refilled for the next replay) first drops what it held and where it came from.
void ModelImpl::copyOldCollection(ModelElementImpl::Storage& storage, ReferenceCollection& snapshot,
                                  ReferenceCollection const& live) {
  ModelElementImpl::Storage::Copying const* copying = storage.m_copying;
  if (copying == nullptr || live.slotsOwner() == nullptr || !live.supportsEditJournal())
    return ModelElementImpl::_basicCopyValues(&snapshot, &live);
  if (snapshot.m_undoLink) {
    forgetCollection(snapshot);
    snapshot.rawAssign(Contents());
  }
  deriveSnapshot(snapshot, const_cast<ReferenceCollection&>(live), storage, copying->forReplay, copying->from);
}

// A copy into a live collection from a snapshot derived from it replays the journaled edits.
bool ModelImpl::copyCollection(CollectionSlots* target, CollectionSlots const* source) {
  if (target == nullptr || target->slotsOwner() == nullptr || !target->supportsEditJournal()) return false;
  Link* liveLink = target->m_undoLink.get();
  Link const* from = source != nullptr ? source->m_undoLink.get() : nullptr;
  bool const derived = from != nullptr && from->live == target &&
                       (from->state == Link::State::Bound || from->state == Link::State::Derived);
  if (!derived) {
    // The contents are about to be replaced: snapshots of them as they stand take them now, the
    // first by taking the slots over (the replacement then fills an empty collection).
    if (liveLink != nullptr && !liveLink->pending.empty()) {
      CollectionSlots& first = *liveLink->pending.front();
      while (liveLink->pending.size() > 1) settleSnapshot(*liveLink->pending.back());
      if (first.rawSwap(*target))
        forgetCollection(first);  // may release the live collection's bookkeeping
      else
        settleSnapshot(first);
    }
    return false;
  }
  std::size_t const sizeBefore = target->slotCount();
  if (from->state == Link::State::Bound) {
    // Rollback: the edits since the snapshot are taken back and leave the journal.
    rollBackJournal(*target, *from->edits, from->begin);
    return true;
  }
  replayEdits(LiveSlots{*target}, *from->edits, from->begin, from->end, from->forward);
  // The snapshots taken for the way back are the same edits, the other way round.
  if (liveLink != nullptr) {
    for (CollectionSlots* counterpart : liveLink->pending) {
      Link& link = *counterpart->m_undoLink;
      link.state = Link::State::Derived;
      link.edits = from->edits;
      link.begin = from->begin;
      link.end = from->end;
      link.forward = !from->forward;
      link.size = sizeBefore;
    }
    liveLink->pending.clear();
    releaseIfIdle(*target);
  }
  return true;
}

// At the outermost commit: a bound snapshot keeps its range of the journal. One that may have to
// be compared element by element (one element before and after) is filled in instead.
void ModelImpl::keepDerivedSnapshots(ModelElementImpl::Storage& storage) {
  for (std::size_t i = storage.m_derived.size(); i-- > 0;) {
    CollectionSlots& snapshot = *storage.m_derived[i];
    Link& link = *snapshot.getUndoLink();
    if (link.state != Link::State::Bound) continue;
    if (link.size == 1 && link.live->slotCount() == 1) {
      try {
        settleSnapshot(snapshot);
        continue;
      } catch (...) {
        // Kept derived instead; it then counts as changed.
      }
    }
    CollectionSlots& live = *link.live;
    Link& liveLink = *live.getUndoLink();
    link.state = Link::State::Derived;
    link.end = link.edits->size();
    dropValue(liveLink.bound, &snapshot);
    if (liveLink.bound.empty() && liveLink.keepers == 0) endJournal(live);
    releaseIfIdle(live);
  }
}

// --- the record a transaction keeps per element -----------------------------------------------
//
// The outermost transaction's record of an element owns a storage, made at the first notice, that
// takes the old value of each property at its first notice. A nested transaction's record makes
// no storage of its own as long as it can refer to one of the enclosing records': at a notice of
// a property that neither it nor the enclosing record has taken, the enclosing record copies the
// value, and that copy is this record's old value as well (both are the value at the moment of
// the notice). Only a property that the enclosing record took before (a second change, in a later
// bracket) needs a copy of this record's own, in a storage made then. A setter bracket inside a
// transaction therefore copies each value once, and its commit has no storage to drop.
//
// An ordered collection that an enclosing record took before needs no snapshot either: the live
// collection journals its edits while this record lives, and the record keeps the journal's
// position at the notice (a journal mark). Rolling back takes the live collection back to that
// position; a reader of this transaction's old values gets a snapshot derived from it. A bracket
// per child added to a container therefore copies none of the container's children.
//
// The container link that a record puts back is the one at the record's creation; it is kept by
// the nearest record whose storage was made with that link.
class ModelImpl::StorageRecord final : public ChangeRecord {
 public:
  using Storage = ModelElementImpl::Storage;

  // The record of the outermost level that keeps old values of the element (the outermost
  // transaction, or for an element created in a transaction, the first level begun after the
  // creation), with its storage (made at the record's creation).
  StorageRecord(ModelElementImpl& element, std::unique_ptr<Storage> storage, std::size_t level)
      : m_element(&element), m_own(std::move(storage)), m_linkKeeper(this), m_level(level) {
    m_own->getChanges().releaseModelReference();
  }
  // A nested transaction's record, below `enclosing` (the record of the level just outside);
  // `linkKeeper` keeps the container link as it stands now.
  StorageRecord(StorageRecord& enclosing, StorageRecord& linkKeeper, std::size_t level)
      : m_element(&enclosing.element()), m_linkKeeper(&linkKeeper), m_level(level) {}
  ~StorageRecord() override {
    while (m_markCount > 0) dropMark();
  }
  StorageRecord(StorageRecord const&) = delete;
  StorageRecord& operator=(StorageRecord const&) = delete;

  ModelElementImpl& element() const noexcept { return *m_element; }
  // The storage this record made, given up (null when it made none), for a record being dropped.
  std::unique_ptr<Storage> releaseStorage() noexcept { return std::move(m_own); }
  // Whether this record took the old value of property `index` already.
  bool holds(std::uint64_t index) const noexcept { return has(index); }
  // The outermost transaction's storage (only those records reach an undo entry).
  Storage& storage() const noexcept { return *m_own; }
  // The open transaction (its nesting level, 0 for the outermost) whose record this is.
  std::size_t level() const noexcept { return m_level; }
  // The element's record of the nearest enclosing transaction that has one, while linked.
  StorageRecord* outer() const noexcept { return m_outer; }
  void setOuter(StorageRecord* outer) noexcept { m_outer = outer; }
  // The record whose storage keeps the container link this record puts back.
  StorageRecord& linkKeeper() const noexcept { return *m_linkKeeper; }
  // Whether the element's current container link is the one this record puts back.
  bool keepsCurrentLink() const noexcept {
    Storage const& kept = *m_linkKeeper->m_own;
    return kept.m_oldContainer.get() == m_element->container() &&
           kept.m_oldFeature.get() == m_element->containmentFeaturePointer() &&
           kept.m_oldIndex == m_element->containmentIndex();
  }

  // Takes the old value of property `index` at a notice, unless this record took it already.
  // `copied` is the storage that the enclosing transaction's record copied the value into at this
  // notice (null when it had taken the property before). Gives the storage that holds this
  // record's copy when it took the value now, else null.
  Storage* take(std::uint64_t index, Storage* copied) {
    if (has(index)) return nullptr;
    if (copied != nullptr && index < kWordBits && (m_source == nullptr || m_source == copied)) {
      m_source = copied;
      m_sourceBits |= std::uint64_t{1} << index;
      return copied;
    }
    Storage& own = ownStorage();
    copyInto(own, index, Storage::Copying{.marking = m_level != 0 ? this : nullptr});
    // A mark leaves the storage's bit clear: restoring the storage leaves the collection to the
    // mark, and the enclosing levels' copies at this notice share nothing of it.
    if (marks(index)) return nullptr;
    own.setChanged(index);
    return &own;
  }

  // Keeps the journal position of `live`, the collection of the property being copied, instead of
  // a snapshot: only for a nested record, while room for a mark is left. The collection journals
  // its edits until the mark is dropped.
  bool markJournal(CollectionSlots& live, std::uint64_t index) {
    if (m_markCount == kMostMarks || index >= kWordBits) return false;
    std::unique_ptr<Link>& slot = live.m_undoLink;
    if (!slot) slot = makeLink(live);
    Link& link = *slot;
    if (!link.journal) {
      ModelImpl* model = m_element->getModelImpl();
      try {
        link.journal = model != nullptr && model->m_spareJournal ? std::move(model->m_spareJournal)
                                                                 : std::make_shared<CollectionEditLog>();
      } catch (...) {
        releaseIfIdle(live);
        throw;
      }
    }
    ++link.keepers;
    m_marks[m_markCount++] = JournalMark{&live, link.journal->size(), index};
    m_markBits |= std::uint64_t{1} << index;
    return true;
  }

  // Makes this record's own storage now, keeping the element's current container link (which
  // the enclosing record does not put back).
  void keepLinkOf(ModelElementImpl const& element) {
    std::unique_ptr<Storage> storage = element.getModelImpl()->takeStorage(element);
    if (!storage) throw FrameworkError("an element that kept an undo storage made none");
    storage->keepContainerOf(element);
    m_own = std::move(storage);
    m_linkKeeper = this;
  }

  // Turns the journal marks into snapshots of this record's own storage, for a reader (the
  // enclosing snapshots they depend on may be filled in next). A failure leaves the marks not yet
  // turned in place.
  void settleMarks() {
    while (m_markCount > 0) {
      JournalMark const mark = m_marks[m_markCount - 1];
      Storage& own = ownStorage();
      copyInto(own, mark.index, Storage::Copying{.from = mark.position});
      own.setChanged(mark.index);
      dropMark();
    }
  }

  // The storage that a reader of this transaction's old values gets. One that this record shares
  // with an enclosing transaction's record also holds what that record took before.
  Storage& readableStorage() {
    if (m_own || m_source == nullptr) return ownStorage();
    return *m_source;
  }

  // Replays (only the outermost transaction's records reach an undo entry). A storage whose
  // properties the element exchanges in place is restored by exchanging them: it then holds the
  // state from before the step, and exchanging again puts the step back, so the replay takes
  // nothing for the way back. Any other storage takes the state to go back to into its
  // counterpart right before its step: in an entry of the framework's records alone, only the
  // record's own step changes what the storage holds. Whether the element exchanges the storage
  // depends only on the storage's bits, which stay as the commit left them: it is asked once.
  //
  // An entry that also holds records of other kinds may change an element from their steps: there
  // every storage takes the state to go back to before the first step (beforeReplay), and its
  // step restores by copying.
  void beforeReplay() override { takeCounterpart(); }
  void replayAbandoned() noexcept override { m_counterpartTaken = false; }
  // The element's first lines and the whole of both storages (a few cache lines each): the fill
  // writes the counterpart throughout, the restore reads the change bits and the old values.
  void prefetch() const noexcept override {
    prefetchLines(m_element, 2);
    prefetchLines(m_own.get(), 4);
    prefetchLines(m_counterpart.get(), 4);
  }
  void undo() override { apply(); }
  void redo() override { apply(); }
  // A reader of the report sees every old value filled in.
  void reportChange(std::vector<ElementChange>& report) const override {
    settleSnapshots(*m_own);
    report.push_back(ElementChange{ModelElement(m_element), m_own.get(), false});
  }
  // Puts back the state before this record's step: a finished step is replayed the other way, as
  // it was made (its storages swapped already); an unfinished one is restored from the state
  // taken for it, if it got as far as taking it (nothing changed before that).
  void revertStep(bool, bool finished) override {
    if (finished) {
      if (m_level != 0) return restoreNested();
      applyAsDecided();
    } else if (m_counterpartTaken && !m_exchanging) {
      m_element->copyStateFromStorage(*m_counterpart);
    }
  }

 private:
  static constexpr std::uint64_t kWordBits = 64;

  static void prefetchLines(void const* object, int lines) noexcept {
    if (object == nullptr) return;
    for (int line = 0; line < lines; ++line) __builtin_prefetch(static_cast<char const*>(object) + 64 * line);
  }
  bool has(std::uint64_t index) const noexcept {
    if (index < kWordBits && (((m_sourceBits | m_markBits) >> index) & 1u)) return true;
    return m_own && m_own->isChanged(index);
  }

  bool marks(std::uint64_t index) const noexcept { return index < kWordBits && ((m_markBits >> index) & 1u); }
  // Drops the newest mark: its collection stops journaling for it.
  void dropMark() noexcept {
    JournalMark const& mark = m_marks[--m_markCount];
    m_markBits &= ~(std::uint64_t{1} << mark.index);
    Link* link = mark.live->m_undoLink.get();
    if (link == nullptr) return;
    if (--link->keepers == 0 && link->bound.empty()) endJournal(*mark.live);
    releaseIfIdle(*mark.live);
  }
  // Takes the marked collections back to their positions, the newest mark first.
  void restoreMarks() {
    for (std::uint8_t i = m_markCount; i-- > 0;) {
      JournalMark const& mark = m_marks[i];
      Link const* link = mark.live->m_undoLink.get();
      if (link == nullptr || !link->journal || link->journal->size() < mark.position) continue;
      rollBackJournal(*mark.live, *link->journal, mark.position);
    }
  }
  // This record's own storage, made on first need with the container link it puts back.
  Storage& ownStorage() {
    if (m_own) return *m_own;
    std::unique_ptr<Storage> storage = m_element->getModelImpl()->takeStorage(*m_element);
    if (!storage) throw FrameworkError("an element that kept an undo storage made none");
    Storage const& kept = *m_linkKeeper->m_own;
    storage->m_containerKept = kept.m_containerKept;
    storage->m_oldContainer = kept.m_oldContainer;
    storage->m_oldFeature = kept.m_oldFeature;
    storage->m_oldIndex = kept.m_oldIndex;
    m_own = std::move(storage);
    m_linkKeeper = this;
    return *m_own;
  }
  // Copies the old value of property `index` into `target`, taken as `how` says.
  void copyInto(Storage& target, std::uint64_t index, Storage::Copying how) {
    how.index = index;
    // A copy that starts another into the same storage gives it back its terms when it ends.
    struct Done {
      Storage& target;
      Storage::Copying const* outer;
      ~Done() { target.m_copying = outer; }
    } const done{target, std::exchange(target.m_copying, &how)};
    m_element->copyValue(target, index);
  }
  // Takes the state to go back to into the counterpart storage: the storage that the previous
  // replay restored from is filled again in place (each copy replaces what its property's slot
  // held), so that replaying an entry again makes and frees no storage; the first replay makes
  // one. A fill that fails leaves a storage that only the next fill reads.
  void takeCounterpart() {
    m_counterpartTaken = false;
    if (!m_counterpart) {
      std::unique_ptr<Storage> made(m_element->createStorage());
      if (!made) return;
      made->getChanges().releaseModelReference();
      m_counterpart = std::move(made);
    }
    Storage& now = *m_counterpart;
    now.keepContainerOf(*m_element);
    now.m_containerLinkIndex = m_own->m_containerLinkIndex;
    ModelElementImpl::Changes& bits = now.getChanges();
    ModelElementImpl::Changes const& kept = m_own->getChanges();
    bits.m_word = kept.m_word;
    bits.m_more = kept.m_more;
    kept.forEachChanged([&](std::uint64_t index) { copyInto(now, index, Storage::Copying{.forReplay = true}); });
    m_counterpartTaken = true;
  }
  void apply() {
    if (m_level != 0) return restoreNested();
    if (m_exchangeable < 0) m_exchangeable = m_element->exchangesInPlace(*m_own) ? 1 : 0;
    m_exchanging = !m_counterpartTaken && m_exchangeable == 1;
    if (!m_exchanging && !m_counterpartTaken) takeCounterpart();
    applyAsDecided();
  }
  // Restores the kept state; the state taken for the way back becomes the kept one. The storage
  // just restored is the one that the next replay fills again.
  void applyAsDecided() {
    if (m_exchanging) return m_element->exchangeState(*m_own);
    m_element->copyStateFromStorage(*m_own);
    m_counterpartTaken = false;
    // A snapshot of the way back whose collection the restore did not touch holds its contents
    // as they stand.
    if (m_counterpart) {
      settlePending(*m_counterpart);
      std::swap(m_own, m_counterpart);
    }
  }
  // A nested transaction's rollback: the values this record copied itself, then those it shares,
  // each with the container link of this record's creation.
  void restoreNested() {
    restoreMarks();
    if (m_own) m_element->copyStateFromStorage(*m_own);
    if (m_own && m_source == nullptr) return;
    restoreShared(m_source != nullptr ? *m_source : *m_linkKeeper->m_own);
  }
  // Restores the properties of `storage` that this record shares (none when it shares nothing),
  // with this record's container link: the storage shows only those for the time of the call.
  void restoreShared(Storage& storage) {
    Storage& kept = *m_linkKeeper->m_own;
    ModelElementImpl::Changes& changes = storage.getChanges();
    std::uint64_t const bits = std::exchange(changes.m_word, m_sourceBits);
    std::vector<std::uint64_t> more;
    more.swap(changes.m_more);
    bool const otherLink = &storage != &kept;
    if (otherLink) swapLink(storage, kept);
    struct PutBack {
      ModelElementImpl::Changes& changes;
      std::uint64_t bits;
      std::vector<std::uint64_t>& more;
      Storage* swapped;
      Storage& kept;
      ~PutBack() {
        changes.m_word = bits;
        changes.m_more.swap(more);
        if (swapped != nullptr) swapLink(*swapped, kept);
      }
    } putBack{changes, bits, more, otherLink ? &storage : nullptr, kept};
    m_element->copyStateFromStorage(storage);
  }
  static void swapLink(Storage& a, Storage& b) noexcept {
    std::swap(a.m_containerKept, b.m_containerKept);
    std::swap(a.m_oldContainer, b.m_oldContainer);
    std::swap(a.m_oldFeature, b.m_oldFeature);
    std::swap(a.m_oldIndex, b.m_oldIndex);
  }
  static void settlePending(Storage& storage) {
    for (std::size_t i = storage.m_derived.size(); i-- > 0;) {
      CollectionSlots& snapshot = *storage.m_derived[i];
      // Settling drops the entry and moves the last one, already seen, into its place.
      if (snapshot.getUndoLink()->state == CollectionSlots::UndoLink::State::Pending) settleSnapshot(snapshot);
    }
  }

  // A nested record's old value of an ordered collection: the live collection's journal position
  // at the notice, and the enclosing snapshot whose binding keeps the collection journaling.
  struct JournalMark {
    CollectionSlots* live;  // outlives the record: the model keeps its elements
    std::size_t position;
    std::uint64_t index;
  };
  static constexpr std::uint8_t kMostMarks = 2;  // further collections are copied

  ModelElementImpl* m_element;     // not counted: the model holds its elements longer than its records
  std::unique_ptr<Storage> m_own;  // null for a nested record that has copied nothing itself
  std::unique_ptr<Storage> m_counterpart;
  Storage* m_source = nullptr;     // the enclosing storage that holds the values this record shares
  std::uint64_t m_sourceBits = 0;  // the properties this record shares (indexes below 64)
  StorageRecord* m_linkKeeper;
  std::size_t m_level;
  StorageRecord* m_outer = nullptr;
  JournalMark m_marks[kMostMarks];
  std::uint8_t m_markCount = 0;
  std::uint64_t m_markBits = 0;     // the properties marked (indexes below 64)
  bool m_exchanging = false;        // whether this replay exchanges m_own in place
  bool m_counterpartTaken = false;  // whether m_counterpart holds the state from before this replay's step
  std::int8_t m_exchangeable = -1;  // whether the element exchanges m_own in place (1) or not (0); -1: not asked yet
};

// --- the model's side ------------------------------------------------------------------------

bool ModelImpl::markInsteadOfCopy(ModelElementImpl::Storage& storage, CollectionSlots& live) {
  ModelElementImpl::Storage::Copying const* copying = storage.m_copying;
  if (copying == nullptr || copying->marking == nullptr || !live.supportsEditJournal()) return false;
  return static_cast<StorageRecord*>(copying->marking)->markJournal(live, copying->index);
}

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

// The lookup, inline at every notice; making a record is the rarer case.
inline ModelImpl::StorageRecord* ModelImpl::storageAt(std::size_t level, ModelElementImpl& element) {
  auto* enclosing = static_cast<StorageRecord*>(element.m_newestStorage);
  while (enclosing != nullptr && enclosing->level() > level) enclosing = enclosing->outer();
  if (enclosing != nullptr && enclosing->level() == level) [[likely]]
    return enclosing;
  return addStorage(level, element, enclosing);
}

ModelImpl::StorageRecord* ModelImpl::addStorage(std::size_t level, ModelElementImpl& element,
                                                StorageRecord* enclosing) {
  std::unique_ptr<StorageRecord> record;
  if (enclosing != nullptr) {
    // Every enclosing level has its record already (notices reach the levels outermost first).
    record = makeRecord(*enclosing, enclosing->linkKeeper(), level);
    if (!record->keepsCurrentLink()) record->keepLinkOf(element);
  } else {
    std::unique_ptr<ModelElementImpl::Storage> storage = takeStorage(element);
    if (!storage) return nullptr;
    storage->keepContainerOf(element);
    record = makeRecord(element, std::move(storage), level);
  }
  StorageRecord* raw = record.get();
  reserveOneMore(m_pending);
  reserveOneMore(m_storages);
  if (level + 1 == m_open.size()) {
    // The innermost transaction's records end both vectors.
    m_pending.push_back(std::move(record));
    m_storages.push_back(raw);
  } else {
    // The record goes at the end of this transaction's own records, before those of the
    // transactions nested in it; so does its entry in m_storages.
    OpenTransaction const& nested = m_open[level + 1];
    m_pending.insert(m_pending.begin() + static_cast<std::ptrdiff_t>(nested.firstRecord), std::move(record));
    m_storages.insert(m_storages.begin() + static_cast<std::ptrdiff_t>(nested.firstStorage), raw);
    for (std::size_t inner = level + 1; inner < m_open.size(); ++inner) {
      ++m_open[inner].firstRecord;
      ++m_open[inner].firstStorage;
    }
  }
  linkStorage(*raw);
  return raw;
}

// A setter bracket inside a transaction makes a record per element it changes and drops it at its
// commit: the blocks of dropped records, and their storages by element class, are kept for the
// next ones, so that a bracket on an element that the enclosing transaction created makes and
// frees no storage (not in sanitizer builds, so that the sanitizer sees each one's own
// allocation).
namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSpareRecords = 0;
constexpr bool kSpareStorages = false;
#else
constexpr std::size_t kSpareRecords = 64;
constexpr bool kSpareStorages = true;
#endif
}  // namespace

template <class... Args>
std::unique_ptr<ModelImpl::StorageRecord> ModelImpl::makeRecord(Args&&... args) {
  if (m_spareRecords.empty()) {
    if (m_spareRecords.capacity() < kSpareRecords) m_spareRecords.reserve(kSpareRecords);
    return std::make_unique<StorageRecord>(std::forward<Args>(args)...);
  }
  void* const block = m_spareRecords.back();
  m_spareRecords.pop_back();
  return std::unique_ptr<StorageRecord>(::new (block) StorageRecord(std::forward<Args>(args)...));
}

void ModelImpl::dropNestedRecord(std::unique_ptr<ChangeRecord>& slot) noexcept {
  auto* const record = static_cast<StorageRecord*>(slot.get());
  keepSpareStorage(record->element(), record->releaseStorage());
  if (m_spareRecords.size() == m_spareRecords.capacity()) return slot.reset();
  slot.release();
  record->~StorageRecord();
  m_spareRecords.push_back(record);
}

std::unique_ptr<ModelElementImpl::Storage> ModelImpl::takeStorage(ModelElementImpl const& element) {
  std::type_info const& elementClass = typeid(element);
  for (std::size_t k = m_spareStorageCount; k-- > 0;) {  // the newest first
    if (m_spareStorages[k].elementClass != &elementClass) continue;
    // Of the same class, with no property taken: the old values it still holds are never read,
    // and each copy replaces its own.
    std::unique_ptr<ModelElementImpl::Storage> storage = std::move(m_spareStorages[k].storage);
    if (k + 1 != m_spareStorageCount) m_spareStorages[k] = std::move(m_spareStorages[m_spareStorageCount - 1]);
    --m_spareStorageCount;
    storage->m_changes.m_uuid = element.getUuid();
    storage->m_changes.m_word = 0;
    storage->m_changes.m_more.clear();
    storage->m_containerLinkIndex = ModelElementImpl::Storage::NO_PROPERTY;
    return storage;
  }
  struct Taking {
    bool& flag;
    ~Taking() { flag = false; }
  } const taking{m_takingStorage = true};
  std::unique_ptr<ModelElementImpl::Storage> storage(element.createStorage());
  if (storage) storage->getChanges().releaseModelReference();
  return storage;
}

// A kept storage depends on no live collection any more. When every slot is taken, it is freed.
// Classes are told apart by the identity of their type information: a class whose information
// is not unique is only found less often.
void ModelImpl::keepSpareStorage(ModelElementImpl const& element,
                                 std::unique_ptr<ModelElementImpl::Storage> storage) noexcept {
  if (!kSpareStorages || !storage || m_spareStorageCount == kSpareStorageClasses) return;
  while (!storage->m_derived.empty()) forgetCollection(*storage->m_derived.back());
  m_spareStorages[m_spareStorageCount++] = SpareStorage{&typeid(element), std::move(storage)};
}

void ModelImpl::releaseSpareRecords() noexcept {
  for (void* block : m_spareRecords) StorageRecord::operator delete(block, sizeof(StorageRecord));
  m_spareRecords.clear();
  for (SpareStorage& spare : m_spareStorages) spare = SpareStorage();
  m_spareStorageCount = 0;
}

bool ModelImpl::noteModifying(ModelElementImpl& element, std::uint64_t index) {
  if (m_suppressRecording > 0 || m_open.empty()) return false;
  // What an element is given before it is announced (a builder's values) is part of its creation.
  if (element.m_creationSequence == 0) return true;
  // Taken by the innermost transaction already, so by every enclosing one that keeps old values
  // of the element (each notice reaches them all): a collection's own notice right after its
  // owner's costs no walk.
  if (auto const* newest = static_cast<StorageRecord const*>(element.m_newestStorage);
      newest != nullptr && newest->level() + 1 == m_open.size() && newest->holds(index))
    return true;
  std::size_t const first = firstKeepingLevel(element);
  // A nested change bracket whose change cannot fail after this notice never rolls it back: it
  // keeps no record, which it would make and drop at its commit (an outermost one keeps its
  // record for the undo entry).
  std::size_t const end = keepingEnd();
  if (first >= end) return true;                // created in every keeping level: nothing to keep
  RecordingSuppressor copying(this);            // copying old values may load; that is no change
  ModelElementImpl::Storage* copied = nullptr;  // where the enclosing level copied the value now
  for (std::size_t level = first; level < end; ++level) {
    StorageRecord* record = storageAt(level, element);
    if (record == nullptr) return false;
    copied = record->take(index, copied);
  }
  return true;
}

bool ModelImpl::noteContainerChange(ModelElementImpl& element) {
  if (m_suppressRecording > 0 || m_open.empty() || element.m_creationSequence == 0) return true;
  std::size_t const first = firstKeepingLevel(element);
  std::size_t const end = keepingEnd();
  if (first >= end) return true;
  RecordingSuppressor copying(this);
  for (std::size_t level = first; level < end; ++level)
    if (storageAt(level, element) == nullptr) return false;
  return true;
}

bool ModelImpl::noticeRecordsNothingOutsideBracket(ModelElementImpl const& element,
                                                   std::uint64_t index) const noexcept {
  if (m_open.size() < 2 || !m_open.back().bracket || m_suppressRecording > 0) return false;
  if (element.m_creationSequence == 0) return true;  // part of its creation
  std::size_t const bracketLevel = m_open.size() - 1;
  for (std::size_t level = firstKeepingLevel(element); level < bracketLevel; ++level) {
    StorageRecord const* record = findStorage(level, element);
    if (record == nullptr || !record->holds(index)) return false;
  }
  return true;
}

void ModelImpl::bracketCannotFail() noexcept {
  if (m_open.size() > 1 && m_open.back().bracket) m_open.back().cannotFail = true;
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
      dropNestedRecord(*it);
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
  // The records, their storages and elements lie scattered on the heap: each step asks for the
  // record two strides ahead and for what the record one stride ahead refers to.
  constexpr std::size_t kStride = kReplayStride;
  std::size_t const count = m_storages.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (k + 2 * kStride < count) __builtin_prefetch(m_storages[k + 2 * kStride]);
    if (k + kStride < count) m_storages[k + kStride]->prefetch();
    StorageRecord* const storageRecord = m_storages[k];
    try {
      keepDerivedSnapshots(storageRecord->storage());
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
  StorageRecord* record = findStorage(m_open.size() - 1, element);
  if (record == nullptr) return nullptr;
  record->settleMarks();  // the reader gets snapshots
  ModelElementImpl::Storage& storage = record->readableStorage();
  settleSnapshots(storage);  // a reader sees every old value filled in
  return &storage;
}

std::vector<ModelImpl::ElementChange> ModelImpl::getLastUndoableChanges() const {
  std::vector<ElementChange> out;
  if (m_undoDepth == 0) return out;
  for (auto const* record = recordsBegin(m_undoDepth - 1); record != recordsEnd(m_undoDepth - 1); ++record)
    (*record)->reportChange(out);
  return out;
}

}  // namespace vx::zero
