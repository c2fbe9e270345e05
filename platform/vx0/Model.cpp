// Models: element storage by UUID, nested transactions with rollback, undo and redo, freeze state.
#include "platform/vx0/Model.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <boost/uuid/uuid_io.hpp>

#include "platform/vx0/ChangeStorage.h"
#include "platform/vx0/CollectionUndoLink.h"
#include "platform/vx0/DataSource.h"
#include "platform/vx0/MetaRegistry.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Growth.h"
#include "platform/vx0/Value.h"

namespace vx::zero {

// --- change records --------------------------------------------------------------------------

class ModelImpl::CreationRecord : public ChangeRecord {
 public:
  // Made in the element's room for it (the element outlives the record): dropping it frees
  // nothing.
  static void* operator new(std::size_t size, ModelElementImpl& element) noexcept {
    static_assert(sizeof(CreationRecord) <= ElementImpl::kCreationRecordSize &&
                  alignof(CreationRecord) <= alignof(void*));
    (void)size;
    return element.m_creationRecordRoom;
  }
  static void operator delete(void*, ModelElementImpl&) noexcept {}
  static void operator delete(void*) noexcept {}

  CreationRecord(ModelImpl& model, ModelElementImpl& element, ModelElementImpl* displaced)
      : m_model(model), m_element(&element), m_displaced(displaced) {}
  // Dropped while undone (rolled back, or undone and its entry discarded), the creation is taken
  // back for good: the element can never be alive again, and the transactions still open keep
  // its old values as for any element.
  ~CreationRecord() override {
    if (!m_undone) return;
    m_element->m_creationSequence = kCreationTakenBack;
  }
  // The element leaves the UUID table (the element it displaced comes back); its entry is only
  // hidden when there is none, so that a redo finds it in place.
  void undo() override {
    auto& impl = *m_element;
    if (impl.m_uuidEntry == UuidEntry::Listed) {
      if (m_displaced) {
        m_model.m_elements.set(impl.getUuid(), m_displaced);
        impl.m_uuidEntry = UuidEntry::None;
        m_displaced->m_uuidEntry = UuidEntry::Listed;
      } else {
        impl.m_uuidEntry = UuidEntry::Hidden;
      }
    }
    ModelImpl::detach(impl);
    m_undone = true;
    m_model.m_log.record(ModelEvent::Kind::Destroyed, impl.getUuid(), -1, "creation undone");
  }
  void prefetch() const noexcept override { __builtin_prefetch(m_element); }
  void reportChange(std::vector<ElementChange>& report) const override {
    report.push_back(ElementChange{ModelElement(m_element), nullptr, true});
  }
  void redo() override {
    auto& impl = *m_element;
    if (impl.m_uuidEntry == UuidEntry::Hidden)
      impl.m_uuidEntry = UuidEntry::Listed;
    else if (impl.m_uuidEntry == UuidEntry::None)
      m_model.list(impl);
    ModelImpl::attach(impl);
    m_undone = false;
    m_model.m_log.record(ModelEvent::Kind::Created, impl.getUuid());
  }

 private:
  ModelImpl& m_model;
  // Not counted: the model holds every element it accepted until it is torn down, after its
  // records.
  ModelElementImpl* m_element;
  ModelElementImpl* m_displaced;
  bool m_undone = false;
};

class ModelImpl::DestructionRecord : public ChangeRecord {
 public:
  explicit DestructionRecord(ModelElementImpl& element) : m_element(&element) {}
  void undo() override { ModelImpl::attach(*m_element); }
  void redo() override { ModelImpl::detach(*m_element); }

 private:
  ModelElementImpl* m_element;  // held by the model, as for creations
};

namespace {
class FunctionRecord : public ChangeRecord {
 public:
  FunctionRecord(std::function<void()> undo, std::function<void()> redo)
      : m_undo(std::move(undo)), m_redo(std::move(redo)) {}
  void undo() override {
    if (m_undo) m_undo();
  }
  void redo() override {
    if (m_redo) m_redo();
  }

 private:
  std::function<void()> m_undo;
  std::function<void()> m_redo;
};
}  // namespace

std::unique_ptr<ChangeRecord> makeFunctionRecord(std::function<void()> undo, std::function<void()> redo) {
  return std::make_unique<FunctionRecord>(std::move(undo), std::move(redo));
}

// --- Model -----------------------------------------------------------------------------------

Model Model::create() { return Model(new ModelImpl()); }

ModelImpl::ModelImpl() : m_uncounted(CountedHandle<ModelImpl>::adopt(this)) {}

ModelImpl::~ModelImpl() {
  markDeleting();
  m_uncounted.detach();
  m_pending.clear();
  m_storages.clear();
  releaseSpareRecords();
  clearUndoHistory();
  if (std::shared_ptr<DataSource> source = std::move(m_dataSource)) source->detachFromModel();
  // Break reference cycles between elements, then detach them from this model.
  for (auto const& element : m_all) element->releaseReferences();
  m_proxies.reset();
  for (auto const& element : m_all) {
    element->m_model = nullptr;
    element->m_newestStorage = nullptr;
  }
  m_elements.clear();
  m_all.clear();
}

ModelElementImpl* ModelImpl::listedElement(boost::uuids::uuid const& uuid) const noexcept {
  ModelElementImpl* element = m_elements.find(uuid);
  return element != nullptr && element->m_uuidEntry == UuidEntry::Listed ? element : nullptr;
}

void ModelImpl::list(ModelElementImpl& element) {
  ModelElementImpl* const holder = m_elements.set(element.getUuid(), &element);
  if (holder != nullptr && holder != &element) holder->m_uuidEntry = UuidEntry::None;
  element.m_uuidEntry = UuidEntry::Listed;
}

ModelElement ModelImpl::findElement(boost::uuids::uuid const& uuid, FindElementBehavior behavior) const {
  ModelElementImpl* element = listedElement(uuid);
  if (element == nullptr) return {};
  if (!element->isAlive() && behavior != FIND_INCLUDING_DESTROYED) return {};
  return ModelElement(element);
}

std::vector<ModelElement> ModelImpl::getElements(bool includeDestroyed) const {
  std::vector<ModelElement> out;
  out.reserve(m_all.size());
  for (auto const& element : m_all)
    if (includeDestroyed || element->isAlive()) out.push_back(element);
  return out;
}

std::size_t ModelImpl::liveElementCount() const {
  return static_cast<std::size_t>(
      std::count_if(m_all.begin(), m_all.end(), [](ModelElement const& e) { return e->isAlive(); }));
}

void ModelImpl::ensureEditable(char const* what) const {
  if (isFrozen()) throw ModelFrozenError(std::string("cannot ") + what + ": the model is frozen");
}

void ModelImpl::attach(ModelElementImpl& element) {
  element.m_alive = true;
  element.onAttached();
}

void ModelImpl::detach(ModelElementImpl& element) {
  element.m_alive = false;
  element.onDetached();
}

void ModelImpl::acceptCreated(ModelElementImpl& element) {
  ensureEditable("create an element");
  if (element.m_creationSequence != 0) throw FrameworkError("element was already announced as created");
  auto const& uuid = element.getUuid();
  ModelElementImpl* displaced = listedElement(uuid);
  if (displaced != nullptr && displaced->isAlive())
    throw DuplicateElementError("the model already holds a live element " + boost::uuids::to_string(uuid));
  std::unique_ptr<ChangeRecord> record(new (element) CreationRecord(*this, element, displaced));
  // Room for the new entries first, so that nothing below can fail halfway.
  reserveOneMore(m_all);
  reserveOneMore(m_elements);
  element.m_creationSequence = m_nextSequence++;
  m_all.emplace_back(&element);
  list(element);
  try {
    attach(element);
    if (isInTransaction()) m_pending.push_back(std::move(record));
  } catch (...) {
    record.reset();  // it lies in the element, which the model may stop holding below
    detach(element);
    if (displaced) {
      list(*displaced);
    } else {
      m_elements.erase(uuid);
      element.m_uuidEntry = UuidEntry::None;
    }
    m_all.pop_back();
    throw;
  }
  m_log.record(ModelEvent::Kind::Created, uuid);
}

void ModelImpl::acceptDestroyed(ModelElementImpl& element) {
  ensureEditable("destroy an element");
  if (!element.isAlive()) return;
  auto record = std::make_unique<DestructionRecord>(element);
  if (isInTransaction()) m_pending.push_back(std::move(record));
  detach(element);
  m_log.record(ModelEvent::Kind::Destroyed, element.getUuid());
}

void ModelImpl::recordChange(std::unique_ptr<ChangeRecord> record) {
  if (!record || !isInTransaction() || m_suppressRecording != 0) return;
  bool const other = !record->changesOnlyWhatItSaved();
  m_pending.push_back(std::move(record));
  if (other) m_open.back().otherRecords = true;
}

void ModelImpl::reserveRecord() { reserveOneMore(m_pending); }

Transaction ModelImpl::beginTransaction(bool internal) {
  m_open.push_back(
      OpenTransaction{m_pending.size(), m_storages.size(), internal, ++m_transactionsBegun, m_nextSequence});
  m_log.record(ModelEvent::Kind::Begin, {}, static_cast<long>(m_open.size()));
  return Transaction(this, m_open.size(), m_open.back().serial);
}

Transaction ModelImpl::beginChangeBracket() {
  Transaction bracket = beginTransaction(false);
  m_open.back().bracket = true;
  return bracket;
}

void ModelImpl::finishTransaction(std::size_t depth, std::uint64_t serial, bool commit,
                                  boost::optional<Value> const* description) {
  if (depth == 0 || depth > m_open.size() || m_open[depth - 1].serial != serial) {
    // Ended already: an enclosing transaction rolled it back.
    if (commit) throw TransactionError("commit of a transaction that was rolled back with an enclosing one");
    return;
  }
  if (commit) {
    if (depth != m_open.size()) throw TransactionError("commit of a transaction while an inner one is open");
    bool const internal = m_open.back().internal;
    if (depth == 1) {
      std::unique_ptr<Value> kept;
      if (description && *description) kept = std::make_unique<Value>(**description);
      // Room for the entry first: when there is none, the transaction is still open (and rolled
      // back when it ends); once the storages are closed nothing fails.
      bool const keeping = !internal && !m_pending.empty();
      std::size_t const first =
          m_undoDepth < m_history.size() ? m_history[m_undoDepth].firstRecord : m_historyRecords.size();
      if (keeping) {
        if (m_history.capacity() < m_undoDepth + 1) m_history.reserve(std::max<std::size_t>(16, 2 * m_undoDepth + 1));
        if (first != 0 && m_historyRecords.capacity() < first + m_pending.size())
          m_historyRecords.reserve(std::max(2 * first, first + m_pending.size()));
      }
      bool const otherRecords = m_open.back().otherRecords;
      closeStorages();
      m_open.pop_back();
      if (keeping) {
        dropRedoEntries();
        if (first == 0) {
          m_historyRecords.swap(m_pending);  // the whole history is this entry: no copy
        } else {
          std::move(m_pending.begin(), m_pending.end(), std::back_inserter(m_historyRecords));
        }
        m_history.push_back(UndoEntry{first, std::move(kept), otherRecords});
        ++m_undoDepth;
      }
      m_pending.clear();
      // A large transaction's vector is not kept for the small ones that follow.
      if (m_pending.capacity() > kKeptPendingCapacity) std::vector<std::unique_ptr<ChangeRecord>>().swap(m_pending);
    } else {
      // The records stay in m_pending for the enclosing transaction; the element storages of
      // this one are dropped, the enclosing transaction's hold the older values.
      foldStorages(m_open.size() - 1);
      bool const otherRecords = m_open.back().otherRecords;
      m_open.pop_back();
      m_open.back().otherRecords = m_open.back().otherRecords || otherRecords;
    }
    m_log.record(ModelEvent::Kind::Commit, {}, static_cast<long>(depth));
    return;
  }
  // Rollback: inner transactions still open end first. A step that fails is tried again once
  // the others are done (what it needed may be free by then); a step that fails again is
  // reported after every other step was taken back.
  RecordingSuppressor restoring(this);
  bool unrestored = false;
  while (m_open.size() >= depth) {
    std::size_t const ending = m_open.size();
    std::size_t const first = m_open.back().firstRecord;
    dropStorages(ending - 1);
    std::vector<std::unique_ptr<ChangeRecord>> failed;
    try {
      failed.reserve(m_pending.size() - first);
    } catch (...) {
      // Without room to keep failed steps they can only be tried once.
    }
    while (m_pending.size() > first) {
      std::unique_ptr<ChangeRecord> record = std::move(m_pending.back());
      m_pending.pop_back();
      try {
        record->undo();
      } catch (...) {
        if (failed.size() < failed.capacity())
          failed.push_back(std::move(record));
        else
          unrestored = true;
      }
    }
    for (auto& record : failed) {
      try {
        record->undo();
      } catch (...) {
        unrestored = true;
      }
    }
    m_open.pop_back();
    m_log.record(ModelEvent::Kind::Rollback, {}, static_cast<long>(ending));
  }
  if (unrestored) {
    m_log.record(ModelEvent::Kind::Note, {}, -1, "rollback could not take back every change");
    throw TransactionError("rollback could not take back every change");
  }
}

std::unique_ptr<ChangeRecord> const* ModelImpl::recordsBegin(std::size_t entry) const noexcept {
  return m_historyRecords.data() + m_history[entry].firstRecord;
}

std::unique_ptr<ChangeRecord> const* ModelImpl::recordsEnd(std::size_t entry) const noexcept {
  return entry + 1 < m_history.size() ? recordsBegin(entry + 1) : m_historyRecords.data() + m_historyRecords.size();
}

void ModelImpl::dropRedoEntries() noexcept {
  // Each entry's records go oldest first.
  for (std::size_t entry = m_history.size(); entry-- > m_undoDepth;) {
    m_historyRecords.erase(m_historyRecords.begin() + static_cast<std::ptrdiff_t>(m_history[entry].firstRecord),
                           m_historyRecords.end());
    m_history.pop_back();
  }
}

// Replays every record of the entry (undo: newest first). Everything a step needs beforehand is
// taken before the first step; when a step fails, the steps done are put back, newest first, so
// that the model is as it was before the call and the entry stays where it is.
void ModelImpl::replay(std::size_t entry, bool undoing) {
  if (m_replaying)
    throw TransactionError(undoing ? "undo from inside an undo or redo step" : "redo from inside an undo or redo step");
  // Sets a flag for the time of a scope.
  struct Raised {
    bool& flag;
    explicit Raised(bool& f) : flag(f) { flag = true; }
    ~Raised() { flag = false; }
  } replaying(m_replaying);
  RecordingSuppressor restoring(this);
  std::unique_ptr<ChangeRecord> const* const records = recordsBegin(entry);
  std::size_t const count = static_cast<std::size_t>(recordsEnd(entry) - records);
  // The records and what they refer to lie scattered on the heap: each pass asks for a record
  // two strides ahead, and for what that record reads one stride ahead, so that a large entry
  // does not wait for memory at every record.
  constexpr std::size_t kStride = kReplayStride;
  auto const ahead = [count](std::size_t k, auto&& at) {
    if (k + 2 * kStride < count) __builtin_prefetch(&at(k + 2 * kStride));
    if (k + kStride < count) at(k + kStride).prefetch();
  };
  // After a failure, what was taken for steps that did not run is dropped.
  auto const abandon = [records, count]() noexcept {
    for (std::size_t k = 0; k < count; ++k) records[k]->replayAbandoned();
  };
  if (m_history[entry].otherRecords) {
    auto const inOrder = [records](std::size_t k) -> ChangeRecord& { return *records[k]; };
    try {
      for (std::size_t k = 0; k < count; ++k) {
        ahead(k, inOrder);
        records[k]->beforeReplay();
      }
    } catch (...) {
      abandon();
      throw;
    }
  }
  auto const step = [&](std::size_t k) -> ChangeRecord& { return undoing ? *records[count - 1 - k] : *records[k]; };
  std::size_t done = 0;
  try {
    for (; done < count; ++done) {
      ahead(done, step);
      undoing ? step(done).undo() : step(done).redo();
    }
  } catch (...) {
    try {
      step(done).revertStep(undoing, false);
      for (std::size_t k = done; k-- > 0;) step(k).revertStep(undoing, true);
    } catch (...) {
      m_log.record(ModelEvent::Kind::Note, {}, -1, "a failed replay could not be put back");
    }
    abandon();
    throw;
  }
}

void ModelImpl::undo() {
  if (m_replaying) throw TransactionError("undo from inside an undo or redo step");
  if (isInTransaction()) throw TransactionError("undo inside a transaction");
  ensureEditable("undo");
  if (m_undoDepth == 0) return;
  replay(m_undoDepth - 1, true);
  --m_undoDepth;
  m_log.record(ModelEvent::Kind::Undo);
}

void ModelImpl::redo() {
  if (m_replaying) throw TransactionError("redo from inside an undo or redo step");
  if (isInTransaction()) throw TransactionError("redo inside a transaction");
  ensureEditable("redo");
  if (m_undoDepth == m_history.size()) return;
  replay(m_undoDepth, false);
  ++m_undoDepth;
  m_log.record(ModelEvent::Kind::Redo);
}

void ModelImpl::clearUndoHistory() {
  // The undo entries go first, oldest first, then the redo entries.
  std::size_t const undone =
      m_undoDepth < m_history.size() ? m_history[m_undoDepth].firstRecord : m_historyRecords.size();
  for (std::size_t k = 0; k < undone; ++k) m_historyRecords[k].reset();
  dropRedoEntries();
  m_historyRecords.clear();
  m_history.clear();
  m_undoDepth = 0;
  // A large history's memory goes back; a small one's is kept for the next entries, as giving
  // it back and taking it again costs fresh pages every time.
  if (m_historyRecords.capacity() > kKeptHistoryCapacity) {
    std::vector<std::unique_ptr<ChangeRecord>>().swap(m_historyRecords);
    std::vector<UndoEntry>().swap(m_history);
  }
}

void ModelImpl::indexQualifiedName(std::u16string const& name, ModelElementImpl* element) {
  std::lock_guard lock(m_indexMutex);
  m_qualifiedNames[name] = element;
}

void ModelImpl::unindexQualifiedName(std::u16string const& name, ModelElementImpl const* element) {
  std::lock_guard lock(m_indexMutex);
  auto it = m_qualifiedNames.find(name);
  if (it != m_qualifiedNames.end() && it->second == element) m_qualifiedNames.erase(it);
}

ModelElementImpl* ModelImpl::findByQualifiedName(std::u16string const& name) const {
  std::lock_guard lock(m_indexMutex);
  auto it = m_qualifiedNames.find(name);
  return it == m_qualifiedNames.end() ? nullptr : it->second;
}

// --- Transaction -----------------------------------------------------------------------------

Transaction::Transaction(ModelImpl* model, std::size_t depth, std::uint64_t serial) noexcept
    : m_model(model), m_depth(depth), m_serial(serial) {
  m_model->holdForTransaction();
}

Transaction::Transaction(Transaction&& other) noexcept
    : m_model(std::exchange(other.m_model, nullptr)),
      m_depth(std::exchange(other.m_depth, 0)),
      m_serial(other.m_serial) {}

Transaction& Transaction::operator=(Transaction&& other) noexcept {
  if (this != &other) {
    end(false, nullptr);
    m_model = std::exchange(other.m_model, nullptr);
    m_depth = std::exchange(other.m_depth, 0);
    m_serial = other.m_serial;
  }
  return *this;
}

Transaction::~Transaction() { end(false, nullptr); }

void Transaction::commit(boost::optional<Value> const& description) {
  if (!isOpen()) throw TransactionError("commit of a transaction that is not open");
  end(true, &description);
}

void Transaction::commit() { commit(boost::none); }

void Transaction::rollback() { end(false, nullptr, true); }

void Transaction::end(bool commit, boost::optional<Value> const* description, bool raising) {
  if (m_model == nullptr) return;
  if (!isOpen()) return std::exchange(m_model, nullptr)->releaseTransactionHold();
  if (commit) {
    // A commit that fails leaves the transaction open.
    m_model->finishTransaction(m_depth, m_serial, true, description);
    m_depth = 0;
    return std::exchange(m_model, nullptr)->releaseTransactionHold();
  }
  // The transaction is closed before its changes are taken back; the hold goes last, also when
  // the rollback raises.
  struct Release {
    ModelImpl* model;
    ~Release() { model->releaseTransactionHold(); }
  } const release{std::exchange(m_model, nullptr)};
  std::size_t const depth = std::exchange(m_depth, 0);
  try {
    release.model->finishTransaction(depth, m_serial, false, nullptr);
  } catch (...) {
    if (raising) throw;
  }
}

// --- Freezer and Thawer ----------------------------------------------------------------------

Model::Thawer::Thawer(Model const& model) : m_model(model) {
  if (m_model) ++m_model->m_thawers;
}

Model::Thawer::Thawer(Thawer&& other) noexcept : m_model(std::move(other.m_model)) {}

Model::Thawer& Model::Thawer::operator=(Thawer&& other) noexcept {
  if (this != &other) {
    if (m_model) --m_model->m_thawers;
    m_model = std::move(other.m_model);
  }
  return *this;
}

Model::Thawer::~Thawer() {
  if (m_model) --m_model->m_thawers;
}

Model::Freezer::Freezer(Model const& model) : m_model(model) {
  if (m_model) ++m_model->m_freezers;
}

Model::Freezer::~Freezer() {
  if (m_model) --m_model->m_freezers;
}

Model::Thawer Model::Freezer::thaw() { return Thawer(m_model); }

bool Model::Freezer::isFrozen() const noexcept { return m_model && m_model->isFrozen(); }

}  // namespace vx::zero

namespace vx::zero {

meta::Class const& Model::metaClass() { return meta::MetaRegistry::getInstance()->getModelClass(); }

}  // namespace vx::zero
