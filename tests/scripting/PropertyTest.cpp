// Scripts reading and writing element properties through the host: every row of the property
// table, on an object of its class, read and (when single-valued) set and read back, with the
// references that element and collection bindings hold; and the refusals that leave a property as
// it was (a value of another class, an empty value where one is needed, a destroyed self).
#include "tests/scripting/ScriptingTestSupport.h"

#include <boost/uuid/nil_generator.hpp>

#include "elements/BlockView.h"
#include "elements/GraphView.h"
#include "elements/Style.h"
#include "platform/syntax/syntax.h"
#include "scripting/internal/ElementWrappers.h"
#include "scripting/internal/HostNames.h"

namespace scripting_test {
namespace {

using dravik::lang::view::qi::PropertyKind;
namespace geometry = dravik::lang::view::geometry;
namespace style = dravik::lang::view::style;

// The trailing dot matters twice: newObject tests for this prefix and then cuts it off, so
// "dravik.lang.syntax.Block" has to leave exactly "Block".
std::string const syntaxPrefix = "dravik.lang.syntax.";

// A value object of a value class with its fields set through the value's own type.
template <class T>
Var valueObject(T const& value) {
  // The object is constructed without arguments and then overwritten natively, so no script-side
  // field setter takes part. The query returns an untyped pointer, so the class name and the cast
  // must both come from T.
  Var object = script::construct(vx::zero::qi::cachedClassName<T>(), {});
  *static_cast<T*>(object.query(vx::zero::qi::cachedClassName<T>())) = value;
  return object;
}

// Returns a copy of the value behind the object. An object of another class fails the expectation
// and yields a default T, so the test reports the mismatch and goes on instead of dereferencing
// null.
template <class T>
T valueOf(Var const& object) {
  auto const* value = static_cast<T const*>(object.query(vx::zero::qi::cachedClassName<T>()));
  EXPECT_NE(value, nullptr) << object.className();
  return value ? *value : T{};
}

class PropertyTest : public ScriptingTest {
 protected:
  // The base SetUp resets the host and initialises the library, so the syntax classes are
  // registered after it. The four names are the ones newObject can create natively.
  void SetUp() override {
    ScriptingTest::SetUp();
    for (char const* name : {"Block", "Graph", "Network", "Port"})
      vx::zero::qi::registerElementHostClass(syntaxPrefix + name, vx::zero::qi::modelElementHostClass);
  }

  // A new object of the class in the test's model; the abstract Connectible is made as a port view.
  Var newObject(std::string const& cls) {
    // A starts-with test: rfind from position 0 can match only at position 0. Syntax classes are
    // created natively and then bound, while view classes go through their script constructor.
    if (cls.rfind(syntaxPrefix, 0) == 0) {
      namespace syntax = dravik::lang::syntax;
      std::string const name = cls.substr(syntaxPrefix.size());
      auto const nil = boost::uuids::nil_uuid();
      // The cast on the Port arm gives it and the Network arm a common pointer type. A name other
      // than Block, Graph or Port falls through to Network, so another syntax class needs an arm
      // here as well as an entry in SetUp.
      vx::zero::ModelElementImpl* const element =
          name == "Block"   ? static_cast<vx::zero::ModelElementImpl*>(syntax::Block::create(m_model, nil).get())
          : name == "Graph" ? syntax::Graph::create(m_model, nil).get()
          : name == "Port"  ? static_cast<vx::zero::ModelElementImpl*>(syntax::Port::create(m_model, nil).get())
                            : syntax::Network::create(m_model, nil).get();
      return Var(vx::zero::qi::bindElement(element, cls));
    }
    // The local keeps the model's host object alive while its raw pointer is passed to the
    // constructor.
    Var const model = modelObject();
    return script::construct(cls == "dravik.lang.view.Connectible" ? "dravik.lang.view.PortView" : cls, {model.get()});
  }
};

// The table drives the test, so a new row is covered without a change here as long as newObject
// can make its owner and, for an element property, its type. A new property kind needs its own
// case in the switch.
TEST_F(PropertyTest, EveryPropertyOfEveryClassReadsAndSetsThroughTheHost) {
  for (auto const& entry : dravik::lang::view::qi::propertyTable()) {
    std::string const owner = qi::hostNameOf(entry.owner());
    SCOPED_TRACE(owner + "." + entry.name);
    // Each row gets a fresh object, so the defaults checked below cannot be disturbed by what an
    // earlier row set.
    Var const self = newObject(owner);
    std::string const type = entry.typeName();
    switch (entry.kind) {
      case PropertyKind::Bool:
        EXPECT_FALSE(script::get(self, entry.name).logical());
        script::set(self, entry.name, script::logical(true));
        EXPECT_TRUE(script::get(self, entry.name).logical());
        break;
      case PropertyKind::Double:
        // Negative and fractional, so a lost sign or a truncation would show; -2.5 is exact in
        // binary, so plain equality is enough.
        script::set(self, entry.name, script::number(-2.5));
        EXPECT_EQ(script::get(self, entry.name).number(), -2.5);
        break;
      case PropertyKind::Value: {
        // Fatal on purpose: with a third value type, isRect would be false and the value would
        // wrongly be handled as a point.
        ASSERT_TRUE(type == "dravik.lang.view.geometry.Rect2D" || type == "dravik.lang.view.geometry.Point2D");
        bool const isRect = type == "dravik.lang.view.geometry.Rect2D";
        geometry::Rect2D const rect{{1, 2}, {30, 40}};
        geometry::Point2D const point{7, -8};
        Var const given = isRect ? valueObject(rect) : valueObject(point);
        script::set(self, entry.name, given);
        Var read = script::get(self, entry.name);
        EXPECT_EQ(read.className(), type);
        // The object read is a copy: changing it leaves the element as it was.
        if (isRect) {
          EXPECT_EQ(valueOf<geometry::Rect2D>(read), rect);
          // Location.X goes from 1 to 99 in the object that was read. If the getter handed out the
          // element's own storage, the next read would return 99 instead of 1.
          static_cast<geometry::Rect2D*>(read.query(type))->Location.X = 99;
          EXPECT_EQ(valueOf<geometry::Rect2D>(script::get(self, entry.name)), rect);
        } else {
          EXPECT_EQ(valueOf<geometry::Point2D>(read), point);
          static_cast<geometry::Point2D*>(given.query(type))->X = 99;  // the set copied the value
          EXPECT_EQ(valueOf<geometry::Point2D>(script::get(self, entry.name)), point);
        }
        break;
      }
      case PropertyKind::Element: {
        Var const value = newObject(type);
        vx::zero::ModelElementImpl* const impl = elementOf(value);
        script::set(self, entry.name, value);
        // Taken after the set, so a reference the property itself may hold is already counted, and
        // while value still binds the element. The two reads below must leave exactly this number.
        int const count = impl->refCount();
        {
          Var const first = script::get(self, entry.name);
          Var const second = script::get(self, entry.name);
          EXPECT_EQ(first.object(), value.object()) << "the element's own host object";
          EXPECT_EQ(first.className(), value.className());
          EXPECT_EQ(impl->refCount(), count) << "an existing binding adds no reference";
        }
        // Only an empty value clears.
        script::set(self, entry.name, script::emptyArray());
        EXPECT_EQ(script::get(self, entry.name).count(), 0u);
        break;
      }
      case PropertyKind::Collection:
      case PropertyKind::PrimitiveCollection: {
        // Here the count watched is that of the owner, not of a value as in the element case.
        vx::zero::ModelElementImpl* const impl = elementOf(self);
        int const count = impl->refCount();
        {
          Var const collection = script::get(self, entry.name);
          EXPECT_EQ(collection.className(),
                    entry.kind == PropertyKind::Collection ? "vx.zero.Sequence" : "vx.zero.PrimitiveSequence");
          // The first read creates the binding and adds one reference. The second read finds the
          // same host object and must not add another, so the count stays at count + 1 with two
          // variables alive.
          EXPECT_EQ(impl->refCount(), count + 1) << "the collection's binding holds its owner";
          Var const again = script::get(self, entry.name);
          EXPECT_EQ(again.object(), collection.object());
          EXPECT_EQ(impl->refCount(), count + 1);
        }
        // Both variables ended with the block above, so the binding is gone and has given its
        // reference back.
        EXPECT_EQ(impl->refCount(), count);
        // The empty array that clears an element property is refused here, because a collection
        // property cannot be assigned at all.
        EXPECT_EQ(raisedId([&] { script::set(self, entry.name, script::emptyArray()); }), "zelt/ReadOnlyProperty");
        break;
      }
      case PropertyKind::OptionalColor: {
        EXPECT_EQ(type, "dravik.lang.view.style.Color");
        // An unset colour reads as an empty array that still has the colour class, so a script can
        // tell it from a colour whose fields are all zero.
        Var unset = script::get(self, entry.name);
        EXPECT_EQ(unset.className(), type);
        EXPECT_EQ(unset.count(), 0u);
        style::Color const color{0.1, 0.2, 0.3, 1.0};
        script::set(self, entry.name, valueObject(color));
        EXPECT_EQ(valueOf<style::Color>(script::get(self, entry.name)), color);
        script::set(self, entry.name, script::emptyArray());
        EXPECT_EQ(script::get(self, entry.name).count(), 0u);
        break;
      }
    }
  }
}

// Style, Rect and Foreground are given known values first, so a refused set that cleared or partly
// wrote one of them would show in the comparisons at the end.
TEST_F(PropertyTest, AValueOfTheWrongKindIsRefusedAndChangesNothing) {
  Var const blockView = newObject("dravik.lang.view.BlockView");
  Var const graphView = newObject("dravik.lang.view.GraphView");
  Var const styleObject = newObject("dravik.lang.view.style.Style");
  // The implementations are kept so that the final state can be read natively, without relying on
  // the host getters.
  auto* block = dynamic_cast<dravik::lang::view::BlockView::Impl*>(elementOf(blockView));
  auto* styleImpl = dynamic_cast<style::Style::Impl*>(elementOf(styleObject));
  geometry::Rect2D const rect{{1, 2}, {3, 4}};
  style::Color const color{1, 0, 0, 1};
  script::set(blockView, "Style", styleObject);
  script::set(blockView, "Rect", valueObject(rect));
  script::set(styleObject, "Foreground", valueObject(color));

  struct Case {
    Var const* self;
    char const* property;
    Var value;
  };
  // No row gives Foreground or Style an empty value, because for those two it is a valid way to
  // clear them; for Rect it must be refused.
  Case const cases[] = {
      {&blockView, "Style", script::share(graphView)},  // an element of another class
      {&blockView, "Style", script::number(1)},         // no object at all
      {&blockView, "Rect", script::emptyArray()},       // a value type has no empty value
      {&blockView, "Rect", valueObject(geometry::Point2D{5, 6})},
      {&styleObject, "Foreground", valueObject(geometry::Point2D{5, 6})},
      {&styleObject, "Foreground", script::share(graphView)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " = " + c.value.className());
    EXPECT_EQ(raisedId([&] { script::set(*c.self, c.property, c.value); }), "vx0:messages/InvalidValue");
  }
  // Compared once after all the refusals: the same style element, not an equal one, and the colour
  // must be both present and unchanged.
  EXPECT_EQ(block->getStyle().get(), styleImpl);
  EXPECT_EQ(block->getRect(), rect);
  EXPECT_TRUE(styleImpl->getForeground() == boost::optional<style::Color>(color));
}

TEST_F(PropertyTest, ADestroyedOrForeignSelfIsRefusedBeforeTheElementIsTouched) {
  Var const blockView = newObject("dravik.lang.view.BlockView");
  Var const graphView = newObject("dravik.lang.view.GraphView");
  // The host object outlives the element it stands for, so each later access has to notice the
  // destruction and raise.
  elementOf(blockView)->destroy();
  EXPECT_EQ(raisedId([&] { script::get(blockView, "Rotation"); }), "zelt/InvalidSelf");
  EXPECT_EQ(raisedId([&] { script::set(blockView, "Rotation", script::number(1)); }), "zelt/InvalidSelf");
  // A getter of one class handed the object of another.
  auto* getter = script::findProperty("dravik.lang.view.BlockView", "Style")->getGetter();
  // Calling the getter directly lets the test hand it an object that does not belong to its class.
  // A null object is refused with the same id.
  EXPECT_EQ(raisedId([&] { getter->get(graphView.object()); }), "zelt/InvalidSelf");
  EXPECT_EQ(raisedId([&] { getter->getReferencedInterfaces(nullptr); }), "zelt/InvalidSelf");
}

}  // namespace
}  // namespace scripting_test
