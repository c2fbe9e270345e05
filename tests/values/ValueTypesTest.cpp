// The value types: equality, three-way comparison and ordering (with the NaN and signed-zero
// rules), setters, and the exact hash values that stored data and hashed collections rely on.
#include "metamodel/values/ValueTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using dravik::lang::view::geometry::Point2D;
using dravik::lang::view::geometry::Rect2D;
using dravik::lang::view::geometry::Size;
using dravik::lang::view::style::Color;

namespace {

// A quiet NaN compares false with everything, itself included, so a field holding it makes `==`
// false while neither side is less or greater.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// One pair with its expected results. `equal` is stated apart from the comparison results because
// the two can disagree: a pair with a NaN in the same field is unequal and yet compares as 0.
template <class T>
struct ComparisonCase {
  char const* name;
  T a;
  T b;
  bool equal;     // a == b
  // Exact results, -1, 0 or 1, since they are checked with EXPECT_EQ and not by sign.
  int aAgainstB;  // a.compareWith(b)
  int bAgainstA;  // b.compareWith(a)
};

// Checks each pair in both directions, so a comparison that is right one way round but not its
// mirror image fails. Callers must spell out T, because it cannot be deduced from a braced list.
template <class T>
void checkComparisons(std::vector<ComparisonCase<T>> const& cases) {
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
    EXPECT_EQ(c.a.compareWith(c.b), c.aAgainstB);
    EXPECT_EQ(c.b.compareWith(c.a), c.bAgainstA);
    // `<` has to mean "compareWith is negative" and nothing else. For a tie both lines expect
    // false, which is what makes ordered containers treat the pair as one value.
    EXPECT_EQ(c.a < c.b, c.aAgainstB < 0);
    EXPECT_EQ(c.b < c.a, c.bAgainstA < 0);
  }
}

}  // namespace

TEST(ValueTypes, Point2DComparisonsFollowIeeeAndTieOnNaN) {
  // X is compared first and Y is reached when X ties. For {NaN, 1} against {5, 2} the NaN is
  // neither less nor greater than 5, so Y decides with 1 < 2 and the result is -1.
  checkComparisons<Point2D>({
      {"equal", {1, 2}, {1, 2}, true, 0, 0},
      {"X decides", {1, 9}, {2, 0}, false, -1, 1},
      {"Y decides", {1, 2}, {1, 3}, false, -1, 1},
      {"signed zeros are equal", {-0.0, 3}, {0.0, 3}, true, 0, 0},
      {"NaN is unequal yet ties", {1, notANumber}, {1, notANumber}, false, 0, 0},
      {"a NaN X ties and Y decides", {notANumber, 1}, {5, 2}, false, -1, 1},
      {"infinities order", {-infinity, 0}, {infinity, 0}, false, -1, 1},
  });
  // The same object stands on both sides, so an equality that returned early on identical
  // addresses would fail here.
  Point2D const withNaN{1, notANumber};
  EXPECT_FALSE(withNaN == withNaN);
  EXPECT_TRUE(withNaN != withNaN);
  EXPECT_EQ(withNaN.compareWith(withNaN), 0);
}

TEST(ValueTypes, SizeColorAndRect2DCompareFieldsInDeclarationOrder) {
  // {1, 5} against {2, 0} gives -1 although 5 > 0, because Height is not looked at once Width
  // differs.
  checkComparisons<Size>({
      {"Width decides", {1, 5}, {2, 0}, false, -1, 1},
      {"negative sizes order", {-2, 1}, {-2, -1}, false, 1, -1},
  });
  // The fields count in the order Red, Green, Blue, Alpha. {0, 9, 9, 9} is less than {1, 0, 0, 0}
  // on Red alone, while Alpha matters after three ties: 1 > 0.5 gives 1.
  checkComparisons<Color>({
      {"Alpha decides", {1, 0, 0, 1}, {1, 0, 0, 0.5}, false, 1, -1},
      {"Red before the rest", {0, 9, 9, 9}, {1, 0, 0, 0}, false, -1, 1},
      {"NaN Blue ties, Alpha decides", {0, 0, notANumber, 1}, {0, 0, 7, 2}, false, -1, 1},
      {"equal", {0.1, 0.2, 0.3, 1}, {0.1, 0.2, 0.3, 1}, true, 0, 0},
  });
  // In the NaN case X ties because of the NaN and Y ties with 0 against 0, so all of Location ties
  // and Size decides: Width 5 > 1 gives 1.
  checkComparisons<Rect2D>({
      {"Location before Size", {{0, 9}, {1, 1}}, {{1, 0}, {0, 0}}, false, -1, 1},
      {"Size decides", {{1, 1}, {2, 1}}, {{1, 1}, {2, 3}}, false, -1, 1},
      {"NaN in Location ties, Size decides", {{notANumber, 0}, {5, 5}}, {{1, 0}, {1, 1}}, false, 1, -1},
      {"equal", {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, true, 0, 0},
      {"signed zeros are equal", {{-0.0, 0}, {0, -0.0}}, {{0, 0}, {0, 0}}, true, 0, 0},
  });
}

TEST(ValueTypes, OrderedSetsKeepTheFirstOfTiedValues) {
  // {NaN, 1} ties with {2, 1} in both directions, so a set treats them as duplicates.
  std::set<Point2D> points;
  // Which value survives depends on the order of insertion: with {2, 1} inserted first, {NaN, 1}
  // would be the one turned away.
  EXPECT_TRUE(points.insert({notANumber, 1}).second);
  EXPECT_FALSE(points.insert({2, 1}).second);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_TRUE(std::isnan(points.begin()->X));
}

// The expected hashes are literals, not computed here, so a changed algorithm fails even if it
// still agrees with equality.
TEST(ValueTypes, HashesAreTheFixedValuesStoredDataReliesOn) {
  struct HashCase {
    char const* name;
    std::uint64_t actual;
    std::uint64_t expected;
  };
  std::hash<Point2D> const point;
  std::hash<Size> const size;
  std::hash<Rect2D> const rect;
  std::hash<Color> const color;
  // Negative zeros share the hash of zeros because they compare equal. {1, 0} and {0, 1} differ,
  // so the position of a field enters the hash.
  HashCase const cases[] = {
      {"Point2D zeros", point({0, 0}), 0xcb34c5ae03d8f098ULL},
      {"Point2D negative zeros", point({-0.0, -0.0}), 0xcb34c5ae03d8f098ULL},
      {"Size zeros", size({0, -0.0}), 0xcb34c5ae03d8f098ULL},
      {"Color zeros", color({0, 0, 0, 0}), 0x012e45bc31e44e70ULL},
      {"Rect2D zeros", rect({}), 0x9f10747eaa612a38ULL},
      {"Point2D {1, 0}", point({1, 0}), 0xdb781c816c0ffc9eULL},
      {"Point2D {0, 1}", point({0, 1}), 0x0512127909c7fb1eULL},
      {"double 1.0", dravik::lang::view::values::hashDouble(1.0), 0x7461a4504ece7b9bULL},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected) << std::hex << c.actual;
  }
}

TEST(ValueTypes, HashesAgreeWithEqualityAndWithTheStandardDoubleHash) {
  EXPECT_EQ(std::hash<Point2D>{}({-0.0, 3}), std::hash<Point2D>{}({0.0, 3}));
  // A rectangle's hash is built from its parts, starting at 0 and combining Location first, then
  // Size. Swapping the two steps would change the stored values.
  EXPECT_EQ(std::hash<Rect2D>{}({{1, 2}, {3, 4}}),
            vx::zero::hashCombine(vx::zero::hashCombine(0, std::hash<Point2D>{}({1, 2})), std::hash<Size>{}({3, 4})));
  // The values of std::hash<double> are chosen by the standard library, so this agreement holds
  // for the library that the tests are built with.
  for (double d : {0.0, -0.0, 1.0, -2.5, 1e300, infinity, notANumber}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(dravik::lang::view::values::hashDouble(d), std::hash<double>{}(d));
  }
  // A NaN is hashed by its bits: the same NaN always hashes alike.
  EXPECT_EQ(std::hash<Point2D>{}({notANumber, 1}), std::hash<Point2D>{}({notANumber, 1}));
}

TEST(ValueTypes, SettersChainAndStoreAnyDoubleUnchanged) {
  Point2D p;
  // Comparing addresses shows that the setters return the object itself. A setter returning a copy
  // would leave Y unset in p.
  EXPECT_EQ(&p.setX(2.5).setY(4), &p);
  EXPECT_EQ(p, (Point2D{2.5, 4}));

  Color c;
  // Nothing is clamped or rejected: a colour channel may hold a NaN, an infinity or a negative
  // number.
  c.setRed(notANumber).setGreen(infinity).setBlue(-infinity).setAlpha(-3);
  EXPECT_TRUE(std::isnan(c.Red));
  EXPECT_EQ(c.Green, infinity);
  EXPECT_EQ(c.Blue, -infinity);
  EXPECT_EQ(c.Alpha, -3);

  Rect2D r;
  r.setLocation({1, 2}).setSize({-3, 4});
  EXPECT_EQ(r.Location, (Point2D{1, 2}));
  EXPECT_EQ(r.Size, (Size{-3, 4}));

  EXPECT_EQ(Rect2D{}, (Rect2D{{0, 0}, {0, 0}}));
  EXPECT_EQ(Color{}, (Color{0, 0, 0, 0}));
  // `==` cannot tell -0.0 from 0.0, so the sign bit is what shows that the default is positive
  // zero.
  EXPECT_FALSE(std::signbit(Size{}.Width));
}
