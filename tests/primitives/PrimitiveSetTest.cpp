// The primitive set: ascending order, one item per compareWith class (NaN fields tie), changes
// announced even when nothing changes, refused boxes, no generic interface.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

#include "tests/primitives/PrimitiveTestSupport.h"

namespace primitive_tests {
namespace {

using Set = PrimitiveSet<Point2D>;

// Neither less than nor greater than any number, so a field holding it decides nothing in a
// comparison. It is also unequal to itself, which is why the tests check it with isnan or as text.
double const nan = std::numeric_limits<double>::quiet_NaN();

// Each test gets a fresh fixture, so the model, its event log, the owner and the set all start out
// empty of earlier tests' changes.
class PointSet : public PrimitiveTest {
 protected:
  // The base part must run first: it registers the datatypes and creates the owner that is passed
  // to the set here. The flags make the property unordered and unique.
  void SetUp() override {
    PrimitiveTest::SetUp();
    points = std::make_unique<Set>(ModelElement::CollectionPrivateTag{}, owner.get(),
                                   makeProperty(registryDataType<Point2D>(), false, true).get());
  }
  // As a member of the derived fixture it is destroyed before the base's owner and model.
  std::unique_ptr<Set> points;

  // Unboxes into a new vector, so a result kept as a snapshot does not follow later changes to the
  // set.
  std::vector<Point2D> items() const {
    std::vector<Point2D> result;
    for (Value const& value : points->getAllValues()) result.push_back(value.getValue<Point2D>());
    return result;
  }
};

// X decides first and Y only between equal X: (1, 5) goes in before (1, 2) but must come out after
// it.
TEST_F(PointSet, ItemsLeaveInAscendingOrderWhateverTheInsertionOrder) {
  for (Point2D const& p : {Point2D{3, 1}, Point2D{1, 5}, Point2D{1, 2}, Point2D{-4, 9}}) points->genericAdd(box(p));
  EXPECT_EQ(items(), (std::vector<Point2D>{{-4, 9}, {1, 2}, {1, 5}, {3, 1}}));
  for (Value const& value : points->getAllValues()) EXPECT_EQ(value.type, registryDataType<Point2D>());
}

TEST_F(PointSet, AddingAndRemovingAreOneChangeEvenWhenNothingChanges) {
  points->genericAdd(box(Point2D{1, 2}));
  // Started after the first add, so the log holds only the add of an item already present.
  startLog();
  points->genericAdd(box(Point2D{1, 2}));
  EXPECT_EQ(points->size(), 1u);
  EXPECT_EQ(changes(), oneChange());

  startLog();
  points->genericRemove(box(Point2D{9, 9}));
  EXPECT_EQ(points->size(), 1u);
  EXPECT_EQ(changes(), oneChange()) << "a set announces an empty change";

  points->genericRemove(box(Point2D{1, 2}));
  EXPECT_TRUE(points->empty());
}

TEST_F(PointSet, ANaNFieldTiesWithAnyValue) {
  points->genericAdd(box(Point2D{nan, 2}));
  points->genericAdd(box(Point2D{5, 2}));
  ASSERT_EQ(points->size(), 1u) << "(5, 2) ties with (NaN, 2)";
  // The item already held stays: the tying (5, 2) is dropped and does not replace it.
  EXPECT_TRUE(std::isnan(items().at(0).X));
  points->genericAdd(box(Point2D{5, 3}));
  EXPECT_EQ(points->size(), 2u) << "the second field decides";
  // Against (NaN, 2) the X fields tie and 2 equals 2, so that item goes. Against (5, 3) the X
  // fields already differ, 7 to 5, so it stays.
  points->genericRemove(box(Point2D{7, 2}));
  EXPECT_EQ(items(), (std::vector<Point2D>{{5, 3}})) << "(7, 2) ties with (NaN, 2) only";
}

TEST_F(PointSet, ATieIsFoundWhateverTheOrderTheItemsCameIn) {
  std::vector<std::vector<Point2D>> const orders = {{{nan, 1}, {0, 5}}, {{0, 5}, {nan, 1}}};
  for (auto const& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    points->clear();
    for (Point2D const& p : order) points->genericAdd(box(p));
    // By Y, (NaN, 1) sorts before (0, 5), yet (3, 1) is greater than (0, 5) by X and ties with
    // (NaN, 1). A plain binary search that met (0, 5) first would move on past it and miss the
    // tie.
    points->genericAdd(box(Point2D{3, 1}));
    EXPECT_EQ(points->size(), 2u) << "(3, 1) ties with (NaN, 1)";
    points->genericRemove(box(Point2D{3, 1}));
    EXPECT_EQ(items(), (std::vector<Point2D>{{0, 5}})) << "only the item that ties goes";
  }
}

TEST_F(PointSet, OrderIsSoundAgainOnceTheLastNaNItemLeaves) {
  // (1, 0) and (0, 5) are placed beside (NaN, 1) by their second field, on either side of it,
  // against their own order; once it leaves, they must be found and listed in their true order.
  for (Point2D const& p : {Point2D{nan, 1}, Point2D{1, 0}, Point2D{0, 5}}) points->genericAdd(box(p));
  ASSERT_EQ(points->size(), 3u);
  // Only the NaN item ties here: the Y values 0 and 5 of the other two differ from 1.
  points->genericRemove(box(Point2D{nan, 1}));
  ASSERT_EQ(points->size(), 2u);
  EXPECT_EQ(items(), (std::vector<Point2D>{{0, 5}, {1, 0}}));
  // Listing in order is not enough: a lookup still relying on the old placement could miss these
  // items and insert them twice.
  points->genericAdd(box(Point2D{1, 0}));
  points->genericAdd(box(Point2D{0, 5}));
  EXPECT_EQ(points->size(), 2u) << "both are held already";
  points->genericRemove(box(Point2D{1, 0}));
  EXPECT_EQ(items(), (std::vector<Point2D>{{0, 5}}));
}

// The items sorted with NaN after every number, as text: the set's own order is only partial
// while it holds a NaN item, and NaN compares unequal to itself.
std::vector<std::string> inTotalOrder(std::vector<Point2D> points) {
  // False sorts before true, so NaN items go last. Their X becomes 0 because a NaN inside the key
  // would break the strict weak ordering that std::sort requires: (NaN, 5) gets the key (true, 0,
  // 5). Only X is treated this way, so Y must be a number.
  auto key = [](Point2D const& p) { return std::tuple(std::isnan(p.X), std::isnan(p.X) ? 0 : p.X, p.Y); };
  std::sort(points.begin(), points.end(), [&](Point2D const& a, Point2D const& b) { return key(a) < key(b); });
  std::vector<std::string> text;
  for (Point2D const& p : points) text.push_back(::testing::PrintToString(p));
  return text;
}

TEST_F(PointSet, RollbackUndoAndRedoRestoreTheItems) {
  points->genericAdd(box(Point2D{1, 1}));
  {
    // Leaving the scope without a commit rolls back both the add and the removal.
    Transaction rolledBack = model->beginTransaction(false);
    points->genericAdd(box(Point2D{2, 2}));
    points->genericRemove(box(Point2D{1, 1}));
  }
  EXPECT_EQ(items(), (std::vector<Point2D>{{1, 1}}));

  // Each change on its own: an add, an add that ties, a removal of a NaN item, a clear.
  std::vector<std::function<void()>> const changes = {
      [&] { points->genericAdd(box(Point2D{nan, 5})); },  [&] { points->genericAdd(box(Point2D{3, 5})); },
      [&] { points->genericAdd(box(Point2D{0, 7})); },    [&] { points->genericRemove(box(Point2D{4, 5})); },
      [&] { points->genericRemove(box(Point2D{8, 8})); }, [&] { points->clear(); },
  };
  // states[0] is the set before any change and states[k] the set after change k, so there is one
  // more state than there are changes.
  std::vector<std::vector<Point2D>> states{items()};
  for (auto const& change : changes) {
    // One committed transaction per change gives one undo step each, also for changes 2 and 5,
    // which leave the items as they were. The loops below count on that.
    Transaction transaction = model->beginTransaction(false);
    change();
    transaction.commit(boost::none);
    states.push_back(items());
  }
  // Change 4 removes (4, 5), which ties with (NaN, 5), leaving (1, 1) from the start and (0, 7)
  // from change 3.
  EXPECT_EQ(states[4], (std::vector<Point2D>{{0, 7}, {1, 1}}));
  for (std::size_t step = changes.size(); step > 0; --step) {
    model->undo();
    EXPECT_EQ(inTotalOrder(items()), inTotalOrder(states[step - 1])) << "undo of change " << step;
  }
  for (std::size_t step = 1; step <= changes.size(); ++step) {
    model->redo();
    EXPECT_EQ(points->size(), states[step].size()) << "redo of change " << step;
  }
  EXPECT_TRUE(points->empty());
}

TEST_F(PointSet, BoxesOfAnotherTypeAreRefusedBeforeAnyChange) {
  points->genericAdd(box(Point2D{1, 2}));
  // The log starts after the valid add and must stay empty: a refused box may not even announce a
  // beginning.
  startLog();
  expectCannotCast([&] { points->genericAdd(box(Color{1, 0, 0, 1})); }, u"dravik.lang.view.style.Color");
  expectCannotCast([&] { points->genericRemove(box(Rect2D{})); }, u"dravik.lang.view.geometry.Rect2D");
  EXPECT_EQ(points->size(), 1u);
  EXPECT_TRUE(changes().empty());
}

TEST_F(PointSet, ClearAndCopyReplaceTheItemsAsOneChange) {
  Set source(ModelElement::CollectionPrivateTag{}, nullptr, nullptr);
  source.genericAdd(box(Point2D{2, 2}));
  source.genericAdd(box(Point2D{1, 1}));
  points->genericAdd(box(Point2D{9, 9}));
  startLog();
  // Copying replaces and does not merge: (9, 9) must be gone afterwards.
  points->copyContents(source);
  EXPECT_EQ(items(), (std::vector<Point2D>{{1, 1}, {2, 2}}));
  points->clear();
  points->clear();
  EXPECT_TRUE(points->empty());
  // One change for the copy and one for each clear, the second of which finds the set already
  // empty.
  EXPECT_EQ(changes(), repeated(oneChange(), 3));

  auto sequence = makeSequence<Point2D>(false, {{1, 1}});
  // Equal item types do not suffice: a sequence is refused as the source of a set.
  expectCannotCast([&] { points->copyContents(*sequence); }, u"dravik.lang.view.geometry.Point2D");
}

TEST_F(PointSet, IsASetWithoutGenericInterface) {
  EXPECT_EQ(points->getKind(), AbstractPrimitiveCollection::KIND_SET);
  EXPECT_EQ(points->getGenericInterface(), nullptr);
  EXPECT_EQ(points->getCollectionType(), registryDataType<Point2D>());
  EXPECT_TRUE(points->getAllValues().empty());
}

}  // namespace
}  // namespace primitive_tests
