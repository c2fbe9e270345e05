// Owned collections: the change scope Operation and the ordered UTF-16 string sequence.
#include "platform/vx0/OwnedCollection.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "platform/vx0/internal/FailureInjection.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Model.h"

namespace vx::zero {

namespace {
// Brackets changes of collections that belong to an element, so that a change can be undone as a
// whole or taken back when it fails. A string sequence edits inside an Operation: the constructor
// joins or opens a transaction, modifying() notifies the owner and saves the contents, then the
// edit runs and commit() closes the scope. Where the owner's undo storages hold the old contents
// the collection records nothing itself; otherwise commit() adds a ContentsRecord. An Operation
// destroyed without commit() puts the saved contents back.
std::string collectionLabel(AbstractOwnedCollection const& collection) {
  auto const& property = collection.getCollectionProperty();
  return property ? property->getNameNarrow() : std::string();
}

// Before a change of an owned collection, the owner's undo storage takes the old contents (the
// owner's copyValue of the collection property's index), as for a notice of the owner. True when
// the storage of every open transaction holds them: rollback, undo and redo then restore the
// contents through the owner.
bool noteOwnerChange(AbstractOwnedCollection const& collection, ModelImpl& model) {
  auto const& property = collection.getCollectionProperty();
  // An index of 0 or below is not passed on to the owner: the answer is false, and the collection
  // has to record the change itself.
  if (!property || property->getIndex() <= 0) return false;
  return model.noteModifying(*collection.getOwner(), static_cast<std::uint64_t>(property->getIndex()));
}
}  // namespace

// One committed change of a collection: undo puts the saved contents from before it back, redo
// those from after it. The owner is held, so that the collection it owns stays alive.
class AbstractOwnedCollection::ContentsRecord final : public ChangeRecord {
 public:
  // `before` must be set, because undo() dereferences it unchecked; commit() tests it before
  // building a record. `after` may be null, and redo() then does nothing.
  ContentsRecord(AbstractOwnedCollection& collection, std::unique_ptr<State> before, std::unique_ptr<State> after)
      : m_owner(collection.getOwner()),
        m_collection(collection),
        m_before(std::move(before)),
        m_after(std::move(after)) {}
  void undo() override { m_collection.restoreState(*m_before); }
  void redo() override {
    if (m_after) m_collection.restoreState(*m_after);
  }
  bool changesOnlyWhatItSaved() const noexcept override { return true; }

 private:
  ModelElement m_owner;
  AbstractOwnedCollection& m_collection;
  std::unique_ptr<State> m_before;
  std::unique_ptr<State> m_after;
};

AbstractOwnedCollection::AbstractOwnedCollection(ModelElementImpl* owner, meta::Property property)
    : m_owner(owner), m_property(std::move(property)) {}

AbstractOwnedCollection::~AbstractOwnedCollection() = default;

// Null without an owner. The callers here take null as "no model": the contents still change, but
// nothing is logged or recorded.
ModelImpl* AbstractOwnedCollection::getModelImpl() const noexcept {
  return m_owner ? m_owner->getModelImpl() : nullptr;
}

void AbstractOwnedCollection::modifying() {
  ModelImpl* model = getModelImpl();
  if (!model) return;
  model->ensureEditable("modify a collection");
  // The answer is dropped and no contents are saved here, so undo of a change announced this way
  // relies on the owner's storage.
  noteOwnerChange(*this, *model);
  if (model->getEventLog().enabled())
    model->getEventLog().record(ModelEvent::Kind::CollectionModifying, m_owner->getUuid(), -1, collectionLabel(*this));
}

AbstractOwnedCollection::Operation::Operation(AbstractOwnedCollection& collection) : m_collection(collection) {
  ModelImpl* model = m_collection.getModelImpl();
  if (model && !model->isRecordingSuppressed() && !model->isInChangeBracket() &&
      (!model->isInTransaction() || m_collection.m_changesTakenBackByTransaction))
    m_transaction = model->beginChangeBracket();
  if (model && model->getEventLog().bracketsEnabled())
    model->getEventLog().record(ModelEvent::Kind::CollectionBegin, m_collection.m_owner->getUuid(), -1,
                                collectionLabel(m_collection));
}

void AbstractOwnedCollection::Operation::modifying() {
  // A repeated call must not save again: m_before has to stay the contents from before the first
  // edit, and the open count may rise only once per Operation.
  if (m_modifying || m_done) return;
  ModelImpl* model = m_collection.getModelImpl();
  if (model) {
    model->ensureEditable("modify a collection");
    m_ownerKeepsOldValue = noteOwnerChange(m_collection, *model);
  }
  // Saved even when the owner keeps the old value, since the destructor restores from it. The flag
  // and the count follow last: if a check or the copy raises, the destructor finds m_modifying
  // false and neither restores nor counts down.
  m_before = m_collection.saveState();
  m_modifying = true;
  ++m_collection.m_openOperations;
  if (model && model->getEventLog().enabled())
    model->getEventLog().record(ModelEvent::Kind::CollectionModifying, m_collection.m_owner->getUuid(), -1,
                                collectionLabel(m_collection));
}

void AbstractOwnedCollection::Operation::commit() {
  if (m_done) return;
  ModelImpl* model = m_collection.getModelImpl();
  if (!m_modifying) {  // nothing was announced, nothing to record for undo
    m_done = true;
    if (model && model->getEventLog().bracketsEnabled())
      model->getEventLog().record(ModelEvent::Kind::CollectionCommit, m_collection.m_owner->getUuid(), -1,
                                  collectionLabel(m_collection));
    if (m_transaction.isOpen()) m_transaction.commit();  // changes of nested brackets and upkeep
    return;
  }
  // The collection records the change itself only where its owner's undo storages do not, and
  // only for an owner that was announced: the contents an element is given before it is
  // announced (a builder's values) are part of its creation, which its creation record stands
  // for; a record of them would outlive the collection when the creation is taken back.
  // Recording may fail: until it is done the operation is not, and its end restores the contents.
  if (model && model->isInTransaction() && m_before && !m_ownerKeepsOldValue && m_collection.m_owner->isAnnounced()) {
    model->reserveRecord();
    std::unique_ptr<State> after = m_collection.saveState();
    model->recordChange(std::make_unique<ContentsRecord>(m_collection, std::move(m_before), std::move(after)));
  }
  m_done = true;
  --m_collection.m_openOperations;
  if (!model) return;
  if (model->getEventLog().enabled())
    model->getEventLog().record(ModelEvent::Kind::CollectionCommit, m_collection.m_owner->getUuid(), -1,
                                collectionLabel(m_collection));
  if (m_transaction.isOpen()) m_transaction.commit();
}

// Reached without commit(), typically when an edit raised. The contents go back through
// restoreState(), which starts no Operation of its own, and m_transaction is left uncommitted.
AbstractOwnedCollection::Operation::~Operation() {
  if (m_done) return;
  if (m_modifying) {
    --m_collection.m_openOperations;
    try {
      if (m_before) m_collection.restoreState(*m_before);
    } catch (...) {
      // Restoring runs on unwinding paths; a collection that cannot restore keeps its contents.
    }
  }
  ModelImpl* model = m_collection.getModelImpl();
  if (model && (m_modifying || model->getEventLog().bracketsEnabled()))
    model->getEventLog().record(ModelEvent::Kind::CollectionRollback, m_collection.m_owner->getUuid(), -1,
                                collectionLabel(m_collection));
}

// --- U16StringSequence -----------------------------------------------------------------------

namespace {
// Holds a full copy of the strings, so one add to a sequence of 1000 strings first copies all
// 1000.
struct StringsState : AbstractOwnedCollection::State {
  explicit StringsState(std::vector<std::u16string> v) : values(std::move(v)) {}
  std::vector<std::u16string> values;
};
}  // namespace

U16StringSequence::U16StringSequence(ModelElementImpl* owner, meta::Property property, bool unique)
    : AbstractOwnedCollection(owner, std::move(property)), m_unique(unique) {}

std::u16string const& U16StringSequence::at(std::size_t index) const {
  if (index >= m_values.size()) throw std::out_of_range("string sequence index out of range");
  return m_values[index];
}

bool U16StringSequence::contains(std::u16string const& value) const {
  return std::find(m_values.begin(), m_values.end(), value) != m_values.end();
}

// Runs one edit with undo support. Within an open Operation the edit is applied directly, as part
// of that scope, whose saved contents already cover it; otherwise it gets its own. If `apply`
// raises there, commit() is skipped and the destructor restores the old strings.
template <class Change>
void U16StringSequence::change(Change&& apply) {
  if (isInOperation()) {
    apply();
    return;
  }
  Operation operation(*this);
  operation.modifying();
  apply();
  operation.commit();
}

meta::Type U16StringSequence::getCollectionType() const {
  meta::Property const& property = getCollectionProperty();
  return property ? property->getType() : meta::Type();
}

void U16StringSequence::copyContents(AbstractOwnedCollection const& source) {
  auto const* strings = dynamic_cast<U16StringSequence const*>(&source);
  if (strings == nullptr) throw FrameworkError("a string sequence copies only another string sequence");
  // Copying a sequence onto itself is skipped, so it records no change. Otherwise this sequence's
  // own uniqueness applies, whatever the source allows.
  if (strings != this) replaceAll(strings->values());
}

void U16StringSequence::replaceAll(std::vector<std::u16string> const& values) {
  testing::FailureInjection::hit(testing::FailureInjection::Point::MetaObjectChange);
  // The new list is complete before the change starts, so `values` may even refer to this
  // sequence's own strings. A unique sequence keeps the first of equal strings in their order: a,
  // b, a, c becomes a, b, c.
  std::vector<std::u16string> next;
  next.reserve(values.size());
  if (m_unique) {
    std::unordered_set<std::u16string> seen;
    for (auto const& v : values)
      if (seen.insert(v).second) next.push_back(v);
  } else {
    next = values;
  }
  change([&] { m_values = std::move(next); });
}

bool U16StringSequence::add(std::u16string value) {
  // Tested before any Operation opens, so a refused duplicate leaves no event and no undo record.
  if (m_unique && contains(value)) return false;
  change([&] { m_values.push_back(std::move(value)); });
  return true;
}

bool U16StringSequence::remove(std::u16string const& value) {
  auto it = std::find(m_values.begin(), m_values.end(), value);
  if (it == m_values.end()) return false;
  // Only the first match goes: removing a from a, b, a leaves b, a. The offset is turned back into
  // an iterator only when the erase runs, after the change has been announced.
  auto const position = it - m_values.begin();
  change([&] { m_values.erase(m_values.begin() + position); });
  return true;
}

void U16StringSequence::clear() {
  // An empty sequence goes through the same scope, so clearing it is still announced as a change.
  change([&] { m_values.clear(); });
}

std::unique_ptr<AbstractOwnedCollection::State> U16StringSequence::saveState() const {
  return std::make_unique<StringsState>(m_values);
}

// `state` must come from saveState() of a string sequence, as the cast is unchecked. The strings
// are copied, not moved, so that one saved state can serve repeated undo and redo.
void U16StringSequence::restoreState(State const& state) { m_values = static_cast<StringsState const&>(state).values; }

}  // namespace vx::zero
