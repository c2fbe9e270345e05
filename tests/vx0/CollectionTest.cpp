// Owned collections: the imported-URI sequence of a package under collection operations and
// transactions.
#include <gtest/gtest.h>

#include "platform/vx0/vx0.h"

namespace {

using namespace vx::zero;
using meta::Package;

using Strings = std::vector<std::u16string>;

// The members depend on their order: the transaction is begun before the package is created in the
// model, and `uris` refers to a collection inside that package. Destruction runs in reverse,
// ending the transaction before the model handle goes.
struct PackageFixture : ::testing::Test {
  Model model = Model::create();
  Transaction transaction = model->beginTransaction(false);
  Package package = Package::create(model, nameBasedUuid("p"));
  U16StringSequence& uris = package->getImportedPackageURIsMutable();
};

TEST_F(PackageFixture, OperationReplacesContentDroppingDuplicates) {
  // Enabled after the fixture has created the package, so the log holds the events of the
  // operation alone.
  model->getEventLog().enable();
  EXPECT_TRUE(uris.isUnique());
  {
    AbstractOwnedCollection::Operation operation(uris);
    operation.modifying();
    uris.replaceAll({u"urn:b", u"urn:a", u"urn:b", u"urn:c", u"urn:a"});
    operation.commit();
  }
  // The first occurrence keeps its place: b, a, b, c, a becomes b, a, c.
  EXPECT_EQ(uris.values(), (Strings{u"urn:b", u"urn:a", u"urn:c"}));
  EXPECT_EQ(model->getEventLog().events().size(), 2u);
  EXPECT_EQ(model->getEventLog().events()[0].kind, ModelEvent::Kind::CollectionModifying);
  EXPECT_EQ(model->getEventLog().events()[1].kind, ModelEvent::Kind::CollectionCommit);

  // The results tell whether the content changed. From b, a, c, adding d and removing b leaves a,
  // c, d, so index 2 is the last valid one.
  EXPECT_FALSE(uris.add(u"urn:a"));
  EXPECT_TRUE(uris.add(u"urn:d"));
  EXPECT_TRUE(uris.remove(u"urn:b"));
  EXPECT_FALSE(uris.remove(u"urn:b"));
  EXPECT_EQ(uris.values(), (Strings{u"urn:a", u"urn:c", u"urn:d"}));
  EXPECT_EQ(uris.at(2), u"urn:d");
  EXPECT_THROW(uris.at(3), std::out_of_range);
}

TEST_F(PackageFixture, OperationEndedWithoutCommitRestoresContent) {
  uris.replaceAll({u"urn:kept"});
  try {
    AbstractOwnedCollection::Operation operation(uris);
    operation.modifying();
    uris.replaceAll({u"urn:lost"});
    // Unwinding destroys `operation` before its commit, and that restores the old content.
    throw std::runtime_error("failure inside the operation");
  } catch (std::runtime_error const&) {}
  EXPECT_EQ(uris.values(), Strings{u"urn:kept"});
}

TEST_F(PackageFixture, TransactionRollbackAndUndoRestoreContent) {
  // Ends the fixture's transaction, so that the package's creation is not part of the step undone
  // below.
  transaction.commit(boost::none);
  {
    Transaction t = model->beginTransaction(false);
    uris.replaceAll({u"urn:one"});
    t.commit(boost::none);
  }
  {
    Transaction t = model->beginTransaction(false);
    uris.clear();
    uris.add(u"urn:two");
  }
  EXPECT_EQ(uris.values(), Strings{u"urn:one"}) << "rolled back";
  // Takes back the committed "urn:one", which shows that the rolled-back transaction left no undo
  // step of its own.
  model->undo();
  EXPECT_TRUE(uris.empty());
  model->redo();
  EXPECT_EQ(uris.values(), Strings{u"urn:one"});
}

TEST(OwnedCollection, FrozenModelRefusesChanges) {
  Model model = Model::create();
  Package package;
  {
    Transaction t = model->beginTransaction(false);
    package = Package::create(model, nameBasedUuid("p"));
    t.commit(boost::none);
  }
  Model::Freezer freezer(model);
  auto& uris = package->getImportedPackageURIsMutable();
  EXPECT_THROW(uris.add(u"urn:x"), ModelFrozenError);
  EXPECT_TRUE(uris.empty());
  // Thawing through the freezer makes the same collection reference accept changes again, with no
  // transaction open.
  Model::Thawer thawer = freezer.thaw();
  EXPECT_TRUE(uris.add(u"urn:x"));
}

}  // namespace
