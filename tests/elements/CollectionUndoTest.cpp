// Undo of collection changes: many children added to one container in one transaction by either
// road, nested brackets rolled back on the way, every kind of slot edit taken back and made
// again; failing undo and redo steps; stale commits; collection changes outside a transaction.
#include "ElementTestSupport.h"

namespace elements_test {
namespace {

using Ports = std::vector<view::PortView>;

class CollectionUndo : public ElementFixture {
 public:
  view::BlockView bv = blockView("bv");
  view::BlockViewImpl::PortViewSequence* ports() { return bv->getPortViewsMutable(); }
  Ports contents() { return ports()->contents(); }
  Ports oldPorts(ModelElementImpl::Storage const* storage) const {
    Value const old = storage->getOldValue(pkg.property_BlockView_PortViews, Tag::PUBLIC_ACCESS);
    return static_cast<view::BlockViewImpl::PortViewSequence const*>(old.payload)->contents();
  }
  ModelElementImpl::Storage const* lastStorageOf(ModelElementImpl const* element) const {
    for (auto const& change : model->getLastUndoableChanges())
      if (change.element.get() == element) return change.storage;
    return nullptr;
  }
  // Whether the newest undo entry lists `element` as created (without storage).
  bool createdInLastEntry(ModelElementImpl const* element) const {
    for (auto const& change : model->getLastUndoableChanges())
      if (change.element.get() == element) return change.created && change.storage == nullptr;
    return false;
  }
  // Every live port view lists bv as its container exactly when bv lists it. A port view whose
  // creation was undone or rolled back is out whole: it keeps the values it had.
  void expectLinksAgree(Ports const& all) {
    Ports const listed = contents();
    for (view::PortView const& pv : all) {
      if (!pv->isAlive()) continue;
      bool const inList = std::find(listed.begin(), listed.end(), pv) != listed.end();
      EXPECT_EQ(pv->getBlockView() == bv, inList) << nameOf(pv->getUuid());
    }
  }
  Ports committedPorts(int count) {
    Ports made;
    Transaction transaction = model->beginTransaction(false);
    for (int i = 0; i < count; ++i) {
      made.push_back(portView("p" + std::to_string(i)));
      made.back()->setBlockView(bv);
    }
    transaction.commit();
    return made;
  }
};

// Both roads into a container: the child's container setter (its own nested bracket) and the
// collection's add; a nested bracket rolled back and one committed on the way.
TEST_F(CollectionUndo, ManyChildrenInOneTransactionAreUndoneAndRedoneExactly) {
  for (bool throughSetter : {true, false}) {
    SCOPED_TRACE(throughSetter ? "container setter" : "collection add");
    model = Model::create();
    bv = blockView("bv");
    Ports const before = committedPorts(2);
    auto const add = [&](view::PortView const& pv) {
      if (throughSetter)
        pv->setBlockView(bv);
      else
        ports()->collectionAddElement(pv);
    };
    Ports all = before;
    Ports expected = before;
    {
      Transaction transaction = model->beginTransaction(false);
      for (int i = 0; i < 40; ++i) {
        all.push_back(portView("n" + std::to_string(i)));
        add(all.back());
        expected.push_back(all.back());
        if (i == 10) {
          Transaction nested = model->beginTransaction(false);
          all.push_back(portView("gone"));
          add(all.back());
          ports()->removeAtHelper(0);
          ports()->insertAtHelper(1, all.back());
          EXPECT_EQ(oldPorts(model->getTransactionStorage(*bv)), expected) << "the nested bracket's old value";
        }  // rolled back
        if (i == 20) {
          Transaction nested = model->beginTransaction(false);
          ports()->removeAtHelper(2);
          ports()->insertAtHelper(0, expected[2]);
          std::rotate(expected.begin(), expected.begin() + 2, expected.begin() + 3);
          nested.commit();
        }
        ASSERT_EQ(contents(), expected) << "after " << i;
      }
      EXPECT_EQ(oldPorts(model->getTransactionStorage(*bv)), before) << "the transaction's old value";
      transaction.commit();
    }
    EXPECT_EQ(oldPorts(lastStorageOf(bv.get())), before) << "the undo entry's old value";
    Ports const after = contents();
    for (int round = 0; round < 2; ++round) {
      model->undo();
      EXPECT_EQ(contents(), before);
      expectLinksAgree(all);
      model->redo();
      EXPECT_EQ(contents(), after);
      expectLinksAgree(all);
    }
    EXPECT_EQ(oldPorts(lastStorageOf(bv.get())), before) << "the old value after undo and redo";
  }
}

// Brackets nested two deep over a container that started the transaction empty: each level's
// rollback takes the contents back to that level's first change, with and without its old value
// read first (read also after a deeper level emptied the collection).
TEST_F(CollectionUndo, NestedLevelsOverAContainerThatStartedEmptyRollBackToTheirOwnStart) {
  for (bool read : {false, true}) {
    SCOPED_TRACE(read ? "old values read" : "old values not read");
    model = Model::create();
    bv = blockView("bv");
    Ports p;
    for (int i = 0; i < 6; ++i) p.push_back(portView("p" + std::to_string(i)));
    Ports const outerStart = {p[0], p[1], p[2]};
    Ports const innerStart = {p[0], p[1], p[2], p[3], p[4]};
    {
      Transaction transaction = model->beginTransaction(false);
      for (int i = 0; i < 3; ++i) p[i]->setBlockView(bv);
      {
        Transaction middle = model->beginTransaction(false);
        p[3]->setBlockView(bv);
        p[4]->setBlockView(bv);
        {
          Transaction inner = model->beginTransaction(false);
          p[5]->setBlockView(bv);
          ports()->eraseRange(0, ports()->size());
          EXPECT_TRUE(contents().empty());
          if (read) {
            EXPECT_EQ(oldPorts(model->getTransactionStorage(*bv)), innerStart) << "the inner level's";
          }
        }  // rolled back
        EXPECT_EQ(contents(), innerStart);
        expectLinksAgree(p);
        if (read) {
          EXPECT_EQ(oldPorts(model->getTransactionStorage(*bv)), outerStart) << "the middle level's";
        }
        p[5]->setBlockView(bv);
      }  // rolled back
      EXPECT_EQ(contents(), outerStart);
      expectLinksAgree(p);
      transaction.commit();
    }
    model->undo();
    EXPECT_TRUE(contents().empty());
    expectLinksAgree(p);
    model->redo();
    EXPECT_EQ(contents(), outerStart);
    expectLinksAgree(p);
  }
}

// Block views into a graph view, by the block view's container setter and by the collection's
// add, with a nested bracket rolled back on the way.
TEST_F(CollectionUndo, BlockViewsIntoAGraphViewAreUndoneAndRedoneExactly) {
  for (bool throughSetter : {true, false}) {
    SCOPED_TRACE(throughSetter ? "container setter" : "collection add");
    model = Model::create();
    auto const graph = make<view::GraphView>("graph");
    std::vector<view::BlockView> all, expected;
    auto const add = [&](view::BlockView const& child) {
      if (throughSetter)
        child->setGraphView(graph);
      else
        graph->getBlockViewsMutable()->collectionAddElement(child);
    };
    {
      Transaction transaction = model->beginTransaction(false);
      for (int i = 0; i < 30; ++i) {
        all.push_back(blockView("b" + std::to_string(i)));
        add(all.back());
        expected.push_back(all.back());
        if (i == 15) {
          Transaction nested = model->beginTransaction(false);
          all.push_back(blockView("gone"));
          add(all.back());
          graph->getBlockViewsMutable()->removeAtHelper(0);
        }  // rolled back
      }
      transaction.commit();
    }
    auto const holds = [&](std::vector<view::BlockView> const& listed) {
      EXPECT_EQ(graph->getBlockViews()->contents(), listed);
      for (view::BlockView const& child : all) {
        if (!child->isAlive()) continue;  // an undone or rolled-back one keeps what it had
        EXPECT_EQ(child->getGraphView() == graph, std::find(listed.begin(), listed.end(), child) != listed.end());
      }
    };
    holds(expected);
    model->undo();
    holds({});
    model->redo();
    holds(expected);
  }
}

// Each kind of change of the slots, taken back by rollback and by undo, and made again by redo.
TEST_F(CollectionUndo, EveryKindOfSlotChangeIsTakenBackAndMadeAgain) {
  struct Row {
    char const* what;
    std::function<void(CollectionUndo&, Ports const&)> change;
  };
  Row const rows[] = {
      {"insert", [](CollectionUndo& t, Ports const& p) { t.ports()->insertAtHelper(1, p[3]); }},
      {"remove", [](CollectionUndo& t, Ports const&) { t.ports()->removeAtHelper(1); }},
      {"replace", [](CollectionUndo& t, Ports const& p) { t.ports()->setAtChecked(0, p[3]); }},
      {"erase a range", [](CollectionUndo& t, Ports const&) { t.ports()->eraseRange(0, 2); }},
      {"clear without upkeep", [](CollectionUndo& t, Ports const&) { t.ports()->basicClear(); }},
      {"move to an index",
       [](CollectionUndo& t, Ports const& p) {
         t.ports()->getGenericInterface()->genericEnsureAt(ModelElement(p[2].get()), 0);
       }},
      {"several",
       [](CollectionUndo& t, Ports const& p) {
         t.ports()->removeAtHelper(0);
         t.ports()->collectionAddElement(p[3]);
         t.ports()->setAtChecked(0, p[0]);
         t.ports()->eraseRange(1, 3);
       }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    model = Model::create();
    bv = blockView("bv");
    Ports p = committedPorts(3);
    p.push_back(portView("spare"));
    Ports const before = contents();
    {
      Transaction transaction = model->beginTransaction(false);
      row.change(*this, p);
    }  // rolled back
    EXPECT_EQ(contents(), before);
    {
      Transaction transaction = model->beginTransaction(false);
      row.change(*this, p);
      transaction.commit();
    }
    Ports const after = contents();
    model->undo();
    EXPECT_EQ(contents(), before);
    model->redo();
    EXPECT_EQ(contents(), after);
    model->undo();
    EXPECT_EQ(contents(), before);
  }
}

// Every replay leaves the storages of the entry holding the way back: replayed over and over, an
// entry that fills the collection and one that empties it (and moves a port view) give the same
// contents and old values each time, the collection's kept by a storage taken for the way back,
// the port view's exchanged in place; no old value of the full collection lingers where it was
// empty.
TEST_F(CollectionUndo, EntriesReplayedOverAndOverKeepTheirContentsAndOldValues) {
  Ports const filled = committedPorts(2);
  view::PortView const& moved = filled[0];
  geometry::Point2D const start = moved->getLocation();
  geometry::Point2D const away{5, 5};
  {
    Transaction transaction = model->beginTransaction(false);
    ports()->eraseRange(0, 2);
    bv->setRotation(90);
    moved->setLocation(away);
    transaction.commit();
  }
  auto const oldOf = [&](ModelElementImpl const* element, meta::Property const& property) {
    ModelElementImpl::Storage const* storage = lastStorageOf(element);
    return storage != nullptr ? storage->getOldValue(property, Tag::PUBLIC_ACCESS) : Value();
  };
  // After the filling: the port views were linked then; after the emptying: unlinked and moved.
  auto const expectFilled = [&] {
    EXPECT_EQ(contents(), filled);
    expectLinksAgree(filled);
    EXPECT_EQ(oldPorts(lastStorageOf(bv.get())), Ports{});
    EXPECT_TRUE(createdInLastEntry(moved.get())) << "the filling created the port view";
    EXPECT_EQ(moved->getLocation(), start);
    EXPECT_EQ(bv->getRotation(), 0);
  };
  auto const expectEmptied = [&] {
    EXPECT_EQ(contents(), Ports{});
    expectLinksAgree(filled);
    EXPECT_EQ(oldPorts(lastStorageOf(bv.get())), filled);
    EXPECT_EQ(oldOf(moved.get(), pkg.property_PortView_BlockView).getValue<view::BlockView>(), bv);
    EXPECT_EQ(oldOf(moved.get(), pkg.property_Connectible_Location).getValue<geometry::Point2D>(), start);
    EXPECT_EQ(moved->getLocation(), away);
    EXPECT_EQ(bv->getRotation(), 90);
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    model->undo();  // the emptying
    expectFilled();
    model->undo();  // the filling, which created the port views: they go out whole
    EXPECT_EQ(contents(), Ports{});
    EXPECT_FALSE(moved->isAlive());
    model->redo();
    expectFilled();
    model->redo();
    expectEmptied();
  }
}

// Replays with the event log on and off, in any mix, give the same contents, links and old
// values.
TEST_F(CollectionUndo, ReplaysWithAndWithoutTheEventLogAgree) {
  Ports const first = committedPorts(2);
  Ports added;
  {
    Transaction transaction = model->beginTransaction(false);
    added.push_back(portView("q0"));
    added.back()->setBlockView(bv);
    ports()->removeAtHelper(0);
    transaction.commit();
  }
  Ports const after{first[1], added[0]};
  Ports all = first;
  all.push_back(added[0]);
  EventLog& log = model->getEventLog();
  bool undoing = true;
  for (bool logged : {false, true, true, false, false, true, false, false}) {
    SCOPED_TRACE(std::string(undoing ? "undo" : "redo") + (logged ? ", logged" : ""));
    log.enable(logged);
    log.clear();
    undoing ? model->undo() : model->redo();
    EXPECT_EQ(contents(), undoing ? first : after);
    // The newest undo entry: the filling after an undo, the edit after a redo.
    EXPECT_EQ(oldPorts(lastStorageOf(bv.get())), undoing ? Ports{} : first);
    expectLinksAgree(all);
    log.enable(false);
    undoing = !undoing;
  }
}

// A record whose undo and redo raise while `failing` is set.
std::unique_ptr<ChangeRecord> failingRecord(bool const& failing) {
  auto const step = [&failing] {
    if (failing) throw std::runtime_error("step failed");
  };
  return makeFunctionRecord(step, step);
}

TEST_F(CollectionUndo, AFailingUndoOrRedoStepLeavesTheModelAndTheEntryAsTheyWere) {
  bool failing = false;
  Ports const before = committedPorts(1);
  view::PortView added = portView("added");
  {
    Transaction transaction = model->beginTransaction(false);
    model->recordChange(failingRecord(failing));  // replayed last by undo, first by redo
    bv->setRotation(45);
    added->setBlockView(bv);
    ports()->removeAtHelper(0);
    transaction.commit();
  }
  Ports const after = contents();
  auto const expectAfter = [&] {
    EXPECT_EQ(contents(), after);
    EXPECT_EQ(bv->getRotation(), 45);
    EXPECT_EQ(added->getBlockView(), bv);
    EXPECT_TRUE(before[0]->isTopLevel());
  };
  auto const expectBefore = [&] {
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(bv->getRotation(), 0);
    EXPECT_TRUE(added->isTopLevel());
    EXPECT_EQ(before[0]->getBlockView(), bv);
  };
  std::size_t const depth = model->undoDepth();
  failing = true;
  EXPECT_THROW(model->undo(), std::runtime_error);
  expectAfter();
  EXPECT_EQ(model->undoDepth(), depth);
  EXPECT_EQ(model->redoDepth(), 0u);
  failing = false;
  model->undo();
  expectBefore();
  failing = true;
  EXPECT_THROW(model->redo(), std::runtime_error);
  expectBefore();
  EXPECT_EQ(model->redoDepth(), 1u);
  EXPECT_EQ(model->undoDepth(), depth - 1);
  failing = false;
  model->redo();
  expectAfter();
}

TEST_F(CollectionUndo, AnUndoOrRedoFromInsideAStepRaises) {
  bool nestedRaised = false;
  auto const nested = [&] {
    try {
      model->undo();
    } catch (TransactionError const&) {
      nestedRaised = true;
      throw;
    }
  };
  {
    Transaction transaction = model->beginTransaction(false);
    model->recordChange(makeFunctionRecord(nested, [] {}));
    bv->setRotation(5);
    transaction.commit();
  }
  EXPECT_THROW(model->undo(), TransactionError);
  EXPECT_TRUE(nestedRaised);
  EXPECT_EQ(bv->getRotation(), 5);
  EXPECT_TRUE(model->canUndo());
  EXPECT_FALSE(model->canRedo());
}

// A rollback step that fails is tried again after the others; one that keeps failing is
// reported once every other step was taken back.
TEST_F(CollectionUndo, RollbackRetriesAFailedStepAndReportsOneThatKeepsFailing) {
  for (int failures : {1, 2}) {
    SCOPED_TRACE(failures);
    int calls = 0;
    auto const step = [&] {
      if (++calls <= failures) throw std::runtime_error("step failed");
    };
    Transaction transaction = model->beginTransaction(false);
    model->recordChange(makeFunctionRecord(step, [] {}));
    bv->setRotation(5);
    if (failures == 1)
      EXPECT_NO_THROW(transaction.rollback());
    else
      EXPECT_THROW(transaction.rollback(), TransactionError);
    EXPECT_EQ(calls, 2) << "tried once more";
    EXPECT_EQ(bv->getRotation(), 0) << "the other steps are taken back";
    EXPECT_FALSE(model->isInTransaction());
  }
}

TEST_F(CollectionUndo, CommitOfAnInnerTransactionAfterItsOuterOneRolledBackRaises) {
  Transaction outer = model->beginTransaction(false);
  Transaction inner = model->beginTransaction(false);
  bv->setRotation(10);
  outer = Transaction();  // rolls back both
  EXPECT_EQ(bv->getRotation(), 0);
  Transaction next = model->beginTransaction(false);
  Transaction nextInner = model->beginTransaction(false);
  bv->setRotation(20);
  EXPECT_THROW(inner.commit(), TransactionError) << "it must not commit another transaction of the same depth";
  EXPECT_EQ(model->transactionDepth(), 2u);
  nextInner.commit();
  next.commit();
  EXPECT_EQ(bv->getRotation(), 20);
  model->undo();
  EXPECT_EQ(bv->getRotation(), 0);
}

// A collection change outside any transaction is an undo entry of its own, so undoing the
// creation of the child first takes the child out again.
TEST_F(CollectionUndo, ACollectionChangeOutsideATransactionIsItsOwnEntry) {
  {
    Transaction transaction = model->beginTransaction(false);
    view::PortView pv = portView("pv");
    transaction.commit();
  }
  view::PortView pv = as<view::PortView>(model->getElements().back());
  std::size_t const depth = model->undoDepth();
  ports()->collectionAddElement(pv);
  EXPECT_EQ(model->undoDepth(), depth + 1);
  model->undo();
  EXPECT_TRUE(ports()->empty());
  EXPECT_TRUE(pv->isTopLevel());
  model->undo();  // the creation of pv
  EXPECT_FALSE(pv->isAlive());
  EXPECT_TRUE(ports()->empty()) << "a live block view lists no dead port view";
  model->redo();
  model->redo();
  EXPECT_EQ(contents(), Ports{pv});
  EXPECT_EQ(pv->getBlockView(), bv);
}

}  // namespace
}  // namespace elements_test
