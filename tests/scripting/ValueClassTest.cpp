// Scripts working with value objects: constructed zeroed, fields read and set as properties,
// nested values copied in and out, and the comparisons "eq", "ne" and "lt", which refuse a
// missing or foreign second operand.
#include "tests/scripting/ScriptingTestSupport.h"

#include <cmath>

#include "metamodel/values/ValueTypes.h"
#include "scripting/internal/HostNames.h"

namespace scripting_test {
namespace {

namespace geometry = dravik::lang::view::geometry;
namespace style = dravik::lang::view::style;

char const* const pointClass = "dravik.lang.view.geometry.Point2D";
char const* const rectClass = "dravik.lang.view.geometry.Rect2D";
char const* const sizeClass = "dravik.lang.view.geometry.Size";
char const* const colorClass = "dravik.lang.view.style.Color";

bool compare(Var const& a, char const* method, Var const& b) {
  script::CallResult result = script::call(a, method, {b.get()});
  EXPECT_EQ(result.nlhs, 1);
  return result.outputs.at(0).logical();
}

TEST_F(ScriptingTest, ValueObjectsStartZeroedAndTheirFieldsAreProperties) {
  struct Case {
    char const* cls;
    std::vector<char const*> fields;
  };
  Case const cases[] = {
      {pointClass, {"X", "Y"}},
      {sizeClass, {"Width", "Height"}},
      {colorClass, {"Red", "Green", "Blue", "Alpha"}},
  };
  Var const ignored = script::number(5);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.cls);
    Var const object = script::construct(c.cls, {ignored.get()});  // constructor inputs are not read
    double next = 1.5;
    for (char const* field : c.fields) {
      EXPECT_EQ(script::get(object, field).number(), 0.0) << field;
      script::set(object, field, script::number(next));
      next += 1.0;
    }
    next = 1.5;
    for (char const* field : c.fields) {
      EXPECT_EQ(script::get(object, field).number(), next) << field;
      next += 1.0;
    }
    EXPECT_EQ(script::findProperty(c.cls, c.fields[0])->getFlags(), 64u);
  }
}

TEST_F(ScriptingTest, ARectanglesLocationAndSizeAreCopiedInAndOut) {
  Var const rect = script::construct(rectClass, {});
  Var const point = script::construct(pointClass, {});
  Var const size = script::construct(sizeClass, {});
  script::set(point, "X", script::number(3));
  script::set(size, "Height", script::number(40));
  script::set(rect, "Location", point);
  script::set(rect, "Size", size);
  script::set(point, "X", script::number(100));  // after the set: the rectangle keeps its copy

  Var const location = script::get(rect, "Location");
  EXPECT_EQ(location.className(), pointClass);
  EXPECT_EQ(script::get(location, "X").number(), 3.0);
  script::set(location, "X", script::number(-1));  // a copy again: the rectangle is unchanged
  auto const* held = static_cast<geometry::Rect2D const*>(rect.query(rectClass));
  EXPECT_EQ(*held, (geometry::Rect2D{{3, 0}, {0, 40}}));
  EXPECT_EQ(script::get(script::get(rect, "Size"), "Height").number(), 40.0);

  // A value of another class, or none, is refused and the rectangle stays as it was.
  EXPECT_EQ(raisedId([&] { script::set(rect, "Location", size); }), "vx0:messages/InvalidValue");
  EXPECT_EQ(raisedId([&] { script::set(rect, "Size", script::emptyArray()); }), "vx0:messages/InvalidValue");
  EXPECT_EQ(*held, (geometry::Rect2D{{3, 0}, {0, 40}}));
}

TEST_F(ScriptingTest, ComparisonsFollowTheValueTypesOperators) {
  auto point = [](double x, double y) {
    Var object = script::construct(pointClass, {});
    script::set(object, "X", script::number(x));
    script::set(object, "Y", script::number(y));
    return object;
  };
  struct Case {
    double ax, ay, bx, by;
    bool eq, lt;
  };
  Case const cases[] = {
      {1, 2, 1, 2, true, false},
      {1, 2, 1, 3, false, true},
      {1, 2, 0, 9, false, false},  // X decides before Y
      {NAN, 0, NAN, 0, false, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " vs " << c.bx << "," << c.by);
    Var const a = point(c.ax, c.ay);
    Var const b = point(c.bx, c.by);
    EXPECT_EQ(compare(a, "eq", b), c.eq);
    EXPECT_EQ(compare(a, "ne", b), !c.eq);
    EXPECT_EQ(compare(a, "lt", b), c.lt);
  }
  // A point whose field is not a number is not equal to itself.
  Var const odd = point(NAN, 1);
  EXPECT_FALSE(compare(odd, "eq", odd));

  Var const colors[] = {script::construct(colorClass, {}), script::construct(colorClass, {})};
  EXPECT_TRUE(compare(colors[0], "eq", colors[1]));
  script::set(colors[1], "Alpha", script::number(1));
  EXPECT_TRUE(compare(colors[0], "lt", colors[1]));
}

TEST_F(ScriptingTest, AComparisonWithAMissingOrForeignOperandIsRefused) {
  Var const point = script::construct(pointClass, {});
  Var const size = script::construct(sizeClass, {});
  Var const empty = script::emptyArray();
  for (char const* method : {"eq", "ne", "lt"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(raisedId([&] { script::call(point, method, {size.get()}); }), "vx0:messages/InvalidValue");
    EXPECT_EQ(raisedId([&] { script::call(point, method, {empty.get()}); }), "vx0:messages/InvalidValue");
    EXPECT_EQ(raisedId([&] { script::call(point, method); }), "vx0:messages/InvalidValue");
    EXPECT_EQ(raisedId([&] { script::callRaw(pointClass, method, {size.get(), point.get()}); }), "zelt/InvalidSelf");
    // No output slot: nothing is stored, one output is reported.
    EXPECT_EQ(script::call(point, method, {point.get()}, 0).nlhs, 1);
  }
}

}  // namespace
}  // namespace scripting_test
