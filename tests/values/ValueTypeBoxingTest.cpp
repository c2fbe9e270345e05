// Boxes of the value types in the registered metamodel: the type and shape checks of single
// values, optionals, sequences and sets, typed reads, and the extractors.
#include "metamodel/values/ValueBoxing.h"

#include "metamodel/MetaPackageDravik_lang_view.h"

#include "ValueTestSupport.h"

#include <gtest/gtest.h>

using namespace dravik::lang::view;
using value_tests::expectCannotCast;
using vx::zero::Value;
using vx::zero::ValueMeta;
namespace meta = vx::zero::meta;

namespace {

class ValueTypeBoxes : public ::testing::Test {
 protected:
  MetaPackageDravik_lang_view& package = *MetaPackageDravik_lang_view::getInstance();

  // The datatypes with their qualified names, in the package's order.
  struct NamedType {
    meta::DataType const* dataType;
    std::u16string name;
  };
  std::vector<NamedType> dataTypes() const {
    return {{&package.datatype_Point2D, u"dravik.lang.view.geometry.Point2D"},
            {&package.datatype_Rect2D, u"dravik.lang.view.geometry.Rect2D"},
            {&package.datatype_Size, u"dravik.lang.view.geometry.Size"},
            {&package.datatype_Color, u"dravik.lang.view.style.Color"}};
  }

  static Value boxOf(meta::Type type, std::uint32_t kind, bool managed = true) {
    Value box{ValueMeta(std::move(type), kind)};
    if (!managed) box.setUnmanaged();
    return box;
  }
  // A box of the given head holding the payload of T that its kind calls for: a T when single,
  // a vector or set of T for a sequence or set, nothing when empty.
  template <class T>
  static Value shapedBox(meta::Type type, std::uint32_t kind, bool managed = true) {
    Value box = boxOf(std::move(type), kind, managed);
    if (kind == ValueMeta::KIND_SINGLE)
      box.setPayload(T{});
    else if (kind == ValueMeta::KIND_SEQUENCE)
      box.setPayload(std::vector<T>{});
    else if (kind == ValueMeta::KIND_SET)
      box.setPayload(std::set<T>{});
    return box;
  }

  // Every check of value type T against boxes of each datatype and kind.
  template <class T>
  void checkShapes(meta::DataType const& own) {
    for (NamedType const& other : dataTypes()) {
      bool const mine = *other.dataType == own;
      SCOPED_TRACE(vx::zero::toUtf8(other.name));
      auto const expect = [&](bool accepted, auto&& check) {
        if (accepted)
          EXPECT_NO_THROW(check());
        else
          expectCannotCast(check, other.name);
      };
      meta::Type const type = *other.dataType;
      expect(mine, [&] { shapedBox<T>(type, ValueMeta::KIND_SINGLE).template checkCompatible<T>(); });
      expect(false, [&] { shapedBox<T>(type, ValueMeta::KIND_EMPTY).template checkCompatible<T>(); });
      expect(mine, [&] { shapedBox<T>(type, ValueMeta::KIND_EMPTY).template checkCompatible<boost::optional<T>>(); });
      expect(mine, [&] { shapedBox<T>(type, ValueMeta::KIND_SINGLE).template checkCompatible<boost::optional<T>>(); });
      expect(false, [&] {
        shapedBox<T>(type, ValueMeta::KIND_SEQUENCE, false).template checkCompatible<boost::optional<T>>();
      });
      expect(mine,
             [&] { shapedBox<T>(type, ValueMeta::KIND_SEQUENCE, false).template checkCompatible<std::vector<T>>(); });
      expect(false,
             [&] { shapedBox<T>(type, ValueMeta::KIND_SEQUENCE, true).template checkCompatible<std::vector<T>>(); });
      expect(false, [&] { shapedBox<T>(type, ValueMeta::KIND_SET, false).template checkCompatible<std::vector<T>>(); });
      expect(mine, [&] { shapedBox<T>(type, ValueMeta::KIND_SET, false).template checkCompatible<std::set<T>>(); });
      expect(false, [&] { shapedBox<T>(type, ValueMeta::KIND_SET, true).template checkCompatible<std::set<T>>(); });
      expect(false,
             [&] { shapedBox<T>(type, ValueMeta::KIND_SEQUENCE, false).template checkCompatible<std::set<T>>(); });
    }
    expectCannotCast(
        [] {
          shapedBox<T>(meta::MetaRegistry::getInstance()->getRealType(), ValueMeta::KIND_SINGLE)
              .template checkCompatible<T>();
        },
        u"Real");
    expectCannotCast([] { Value().checkCompatible<std::vector<T>>(); }, u"");
    // The registry's type is the package's datatype itself.
    EXPECT_EQ(values::registryTypeOf<T>(), own);
  }
};

}  // namespace

TEST_F(ValueTypeBoxes, ChecksAcceptOnlyTheirOwnDatatypeInTheirOwnShape) {
  checkShapes<geometry::Point2D>(package.datatype_Point2D);
  checkShapes<geometry::Rect2D>(package.datatype_Rect2D);
  checkShapes<geometry::Size>(package.datatype_Size);
  checkShapes<style::Color>(package.datatype_Color);
}

TEST_F(ValueTypeBoxes, TypedReadsCopyThePayload) {
  geometry::Rect2D const r{{1, 2}, {3, 4}};
  Value const box = values::makeSingleValue(package.datatype_Rect2D, r);
  EXPECT_EQ(box.getValue<geometry::Rect2D>(), r);
  expectCannotCast([&] { box.getValue<geometry::Size>(); }, u"dravik.lang.view.geometry.Rect2D");

  using OptionalColor = boost::optional<style::Color>;
  style::Color const red{1, 0, 0, 1};
  EXPECT_TRUE(values::makeSingleValue(package.datatype_Color, red).getValue<OptionalColor>() == OptionalColor(red));
  EXPECT_FALSE(boxOf(package.datatype_Color, ValueMeta::KIND_EMPTY).getValue<OptionalColor>());
  expectCannotCast([&] { boxOf(package.datatype_Color, ValueMeta::KIND_SEQUENCE).getValue<OptionalColor>(); },
                   u"dravik.lang.view.style.Color");
}

TEST_F(ValueTypeBoxes, ReflectiveValuesAreReadThroughTheirNativeForm) {
  vx::zero::ReflectiveDataType fields(package.datatype_Point2D);
  meta::Type const real = meta::MetaRegistry::getInstance()->getRealType();
  fields.values.emplace(package.property_Point2D_X, values::makeSingleValue(real, 3.0));
  fields.values.emplace(package.property_Point2D_Y, values::makeSingleValue(real, 4.0));
  Value box{ValueMeta(package.datatype_Point2D, ValueMeta::KIND_SINGLE)};
  box.setPayload(fields);
  box.reflective = 1;
  EXPECT_EQ(box.getValue<geometry::Point2D>(), (geometry::Point2D{3, 4}));
}

TEST_F(ValueTypeBoxes, ExtractorsGiveOneSingleBoxPerElementInOrder) {
  std::vector<geometry::Point2D> const points{{1, 1}, {0, 5}, {1, 1}};
  Value const sequence = values::makeSequenceValue(package.datatype_Point2D, points);
  std::vector<Value> const singles = sequence.extract();
  ASSERT_EQ(singles.size(), 3u);
  for (std::size_t i = 0; i < singles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(singles[i].type, package.datatype_Point2D);
    EXPECT_EQ(singles[i].kind, ValueMeta::KIND_SINGLE);
    EXPECT_TRUE(singles[i].isManaged());
    EXPECT_EQ(singles[i].extractor, nullptr);
    EXPECT_EQ(singles[i].getValue<geometry::Point2D>(), points[i]);
  }
  EXPECT_NE(singles[0].payload, singles[2].payload);

  Value const set = values::makeSetValue(package.datatype_Size, std::set<geometry::Size>{{3, 0}, {1, 9}});
  std::vector<Value> const members = set.extract();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].getValue<geometry::Size>(), (geometry::Size{1, 9}));
  EXPECT_EQ(members[1].getValue<geometry::Size>(), (geometry::Size{3, 0}));

  // A copy of a container box holds an equal copy of the container.
  Value const copy = sequence;
  EXPECT_NE(copy.payload, sequence.payload);
  EXPECT_TRUE(copy.equals(sequence));
  EXPECT_EQ(copy.hash(), sequence.hash());
}

TEST_F(ValueTypeBoxes, ExtractorsCheckTheirElementsAndTolerateNoPayload) {
  // A container typed as another datatype than its elements' is refused element by element.
  Value mistyped{ValueMeta(package.datatype_Size, ValueMeta::KIND_SEQUENCE)};
  mistyped.setPayload(std::vector<geometry::Point2D>{{1, 2}});
  mistyped.setUnmanaged();
  mistyped.extractor = &Value::typeMapperBasedExtractor<std::vector<geometry::Point2D>>;
  expectCannotCast([&] { mistyped.extract(); }, u"dravik.lang.view.geometry.Size");

  // A container box without payload has no elements.
  Value const hollow{ValueMeta(package.datatype_Color, ValueMeta::KIND_SET)};
  EXPECT_TRUE(Value::typeMapperBasedExtractor<std::set<style::Color>>(hollow).empty());
  EXPECT_TRUE(Value::typeMapperBasedExtractor<std::vector<style::Color>>(hollow).empty());
}

TEST_F(ValueTypeBoxes, BuildersDestroyWhatTheirCheckRefuses) {
  expectCannotCast([&] { values::makeSingleValue(package.datatype_Size, geometry::Point2D{}); },
                   u"dravik.lang.view.geometry.Size");
  expectCannotCast([&] { values::makeSetValue(package.datatype_Point2D, std::set<style::Color>{{}}); },
                   u"dravik.lang.view.geometry.Point2D");
}

// A box whose payload is not what its datatype names is refused by every check and read, never
// read as the other type: a Rect2D box holding a Point2D (smaller), a Point2D box holding a Rect2D,
// no payload, a pointer put into the box by hand, a reflective flag over a native payload, and
// containers holding another container type.
TEST_F(ValueTypeBoxes, MalformedPayloadsAreRefusedNotRead) {
  std::u16string const rectName = u"dravik.lang.view.geometry.Rect2D";
  std::u16string const pointName = u"dravik.lang.view.geometry.Point2D";
  Value rectHoldingPoint = boxOf(package.datatype_Rect2D, ValueMeta::KIND_SINGLE);
  rectHoldingPoint.setPayload(geometry::Point2D{1, 2});
  Value pointHoldingRect = boxOf(package.datatype_Point2D, ValueMeta::KIND_SINGLE);
  pointHoldingRect.setPayload(geometry::Rect2D{{1, 2}, {3, 4}});
  Value const bare = boxOf(package.datatype_Rect2D, ValueMeta::KIND_SINGLE);
  geometry::Rect2D handPut{{5, 6}, {7, 8}};
  Value byHand = boxOf(package.datatype_Rect2D, ValueMeta::KIND_SINGLE);
  byHand.payload = &handPut;
  Value overwritten = values::makeSingleValue(package.datatype_Point2D, geometry::Point2D{});
  geometry::Point2D other{9, 9};
  void* const owned = overwritten.payload;
  overwritten.payload = &other;  // the stored type belongs to the payload it replaced
  Value falselyReflective = values::makeSingleValue(package.datatype_Rect2D, geometry::Rect2D{});
  falselyReflective.reflective = 1;

  struct Case {
    char const* name;
    Value const* box;
    std::u16string typeName;
  };
  for (Case const& c : {Case{"Rect2D holding a Point2D", &rectHoldingPoint, rectName},
                        Case{"no payload", &bare, rectName}, Case{"put in by hand", &byHand, rectName},
                        Case{"reflective flag over a native payload", &falselyReflective, rectName}}) {
    SCOPED_TRACE(c.name);
    expectCannotCast([&] { c.box->checkCompatible<geometry::Rect2D>(); }, c.typeName);
    expectCannotCast([&] { c.box->getValue<geometry::Rect2D>(); }, c.typeName);
    expectCannotCast([&] { c.box->getValue<boost::optional<geometry::Rect2D>>(); }, c.typeName);
  }
  expectCannotCast([&] { pointHoldingRect.getValue<geometry::Point2D>(); }, pointName);
  expectCannotCast([&] { overwritten.getValue<geometry::Point2D>(); }, pointName);
  overwritten.payload = owned;
  EXPECT_EQ(overwritten.getValue<geometry::Point2D>(), (geometry::Point2D{}));

  // Containers: the payload must be the container that the kind names.
  Value sequenceHoldingSet = boxOf(package.datatype_Point2D, ValueMeta::KIND_SEQUENCE, false);
  sequenceHoldingSet.setPayload(std::set<geometry::Point2D>{{1, 1}});
  sequenceHoldingSet.extractor = &Value::typeMapperBasedExtractor<std::vector<geometry::Point2D>>;
  expectCannotCast([&] { sequenceHoldingSet.checkCompatible<std::vector<geometry::Point2D>>(); }, pointName);
  expectCannotCast([&] { sequenceHoldingSet.extract(); }, pointName);

  // An element box must hold an element handle: a block box holding a number names nothing.
  meta::Class const blockClass = dravik::lang::syntax::Block::metaClass();
  Value blockHoldingNumber = boxOf(blockClass, ValueMeta::KIND_SINGLE);
  blockHoldingNumber.setPayload(7);
  expectCannotCast([&] { blockHoldingNumber.getValue<vx::zero::ModelElement>(); }, blockClass->getQualifiedName());
  expectCannotCast([&] { blockHoldingNumber.getValue<dravik::lang::syntax::Block>(); }, blockClass->getQualifiedName());

  // Equality never hands a payload to a comparator of another type.
  Value const point = values::makeSingleValue(package.datatype_Rect2D, geometry::Rect2D{{1, 2}, {0, 0}});
  EXPECT_FALSE(point.equals(rectHoldingPoint));
  EXPECT_FALSE(rectHoldingPoint.equals(point));
}
