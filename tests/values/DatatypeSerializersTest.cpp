// The datatype serializers of the registered metamodel: reading and writing each field, the order
// of their checks and the messages they raise, default and empty values, and the combines.
#include "metamodel/values/internal/DatatypeSerializers.h"

#include "metamodel/MetaPackageDravik_lang_view.h"
#include "metamodel/values/ValueBoxing.h"

#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace dravik::lang::view;
using value_tests::expectCannotCast;
using value_tests::expectNoSuchProperty;
using vx::zero::Value;
using vx::zero::ValueMeta;
namespace meta = vx::zero::meta;

namespace {

// Compares false with everything, itself included, which is what makes two different points tie in
// the set test.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

class Serializers : public ::testing::Test {
 protected:
  // Getting the instance makes sure that the metamodel, with its datatypes and properties, exists
  // before a test body uses it.
  MetaPackageDravik_lang_view& package = *MetaPackageDravik_lang_view::getInstance();

  // Serializers of the test's own; the registered ones are the same classes.
  geometry::Point2DDatatypeSerializer pointSerializer;
  geometry::SizeDatatypeSerializer sizeSerializer;
  geometry::Rect2DDatatypeSerializer rectSerializer;
  style::ColorDatatypeSerializer colorSerializer;
  // The accessors return the base type, so the tests call through the common interface and can
  // keep serializers of different datatypes in one table.
  meta::DatatypeSerializer& point() { return pointSerializer; }
  meta::DatatypeSerializer& size() { return sizeSerializer; }
  meta::DatatypeSerializer& rect() { return rectSerializer; }
  meta::DatatypeSerializer& color() { return colorSerializer; }

  // Overload resolution picks the datatype from the C++ type of the argument, so a box made here
  // cannot pair a value with another datatype's name. Boxes that are wrong on purpose are built
  // from ValueMeta instead.
  Value box(geometry::Point2D v) { return values::makeSingleValue(package.datatype_Point2D, v); }
  Value box(geometry::Size v) { return values::makeSingleValue(package.datatype_Size, v); }
  Value box(geometry::Rect2D v) { return values::makeSingleValue(package.datatype_Rect2D, v); }
  Value box(style::Color v) { return values::makeSingleValue(package.datatype_Color, v); }
  // Number fields are boxed with the registry's Real type, not with a type of the view package.
  Value real(double v) { return values::makeSingleValue(meta::MetaRegistry::getInstance()->getRealType(), v); }
};

// A box as the serializers build it: single, managed, not reflective, no second type, no property,
// no extractor.
void expectPlainSingleBox(Value const& box, meta::Type const& type) {
  EXPECT_EQ(box.type, type);
  EXPECT_EQ(box.kind, ValueMeta::KIND_SINGLE);
  EXPECT_TRUE(box.isManaged());
  EXPECT_FALSE(box.isReflective());
  EXPECT_FALSE(box.secondType);
  EXPECT_FALSE(box.property);
  // A single box has a payload but no extractor; the combined sequences and sets further down do
  // have one.
  EXPECT_NE(box.payload, nullptr);
  EXPECT_EQ(box.extractor, nullptr);
}

}  // namespace

TEST_F(Serializers, EachDatatypeHasItsOwnSerializerRegistered) {
  // dynamic_cast gives null both when nothing is registered and when the serializer is of another
  // class, so each check covers both cases.
  auto* registry = meta::PropertySerializerRegistry::getInstance();
  EXPECT_NE(
      dynamic_cast<geometry::Point2DDatatypeSerializer*>(registry->getDatatypeSerializer(package.datatype_Point2D)),
      nullptr);
  EXPECT_NE(dynamic_cast<geometry::SizeDatatypeSerializer*>(registry->getDatatypeSerializer(package.datatype_Size)),
            nullptr);
  EXPECT_NE(dynamic_cast<geometry::Rect2DDatatypeSerializer*>(registry->getDatatypeSerializer(package.datatype_Rect2D)),
            nullptr);
  EXPECT_NE(dynamic_cast<style::ColorDatatypeSerializer*>(registry->getDatatypeSerializer(package.datatype_Color)),
            nullptr);
}

TEST_F(Serializers, EveryFieldReadsAndWritesThroughItsOwnProperty) {
  struct FieldCase {
    char const* name;
    // Points at a serializer of the fixture, which outlives the table.
    meta::DatatypeSerializer* serializer;
    Value original;
    meta::Property const* property;
    Value expectedField;  // what reading the field gives
    Value newField;       // what is written
    Value expectedAfter;  // the whole value after writing
  };
  // The numbers within each value all differ, so a serializer that mixes up two fields gives a
  // wrong number. With {3, 4}, reading Y through X's branch would yield 3 instead of 4.
  geometry::Point2D const p{3, 4};
  geometry::Size const s{5, 6};
  geometry::Rect2D const r{{1, 2}, {7, 8}};
  style::Color const c{0.1, 0.2, 0.3, 1};
  // Each row changes one field and expects the others untouched. For Rect2D.Location, {{1, 2}, {7,
  // 8}} reads as the point {1, 2}, and writing {-3, -4} gives {{-3, -4}, {7, 8}}. Nested values
  // are read and written as whole boxes of their own datatype.
  FieldCase const cases[] = {
      {"Point2D.X", &point(), box(p), &package.property_Point2D_X, real(3), real(-1), box(geometry::Point2D{-1, 4})},
      {"Point2D.Y", &point(), box(p), &package.property_Point2D_Y, real(4), real(-1), box(geometry::Point2D{3, -1})},
      {"Size.Width", &size(), box(s), &package.property_Size_Width, real(5), real(9), box(geometry::Size{9, 6})},
      {"Size.Height", &size(), box(s), &package.property_Size_Height, real(6), real(9), box(geometry::Size{5, 9})},
      {"Rect2D.Location", &rect(), box(r), &package.property_Rect2D_Location, box(r.Location),
       box(geometry::Point2D{-3, -4}), box(geometry::Rect2D{{-3, -4}, {7, 8}})},
      {"Rect2D.Size", &rect(), box(r), &package.property_Rect2D_Size, box(r.Size), box(geometry::Size{0.5, 0.25}),
       box(geometry::Rect2D{{1, 2}, {0.5, 0.25}})},
      {"Color.Red", &color(), box(c), &package.property_Color_Red, real(0.1), real(0.9),
       box(style::Color{0.9, 0.2, 0.3, 1})},
      {"Color.Green", &color(), box(c), &package.property_Color_Green, real(0.2), real(0.9),
       box(style::Color{0.1, 0.9, 0.3, 1})},
      {"Color.Blue", &color(), box(c), &package.property_Color_Blue, real(0.3), real(0.9),
       box(style::Color{0.1, 0.2, 0.9, 1})},
      {"Color.Alpha", &color(), box(c), &package.property_Color_Alpha, real(1), real(0.5),
       box(style::Color{0.1, 0.2, 0.3, 0.5})},
  };
  for (FieldCase const& f : cases) {
    SCOPED_TRACE(f.name);
    Value const field = f.serializer->getPropertyValue(f.original, *f.property);
    // The field box takes the type the property declares: Real for X, but the Point2D datatype for
    // Location.
    expectPlainSingleBox(field, (*f.property)->getType());
    EXPECT_TRUE(field.equals(f.expectedField));

    // A managed box clones its payload when copied, so this copy keeps the old value even if the
    // call below were to write into the original's payload.
    Value const before = f.original;
    Value const after = f.serializer->setPropertyValue(f.original, *f.property, f.newField);
    expectPlainSingleBox(after, f.original.type);
    EXPECT_TRUE(after.equals(f.expectedAfter));
    // The result must have a payload of its own. Sharing the original's would let a write through
    // one box show up in the other.
    EXPECT_NE(after.payload, f.original.payload);
    EXPECT_TRUE(f.original.equals(before)) << "the box passed in changed";
  }
}

TEST_F(Serializers, ValuesWithoutPayloadAreRefusedNotTakenAsZero) {
  // Type and kind are right here and only the payload is absent, so the refusal can't come from
  // the type check.
  Value const noPayload{ValueMeta(package.datatype_Color, ValueMeta::KIND_SINGLE)};
  expectCannotCast([&] { color().getPropertyValue(noPayload, package.property_Color_Blue); },
                   u"dravik.lang.view.style.Color");
  // The target point is valid and the new field value has no payload, which is why the error names
  // Real and not Point2D.
  Value const emptyReal{ValueMeta(meta::MetaRegistry::getInstance()->getRealType(), ValueMeta::KIND_SINGLE)};
  expectCannotCast(
      [&] {
        point().setPropertyValue(box(geometry::Point2D{3, 4}), package.property_Point2D_X, emptyReal);
      },
      u"Real");
}

// The error carries the property's own name and the datatype of the serializer that was asked. A
// default-constructed Property has no name, so it is reported as an empty string.
TEST_F(Serializers, APropertyThatIsNoFieldRaisesNoSuchProperty) {
  std::u16string const pointName = u"dravik.lang.view.geometry.Point2D";
  Value const p = box(geometry::Point2D{3, 4});
  expectNoSuchProperty([&] { point().getPropertyValue(p, package.property_Size_Width); }, u"Width", pointName);
  expectNoSuchProperty([&] { point().getPropertyValue(p, meta::Property()); }, u"", pointName);
  // The value 1 would be fine for X or Y; the write is refused for its property alone.
  expectNoSuchProperty([&] { point().setPropertyValue(p, package.property_BlockView_Rect, real(1)); }, u"Rect",
                       pointName);
  // A field of Rect2D is no field of Size, though Rect2D holds a Size.
  expectNoSuchProperty([&] { size().getPropertyValue(box(geometry::Size{}), package.property_Rect2D_Size); }, u"Size",
                       u"dravik.lang.view.geometry.Size");
  expectNoSuchProperty([&] { color().setPropertyValue(box(style::Color{}), meta::Property(), real(1)); }, u"",
                       u"dravik.lang.view.style.Color");
}

// Most calls here are wrong in more than one way, and the error that comes out shows which check
// ran first. Callers that tell the two errors apart depend on this order.
TEST_F(Serializers, ChecksRunInOrderDatatypeValueThenPropertyThenFieldValue) {
  Value const p = box(geometry::Point2D{3, 4});
  Value const s = box(geometry::Size{1, 2});
  // A box of another datatype is refused before the property is looked at.
  expectCannotCast([&] { point().getPropertyValue(s, package.property_Size_Width); },
                   u"dravik.lang.view.geometry.Size");
  // All three arguments are wrong: a Size box, an empty property and a Size as field value. The
  // error is still about the box.
  expectCannotCast([&] { point().setPropertyValue(s, meta::Property(), s); }, u"dravik.lang.view.geometry.Size");
  // The property is checked before the field value.
  expectNoSuchProperty([&] { point().setPropertyValue(p, package.property_Size_Width, s); }, u"Width",
                       u"dravik.lang.view.geometry.Point2D");
  // Then the field value: another datatype, another kind.
  expectCannotCast([&] { point().setPropertyValue(p, package.property_Point2D_X, s); },
                   u"dravik.lang.view.geometry.Size");
  // The type is the one Y needs and only the kind is wrong, so a matching type is not enough for a
  // field value.
  Value const emptyReal{ValueMeta(meta::MetaRegistry::getInstance()->getRealType(), ValueMeta::KIND_EMPTY)};
  expectCannotCast([&] { point().setPropertyValue(p, package.property_Point2D_Y, emptyReal); }, u"Real");
  expectCannotCast([&] { rect().setPropertyValue(box(geometry::Rect2D{}), package.property_Rect2D_Location, s); },
                   u"dravik.lang.view.geometry.Size");
  // A box without type names nothing.
  expectCannotCast([&] { color().getPropertyValue(Value(), package.property_Color_Red); }, u"");
}

TEST_F(Serializers, DefaultAndEmptyOptionalValues) {
  // The default is a full box holding zeros, unlike the empty optional below, which holds nothing
  // at all.
  Value const byDefault = rect().createDefaultValue();
  expectPlainSingleBox(byDefault, package.datatype_Rect2D);
  EXPECT_EQ(byDefault.getValue<geometry::Rect2D>(), (geometry::Rect2D{{0, 0}, {0, 0}}));
  EXPECT_EQ(color().createDefaultValue().getValue<style::Color>(), (style::Color{0, 0, 0, 0}));

  // The empty optional keeps its type and counts as managed, yet has no payload and none of the
  // payload functions. Code handling such a box must check for null before calling its deleter,
  // cloner, comparator or hasher.
  Value const empty = color().createEmptyOptionalValue();
  EXPECT_EQ(empty.type, package.datatype_Color);
  EXPECT_EQ(empty.kind, ValueMeta::KIND_EMPTY);
  EXPECT_TRUE(empty.isManaged());
  EXPECT_FALSE(empty.isReflective());
  EXPECT_EQ(empty.payload, nullptr);
  EXPECT_EQ(empty.deleter, nullptr);
  EXPECT_EQ(empty.cloner, nullptr);
  EXPECT_EQ(empty.comparator, nullptr);
  EXPECT_EQ(empty.extractor, nullptr);
  EXPECT_EQ(empty.hasher, nullptr);
  // Read as an optional, the missing payload becomes an empty optional instead of an error.
  EXPECT_FALSE(empty.getValue<boost::optional<style::Color>>());
}

// fromOptionalValue gives a false result even for a box holding a color, while toOptionalValue
// hands back an equal box. Neither does anything particular to Color.
TEST_F(Serializers, OptionalConversionsAreTheFrameworkDefaults) {
  Value const c = box(style::Color{1, 1, 1, 1});
  EXPECT_FALSE(color().fromOptionalValue(c));
  EXPECT_TRUE(color().toOptionalValue(c).equals(c));
}

TEST_F(Serializers, SequenceCombineKeepsOrderAndDuplicates) {
  geometry::Point2D const a{1, 1};
  geometry::Point2D const b{0, 5};
  // The second a must survive, so the result is {a, b, a}, in the order given and not sorted.
  Value const sequence = point().combineAsUnmanagedSequenceValue(package.datatype_Point2D, {box(a), box(b), box(a)});
  EXPECT_EQ(sequence.type, package.datatype_Point2D);
  EXPECT_EQ(sequence.kind, ValueMeta::KIND_SEQUENCE);
  EXPECT_FALSE(sequence.isManaged());
  EXPECT_NE(sequence.extractor, nullptr);
  // The cast relies on the payload being exactly a std::vector of the C++ value type; a combine
  // that built another container would make this read undefined.
  EXPECT_EQ(*static_cast<std::vector<geometry::Point2D> const*>(sequence.payload),
            (std::vector<geometry::Point2D>{a, b, a}));
  EXPECT_NO_THROW(sequence.checkCompatible<std::vector<geometry::Point2D>>());

  // No values still give a real, empty vector as payload, not a null pointer, so readers can
  // dereference it without a special case.
  Value const empty = size().combineAsUnmanagedSequenceValue(package.datatype_Size, {});
  EXPECT_EQ(empty.kind, ValueMeta::KIND_SEQUENCE);
  EXPECT_FALSE(empty.isManaged());
  EXPECT_NE(empty.extractor, nullptr);
  EXPECT_TRUE(static_cast<std::vector<geometry::Size> const*>(empty.payload)->empty());
}

TEST_F(Serializers, SetCombineKeepsTheFirstOfTiedValuesInAscendingOrder) {
  geometry::Point2D const a{1, 1};
  geometry::Point2D const b{0, 5};
  // X is compared first, so b {0, 5} comes before a {1, 1} although it was given second. The
  // repeated a equals one already held and is dropped, leaving {b, a}.
  Value const set = point().combineAsUnmanagedSetValue(package.datatype_Point2D, {box(a), box(b), box(a)});
  EXPECT_EQ(set.kind, ValueMeta::KIND_SET);
  EXPECT_FALSE(set.isManaged());
  EXPECT_NE(set.extractor, nullptr);
  auto const& items = *static_cast<std::set<geometry::Point2D> const*>(set.payload);
  EXPECT_EQ(std::vector<geometry::Point2D>(items.begin(), items.end()), (std::vector<geometry::Point2D>{b, a}));

  // {NaN, 1} and {2, 1} tie: only the first one given stays.
  Value const tied = point().combineAsUnmanagedSetValue(
      package.datatype_Point2D, {box(geometry::Point2D{notANumber, 1}), box(geometry::Point2D{2, 1})});
  // NaN is neither less nor greater than 2 and both Y are 1, so neither point is less than the
  // other and std::set takes them for the same key. Insertion does not replace a held key, so the
  // first point stays.
  auto const& kept = *static_cast<std::set<geometry::Point2D> const*>(tied.payload);
  // Must hold before begin() is dereferenced on the next line.
  ASSERT_EQ(kept.size(), 1u);
  // Tested with isnan because NaN equals nothing, so a comparison with the expected point would
  // fail.
  EXPECT_TRUE(std::isnan(kept.begin()->X));

  Value const empty = color().combineAsUnmanagedSetValue(package.datatype_Color, {});
  EXPECT_EQ(empty.kind, ValueMeta::KIND_SET);
  EXPECT_TRUE(static_cast<std::set<style::Color> const*>(empty.payload)->empty());
}

TEST_F(Serializers, CombinesRefuseOtherTypesAndOtherBoxes) {
  // The type argument must be the serializer's datatype, even for no values.
  expectCannotCast([&] { point().combineAsUnmanagedSequenceValue(package.datatype_Size, {}); },
                   u"dravik.lang.view.geometry.Size");
  // A default-constructed Type has no name to report, hence the empty string.
  expectCannotCast([&] { color().combineAsUnmanagedSetValue(meta::Type(), {}); }, u"");
  // Every box must be a single box of the datatype.
  Value const p = box(geometry::Point2D{});
  // The first box is valid, so the refusal shows that the check goes on past the first element.
  // The error names the type of the box that failed, Real.
  expectCannotCast([&] { point().combineAsUnmanagedSequenceValue(package.datatype_Point2D, {p, real(1)}); }, u"Real");
  // This box has the right datatype but the empty kind, so the error names Point2D, the very type
  // that was asked for.
  Value const emptyPoint = point().createEmptyOptionalValue();
  expectCannotCast(
      [&] {
        point().combineAsUnmanagedSetValue(package.datatype_Point2D, {p, emptyPoint});
      },
      u"dravik.lang.view.geometry.Point2D");
}
