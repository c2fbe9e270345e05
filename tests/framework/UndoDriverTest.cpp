// The undo driver: old values taken at the first notice per element, property and transaction;
// unchanged properties dropped at commit; rollback, undo and redo through the element's storage;
// container links restored by the framework; nested transactions.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestElements.h"

namespace {

using namespace fwtest;
using Tag = ModelElementImpl::ReflectionPrivateTag;

constexpr std::uint64_t bit(std::uint64_t index) { return std::uint64_t{1} << index; }

struct UndoFixture : ::testing::Test {
  NodeMeta const& meta = NodeMeta::get();
  Model model = Model::create();
  Node a = Node::create(model);
  Node b = Node::create(model);
  Node c = Node::create(model);

  template <class Change>
  void committed(Change&& change) {
    Transaction t = model->beginTransaction(false);
    change();
    t.commit();
  }
  NodeImpl::Storage const* lastStorageOf(Node const& n) const {
    for (auto const& change : model->getLastUndoableChanges())
      if (change.element.get() == n.get()) return static_cast<NodeImpl::Storage const*>(change.storage);
    return nullptr;
  }
};

TEST_F(UndoFixture, OldValuesAreTakenOnceAtTheFirstNoticeOfEachProperty) {
  a->notifyModifying(WEIGHT);  // outside a transaction nothing is kept
  EXPECT_EQ(a->copyCount[WEIGHT], 0);
  a->setWeight(1.0);

  Transaction t = model->beginTransaction(false);
  EXPECT_EQ(model->getTransactionStorage(*a), nullptr);
  a->notifyModifying(WEIGHT);
  a->notifyModifying(WEIGHT);
  a->notifyModifying(BUDDY);
  EXPECT_EQ(a->copyCount[WEIGHT], 2) << "one copy for the setter's own transaction, one for this";
  EXPECT_EQ(a->copyCount[BUDDY], 1);
  a->setWeight(2.0);  // the setter's transaction copies for itself; this one has the value
  a->setWeight(3.0);
  EXPECT_EQ(a->copyCount[WEIGHT], 4);
  a->setBuddy(b);
  auto const* storage = static_cast<NodeImpl::Storage const*>(model->getTransactionStorage(*a));
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->weight, 1.0) << "the value before the first change of the transaction";
  EXPECT_FALSE(storage->buddy);
  EXPECT_EQ(storage->getChangedBits(), bit(WEIGHT) | bit(BUDDY));
  EXPECT_EQ(storage->getUuid(), a->uuid());
  EXPECT_EQ(storage->getModel(), model);
  EXPECT_EQ(storage->getMetaClass(), meta.node);
  EXPECT_EQ(storage->getPropertyCount(), NODE_N + 1);
  t.commit();

  // A new transaction takes the values afresh.
  committed([&] { a->setWeight(4.0); });
  EXPECT_EQ(lastStorageOf(a)->weight, 3.0);
}

TEST_F(UndoFixture, RollbackUndoAndRedoRestoreThroughTheStorage) {
  committed([&] {
    a->setWeight(1.0);
    a->setBuddy(b);
  });
  {
    Transaction t = model->beginTransaction(false);
    a->setWeight(9.0);
    a->setBuddy(c);
    a->addChild(c);
  }  // rolled back
  EXPECT_EQ(a->getWeight(), 1.0);
  EXPECT_EQ(a->getBuddy(), b);
  EXPECT_TRUE(a->getChildren().empty());
  EXPECT_TRUE(c->isTopLevel()) << "the framework restores the container link";
  EXPECT_EQ(model->undoDepth(), 4u) << "three creations and one change";

  model->undo();
  EXPECT_EQ(a->getWeight(), 0.0);
  EXPECT_FALSE(a->getBuddy());
  model->redo();
  EXPECT_EQ(a->getWeight(), 1.0);
  EXPECT_EQ(a->getBuddy(), b);
  model->undo();

  committed([&] { a->setWeight(5.0); });
  EXPECT_FALSE(model->canRedo()) << "a new commit clears the redo stack";
}

TEST_F(UndoFixture, ContainerLinksOfMovedElementsComeBackOnUndoAndGoAgainOnRedo) {
  committed([&] { a->addChild(c); });
  committed([&] { b->setChild(c); });  // c leaves a's Children for b's Child
  EXPECT_TRUE(a->getChildren().empty());
  EXPECT_EQ(c->container(), b.get());

  model->undo();
  EXPECT_FALSE(b->getChild());
  ASSERT_EQ(a->getChildren().size(), 1u);
  EXPECT_EQ(c->getParent(), a);
  EXPECT_EQ(c->containmentIndex(), PARENT);

  model->redo();
  EXPECT_EQ(b->getChild(), c);
  EXPECT_EQ(c->container(), b.get());
  EXPECT_EQ(c->containmentFeature(), meta.child);
  EXPECT_TRUE(a->getChildren().empty());

  model->undo();
  model->undo();
  EXPECT_TRUE(c->isTopLevel());
  EXPECT_TRUE(a->getChildren().empty());
}

TEST_F(UndoFixture, PropertiesThatEndWhereTheyBeganAreDroppedAtCommit) {
  Node d = Node::create(model);
  committed([&] { a->addChild(d); });
  committed([&] {
    a->setWeight(5.0);
    a->setWeight(0.0);  // back
    a->setBuddy(b);     // changed
    a->addChild(c);     // one child more, then removed again
    a->removeChild(c);
    c->setParent(b);  // c moves, then comes back to top level
    c->setParent(Node());
  });
  auto const* storageA = lastStorageOf(a);
  ASSERT_NE(storageA, nullptr);
  EXPECT_FALSE(storageA->isChanged(WEIGHT));
  EXPECT_TRUE(storageA->isChanged(BUDDY));
  EXPECT_FALSE(storageA->isChanged(CHILDREN)) << "one child before and the same one after";
  auto const* storageC = lastStorageOf(c);
  ASSERT_NE(storageC, nullptr);
  EXPECT_TRUE(storageC->hasOldContainer());
  EXPECT_EQ(storageC->getContainerLinkIndex(), PARENT);
  EXPECT_FALSE(storageC->isChanged(PARENT)) << "the framework judges the container link";

  // The undo still restores exactly what changed.
  model->undo();
  EXPECT_FALSE(a->getBuddy());
  EXPECT_EQ(a->getChildren().size(), 1u);
  EXPECT_TRUE(c->isTopLevel());
}

TEST_F(UndoFixture, InnerTransactionsRollBackAloneAndFoldIntoTheOuterOne) {
  Transaction outer = model->beginTransaction(false);
  a->setWeight(1.0);
  {
    Transaction inner = model->beginTransaction(false);
    a->setWeight(2.0);
    a->setBuddy(b);
    EXPECT_EQ(static_cast<NodeImpl::Storage const*>(model->getTransactionStorage(*a))->weight, 1.0);
  }  // inner rolled back: only its own changes go
  EXPECT_EQ(a->getWeight(), 1.0);
  EXPECT_FALSE(a->getBuddy());
  {
    Transaction inner = model->beginTransaction(false);
    a->setWeight(0.0);  // back to where the outer transaction began
    b->setBuddy(c);     // first change of b happens in the inner transaction
    inner.commit();
  }
  outer.commit();
  EXPECT_FALSE(lastStorageOf(a)->isChanged(WEIGHT)) << "judged against the outermost old value";
  EXPECT_TRUE(lastStorageOf(b)->isChanged(BUDDY));

  model->undo();
  EXPECT_EQ(a->getWeight(), 0.0) << "no inner storage brings back the weight in between";
  EXPECT_FALSE(b->getBuddy());
  model->redo();
  EXPECT_EQ(b->getBuddy(), c);
}

// The first notice of an element inside nested transactions serves all of them with one storage;
// a transaction begun after that notice keeps its own, so that its rollback keeps what the
// enclosing ones changed before it began.
TEST_F(UndoFixture, ATransactionBegunAfterTheFirstNoticeRollsBackOnlyItsOwnChanges) {
  a->setWeight(5.0);
  Transaction outer = model->beginTransaction(false);
  {
    Transaction first = model->beginTransaction(false);
    a->setWeight(1.0);  // first notice of a: the outer, first and setter transactions are open
    {
      Transaction second = model->beginTransaction(false);
      a->setBuddy(b);
      a->setWeight(2.0);
      EXPECT_EQ(static_cast<NodeImpl::Storage const*>(model->getTransactionStorage(*a))->weight, 1.0);
    }  // rolled back
    EXPECT_EQ(a->getWeight(), 1.0) << "the change made before this transaction began stays";
    EXPECT_FALSE(a->getBuddy());
    a->setBuddy(c);
    auto const* shared = static_cast<NodeImpl::Storage const*>(model->getTransactionStorage(*a));
    EXPECT_EQ(shared->weight, 5.0);
    EXPECT_EQ(shared->getChangedBits(), bit(WEIGHT) | bit(BUDDY));
  }  // rolled back
  EXPECT_EQ(a->getWeight(), 5.0);
  EXPECT_FALSE(a->getBuddy());
  a->setWeight(6.0);
  outer.commit();
  EXPECT_EQ(lastStorageOf(a)->weight, 5.0);
  EXPECT_EQ(lastStorageOf(a)->getChangedBits(), bit(WEIGHT)) << "the buddy ended where it began";
  model->undo();
  EXPECT_EQ(a->getWeight(), 5.0);
  model->redo();
  EXPECT_EQ(a->getWeight(), 6.0);
}

// Levels that take a property at the same notice share one copy of its old value; a level begun
// after the element moved puts back the container of its own beginning, not the outer one's.
TEST_F(UndoFixture, AnInnerRollbackAfterAMoveRestoresTheInnerBeginningFromSharedAndOwnCopies) {
  Transaction outer = model->beginTransaction(false);
  c->setWeight(1.0);  // the outer storage of c keeps c top level
  c->setParent(a);
  int const weightCopies = c->copyCount[WEIGHT];
  int const buddyCopies = c->copyCount[BUDDY];
  {
    Transaction inner = model->beginTransaction(false);
    c->setBuddy(b);     // first change of the buddy: one copy for all open levels
    c->setWeight(2.0);  // taken by the outer level before: the inner levels copy it
    c->setParent(b);
    EXPECT_EQ(c->copyCount[BUDDY], buddyCopies + 1);
    EXPECT_EQ(c->copyCount[WEIGHT], weightCopies + 1);
    auto const* storage = static_cast<NodeImpl::Storage const*>(model->getTransactionStorage(*c));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->weight, 1.0);
  }  // rolled back
  EXPECT_EQ(c->getWeight(), 1.0);
  EXPECT_FALSE(c->getBuddy());
  EXPECT_EQ(c->getParent(), a) << "the container when the inner transaction began";
  EXPECT_EQ(a->getChildren().size(), 1u);
  EXPECT_TRUE(b->getChildren().empty());
  {
    Transaction inner = model->beginTransaction(false);
    c->setBuddy(a);  // the outer level holds the buddy since the rollback above
    inner.commit();
  }
  outer.commit();
  EXPECT_EQ(lastStorageOf(c)->getChangedBits(), bit(WEIGHT) | bit(BUDDY) | bit(PARENT));
  model->undo();
  EXPECT_EQ(c->getWeight(), 0.0);
  EXPECT_FALSE(c->getBuddy());
  EXPECT_TRUE(c->isTopLevel());
  EXPECT_TRUE(a->getChildren().empty());
  model->redo();
  EXPECT_EQ(c->getWeight(), 1.0);
  EXPECT_EQ(c->getBuddy(), a);
  EXPECT_EQ(c->getParent(), a);
}

// An element created in a transaction keeps no old values there nor in the transactions around
// it: its creation record stands for it, and the report lists it as created. A transaction begun
// after the creation keeps them as for any element: its rollback restores them, its commit into
// the creating transaction drops them.
TEST_F(UndoFixture, AnElementCreatedInATransactionKeepsOldValuesOnlyInTransactionsBegunAfterIt) {
  Transaction outer = model->beginTransaction(false);
  Node fresh;
  {
    Transaction creating = model->beginTransaction(false);
    fresh = Node::create(model);
    fresh->notifyModifying(WEIGHT);  // a notice of the creating transaction itself
    EXPECT_EQ(fresh->copyCount[WEIGHT], 0);
    EXPECT_EQ(model->getTransactionStorage(*fresh), nullptr);
    fresh->setWeight(1.0);  // the setter's own transaction began after the creation
    EXPECT_EQ(fresh->copyCount[WEIGHT], 1);
    fresh->setBuddy(a);
    fresh->addChild(c);
    EXPECT_EQ(model->getTransactionStorage(*fresh), nullptr) << "the setters' storages went with their commits";
    creating.commit();
  }
  for (bool commitIt : {false, true}) {
    SCOPED_TRACE(commitIt ? "committed" : "rolled back");
    Transaction later = model->beginTransaction(false);
    fresh->setWeight(2.0);
    fresh->setBuddy(b);
    fresh->removeChild(c);
    auto const* storage = static_cast<NodeImpl::Storage const*>(model->getTransactionStorage(*fresh));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->weight, 1.0);
    EXPECT_EQ(storage->buddy, a);
    EXPECT_EQ(storage->getChangedBits(), bit(WEIGHT) | bit(BUDDY) | bit(CHILDREN));
    if (!commitIt) {
      later.rollback();
      EXPECT_EQ(fresh->getWeight(), 1.0);
      EXPECT_EQ(fresh->getBuddy(), a);
      ASSERT_EQ(fresh->getChildren().items().size(), 1u);
      EXPECT_EQ(c->getParent(), fresh);
      continue;
    }
    later.commit();
    EXPECT_EQ(model->getTransactionStorage(*fresh), nullptr) << "dropped at the commit into the creating one";
  }
  a->setWeight(7.0);
  outer.commit();

  std::vector<ModelImpl::ElementChange> const changes = model->getLastUndoableChanges();
  auto const reported = [&](Node const& n) {
    return std::find_if(changes.begin(), changes.end(),
                        [&](auto const& change) { return change.element == n.element(); });
  };
  ASSERT_NE(reported(fresh), changes.end());
  EXPECT_TRUE(reported(fresh)->created);
  EXPECT_EQ(reported(fresh)->storage, nullptr);
  ASSERT_NE(reported(a), changes.end());
  EXPECT_FALSE(reported(a)->created);
  ASSERT_NE(reported(a)->storage, nullptr);
  EXPECT_EQ(static_cast<NodeImpl::Storage const*>(reported(a)->storage)->weight, 0.0);
  ASSERT_NE(reported(c), changes.end());
  EXPECT_FALSE(reported(c)->storage->isChanged(PARENT)) << "c ended where it began";

  for (int round = 0; round < 2; ++round) {
    model->undo();
    EXPECT_FALSE(fresh->isAlive());
    EXPECT_EQ(a->getWeight(), 0.0);
    EXPECT_TRUE(c->isTopLevel());
    model->redo();
    ASSERT_TRUE(fresh->isAlive());
    EXPECT_EQ(fresh->getWeight(), 2.0) << "the values at the commit";
    EXPECT_EQ(fresh->getBuddy(), b);
    EXPECT_TRUE(fresh->getChildren().empty());
    EXPECT_EQ(a->getWeight(), 7.0);
  }
}

// A creation that a rollback took back leaves an element that the transactions still open record
// as any other: their rollback restores what was changed on it afterwards.
TEST_F(UndoFixture, AnElementWhoseCreationWasRolledBackIsRecordedAsAnyOther) {
  Transaction outer = model->beginTransaction(false);
  Node fresh;
  {
    Transaction creating = model->beginTransaction(false);
    fresh = Node::create(model);
    fresh->setWeight(1.0);
  }  // rolled back
  EXPECT_FALSE(fresh->isAlive());
  fresh->setWeight(5.0);
  EXPECT_NE(model->getTransactionStorage(*fresh), nullptr);
  outer.rollback();
  EXPECT_EQ(fresh->getWeight(), 1.0);
}

TEST_F(UndoFixture, OldValuesReadBackAsBoxedValues) {
  committed([&] { a->addChild(c); });
  committed([&] {
    a->setWeight(3.0);
    c->setParent(Node());
  });
  auto const* storageA = lastStorageOf(a);
  Value const weight = storageA->getOldValue(meta.weight, Tag::PUBLIC_ACCESS);
  ASSERT_NE(weight.payload, nullptr);
  EXPECT_EQ(*static_cast<double const*>(weight.payload), 0.0);
  // Unchanged property: the framework answers with the current value.
  Value const buddy = storageA->getOldValue(meta.buddy, Tag::PUBLIC_ACCESS);
  EXPECT_EQ(buddy.kind, ValueMeta::KIND_SINGLE);
  EXPECT_FALSE(*static_cast<ModelElement const*>(buddy.payload));
  // The old container of c, kept by the framework.
  Value const parent = lastStorageOf(c)->getOldValue(meta.parent, Tag::PUBLIC_ACCESS);
  EXPECT_EQ(static_cast<ModelElement const*>(parent.payload)->get(), a.get());
}

TEST_F(UndoFixture, StoragesOfElementsWithoutStorageSupportAreNotMade) {
  // Meta objects record their own changes; notices of them leave no element storage.
  meta::Package package = meta::Package::create(model, ElementImpl::generateNewUuid());
  committed([&] { package->setName(u"p"); });
  EXPECT_TRUE(model->getLastUndoableChanges().empty());
  model->undo();
  EXPECT_EQ(package->getName(), u"");
}

TEST_F(UndoFixture, AStorageFilledByHandKeepsTheFirstContainerItIsGiven) {
  a->addChild(c);
  std::unique_ptr<ModelElementImpl::Storage> storage(c->createStorage());
  c->copyValue(*storage, PARENT);
  storage->setOldContainer(ModelElement(b.get()), meta.child);  // a later call keeps the first link
  EXPECT_TRUE(storage->hasOldContainer());
  EXPECT_EQ(storage->getOldContainer().get(), a.get());
  EXPECT_EQ(storage->getOldContainmentFeature(), meta.children);

  storage->setChanged(PARENT);
  storage->revertUnchanged(c.get());  // still in a: the container link's bit goes
  EXPECT_FALSE(storage->isChanged(PARENT));
  c->setParent(b);
  storage->setChanged(PARENT);
  storage->revertUnchanged(c.get());
  EXPECT_TRUE(storage->isChanged(PARENT));
}

}  // namespace
