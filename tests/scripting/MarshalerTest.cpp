// The value marshalers: framework values to host value objects and back, empty values, sequences
// and ordered sets, the refusals of values and objects of another type, and marshalers in use
// while the process exits.
#include "tests/scripting/ScriptingTestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <thread>

#include "metamodel/MetaPackageDravik_lang_view.h"
#include "metamodel/values/ValueBoxing.h"
#include "scripting/internal/HostNames.h"

namespace scripting_test {
namespace {

using dravik::lang::view::geometry::Point2D;
using dravik::lang::view::geometry::Rect2D;
using dravik::lang::view::geometry::Size;
using dravik::lang::view::style::Color;
using vx::zero::Value;
using vx::zero::ValueMeta;
using vx::zero::qi::TypeMarshalerRegistrar;
using vx::zero::qi::ValueMarshaler;
namespace values = dravik::lang::view::values;

// Each marshaler test fetches the marshaler registered for a datatype of this package and passes
// data through it in one direction or both. Framework values are built with the value helpers;
// host objects are constructed by class name and filled in place. Type and kind must both fit: a
// mismatch raises an error before the payload is read as something else. The last two tests leave
// the marshalers aside and look at the class names and constructors of the value classes.
MetaPackageDravik_lang_view const& package() { return *MetaPackageDravik_lang_view::getInstance(); }

// Returns a reference to the registrar's own marshaler, which the caller must not delete. A
// datatype without one ends the test with an exception instead of a null dereference.
ValueMarshaler& marshalerOf(vx::zero::meta::DataType const& type) {
  ValueMarshaler* marshaler = TypeMarshalerRegistrar::find(vx::zero::meta::Type(type));
  if (!marshaler) throw std::logic_error("no marshaler");
  return *marshaler;
}

// Constructs an object of the class and overwrites its content with a copy of the value. T must be
// the C++ type behind cls, because the cast from the queried pointer is not checked.
template <class T>
Var valueObject(T const& value, char const* cls) {
  Var object = script::construct(cls, {});
  *static_cast<T*>(object.query(cls)) = value;
  return object;
}

// Writing to the host's copy must leave the framework value as it was, so the two cannot share
// storage.
TEST_F(ScriptingTest, ASingleValueBecomesAnIndependentHostCopy) {
  ValueMarshaler& marshaler = marshalerOf(package().datatype_Color);
  Color const red{1, 0, 0, 1};
  Value const value = values::makeSingleValue<Color>(vx::zero::meta::Type(package().datatype_Color), red);
  Var const object(marshaler.valueToQzArray(value));
  EXPECT_EQ(object.className(), "dravik.lang.view.style.Color");
  auto* held = static_cast<Color*>(object.query("dravik.lang.view.style.Color"));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(*held, red);
  // Red has a green part of 0, so this makes the two differ if, and only if, they are separate.
  held->Green = 1;
  EXPECT_EQ(value.getValue<Color>(), red);
  EXPECT_EQ(script::bindings(), m_bindingsBefore);  // value objects are never bound
}

// The class name survives although there is no element: the result is an array of zero points, not
// a null pointer or an untyped empty array.
TEST_F(ScriptingTest, AnEmptyValueBecomesAnEmptyObjectOfTheClass) {
  ValueMarshaler& marshaler = marshalerOf(package().datatype_Point2D);
  Var const object(marshaler.valueToQzArray(Value(ValueMeta(vx::zero::meta::Type(package().datatype_Point2D), 0))));
  EXPECT_EQ(object.className(), "dravik.lang.view.geometry.Point2D");
  EXPECT_EQ(object.count(), 0u);
}

// An empty value of the wrong type is refused as well, so having no payload does not excuse a type
// mismatch.
TEST_F(ScriptingTest, ValuesOfAnotherTypeOrKindAreRefused) {
  ValueMarshaler& marshaler = marshalerOf(package().datatype_Point2D);
  vx::zero::meta::Type const sizeType(package().datatype_Size);
  char const* const refused = "vx0:messages/CannotCastIncompatibleTypes";
  EXPECT_EQ(raisedId([&] { Var(marshaler.valueToQzArray(Value(ValueMeta(sizeType, 0)))); }), refused);
  EXPECT_EQ(raisedId([&] {
              Var(marshaler.valueToQzArray(values::makeSingleValue<Size>(sizeType, Size{1, 2})));
            }),
            refused);
  // The type is right here and only the kind is wrong. This method takes single and empty values;
  // sequences go through toQzArray, as a later test shows.
  Value const sequence = values::makeSequenceValue<Point2D>(vx::zero::meta::Type(package().datatype_Point2D), {{1, 2}});
  EXPECT_EQ(raisedId([&] { Var(marshaler.valueToQzArray(sequence)); }), refused);
}

// An empty array gives a typed value without payload, and a longer one gives its first element,
// the rest being dropped without an error.
TEST_F(ScriptingTest, AHostArrayBecomesAValueOfItsFirstElement) {
  ValueMarshaler& marshaler = marshalerOf(package().datatype_Size);
  vx::zero::meta::Type const type(package().datatype_Size);

  qzArray_tag* empty = omCreateZELTEmpty(zelt::internal::makeInterned("dravik.lang.view.geometry.Size"));
  Value const none = marshaler.qzArrayToValue(empty);
  // This array is not owned by a Var, so it is destroyed by hand, and the value checked below must
  // not depend on it.
  qzDestroyArray(empty);
  EXPECT_EQ(none.kind, ValueMeta::KIND_EMPTY);
  EXPECT_EQ(none.type, type);
  EXPECT_FALSE(none.hasPayload());
  EXPECT_TRUE(none.isManaged());

  Var const a = valueObject(Size{1, 2}, "dravik.lang.view.geometry.Size");
  Var const b = valueObject(Size{3, 4}, "dravik.lang.view.geometry.Size");
  // Three objects with dimensions left open; the marshaler has to complete the array, and the
  // counter below shows that it does so exactly once.
  Var three = script::withOpenDimensions(script::objects({&a, &b, &a}));
  qzArray_tag* array = three.get();
  Value const first = marshaler.qzArrayToValue(array);
  EXPECT_EQ(three.get()->completions, 1);
  EXPECT_EQ(first.kind, ValueMeta::KIND_SINGLE);
  EXPECT_EQ(first.getValue<Size>(), (Size{1, 2}));
}

// A point holds one pair of numbers and a rectangle two, so reading the point as a rectangle would
// run past the end of the object.
TEST_F(ScriptingTest, AnObjectOfAnotherClassIsRefusedNotRead) {
  ValueMarshaler& marshaler = marshalerOf(package().datatype_Rect2D);
  Var const point = valueObject(Point2D{1, 2}, "dravik.lang.view.geometry.Point2D");
  Var const number = script::number(3);
  for (Var const* given : {&point, &number}) {
    qzArray_tag* array = given->get();
    EXPECT_EQ(raisedId([&] { marshaler.qzArrayToValue(array); }), "vx0:messages/CannotCastIncompatibleTypes");
  }
  Var const mixed = script::objects({&point});
  // The query only answers false, while the conversion below raises an error for the same array.
  EXPECT_FALSE(marshaler.isCorrectType(mixed.get()));
  EXPECT_EQ(raisedId([&] { marshaler.toUnmanagedSequenceValue(mixed.get()); }),
            "vx0:messages/CannotCastIncompatibleTypes");
}

// From (1,2), (0,5), (1,2) the sequence keeps three items in the given order, while the set keeps
// two in sorted order, (0,5) first.
TEST_F(ScriptingTest, UnmanagedSequencesKeepEveryItemAndSetsKeepTheFirstOfEqualOnes) {
  ValueMarshaler& marshaler = marshalerOf(package().datatype_Point2D);
  char const* const cls = "dravik.lang.view.geometry.Point2D";
  Var const p12 = valueObject(Point2D{1, 2}, cls);
  Var const p05 = valueObject(Point2D{0, 5}, cls);
  Var const again = valueObject(Point2D{1, 2}, cls);
  Var const array = script::objects({&p12, &p05, &again});

  Value const sequence = marshaler.toUnmanagedSequenceValue(array.get());
  EXPECT_EQ(sequence.kind, ValueMeta::KIND_SEQUENCE);
  EXPECT_FALSE(sequence.isManaged());
  EXPECT_NE(sequence.extractor, nullptr);
  // Fatal, because the next line dereferences the payload. It also pins the payload type: a vector
  // here and an ordered set below.
  ASSERT_NE(sequence.payloadAs<std::vector<Point2D>>(), nullptr);
  EXPECT_EQ(*sequence.payloadAs<std::vector<Point2D>>(), (std::vector<Point2D>{{1, 2}, {0, 5}, {1, 2}}));

  Value const set = marshaler.toUnmanagedSetValue(array.get());
  EXPECT_EQ(set.kind, ValueMeta::KIND_SET);
  EXPECT_FALSE(set.isManaged());
  EXPECT_NE(set.extractor, nullptr);
  ASSERT_NE(set.payloadAs<std::set<Point2D>>(), nullptr);
  EXPECT_EQ(*set.payloadAs<std::set<Point2D>>(), (std::set<Point2D>{{0, 5}, {1, 2}}));

  // And back: a sequence value becomes one array of objects in order.
  Var const back(marshaler.toQzArray(sequence));
  ASSERT_EQ(back.count(), 3u);
  EXPECT_EQ(*static_cast<Point2D*>(back.get()->objects[1]->query(zelt::internal::makeInterned(cls))), (Point2D{0, 5}));
}

// The first check compares the text; the one after it compares the two pointers, so the name must
// stay in the same storage from call to call.
TEST(CachedClassName, IsTheValueTypesQualifiedNameEveryTime) {
  char const* const first = vx::zero::qi::cachedClassName<Color>();
  EXPECT_STREQ(first, "dravik.lang.view.style.Color");
  EXPECT_EQ(vx::zero::qi::cachedClassName<Color>(), first);
  EXPECT_STREQ(vx::zero::qi::cachedClassName<Rect2D>(), "dravik.lang.view.geometry.Rect2D");
}

// Junk text makes an element constructor raise InvalidValue, but a value class ignores it and
// yields zeros, whether or not the call is made with an instance.
TEST_F(ScriptingTest, ValueClassesConstructZeroedValuesWhateverTheInputs) {
  Var const junk = script::chars("ignored");
  for (bool withInstance : {true, false}) {
    SCOPED_TRACE(withInstance);
    Var const color = script::construct("dravik.lang.view.style.Color", {junk.get()}, withInstance);
    auto* held = static_cast<Color*>(color.query("dravik.lang.view.style.Color"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(*held, (Color{0, 0, 0, 0}));
  }
  // Read before the class members are asked for, since that request may register further types.
  // The count need not grow, but it must not fall.
  std::size_t const before = zelt::factory::detail::initStringDataTypesCount();
  auto& members = script::classNamed("dravik.lang.view.geometry.Rect2D").members();
  EXPECT_GE(zelt::factory::detail::initStringDataTypesCount(), before);
  EXPECT_EQ(members.superclasses().size(), 0u);
  // The constructor comes first in the method list under the short class name, while its signature
  // gives the full name as the output type.
  EXPECT_EQ(std::string(members.methods().front()->getName()), "Rect2D");
  EXPECT_EQ(members.methods().front()->getSignature()->outputType, "dravik.lang.view.geometry.Rect2D");
}

// One worker's endless round: colours to host objects and back, many times through each
// marshaler that the registry answers while it has one (the library's exit handlers take it
// back), so that the exit finds the worker between a look-up and its last use. Any error or a
// wrong value ends the process with a failing code.
[[noreturn]] void marshalForever(std::atomic<int>& rounds) {
  try {
    vx::zero::meta::Type const type(package().datatype_Color);
    for (;;) {
      if (ValueMarshaler* marshaler = TypeMarshalerRegistrar::find(type)) {
        for (int use = 0; use < 64; ++use) {
          Color const colour{double(use), 0.5, 0, 1};
          Var const object(marshaler->valueToQzArray(values::makeSingleValue<Color>(type, colour)));
          qzArray_tag* array = object.get();
          if (object.className() != "dravik.lang.view.style.Color" ||
              !(marshaler->qzArrayToValue(array).getValue<Color>() == colour))
            std::_Exit(4);
        }
      }
      rounds.fetch_add(1, std::memory_order_release);
    }
  } catch (std::exception const& raised) {
    std::fprintf(stderr, "worker failed: %s\n", raised.what());
  } catch (...) {
    std::fprintf(stderr, "worker failed\n");
  }
  std::_Exit(3);
}

// Exit with threads still marshalling: main returns once every worker has finished a round, and
// the library's exit handlers take the marshalers back while the workers go on.
using MarshalerExitDeathTest = ScriptingTest;
TEST_F(MarshalerExitDeathTest, ThreadsStillMarshallingWhenMainReturnsUseNothingFreed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr int kWorkers = 4;
        static std::atomic<int> rounds[kWorkers] = {};  // trivially destroyed: read until the end
        // The host defines a package's classes on their first look-up, which is for one thread
        // at a time: the colour class is looked up here first.
        ASSERT_NE(zelt::COSClass::find(zelt::internal::makeInterned("dravik.lang.view.style.Color")), nullptr);
        for (auto& counted : rounds) std::thread(marshalForever, std::ref(counted)).detach();
        for (auto& counted : rounds)
          while (counted.load(std::memory_order_acquire) < 2) std::this_thread::yield();
        std::fprintf(stderr, "workers running;");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "workers running;");
}

}  // namespace
}  // namespace scripting_test
