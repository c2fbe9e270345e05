// Models and transactions: nesting, rollback of creations and changes, undo/redo, UUID lookup,
// element reference counting and model teardown.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include <boost/uuid/uuid_io.hpp>

#include "platform/vx0/UuidIndex.h"
#include "platform/vx0/vx0.h"

namespace {

using namespace vx::zero;
using meta::Class;
using meta::Package;
using meta::Property;

// The same name gives the same UUID on each call, so a test can look an element up again by name
// without keeping the UUID it was created with.
boost::uuids::uuid uuidOf(char const* name) { return nameBasedUuid(name); }

std::string text(boost::uuids::uuid const& u) { return boost::uuids::to_string(u); }

// The handles are declared outside the outer block, so they keep both objects allocated after the
// rollback and the test can still ask them whether they are alive.
TEST(Transaction, NestedCommitFoldsIntoOuterAndOuterRollbackRemovesEverything) {
  Model model = Model::create();
  model->getEventLog().enable();
  Package outerPackage;
  Class innerClass;
  {
    Transaction outer = model->beginTransaction(false);
    outerPackage = Package::create(model, uuidOf("p"));
    {
      Transaction inner = model->beginTransaction(false);
      innerClass = Class::create(model, uuidOf("c"), u"C", u"x.C", false);
      // This is the one property change among the creations. It gives the single "modifying" line
      // expected below and lets the test see that rollback also restores values.
      innerClass->setSuperclass(ModelElement::metaClass());
      // Committing at depth 2 hands the changes to the outer transaction rather than making them
      // final, so they still vanish when the outer one ends.
      inner.commit(boost::none);
    }
    EXPECT_TRUE(innerClass->isAlive());
    EXPECT_EQ(model->findByQualifiedName(u"x.C"), innerClass.get());
    // outer ends without commit
  }
  EXPECT_FALSE(outerPackage->isAlive());
  EXPECT_FALSE(innerClass->isAlive());
  EXPECT_FALSE(innerClass->getSuperclass()) << "changes are undone as well as creations";
  // Even a search that includes destroyed elements must come back empty, because an undone
  // creation counts as never having happened. A committed destroy behaves differently and leaves a
  // dead element to be found.
  EXPECT_FALSE(model->findElement(uuidOf("p"), FIND_INCLUDING_DESTROYED));
  EXPECT_FALSE(model->findElement(uuidOf("c"), FIND_INCLUDING_DESTROYED));
  EXPECT_EQ(model->findByQualifiedName(u"x.C"), nullptr);
  EXPECT_EQ(model->liveElementCount(), 0u);
  EXPECT_FALSE(model->canUndo());

  // The number in begin, commit and rollback is the nesting depth. Undoing runs backwards through
  // the creations: c, created last and already committed by the inner transaction, goes before p.
  std::vector<std::string> const expected = {
      "begin(1)",
      "created(" + text(uuidOf("p")) + ")",
      "begin(2)",
      "created(" + text(uuidOf("c")) + ")",
      "modifying(" + text(uuidOf("c")) + ",5)",
      "commit(2)",
      "destroyed(" + text(uuidOf("c")) + ",creation undone)",
      "destroyed(" + text(uuidOf("p")) + ",creation undone)",
      "rollback(1)",
  };
  EXPECT_EQ(model->getEventLog().lines(), expected);

  // The same UUIDs can be created again after the rollback.
  Transaction again = model->beginTransaction(false);
  // Create throws when a live element holds the UUID, so this passes only if the rollback released
  // it.
  EXPECT_NO_THROW(Package::create(model, uuidOf("p")));
  again.commit(boost::none);
}

TEST(Transaction, InnerRollbackKeepsOuterChanges) {
  Model model = Model::create();
  Transaction outer = model->beginTransaction(false);
  Package package = Package::create(model, uuidOf("p"));
  package->setName(u"outer");
  {
    Transaction inner = model->beginTransaction(false);
    package->setName(u"inner");
    // The returned handle is dropped on purpose; the check after the block goes through the UUID,
    // so it asks the model and not a handle.
    Package::create(model, uuidOf("q"));
  }
  EXPECT_EQ(model->transactionDepth(), 1u);
  EXPECT_EQ(package->getName(), u"outer");
  EXPECT_FALSE(model->findElement(uuidOf("q"), FIND_ALIVE_ONLY));
  outer.commit(boost::none);
  EXPECT_TRUE(package->isAlive());
  // Two transactions were opened, but the nested one was rolled back and the outer commit makes a
  // single undo entry.
  EXPECT_EQ(model->undoDepth(), 1u);
}

TEST(Transaction, MisuseIsReportedAndLeavesTransactionsUsable) {
  Model model = Model::create();
  Transaction outer = model->beginTransaction(false);
  Transaction inner = model->beginTransaction(false);
  // Transactions must end innermost first. The refused commit leaves the outer one open, so it can
  // still be committed once the inner one is done.
  EXPECT_THROW(outer.commit(boost::none), TransactionError);
  EXPECT_TRUE(outer.isOpen());
  inner.commit(boost::none);
  EXPECT_THROW(inner.commit(boost::none), TransactionError);
  // Undo is refused here because the outer transaction is still open.
  EXPECT_THROW(model->undo(), TransactionError);

  // Moving hands over the duty to end the transaction. The old handle reports itself closed, and
  // the commit through the new one brings the model back to depth 0.
  Transaction moved = std::move(outer);
  EXPECT_FALSE(outer.isOpen());
  moved.commit(boost::none);
  EXPECT_FALSE(model->isInTransaction());
}

TEST(Transaction, DestroyIsRecordedAndFindElementSeesDestroyedElements) {
  Model model = Model::create();
  {
    Transaction t = model->beginTransaction(false);
    Package::create(model, uuidOf("p"));
    t.commit(boost::none);
  }
  ModelElement found = model->findElement(uuidOf("p"), FIND_INCLUDING_DESTROYED);
  ASSERT_TRUE(found);
  {
    // This block ends without a commit, so the destroy is rolled back; the next block repeats it
    // with a commit to compare the two outcomes.
    Transaction t = model->beginTransaction(false);
    found->destroy();
    EXPECT_FALSE(found->isAlive());
  }
  EXPECT_TRUE(found->isAlive()) << "rolled-back destroy revives the element";
  {
    Transaction t = model->beginTransaction(false);
    found->destroy();
    t.commit(boost::none);
  }
  EXPECT_FALSE(model->findElement(uuidOf("p"), FIND_ALIVE_ONLY));
  ModelElement dead = model->findElement(uuidOf("p"), FIND_INCLUDING_DESTROYED);
  ASSERT_TRUE(dead);
  EXPECT_FALSE(dead->isAlive());

  // A live element with the same UUID is refused; a destroyed one is replaced.
  Transaction t = model->beginTransaction(false);
  // The UUID belongs to a dead element at this point, so creation succeeds. The second attempt
  // meets the live replacement and throws.
  Package replacement = Package::create(model, uuidOf("p"));
  EXPECT_THROW(Package::create(model, uuidOf("p")), DuplicateElementError);
  EXPECT_EQ(model->findElement(uuidOf("p"), FIND_ALIVE_ONLY), replacement);
}

TEST(Transaction, UndoAndRedoRestoreCommittedChanges) {
  Model model = Model::create();
  Package package;
  {
    Transaction t = model->beginTransaction(false);
    package = Package::create(model, uuidOf("p"));
    package->setName(u"first");
    t.commit(boost::none);
  }
  {
    Transaction t = model->beginTransaction(false);
    package->setName(u"second");
    t.commit(boost::none);
  }
  {
    Transaction internal = model->beginTransaction(true);
    package->setUri(u"urn:internal");
    internal.commit(boost::none);
  }
  EXPECT_EQ(model->undoDepth(), 2u) << "internal transactions are not undoable";

  // Two entries are on the stack: creation with the name "first", then the rename to "second". The
  // first undo takes back the rename, the second the creation.
  model->undo();
  EXPECT_EQ(package->getName(), u"first");
  model->undo();
  EXPECT_FALSE(package->isAlive());
  EXPECT_FALSE(model->findElement(uuidOf("p"), FIND_INCLUDING_DESTROYED));
  model->redo();
  EXPECT_TRUE(package->isAlive());
  EXPECT_EQ(package->getName(), u"first");
  // Redo revives the same object instead of building a new one, so handles taken before the undo
  // stay valid.
  EXPECT_EQ(model->findElement(uuidOf("p"), FIND_ALIVE_ONLY), package);
  EXPECT_EQ(model->redoDepth(), 1u);

  Transaction t = model->beginTransaction(false);
  package->setName(u"third");
  t.commit(boost::none);
  EXPECT_FALSE(model->canRedo()) << "a new commit clears the redo stack";
  // The stack holds the redone creation and the rename to "third"; the undone rename to "second"
  // is gone for good.
  EXPECT_EQ(model->undoDepth(), 2u);
  model->undo();
  EXPECT_EQ(package->getName(), u"first") << "the new entry holds only its own change";
  model->undo();
  EXPECT_FALSE(package->isAlive());
  model->redo();
  model->redo();
  EXPECT_EQ(package->getName(), u"third");
}

// Which element a UUID finds while creations that reuse it are undone, redone and rolled back.
TEST(Transaction, AReusedUuidFindsTheElementOfTheStateUndoAndRedoGoBackTo) {
  Model model = Model::create();
  // Each call makes exactly one undo entry, so every undo or redo below steps over one create or
  // destroy.
  auto committed = [&](auto&& change) {
    Transaction t = model->beginTransaction(false);
    change();
    t.commit(boost::none);
  };
  // Destroyed elements are included so that a dead element can be told apart from a UUID whose
  // creation is not in effect.
  auto found = [&] { return model->findElement(uuidOf("p"), FIND_INCLUDING_DESTROYED); };
  Package first, second, third;
  committed([&] { first = Package::create(model, uuidOf("p")); });
  committed([&] { first->destroy(); });
  committed([&] { second = Package::create(model, uuidOf("p")); });  // takes the UUID of the dead one
  // The entries are create first, destroy first, create second. Undoing the last must put the dead
  // first element back under the UUID, not just remove the second.
  model->undo();
  EXPECT_EQ(found(), first) << "the dead element is found again";
  model->undo();
  EXPECT_EQ(model->findElement(uuidOf("p"), FIND_ALIVE_ONLY), first);
  model->redo();
  model->redo();
  EXPECT_EQ(found(), second);
  EXPECT_TRUE(second->isAlive());

  model->undo();
  model->undo();
  model->undo();
  EXPECT_FALSE(found()) << "no creation of the UUID is in effect";
  {
    Transaction t = model->beginTransaction(false);
    third = Package::create(model, uuidOf("p"));
    EXPECT_EQ(found(), third);
  }
  EXPECT_FALSE(found()) << "rolled back";
  // The rolled-back transaction above left the redo stack intact, so the first creation can still
  // be redone. The commit further down does clear it.
  model->redo();
  EXPECT_EQ(found(), first);
  EXPECT_TRUE(first->isAlive());
  model->undo();
  committed([&] { third = Package::create(model, uuidOf("p")); });
  EXPECT_FALSE(model->canRedo());
  model->undo();
  EXPECT_FALSE(found());
  model->redo();
  EXPECT_EQ(found(), third);
}

// The model's UUID table against an ordered map, through growth and removals that shift entries
// back over their neighbours; counted UUIDs (one byte apart) as well as random-looking ones.
TEST(UuidIndex, AgreesWithAnOrderedMapThroughInsertsReplacementsAndRemovals) {
  struct Dummy {};
  // Only the addresses of these objects matter; three of them let a replacement change the stored
  // pointer.
  std::vector<Dummy> targets(3);
  UuidIndex<Dummy> index;
  std::map<boost::uuids::uuid, Dummy*> expected;
  std::vector<boost::uuids::uuid> keys;
  for (int i = 0; i < 600; ++i) {
    boost::uuids::uuid counted{};
    // The counter spans the last two bytes, high byte first: 300 becomes 1 in byte 14 and 44 in
    // byte 15. With one byte alone, keys would repeat after 256.
    counted.data[15] = static_cast<std::uint8_t>(i);
    counted.data[14] = static_cast<std::uint8_t>(i >> 8);
    keys.push_back(counted);
    keys.push_back(uuidOf(std::to_string(i).c_str()));
  }
  // The fixed seed makes each run take the same steps, so a failure can be repeated.
  std::uint32_t random = 12345;
  auto draw = [&](std::size_t bound) {
    random = random * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    return static_cast<std::size_t>(random >> 8) % bound;
  };
  for (int step = 0; step < 20000; ++step) {
    boost::uuids::uuid const& key = keys[draw(keys.size())];
    // About one step in three erases and the rest insert or replace. Many erases hit absent keys,
    // where both sides must report that nothing was removed.
    if (draw(3) == 0) {
      EXPECT_EQ(index.erase(key), expected.erase(key) == 1);
    } else {
      Dummy* target = &targets[draw(targets.size())];
      index.set(key, target);
      expected[key] = target;
    }
    // An assertion that stops the test is used here, since after the first difference all later
    // steps would compare diverged tables.
    ASSERT_EQ(index.size(), expected.size());
    ASSERT_LE(index.size(), index.capacity());
  }
  // All 1200 keys are looked up, including absent ones, which must give null rather than a
  // neighbour's entry.
  for (boost::uuids::uuid const& key : keys) {
    auto it = expected.find(key);
    EXPECT_EQ(index.find(key), it == expected.end() ? nullptr : it->second);
  }
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.find(keys.front()), nullptr);
  EXPECT_FALSE(index.erase(keys.front()));
}

TEST(EventLog, IsOffByDefault) {
  Model model = Model::create();
  Transaction t = model->beginTransaction(false);
  Package::create(model, uuidOf("p"))->setName(u"n");
  t.commit(boost::none);
  EXPECT_TRUE(model->getEventLog().events().empty());
}

TEST(ElementHandles, CountReferencesAndCastByKind) {
  Model model = Model::create();
  Transaction t = model->beginTransaction(false);
  Class cls = Class::create(model, uuidOf("c"), u"C", u"x.C", false);
  auto* impl = cls.get();
  // The counts below are compared with this starting value, so they show just what each handle
  // adds or gives back.
  int const base = impl->refCount();  // the handle plus the model's reference

  {
    Class copy = cls;
    EXPECT_EQ(impl->refCount(), base + 1);
    meta::Type asType = copy;  // upcast shares the object
    EXPECT_EQ(impl->refCount(), base + 2);
    EXPECT_TRUE(asType == cls);
    // A move passes the reference on without counting, so the total stays at base + 2 and the
    // source becomes empty.
    Class moved = std::move(copy);
    EXPECT_EQ(impl->refCount(), base + 2);
    EXPECT_FALSE(copy);
    // Giving up the reference also empties the handle, so its destructor does not release a second
    // time. The upcast handle still holds one, hence base + 1.
    moved.removeRef();
    EXPECT_FALSE(moved);
    EXPECT_EQ(impl->refCount(), base + 1);
  }
  EXPECT_EQ(impl->refCount(), base);

  ModelElement generic = cls;
  EXPECT_EQ(handle_cast<meta::Class>(generic), cls);
  // A cast to a kind the element does not have gives an empty handle instead of throwing.
  EXPECT_FALSE(handle_cast<meta::Package>(generic));
  EXPECT_FALSE(handle_cast<meta::DataType>(meta::Type(cls)));
  t.commit(boost::none);
}

TEST(ElementHandles, ModelKeepsElementsAllocatedAndTeardownBreaksCycles) {
  Property survivor;
  {
    Model model = Model::create();
    Transaction t = model->beginTransaction(false);
    Class owner = Class::create(model, uuidOf("c"), u"C", u"x.C", false);
    Property a = Property::create(model, uuidOf("a"), u"a", VALUE_MANY, false);
    Property b = Property::create(model, uuidOf("b"), u"b", VALUE_SINGLE, false);
    // The opposites refer to each other and the class to itself, so reference counts alone would
    // never fall to zero; the model has to break these links when it goes.
    a->setOpposite(b);
    b->setOpposite(a);
    a->setOwningType(owner);
    b->setOwningType(owner);
    a->setType(owner);
    owner->setSuperclass(owner);  // a degenerate cycle must not hang conformance either
    EXPECT_TRUE(owner->conformsTo(owner));
    t.commit(boost::none);
    survivor = b;
    EXPECT_EQ(survivor->getModel(), model);
  }
  // The model is gone: its elements dropped their references to each other (no leak), and an
  // element still held outside stays usable without a model.
  ASSERT_TRUE(survivor);
  EXPECT_FALSE(survivor->getModel());
  EXPECT_FALSE(survivor->getOpposite());
  // The one reference left is the survivor handle itself: both the model's and the one from the
  // opposite property are gone.
  EXPECT_EQ(survivor->refCount(), 1);
}

TEST(ElementHandles, ContainerLinkIsRecordedAndUndone) {
  Model model = Model::create();
  model->getEventLog().enable();
  Transaction t = model->beginTransaction(false);
  Package parent = Package::create(model, uuidOf("parent"));
  Package child = Package::create(model, uuidOf("child"));
  Property feature = Property::create(model, uuidOf("f"), u"children", VALUE_MANY, true);
  {
    Transaction inner = model->beginTransaction(false);
    // The inner transaction is never committed, so leaving the block must restore the container,
    // the feature and the index together.
    child->basicSetContainer(parent.get(), feature, 0);
    EXPECT_EQ(child->container(), parent.get());
    EXPECT_EQ(child->containmentFeature(), feature);
    EXPECT_FALSE(child->isTopLevel());
  }
  EXPECT_TRUE(child->isTopLevel());
  EXPECT_FALSE(child->containmentFeature());
  EXPECT_EQ(child->containmentIndex(), ElementImpl::NO_INDEX);
  // Filtering by kind leaves out the begin, creation and rollback events. One line remains, so
  // undoing the link does not log a second one.
  EXPECT_EQ(model->getEventLog().lines(ModelEvent::Kind::Link),
            std::vector<std::string>{"link(" + text(uuidOf("child")) + ",0,children)"});
  t.commit(boost::none);
}

}  // namespace
