// The collection factories of the four value types and the collections they make: a sequence for
// an ordered property (unique as the property is), a set otherwise; items of each type travel in
// and out through framework values.
#include <memory>

#include "metamodel/MetaPackageDravik_lang_view.h"

#include "tests/primitives/PrimitiveTestSupport.h"

namespace primitive_tests {
namespace {

// Runs the same typed tests for Point2D, Size, Rect2D and Color. ItemType supplies each type's
// factory and a sample(k) that gives different items for different k; the primary template is only
// declared, so a type without a specialization does not compile. The fixture's make builds a
// property with the flags asked for and hands it to the factory together with the fixture's owner.
// The tests then tell a sequence from a set by dynamic_cast and move boxed items through the
// generic methods. The last test leaves the fixture and uses a property of the registered
// metamodel instead.
template <class T>
struct ItemType;
template <>
struct ItemType<Point2D> {
  static constexpr meta::CollectionFactory factory = &dravik::lang::view::createPoint2DCollection;
  // The two fields differ for any sample used here, so an item with its fields exchanged would not
  // compare equal.
  static Point2D sample(double k) { return {k, k + 1}; }
};
template <>
struct ItemType<Size> {
  static constexpr meta::CollectionFactory factory = &dravik::lang::view::createSizeCollection;
  static Size sample(double k) { return {k, 2 * k}; }
};
template <>
struct ItemType<Rect2D> {
  static constexpr meta::CollectionFactory factory = &dravik::lang::view::createRect2DCollection;
  // Only the first pair varies with k, which is enough to keep the samples distinct in a unique
  // sequence or a set.
  static Rect2D sample(double k) { return {{k, k}, {1, 1}}; }
};
template <>
struct ItemType<Color> {
  static constexpr meta::CollectionFactory factory = &dravik::lang::view::createColorCollection;
  // Only the first component varies, so the order of two samples in a set rests on it alone.
  static Color sample(double k) { return {k, 0, 0, 1}; }
};

template <class T>
class ValueTypeCollections : public PrimitiveTest {
 protected:
  // The factory returns a raw pointer that the caller owns, hence the unique_ptr. The property is
  // kept in the fixture for later comparison, and a second call replaces it.
  std::unique_ptr<AbstractOwnedCollection> make(bool ordered, bool unique) {
    property = makeProperty(registryDataType<T>(), ordered, unique);
    return std::unique_ptr<AbstractOwnedCollection>(ItemType<T>::factory(owner, property));
  }
  meta::Property property;
};

using ValueTypes = ::testing::Types<Point2D, Size, Rect2D, Color>;
TYPED_TEST_SUITE(ValueTypeCollections, ValueTypes);

TYPED_TEST(ValueTypeCollections, AnOrderedPropertyGetsASequenceUniqueAsThePropertyIs) {
  using T = TypeParam;
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "not unique");
    auto collection = this->make(true, unique);
    // The cast gives null if the factory made a set, which the assertion turns into a failure
    // before the pointer is used.
    auto* sequence = dynamic_cast<PrimitiveSequence<T>*>(collection.get());
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->isUnique(), unique);
    EXPECT_TRUE(sequence->empty());
    EXPECT_EQ(sequence->getOwner(), this->owner.get());
    EXPECT_EQ(sequence->getCollectionProperty(), this->property);
    EXPECT_EQ(sequence->getKind(), AbstractPrimitiveCollection::KIND_SEQUENCE);
    ASSERT_NE(dynamic_cast<GenericPrimitiveSequenceInterface*>(sequence->getGenericInterface()), nullptr);

    // Items of T through framework values, by position and as a whole.
    auto& generic = static_cast<GenericPrimitiveSequenceInterface&>(*sequence->getGenericInterface());
    // Adding 1, inserting 0 in front and adding 1 again gives 0, 1, 1, or 0, 1 when unique, as the
    // last add is then ignored. The first 1 is at position 1 either way.
    sequence->genericAdd(box(ItemType<T>::sample(1)));
    generic.genericInsert(box(ItemType<T>::sample(0)), 0);
    sequence->genericAdd(box(ItemType<T>::sample(1)));
    EXPECT_EQ(sequence->size(), unique ? 2u : 3u);
    EXPECT_EQ(generic.genericIndexOf(box(ItemType<T>::sample(1))), 1);
    EXPECT_EQ(generic.genericAt(0).template getValue<T>(), ItemType<T>::sample(0));
    std::vector<Value> const all = sequence->getAllValues();
    ASSERT_EQ(all.size(), sequence->size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(all[i].type, registryDataType<T>());
      EXPECT_EQ(all[i].template getValue<T>(), sequence->at(i));
    }
    // Removing 0 by value leaves 1, 1 or just 1; removing position 0 then leaves one item or none.
    sequence->genericRemove(box(ItemType<T>::sample(0)));
    generic.genericRemoveAt(0);
    EXPECT_EQ(sequence->size(), unique ? 0u : 1u);
  }
}

TYPED_TEST(ValueTypeCollections, AnyOtherPropertyGetsAnEmptySet) {
  using T = TypeParam;
  auto collection = this->make(false, true);
  auto* set = dynamic_cast<PrimitiveSet<T>*>(collection.get());
  ASSERT_NE(set, nullptr) << "a set even for a unique property";
  EXPECT_TRUE(set->empty());
  EXPECT_EQ(set->getOwner(), this->owner.get());
  EXPECT_EQ(set->getCollectionProperty(), this->property);
  EXPECT_EQ(set->getKind(), AbstractPrimitiveCollection::KIND_SET);
  // A set has no positions, and it offers no generic interface through which to address them.
  EXPECT_EQ(set->getGenericInterface(), nullptr);
  EXPECT_EQ(set->getCollectionType(), registryDataType<T>());

  // Adding 2, 1, 2 leaves two items: the repeated 2 is dropped, and the values come out in
  // ascending order, not in the order they were added.
  set->genericAdd(box(ItemType<T>::sample(2)));
  set->genericAdd(box(ItemType<T>::sample(1)));
  set->genericAdd(box(ItemType<T>::sample(2)));
  std::vector<Value> const all = set->getAllValues();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].template getValue<T>(), ItemType<T>::sample(1));
  EXPECT_EQ(all[1].template getValue<T>(), ItemType<T>::sample(2));

  // Without a property there is no ordered flag to read: a set as well.
  auto unbound = std::unique_ptr<AbstractOwnedCollection>(ItemType<T>::factory(this->owner, meta::Property()));
  EXPECT_NE(dynamic_cast<PrimitiveSet<T>*>(unbound.get()), nullptr);
}

TYPED_TEST(ValueTypeCollections, ACollectionHoldsOneReferenceToItsPropertyForItsLifetime) {
  for (bool ordered : {false, true}) {
    meta::Property const property = this->makeProperty(registryDataType<TypeParam>(), ordered, false);
    // Taken after the property is made and before the factory runs, so references held elsewhere
    // are already counted and the difference of one belongs to the collection alone.
    int const before = property->refCount();
    std::unique_ptr<AbstractOwnedCollection> collection(ItemType<TypeParam>::factory(this->owner, property));
    EXPECT_EQ(property->refCount(), before + 1);
    collection.reset();
    EXPECT_EQ(property->refCount(), before);
  }
}

// With the metamodel registered: the waypoints of a segment view are an ordered sequence of points
// that admits duplicates, boxed with the metamodel's Point2D datatype.
TEST(WaypointCollections, TheWaypointsPropertyGetsASequenceOfPointsWithDuplicates) {
  // Obtained first because both the property passed to the factory and the datatype expected of
  // the boxes are read from it.
  auto* package = MetaPackageDravik_lang_view::getInstance();
  // A plain TEST has no fixture, so the model and the owning element are made here; the collection
  // is declared after them and is thus destroyed first.
  Model model = Model::create();
  ModelElement owner(new ModelElementImpl(model, newRandomUuid()));
  owner->notifyCreated();
  std::unique_ptr<AbstractOwnedCollection> collection(
      dravik::lang::view::createPoint2DCollection(owner, package->property_SegmentView_Waypoints));
  auto* waypoints = dynamic_cast<PrimitiveSequence<Point2D>*>(collection.get());
  ASSERT_NE(waypoints, nullptr);
  EXPECT_FALSE(waypoints->isUnique());
  EXPECT_EQ(waypoints->getCollectionType(), package->datatype_Point2D);
  waypoints->push_back({1, 1});
  waypoints->push_back({1, 1});
  auto& generic = static_cast<GenericPrimitiveSequenceInterface&>(*waypoints->getGenericInterface());
  // Position 1 exists only because the second equal point was accepted.
  Value const second = generic.genericAt(1);
  EXPECT_EQ(second.type, package->datatype_Point2D);
  EXPECT_EQ(second.getValue<Point2D>(), (Point2D{1, 1}));
  EXPECT_EQ(waypoints->getAllValues().size(), 2u);
}

}  // namespace
}  // namespace primitive_tests
