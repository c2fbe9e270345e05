// Model, Model::Impl, Transaction, Model::Freezer and Model::Thawer: element storage by UUID,
// nested transactions with rollback, undo/redo stacks and the freeze state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>
#include <boost/functional/hash.hpp>
#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/EventLog.h"
#include "platform/vx0/Fwd.h"
#include "platform/vx0/Handle.h"
#include "platform/vx0/ModelElement.h"
#include "platform/vx0/PooledAllocation.h"
#include "platform/vx0/RefCounted.h"
#include "platform/vx0/UuidIndex.h"

namespace vx::zero {

class VX_ZERO_API Model : public CountedHandle<ModelImpl> {
 public:
  using Impl = ModelImpl;
  class Freezer;
  class Thawer;

  using CountedHandle<ModelImpl>::CountedHandle;
  Model(CountedHandle<ModelImpl> const& h) noexcept : CountedHandle<ModelImpl>(h) {}
  Model(CountedHandle<ModelImpl>&& h) noexcept : CountedHandle<ModelImpl>(std::move(h)) {}

  // A new, empty, editable model.
  static Model create();
  // The framework's class of models, "vx.zero.Model".
  static meta::Class const& metaClass();
};

// One element that an undo entry changed (ModelImpl::getLastUndoableChanges): one it created, or
// the old-value storage of one it changed otherwise.
struct ElementChange {
  ModelElement element;
  ModelElementImpl::Storage const* storage = nullptr;  // null for a created element
  bool created = false;
};

// One undoable change. Undo restores the state before the change, redo applies it again. Records
// come from the per-thread pools (a transaction makes and drops them by the thousand).
class VX_ZERO_API ChangeRecord : public PooledAllocation {
 public:
  virtual ~ChangeRecord() = default;
  // Adds the element this record created or keeps the old values of, if any, to a change report.
  virtual void reportChange(std::vector<ElementChange>& report) const { (void)report; }
  // Called on every record of an undo entry that holds records changing more than what they saved
  // (see changesOnlyWhatItSaved), before the entry is undone or redone: the records of element
  // storages take the state to go back to then.
  virtual void beforeReplay() {}
  // Asks for the memory that this record's next replay step reads, a few records ahead of it.
  virtual void prefetch() const noexcept {}
  // Called on every record of an entry whose replay failed, once the steps made were put back:
  // drops what was taken for a step that did not run.
  virtual void replayAbandoned() noexcept {}
  virtual void undo() = 0;
  virtual void redo() = 0;
  // Whether this record's steps change only what the record itself saved (the framework's own
  // records). An entry that holds any other record, such as a function record, may change an
  // element's state from its steps: its element storages then take the state to go back to
  // before the replay begins, not at their own step.
  virtual bool changesOnlyWhatItSaved() const noexcept { return false; }
  // Puts back the state from before this record's step of an undo (`undoing`) or redo, when a
  // later step failed (`finished`) or this step itself failed. By default a finished step is
  // replayed the other way and a failed one is taken to have changed nothing.
  virtual void revertStep(bool undoing, bool finished) {
    if (!finished) return;
    if (undoing)
      redo();
    else
      undo();
  }
};

// A change record that runs the given functions.
VX_ZERO_API std::unique_ptr<ChangeRecord> makeFunctionRecord(std::function<void()> undo, std::function<void()> redo);

// A change whose undo and redo are one exchange of a saved state with the current one: undoing
// swaps the old state in and keeps the new one, redoing swaps back, so replaying needs no
// allocation. See recordExchange.
template <class Exchange>
class ExchangeRecord final : public ChangeRecord {
 public:
  explicit ExchangeRecord(Exchange exchange) : m_exchange(std::move(exchange)) {}
  void undo() override { m_exchange(); }
  void redo() override { m_exchange(); }

 private:
  Exchange m_exchange;
};

// A transaction scope. Move-only. Ending it without commit() rolls back every change recorded
// since it began, creations included. Transactions nest: an inner commit folds the inner changes
// into the enclosing transaction; the outermost commit makes them final (and undoable).
class VX_ZERO_API Transaction {
 public:
  Transaction() noexcept = default;
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&& other) noexcept;
  Transaction(Transaction const&) = delete;
  Transaction& operator=(Transaction const&) = delete;
  ~Transaction();

  // Commits this transaction; it must be the innermost open one. The value is an optional
  // description of the change; it is kept with the undo entry.
  void commit(boost::optional<Value> const& description);
  void commit();  // without description
  // Rolls back now, as ending without commit does, and raises TransactionError when a change
  // could not be taken back (the destructor can only note that in the model's event log).
  void rollback();
  bool isOpen() const noexcept { return m_depth != 0; }
  std::size_t depth() const noexcept { return m_depth; }

 private:
  friend class ModelImpl;
  // Takes one of the model's transaction holds (ModelImpl::holdForTransaction).
  Transaction(ModelImpl* model, std::size_t depth, std::uint64_t serial) noexcept;
  void end(bool commit, boost::optional<Value> const* description, bool raising = false);

  ModelImpl* m_model = nullptr;  // set while open; the model stays alive while a transaction names it
  std::size_t m_depth = 0;       // 0: not open (moved from, committed or default)
  std::uint64_t m_serial = 0;    // which transaction of the model this is
};

class VX_ZERO_API ModelImpl : public RefCounted {
 public:
  ModelImpl();
  ModelImpl(ModelImpl const&) = delete;
  ModelImpl& operator=(ModelImpl const&) = delete;

  // The element with this UUID, or a null handle. With FIND_INCLUDING_DESTROYED (1) a destroyed
  // element is found too (test its alive flag).
  ModelElement findElement(boost::uuids::uuid const& uuid, FindElementBehavior behavior) const;

  // Begins a (possibly nested) transaction. `internal` marks a framework-internal change (the
  // meta registry's builds): its outermost commit is not put on the undo stack.
  Transaction beginTransaction(bool internal);
  // Begins the transaction of one public change (the bracket of a setter, of a collection
  // operation or of a build), nested in the open one when there is one: ended without commit, it
  // takes back exactly what that change did, so that a change that raises inside an open
  // transaction leaves the state from before it.
  Transaction beginChangeBracket();
  // Whether the innermost open transaction is such a bracket: a change made now is a step of that
  // public change, and its failure unwinds through the bracket, which takes it back.
  bool isInChangeBracket() const noexcept { return !m_open.empty() && m_open.back().bracket; }
  // Inside a change bracket nested in another transaction: whether a notice of `element`'s
  // property `index` records nothing outside the bracket (no level outside it keeps the element's
  // old values, or each that does has taken that property already), so that it cannot fail there.
  bool noticeRecordsNothingOutsideBracket(ModelElementImpl const& element, std::uint64_t index) const noexcept;
  // Tells the innermost change bracket, nested in another transaction, that none of its remaining
  // steps can fail: its notices take no old values for it, which it would only drop at its commit
  // (a final store's notice, a container link's _prepareLinkInto). The caller has made room for
  // what those steps allocate. Nothing for an outermost bracket, whose records make the undo
  // entry.
  void bracketCannotFail() noexcept;
  bool isInTransaction() const noexcept { return !m_open.empty(); }
  std::size_t transactionDepth() const noexcept { return m_open.size(); }

  // Live elements in creation order (destroyed ones too when asked).
  std::vector<ModelElement> getElements(bool includeDestroyed = false) const;
  std::size_t liveElementCount() const;

  // Freeze state: frozen while at least one Freezer exists and no Thawer is alive.
  bool isFrozen() const noexcept { return m_freezers > 0 && m_thawers == 0; }
  int freezerCount() const noexcept { return m_freezers; }
  int thawerCount() const noexcept { return m_thawers; }
  // Raises ModelFrozenError naming `what` when the model is frozen.
  void ensureEditable(char const* what) const;

  EventLog& getEventLog() noexcept { return m_log; }
  EventLog const& getEventLog() const noexcept { return m_log; }

  // Undo/redo of committed outermost (non-internal) transactions. A new commit clears redo.
  bool canUndo() const noexcept { return m_undoDepth != 0; }
  bool canRedo() const noexcept { return m_history.size() > m_undoDepth; }
  std::size_t undoDepth() const noexcept { return m_undoDepth; }
  std::size_t redoDepth() const noexcept { return m_history.size() - m_undoDepth; }
  void undo();
  void redo();
  void clearUndoHistory();

  // Records a change in the innermost open transaction; applied changes outside a transaction are
  // not recorded (the record is dropped).
  void recordChange(std::unique_ptr<ChangeRecord> record);
  // Makes room for one more record in the innermost open transaction, so that the next
  // recordChange cannot fail.
  void reserveRecord();

  // Index by qualified name (used for the meta registry's type lookup). Thread-safe.
  void indexQualifiedName(std::u16string const& name, ModelElementImpl* element);
  void unindexQualifiedName(std::u16string const& name, ModelElementImpl const* element);
  ModelElementImpl* findByQualifiedName(std::u16string const& name) const;

  // Called by ModelElementImpl::notifyCreated and destroy.
  void acceptCreated(ModelElementImpl& element);
  // Asks for the memory of the UUID table's entry of `uuid` while an element of that UUID is
  // being made, so that its announcement does not wait for it (the table is large and its
  // entries are scattered).
  void prefetchUuidEntry(boost::uuids::uuid const& uuid) const noexcept { m_elements.prefetch(uuid); }
  void acceptDestroyed(ModelElementImpl& element);

  // --- data source (DataSource.cpp) -------------------------------------------------------
  // The model's data source, or null (the default). Setting another one (or none) detaches the
  // former; the model detaches its source when it is torn down.
  void setDataSource(std::shared_ptr<DataSource> source);
  DataSource* getDataSource() const noexcept { return m_dataSource.get(); }

  // --- proxies for element classes (ModelServices.cpp) -----------------------------------
  // What `proxy`, held by `owner` (may be null), stands for, asked of `model` (the proxy's own
  // model when `model` is null). Null handles give a null handle.
  static ModelElement resolveProxy(Model const& model, ModelElementImpl const* owner, ModelElement const& proxy);
  static ModelElement peekResolveProxy(Model const& model, ModelElementImpl const* owner, ModelElement const& proxy);
  // A new proxy of `metaClass` in this model standing for `id`: an element made by the class's
  // registered builder (fresh UUID), converted to a proxy. Raises FrameworkError when the class
  // has no builder factory.
  ModelElement createProxy(meta::Class const& metaClass, ProxyId id);

  // --- undo storage of elements (UndoDriver.cpp) -----------------------------------------
  // The old-value storage of `element` in the innermost open transaction, or null. A nested level
  // that shares the copies of an enclosing level (it made none of its own) answers with that
  // level's storage, which may also hold properties taken before the nested level began.
  ModelElementImpl::Storage* getTransactionStorage(ModelElementImpl const& element) const;
  // What the newest undo entry changed, in recording order: each element it created (no storage:
  // its creation record stands for its values) and the storage (after revertUnchanged) of each
  // other element it changed.
  using ElementChange = vx::zero::ElementChange;
  std::vector<ElementChange> getLastUndoableChanges() const;
  // True while the model restores state (rollback, undo, redo) or loads: notices and changes are
  // then not recorded.
  bool isRecordingSuppressed() const noexcept { return m_suppressRecording > 0; }
  // Suppresses recording while alive (loading contents, copying old values, restoring).
  class RecordingSuppressor {
   public:
    explicit RecordingSuppressor(ModelImpl* model) noexcept : m_model(model) {
      if (m_model) ++m_model->m_suppressRecording;
    }
    ~RecordingSuppressor() {
      if (m_model) --m_model->m_suppressRecording;
    }
    RecordingSuppressor(RecordingSuppressor const&) = delete;
    RecordingSuppressor& operator=(RecordingSuppressor const&) = delete;

   private:
    ModelImpl* m_model;
  };
  // Called by ModelElementImpl::notifyModifying: takes the old value of property `index` into
  // the element's storage of every open transaction that keeps the element's old values and has
  // not taken it yet. True when no other record of the change is needed: each of those
  // transactions then holds it (none does for an element not yet announced, or created in every
  // open transaction); false outside a transaction, while recording is off, or for an element
  // that keeps no storage (it then records its changes itself). A nested change bracket whose
  // remaining steps cannot fail (bracketCannotFail) keeps nothing.
  bool noteModifying(ModelElementImpl& element, std::uint64_t index);
  // Called before a container-link change: makes sure every open transaction has a storage of
  // the element (which keeps the old link). False when the element keeps no storage (it then
  // records its changes itself).
  bool noteContainerChange(ModelElementImpl& element);
  // Called by ModelElementImpl::_basicCopyValues: a live collection given a snapshot derived from
  // it replays the edits. True when the copy was handled so.
  static bool copyCollection(CollectionSlots* target, CollectionSlots const* source);
  // Called by an element's copyValue of an ordered collection `live` into `storage`, for the
  // undo driver's copies (see Storage::Copying): whether the old value is taken from an earlier
  // position of the collection's journal (the copy is then made even when the collection is empty
  // now); whether the driver keeps a journal mark of `live` instead (the copy then stores
  // nothing); and the copy into the storage's snapshot, derived from the live collection's edits
  // for the driver, a plain copy otherwise.
  static bool derivesFromJournal(ModelElementImpl::Storage const& storage) noexcept;
  static bool markInsteadOfCopy(ModelElementImpl::Storage& storage, CollectionSlots& live);
  static void copyOldCollection(ModelElementImpl::Storage& storage, ReferenceCollection& snapshot,
                                ReferenceCollection const& live);
  // Called when a collection goes away: nothing keeps pointing at it.
  static void forgetCollection(CollectionSlots& collection) noexcept;
  // Fills in the contents of every snapshot of `storage` that is still derived, or of one.
  static void settleSnapshots(ModelElementImpl::Storage& storage);
  static void settleSnapshot(CollectionSlots& snapshot);
  static constexpr std::size_t kJournalEnd = static_cast<std::size_t>(-1);

  // --- proxies (Proxies.cpp) --------------------------------------------------------------
  // A proxy is a live element of a concrete class that stands for an element not loaded here,
  // named by its ProxyId. Resolution finds the element: a target set with setProxyTarget, else,
  // for a local id, the live element of this model whose UUID the id names.
  void convertToProxy(ModelElementImpl& element, ProxyId id);
  boost::optional<ProxyId> proxyIdOf(ModelElementImpl const& element) const;
  // Fixes what `id` resolves to (any handle: empty, destroyed, another proxy, another model's).
  void setProxyTarget(ProxyId const& id, ModelElement const& target);
  // What the proxy stands for (the element itself when it is no proxy); may be null, dead or a
  // proxy. resolveProxy may load, peekResolveProxy only looks; both are logged as data-source
  // queries.
  ModelElement resolveProxy(ModelElement const& proxy);
  ModelElement peekResolveProxy(ModelElement const& proxy) const;

 protected:
  ~ModelImpl() override;

 private:
  friend class Transaction;
  friend class Model::Freezer;
  friend class Model::Thawer;
  friend class ModelElementImpl;
  friend class ModelElementImpl::Changes;
  class CreationRecord;
  class DestructionRecord;

  class StorageRecord;
  struct OpenTransaction {
    std::size_t firstRecord;   // index into m_pending
    std::size_t firstStorage;  // index into m_storages
    bool internal;
    std::uint64_t serial;         // its number among the transactions begun in this model, from 1
    std::uint64_t firstSequence;  // the creation sequence of the first element created after it began
    bool otherRecords = false;    // a record that changes more than what it saved was recorded
    bool bracket = false;         // begun by beginChangeBracket
    bool cannotFail = false;      // a nested bracket whose remaining steps cannot fail (bracketCannotFail)
  };
  // A committed transaction: its records are m_historyRecords from firstRecord up to the next
  // entry's firstRecord (or the end).
  struct UndoEntry {
    std::size_t firstRecord;
    std::unique_ptr<Value> description;
    bool otherRecords = false;  // see ChangeRecord::changesOnlyWhatItSaved
  };
  // How far ahead a pass over many records asks for their memory, in records.
  static constexpr std::size_t kReplayStride = 8;

  // While at least one Transaction object names the model, the model holds one reference to
  // itself: a transaction needs no count of its own, and a setter bracket changes no reference
  // count.
  void holdForTransaction() noexcept {
    if (m_transactionObjects++ == 0) addRef();
  }
  // The last thing a transaction does with the model: it may free the model.
  void releaseTransactionHold() noexcept {
    if (--m_transactionObjects == 0) removeRef();
  }

  using UuidEntry = ElementImpl::UuidEntry;
  // The element the UUID table lists under `uuid` (a hidden entry counts as none), or null.
  ModelElementImpl* listedElement(boost::uuids::uuid const& uuid) const noexcept;
  // Makes `element` the one listed under its UUID; the former holder of the entry loses it.
  void list(ModelElementImpl& element);
  // The outermost open level that keeps old values of `element` (the number of open levels when
  // none does): an element created in a transaction keeps none in it nor in the transactions
  // enclosing it, since its creation record stands for it there; only the levels begun after its
  // creation keep them, as for any element.
  std::size_t firstKeepingLevel(ModelElementImpl const& element) const noexcept {
    std::size_t level = 0;
    while (level < m_open.size() && m_open[level].firstSequence <= element.m_creationSequence) ++level;
    return level;
  }
  // The end of the levels that a notice now takes old values for: every open one, but the
  // innermost when it is a nested bracket whose remaining steps cannot fail (bracketCannotFail),
  // which would only drop them at its commit.
  std::size_t keepingEnd() const noexcept {
    std::size_t const open = m_open.size();
    return open > 1 && m_open.back().bracket && m_open.back().cannotFail ? open - 1 : open;
  }
  // The element's record at open level `level`, made when it has none (null for an element that
  // keeps no storage).
  StorageRecord* storageAt(std::size_t level, ModelElementImpl& element);
  // Makes that record; `enclosing` is the element's record of the nearest enclosing level, or null.
  StorageRecord* addStorage(std::size_t level, ModelElementImpl& element, StorageRecord* enclosing);
  // A record made in a block kept from a folded one when there is one.
  template <class... Args>
  std::unique_ptr<StorageRecord> makeRecord(Args&&... args);
  // Drops a folded nested level's record, keeping its block and its storage for the next ones.
  void dropNestedRecord(std::unique_ptr<ChangeRecord>& slot) noexcept;
  void releaseSpareRecords() noexcept;
  // A storage of `element` for the model's recording (counting no model): a spare one of the
  // element's class when there is one, else one the element makes (null when it makes none).
  std::unique_ptr<ModelElementImpl::Storage> takeStorage(ModelElementImpl const& element);
  void keepSpareStorage(ModelElementImpl const& element, std::unique_ptr<ModelElementImpl::Storage> storage) noexcept;
  static StorageRecord* findStorage(std::size_t level, ModelElementImpl const& element) noexcept;
  static void linkStorage(StorageRecord& record) noexcept;
  static void unlinkStorage(StorageRecord& record) noexcept;
  void foldStorages(std::size_t level);
  void dropStorages(std::size_t level) noexcept;
  void closeStorages();
  // `from`: the journal position the snapshot starts at (kJournalEnd: now).
  static void deriveSnapshot(CollectionSlots& snapshot, CollectionSlots& live, ModelElementImpl::Storage& holder,
                             bool forReplay, std::size_t from);
  static void keepDerivedSnapshots(ModelElementImpl::Storage& storage);
  static void endJournal(CollectionSlots& live) noexcept;
  static void releaseIfIdle(CollectionSlots& live) noexcept;
  // The bookkeeping of a live collection that has none, the model's idle one when it keeps one.
  static std::unique_ptr<CollectionUndoLink> makeLink(CollectionSlots const& live);
  static void attach(ModelElementImpl& element);
  static void detach(ModelElementImpl& element);
  void finishTransaction(std::size_t depth, std::uint64_t serial, bool commit,
                         boost::optional<Value> const* description);
  // The records of m_history[entry].
  std::unique_ptr<ChangeRecord> const* recordsBegin(std::size_t entry) const noexcept;
  std::unique_ptr<ChangeRecord> const* recordsEnd(std::size_t entry) const noexcept;
  void replay(std::size_t entry, bool undoing);
  // Drops the redo entries (m_history from m_undoDepth on), the most recently undone last.
  void dropRedoEntries() noexcept;

  // Every element the model ever accepted, in creation order. The model holds this reference
  // until it is torn down, so a destroyed or rolled-back element stays allocated.
  std::vector<ModelElement> m_all;
  // The element currently known under each UUID (alive, or destroyed and not replaced), and the
  // elements whose creation was taken back, hidden (see ElementImpl::UuidEntry).
  UuidIndex<ModelElementImpl> m_elements;
  // Creation sequences count from 2: 1 marks an element whose creation was taken back (see
  // firstKeepingLevel).
  static constexpr std::uint64_t kCreationTakenBack = 1;
  std::uint64_t m_nextSequence = 2;
  std::vector<OpenTransaction> m_open;
  std::uint64_t m_transactionsBegun = 0;
  std::size_t m_transactionObjects = 0;  // Transaction objects that name the model (open or ended by an enclosing one)
  std::vector<std::unique_ptr<ChangeRecord>> m_pending;
  static constexpr std::size_t kKeptPendingCapacity = 4096;  // kept across commits, in records
  // The element storage records among m_pending, in the same order: those of each open
  // transaction from its firstStorage on, before those of the transactions nested in it. Each
  // element also links its own records, innermost transaction first, so that finding an
  // element's storage at a level needs no table.
  std::vector<StorageRecord*> m_storages;
  // The undo and redo stacks as one history, oldest entry first: the first m_undoDepth entries
  // can be undone (the newest last), the rest redone (the next one first). The records of every
  // entry lie in one vector, so that a commit allocates no vector of its own and undo and redo
  // move nothing.
  std::vector<UndoEntry> m_history;
  std::vector<std::unique_ptr<ChangeRecord>> m_historyRecords;
  std::size_t m_undoDepth = 0;
  static constexpr std::size_t kKeptHistoryCapacity = std::size_t{1} << 16;  // in records
  int m_freezers = 0;
  int m_thawers = 0;
  EventLog m_log;
  mutable std::mutex m_indexMutex;
  std::unordered_map<std::u16string, ModelElementImpl*> m_qualifiedNames;
  class ProxyTable;
  struct ProxyTableDeleter {
    void operator()(ProxyTable* table) const noexcept;
  };
  std::unique_ptr<ProxyTable, ProxyTableDeleter> m_proxies;
  std::shared_ptr<DataSource> m_dataSource;
  int m_suppressRecording = 0;
  bool m_replaying = false;  // while an undo or redo runs, which cannot start another
  // A handle on this model that holds no count (given up before the model is freed), and whether
  // the model is making an element's storage for its own recording: that storage then counts
  // no model either.
  Model m_uncounted;
  bool m_takingStorage = false;
  // An emptied collection journal kept for the next one, so that a bracket per child allocates
  // no journal.
  std::shared_ptr<std::vector<CollectionEdit>> m_spareJournal;
  std::unique_ptr<CollectionUndoLink> m_spareLink;  // an idle live collection's bookkeeping
  // Blocks of folded nested records, for the next setter brackets' records, and a few of their
  // storages with their element classes.
  std::vector<void*> m_spareRecords;
  struct SpareStorage {
    std::type_info const* elementClass = nullptr;
    std::unique_ptr<ModelElementImpl::Storage> storage;
  };
  static constexpr std::size_t kSpareStorageClasses = 8;
  SpareStorage m_spareStorages[kSpareStorageClasses];  // the first m_spareStorageCount hold one
  std::size_t m_spareStorageCount = 0;
};

// Records `exchange`, which has just made a change of state outside the elements and makes or
// takes it back each time it runs again, as one change of the model's open transaction (nothing
// without one). When it cannot be recorded, the change is taken back and the failure propagates.
template <class Exchange>
void recordExchange(Model const& model, Exchange const& exchange) {
  if (!model->isInTransaction()) return;
  try {
    model->recordChange(std::make_unique<ExchangeRecord<Exchange>>(exchange));
  } catch (...) {
    exchange();
    throw;
  }
}

// Keeps a model editable while alive. Move-only; thaws nest; the last one destroyed freezes the
// model again (when a Freezer still exists).
class VX_ZERO_API Model::Thawer {
 public:
  Thawer() noexcept = default;
  Thawer(Thawer&& other) noexcept;
  Thawer& operator=(Thawer&& other) noexcept;
  Thawer(Thawer const&) = delete;
  Thawer& operator=(Thawer const&) = delete;
  ~Thawer();
  bool isActive() const noexcept { return static_cast<bool>(m_model); }

 private:
  friend class Model::Freezer;
  explicit Thawer(Model const& model);
  Model m_model;
};

// Freezes a model for as long as it exists; thaw() opens an editing scope.
class VX_ZERO_API Model::Freezer {
 public:
  explicit Freezer(Model const& model);
  Freezer(Freezer const&) = delete;
  Freezer& operator=(Freezer const&) = delete;
  ~Freezer();

  Thawer thaw();
  bool isFrozen() const noexcept;
  Model const& getModel() const noexcept { return m_model; }

 private:
  Model m_model;
};

}  // namespace vx::zero
