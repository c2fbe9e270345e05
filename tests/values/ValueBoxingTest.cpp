// Boxes of bool, double, the syntax handles and any element, and the payload functions of the value
// types and their containers.
#include "metamodel/values/ValueBoxing.h"

#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dravik::lang::view;
using dravik::lang::syntax::Block;
using dravik::lang::syntax::Graph;
using dravik::lang::syntax::Network;
using dravik::lang::syntax::Port;
using value_tests::expectCannotCast;
using vx::zero::Value;
using vx::zero::ValueMeta;
namespace meta = vx::zero::meta;

namespace {

// Shows that payload comparison goes by value: a payload containing it is unequal even to itself.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

meta::MetaRegistry& registry() { return *meta::MetaRegistry::getInstance(); }

// Builds a box from type and kind alone, with no payload, so that a test can set each part of the
// check wrong separately. The type is taken by value and moved on into the ValueMeta.
Value boxOf(meta::Type type, std::uint32_t kind) { return Value{ValueMeta(std::move(type), kind)}; }

// A model with one element of each syntax class; torn down with the fixture.
struct SyntaxElements : ::testing::Test {
  // Members are destroyed in reverse order, so the element handles below are released before this
  // handle to their model.
  vx::zero::Model model = vx::zero::Model::create();
  Block block = Block::create(model, {});
  Graph graph = Graph::create(model, {});
};

}  // namespace

// Needs a process in which no bool or double box has been checked yet, since the cached types are
// static. The ASSERTs stop the test if an earlier check has already filled them.
TEST(PrimitiveBoxes, FirstCheckFillsTheStandardTypesFromTheRegistry) {
  ASSERT_FALSE(meta::StandardTypes::booleanMeta);
  ASSERT_FALSE(meta::StandardTypes::realMeta);
  // The box is thrown away; the call matters for its side effect. It fills the boolean entry only,
  // and the real one stays empty until a double is boxed.
  values::makeSingleValue(registry().getBooleanType(), true);
  EXPECT_EQ(meta::StandardTypes::booleanMeta, registry().getBooleanType());
  EXPECT_FALSE(meta::StandardTypes::realMeta);
  values::makeSingleValue(registry().getRealType(), 1.0);
  EXPECT_EQ(meta::StandardTypes::realMeta, registry().getRealType());
  EXPECT_EQ(registry().getRealType(), registry().getType(u"Real"));
}

TEST(PrimitiveBoxes, OnlySingleBoxesOfTheirOwnPrimitiveTypePass) {
  meta::Type const boolean = registry().getBooleanType();
  meta::Type const real = registry().getRealType();
  Value const flag = values::makeSingleValue(boolean, true);
  Value const number = values::makeSingleValue(real, 2.5);
  EXPECT_TRUE(flag.getValue<bool>());
  EXPECT_EQ(number.getValue<double>(), 2.5);

  // The error names the type the box has, not the C++ type asked for: a number read as bool
  // reports Real.
  expectCannotCast([&] { number.checkCompatible<bool>(); }, u"Real");
  expectCannotCast([&] { flag.checkCompatible<double>(); }, u"Boolean");
  expectCannotCast([&] { boxOf(real, ValueMeta::KIND_EMPTY).checkCompatible<double>(); }, u"Real");
  // getValue makes the same check as checkCompatible before it touches the payload.
  expectCannotCast([&] { boxOf(real, ValueMeta::KIND_SEQUENCE).getValue<double>(); }, u"Real");
  // A box without any type is refused naming nothing, instead of reading the absent type.
  expectCannotCast([&] { Value().checkCompatible<double>(); }, u"");
  expectCannotCast([&] { Value().getValue<bool>(); }, u"");

  // A box without payload, or holding another C++ type than its primitive names, is refused
  // instead of read as false and 0.0 or past the payload's end.
  expectCannotCast([&] { boxOf(boolean, ValueMeta::KIND_SINGLE).getValue<bool>(); }, u"Boolean");
  expectCannotCast([&] { boxOf(real, ValueMeta::KIND_SINGLE).checkCompatible<double>(); }, u"Real");
  // Type and kind say Real, but the payload is an int. Reading it as a double would run past its
  // end, so the check has to look at the stored C++ type too.
  Value narrow = boxOf(real, ValueMeta::KIND_SINGLE);
  narrow.setPayload(1);
  expectCannotCast([&] { narrow.getValue<double>(); }, u"Real");
  // The opposite case: a double where the metadata promises a bool.
  Value wide = boxOf(boolean, ValueMeta::KIND_SINGLE);
  wide.setPayload(2.0);
  expectCannotCast([&] { wide.getValue<bool>(); }, u"Boolean");
}

TEST(PrimitiveBoxes, DoublesCompareByIeeeAndHashZerosAlike) {
  meta::Type const real = registry().getRealType();
  Value const nan1 = values::makeSingleValue(real, notANumber);
  Value const nan2 = values::makeSingleValue(real, notANumber);
  // Calls the comparator directly on the payloads, so the result is that of the double comparison
  // alone.
  EXPECT_FALSE(nan1.comparator(nan1.payload, nan2.payload));
  Value const zero = values::makeSingleValue(real, 0.0);
  Value const negativeZero = values::makeSingleValue(real, -0.0);
  EXPECT_TRUE(zero.comparator(zero.payload, negativeZero.payload));
  // 0.0 and -0.0 compare equal, so they must hash alike; otherwise equal boxes could land in
  // different buckets of a hash table.
  EXPECT_EQ(zero.hasher(zero.payload), 0u);
  EXPECT_EQ(negativeZero.hasher(negativeZero.payload), 0u);
  // Pins the exact hash, so that a change to the double hasher is noticed here.
  EXPECT_EQ(values::makeSingleValue(real, 1.0).hash(), 0x7461a4504ece7b9bULL);
  Value const flag = values::makeSingleValue(registry().getBooleanType(), true);
  EXPECT_EQ(flag.hasher(flag.payload), 1u);
}

namespace {

// checkCompatible<H> of a box typed with each syntax class in turn: only H's own class passes.
template <class H>
void expectOnlyOwnSyntaxClassPasses() {
  // With four handle types each tried against these four classes, the caller covers sixteen pairs,
  // of which four pass.
  meta::Class const classes[] = {Block::metaClass(), Graph::metaClass(), Network::metaClass(), Port::metaClass()};
  for (meta::Class const& cls : classes) {
    SCOPED_TRACE(vx::zero::toUtf8(cls->getQualifiedName()));
    Value const box = boxOf(cls, ValueMeta::KIND_SINGLE);
    if (cls == H::metaClass()) {
      EXPECT_NO_THROW(box.checkCompatible<H>());
      // Handles accept the empty kind and need no payload, unlike bool and double, whose boxes are
      // refused in both cases.
      EXPECT_NO_THROW(boxOf(cls, ValueMeta::KIND_EMPTY).checkCompatible<H>());
    } else {
      expectCannotCast([&] { box.checkCompatible<H>(); }, cls->getQualifiedName());
    }
  }
}

}  // namespace

TEST(SyntaxHandleBoxes, EachHandleAcceptsOnlyItsOwnClassOfKindEmptyOrSingle) {
  expectOnlyOwnSyntaxClassPasses<Block>();
  expectOnlyOwnSyntaxClassPasses<Graph>();
  expectOnlyOwnSyntaxClassPasses<Network>();
  expectOnlyOwnSyntaxClassPasses<Port>();

  // The class is right here, so the refusal is due to the sequence kind.
  expectCannotCast([] { boxOf(Block::metaClass(), ValueMeta::KIND_SEQUENCE).checkCompatible<Block>(); },
                   u"dravik.lang.syntax.Block");
  expectCannotCast([] { boxOf(registry().getRealType(), ValueMeta::KIND_SINGLE).checkCompatible<Block>(); }, u"Real");
  expectCannotCast([] { Value().checkCompatible<Port>(); }, u"");
}

TEST(SyntaxHandleBoxes, SubclassesConformAndEveryClassIsAModelElement) {
  value_tests::TestMetaObjects metaObjects;
  // A class made at run time with Block as its superclass. It passes as Block because the check
  // follows the superclass, and it fails as Graph, a sibling it does not derive from.
  meta::Class const subBlock = metaObjects.makeClass(u"SubBlock", Block::metaClass());
  EXPECT_NO_THROW(boxOf(subBlock, ValueMeta::KIND_SINGLE).checkCompatible<Block>());
  expectCannotCast([&] { boxOf(subBlock, ValueMeta::KIND_SINGLE).checkCompatible<Graph>(); }, u"test.SubBlock");

  // Covers the base class itself, a direct subclass and a subclass of a subclass.
  for (meta::Class const& cls : {vx::zero::ModelElement::metaClass(), Block::metaClass(), subBlock})
    EXPECT_NO_THROW(boxOf(cls, ValueMeta::KIND_SINGLE).checkCompatible<vx::zero::ModelElement>());
  // A type that is no metaclass is refused.
  expectCannotCast(
      [] { boxOf(registry().getBooleanType(), ValueMeta::KIND_SINGLE).checkCompatible<vx::zero::ModelElement>(); },
      u"Boolean");
}

TEST_F(SyntaxElements, ElementValuesHoldTheirOwnReference) {
  auto const before = block->refCount();
  {
    // Without a property, the type comes from the element's own metaclass.
    Value const box = Value::createElementValue(meta::Property(), block);
    EXPECT_EQ(box.type, Block::metaClass());
    EXPECT_EQ(box.kind, ValueMeta::KIND_SINGLE);
    EXPECT_TRUE(box.isManaged());
    EXPECT_EQ(block->refCount(), before + 1);
    EXPECT_EQ(box.getValue<Block>(), block);
    // The same box can be read as the base handle. The raw pointers are compared, because the two
    // handles have different C++ types.
    EXPECT_EQ(box.getValue<vx::zero::ModelElement>().get(), block.get());

    Value const copy = box;  // the cloner adds a reference
    EXPECT_EQ(block->refCount(), before + 2);
    // The payloads are two separate handles, so the comparator has to look at the element they
    // refer to and not at the payload addresses.
    EXPECT_TRUE(box.comparator(box.payload, copy.payload));
    EXPECT_EQ(box.hasher(box.payload), vx::zero::services::hashers::VX0Hasher::hash(block->getUuid()));

    // The temporary handle is gone after this line, and the box keeps its own reference to the new
    // block.
    Value const other = Value::createElementValue(meta::Property(), Block::create(model, {}));
    EXPECT_FALSE(box.comparator(box.payload, other.payload));
  }
  EXPECT_EQ(block->refCount(), before);  // the deleters released them
}

TEST_F(SyntaxElements, NullHandlesBoxWithThePropertyTypeAndReadAsNull) {
  value_tests::TestMetaObjects metaObjects;
  meta::Property const property = metaObjects.makeProperty(u"Block", Block::metaClass());
  // A null handle has no element to ask for its class, so the type is taken from the property
  // instead.
  Value const box = Value::createElementValue(property, Block());
  EXPECT_EQ(box.type, Block::metaClass());
  // The payload is a handle that is null, not a missing payload. The ASSERT guards the hasher and
  // comparator calls below, which are given this pointer.
  ASSERT_NE(box.payload, nullptr);
  EXPECT_FALSE(box.getValue<Block>());
  EXPECT_EQ(box.hasher(box.payload), 0u);
  Value const other = Value::createElementValue(property, Block());
  EXPECT_TRUE(box.comparator(box.payload, other.payload));
  // The temporary box lives until the whole expression has been evaluated, so its payload is still
  // valid while the comparator reads it.
  EXPECT_FALSE(box.comparator(box.payload, Value::createElementValue(property, block).payload));

  // Without payload a handle box reads as a null handle.
  EXPECT_FALSE(boxOf(Block::metaClass(), ValueMeta::KIND_EMPTY).getValue<Block>());
  // A single box without payload reads as null for handles, where a Real box in the same state is
  // refused.
  EXPECT_FALSE(boxOf(Block::metaClass(), ValueMeta::KIND_SINGLE).getValue<vx::zero::ModelElement>());
}

TEST_F(SyntaxElements, ElementValuesOfTheWrongTypeAreRefusedAndFreed) {
  value_tests::TestMetaObjects metaObjects;
  meta::Property const realProperty = metaObjects.makeProperty(u"Real", registry().getRealType());
  auto const before = block->refCount();
  // A null block for a property of another type, or for no property at all, is refused.
  expectCannotCast([&] { Value::createElementValue(realProperty, Block()); }, u"Real");
  // With neither an element nor a property there is no source for a type, so the error names
  // nothing.
  expectCannotCast([&] { Value::createElementValue(meta::Property(), Block()); }, u"");
  // This box has no payload either, but the type check comes first: a wrong class raises an error
  // instead of reading as a null handle.
  expectCannotCast([&] { boxOf(Graph::metaClass(), ValueMeta::KIND_SINGLE).getValue<Block>(); },
                   u"dravik.lang.syntax.Graph");
  EXPECT_EQ(block->refCount(), before);
}

TEST(ValueTypePayloads, ComparatorsAndHashersOfValuesAndContainers) {
  using geometry::Point2D;
  Point2D const a{1, 2};
  Point2D const b{3, 4};
  // Two missing payloads are equal, and a missing one differs from a present one whichever side it
  // is on.
  EXPECT_TRUE(Value::genericComparator<Point2D>(nullptr, nullptr));
  EXPECT_FALSE(Value::genericComparator<Point2D>(&a, nullptr));
  EXPECT_FALSE(Value::genericComparator<Point2D>(nullptr, &a));
  EXPECT_TRUE(Value::genericComparator<Point2D>(&a, &a));
  EXPECT_FALSE(Value::genericComparator<Point2D>(&a, &b));
  Point2D const withNaN{notANumber, 0};
  // Both arguments are the same address, so the comparator must not take identical pointers as a
  // shortcut to equal.
  EXPECT_FALSE(Value::genericComparator<Point2D>(&withNaN, &withNaN));
  // A hasher given no payload answers 0 instead of reading it.
  EXPECT_EQ(Value::genericHasher<Point2D>(nullptr), 0u);
  EXPECT_EQ(Value::genericHasher<Point2D>(&a), std::hash<Point2D>{}(a));

  std::vector<Point2D> const empty;
  std::vector<Point2D> const oneZero{Point2D{}};
  std::vector<Point2D> const ab{a, b};
  std::vector<Point2D> const ba{b, a};
  // An empty container hashes to 0, just like a missing payload, because the fold starts from 0
  // and combines nothing.
  EXPECT_EQ(Value::genericHasher<std::vector<Point2D>>(&empty), 0u);
  EXPECT_EQ(Value::genericHasher<std::set<Point2D>>(nullptr), 0u);
  // A single all-zero point must not hash like the empty vector, so the element's hash has to pass
  // through the combine step. The exact number is pinned.
  EXPECT_EQ(Value::genericHasher<std::vector<Point2D>>(&oneZero), 0x194ffab64e7b8ecaULL);
  // Spells out the fold: start from 0, combine the hash of a, then combine the hash of b into that
  // result. This is why {a, b} and {b, a} hash differently below.
  EXPECT_EQ(Value::genericHasher<std::vector<Point2D>>(&ab),
            vx::zero::hashCombine(vx::zero::hashCombine(0, std::hash<Point2D>{}(a)), std::hash<Point2D>{}(b)));
  EXPECT_NE(Value::genericHasher<std::vector<Point2D>>(&ab), Value::genericHasher<std::vector<Point2D>>(&ba));
  std::set<Point2D> const setBA{b, a};
  // The set was filled as {b, a} but iterates as {a, b}, since 1 is less than 3. The same fold
  // then gives the hash of the vector ab.
  EXPECT_EQ(Value::genericHasher<std::set<Point2D>>(&setBA), Value::genericHasher<std::vector<Point2D>>(&ab));

  EXPECT_TRUE(Value::genericComparator<std::vector<Point2D>>(&ab, &ab));
  EXPECT_FALSE(Value::genericComparator<std::vector<Point2D>>(&ab, &ba));
  // The lengths differ, so the comparison must also hold up when one vector ends before the other.
  EXPECT_FALSE(Value::genericComparator<std::vector<Point2D>>(&ab, &oneZero));
  std::set<Point2D> const setAB{a, b};
  EXPECT_TRUE(Value::genericComparator<std::set<Point2D>>(&setAB, &setBA));
}

TEST(ValueTypePayloads, ClonersCopyAndDeletersFree) {
  using style::Color;
  Color const red{1, 0, 0, 1};
  EXPECT_EQ(Value::genericCloner<Color>(nullptr), nullptr);
  void* copy = Value::genericCloner<Color>(&red);
  // An ASSERT, because the copy is deleted below: had the cloner returned its argument, the
  // deleter would be freeing a local variable.
  ASSERT_NE(copy, &red);
  EXPECT_EQ(*static_cast<Color*>(copy), red);
  // The void pointer carries no type, so the deleter must be instantiated with the same type as
  // the cloner that made the copy.
  Value::genericDeleter<Color>(copy);
  // Deleting a null payload must do nothing, as a null clone is possible.
  Value::genericDeleter<Color>(nullptr);

  std::set<Color> const colors{red, Color{}};
  // The container is cloned with its elements, so the copy equals the original and is freed with a
  // single deleter call for the set type.
  void* setCopy = Value::genericCloner<std::set<Color>>(&colors);
  EXPECT_EQ(*static_cast<std::set<Color>*>(setCopy), colors);
  Value::genericDeleter<std::set<Color>>(setCopy);
}
