// Scripts constructing elements of every concrete class: the decision over init structure and
// UUID, the refusals (nothing is created), the binding to the object under construction and the
// element reference it holds until the host releases the object; and "StaticMetaClass".
#include "tests/scripting/ScriptingTestSupport.h"

#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/string_generator.hpp>

#include "elements/BlockView.h"
#include "elements/Style.h"

namespace scripting_test {
namespace {

// The tests construct elements through the script helpers and then judge the framework side: live
// element counts, reference counts and the number of bindings. A model wrapped as a script object
// goes in as the first constructor input, and what follows it decides between creation and
// refusal. For a refused construction the error id tells which check stopped it, and the live
// count shows that no element was left behind. Tests that compare reference counts across a
// release first take a handle of their own, so that the element outlives the script object being
// dropped.
char const* const concreteClasses[] = {
    "dravik.lang.view.BlockView",      "dravik.lang.view.GraphView",   "dravik.lang.view.JunctionView",
    "dravik.lang.view.NetworkView",    "dravik.lang.view.PortView",    "dravik.lang.view.SegmentView",
    "dravik.lang.view.TerminatorView", "dravik.lang.view.style.Style",
};

// Each row gives a name, the inputs after the model, whether an element is created, and whether it
// must carry the given UUID. One init structure and one UUID are accepted in either order, so
// "uuid, struct" creates just as "struct, uuid" does. A second input of the same kind is refused,
// and so is a structure of two elements.
std::vector<DecisionCase> const decisions = {
    {"model", {}, true, false},
    {"model, struct", {Input::Struct}, true, false},
    {"model, uuid", {Input::Uuid}, true, true},
    {"model, struct, uuid", {Input::Struct, Input::Uuid}, true, true},
    {"model, uuid, struct", {Input::Uuid, Input::Struct}, true, true},
    {"model, uuid, uuid", {Input::Uuid, Input::OtherUuid}, false, false},
    {"model, struct, struct", {Input::Struct, Input::Struct}, false, false},
    {"model, two-element struct", {Input::TwoElementStruct}, false, false},
    {"model, junk text", {Input::Junk}, false, false},
};

// Runs the nine decisions against each of the eight classes, 72 constructions in all, and takes
// every created element through its release as well.
TEST_F(ScriptingTest, EveryConcreteClassConstructsByTheDecisionTable) {
  Var const model = modelObject();
  for (char const* cls : concreteClasses) {
    for (DecisionCase const& c : decisions) {
      SCOPED_TRACE(std::string(cls) + " with " + c.name);
      // A fresh model per case, so that a given UUID is free each time.
      vx::zero::Model const fresh = vx::zero::Model::create();
      // Bound before the binding count is read below, so the later difference of one belongs to
      // the element alone.
      Var const freshObject(vx::zero::qi::bindModel(fresh));
      std::vector<Var> extra;
      // The list keeps plain pointers while freshObject and extra own the arrays, so both must
      // stay alive until the construct call is over. It also relies on an array keeping its
      // address when extra grows and moves its entries.
      std::vector<qzArray_tag*> inputs{freshObject.get()};
      for (Input kind : c.inputs) inputs.push_back(extra.emplace_back(input(kind)).get());

      std::size_t const bindingsBefore = script::bindings();
      if (!c.creates) {
        EXPECT_EQ(raisedId([&] { script::construct(cls, inputs); }), "vx0:messages/InvalidValue");
        // Zero rather than an unchanged count, because the model is new in this case and nothing
        // was created in it before the call.
        EXPECT_EQ(fresh->liveElementCount(), 0u);
        EXPECT_EQ(script::bindings(), bindingsBefore);
        continue;
      }
      Var object = script::construct(cls, inputs);
      vx::zero::ModelElementImpl* element = elementOf(object);
      ASSERT_NE(element, nullptr);
      EXPECT_EQ(object.className(), cls);
      EXPECT_EQ(element->getMetaClass()->getQualifiedNameNarrow(), cls);
      EXPECT_EQ(element->getModel(), fresh);
      EXPECT_EQ(fresh->liveElementCount(), 1u);
      EXPECT_NE(element->getUuid(), boost::uuids::nil_uuid());
      // Without a given UUID the element only has to have some identity that is not nil; with one,
      // it has to be exactly the value parsed from the same text.
      if (c.withUuid) {
        EXPECT_EQ(element->getUuid(), boost::uuids::string_generator()(uuidText));
      }
      // The binding holds one reference until the object goes.
      vx::zero::ModelElement const held(element);
      // Read while both the binding and held refer to the element. If those were the only two, the
      // count would be 2 here and 1 after the release; without held, the last check would read an
      // element that may already be gone.
      int const count = element->refCount();
      EXPECT_EQ(script::bindings(), bindingsBefore + 1);
      // Assigning an empty Var lets go of the host object, which is what makes the host release
      // the instance.
      object = Var();
      EXPECT_EQ(element->refCount(), count - 1);
      EXPECT_EQ(script::bindings(), bindingsBefore);
    }
  }
}

// Reads the properties back from the element itself rather than through the script, so that a
// value which never reached the builder cannot go unnoticed.
TEST_F(ScriptingTest, AnInitStructureFillsTheBuilder) {
  Var const model = modelObject();
  // The field values are temporaries that end with this statement, so the structure must not
  // depend on them afterwards.
  Var const init = script::structure({{"Rotation", script::number(90).get()}, {"Mirror", script::logical(true).get()}});
  Var const object = script::construct("dravik.lang.view.BlockView", {model.get(), init.get()});
  // The cast gives null for an element of any other class, which the assertion catches before the
  // getters are used.
  auto* element = dynamic_cast<dravik::lang::view::BlockView::Impl*>(elementOf(object));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->getRotation(), 90.0);
  EXPECT_TRUE(element->getMirror());
}

// Covers a property whose type is a value class: the structure carries a script object, and the
// element must end up with an equal rectangle.
TEST_F(ScriptingTest, AValueObjectInTheInitStructureReachesTheBuilderThroughItsMarshaler) {
  Var const model = modelObject();
  dravik::lang::view::geometry::Rect2D const rect{{1, 2}, {30, 40}};
  // Constructed without inputs and then overwritten in place through the pointer that query
  // returns, so no script-side setter is involved.
  Var const rectObject = script::construct("dravik.lang.view.geometry.Rect2D", {});
  *static_cast<dravik::lang::view::geometry::Rect2D*>(rectObject.query("dravik.lang.view.geometry.Rect2D")) = rect;
  Var const init = script::structure({{"Rect", rectObject.get()}});
  Var const object = script::construct("dravik.lang.view.BlockView", {model.get(), init.get()});
  auto* element = dynamic_cast<dravik::lang::view::BlockView::Impl*>(elementOf(object));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->getRect(), rect);

  // A field the class does not have, or one of the wrong kind, fails before anything is created.
  Var const unknown = script::structure({{"NoSuchProperty", script::number(1).get()}});
  // The field name is right here and only the value is wrong: a number where a rectangle object is
  // expected.
  Var const wrongKind = script::structure({{"Rect", script::number(1).get()}});
  for (Var const* bad : {&unknown, &wrongKind})
    EXPECT_THROW(script::construct("dravik.lang.view.BlockView", {model.get(), bad->get()}), vx::zero::FrameworkError);
  // The one element is the block created above; the two failed constructions added nothing to it.
  EXPECT_EQ(m_model->liveElementCount(), 1u);
}

// Hex digits may be of either case, but the hyphens are required and braces are not allowed.
// Boost's string generator by itself also accepts the braced and the unhyphenated form, so parsing
// with it alone would not keep this rule. An input that is not text yields no value instead of
// raising an error.
TEST(ExtractUuid, ReadsOnlyTheCanonicalTextForm) {
  struct Case {
    Var value;
    bool yields;
  };
  Case const cases[] = {
      {script::chars("123e4567-e89b-42d3-a456-426614174000"), true},
      {script::chars("123E4567-E89B-42D3-A456-426614174000"), true},
      {script::chars("{123e4567-e89b-42d3-a456-426614174000}"), false},
      {script::chars("123e4567e89b42d3a456426614174000"), false},
      {script::chars("123e4567-e89b-42d3-a456-42661417400g"), false},
      {script::chars(""), false},
      {script::number(5), false},
      {script::structure({}), false},
  };
  for (Case const& c : cases) EXPECT_EQ(vx::zero::qi::detail::extractUuid(c.value.get()).has_value(), c.yields);
  // A null array is a valid argument and gives an empty result.
  EXPECT_FALSE(vx::zero::qi::detail::extractUuid(nullptr));
}

// Four unusable first inputs lead to the same error: none at all, an empty array, a number, and an
// element that is not a model.
TEST_F(ScriptingTest, AConstructorWithoutAUsableModelCreatesNothing) {
  Var const model = modelObject();
  vx::zero::Model const other = vx::zero::Model::create();
  Var const empty = script::emptyArray();
  Var const number = script::number(1);
  // This style is a real element in the fixture's model, which is why the final live count is 1
  // and not 0.
  Var const notAModel = script::construct("dravik.lang.view.style.Style", {model.get()});
  char const* const noModel = "vx0:messages/CannotCreateWithoutModel";
  EXPECT_EQ(raisedId([&] { script::construct("dravik.lang.view.BlockView", {}); }), noModel);
  // The model test comes first: the junk second input is never read.
  Var const junk = script::chars("junk");
  // With a usable model the junk text would raise InvalidValue, as the decision table shows, so
  // the id tells which check ran first.
  EXPECT_EQ(raisedId([&] { script::construct("dravik.lang.view.BlockView", {empty.get(), junk.get()}); }), noModel);
  EXPECT_EQ(raisedId([&] { script::construct("dravik.lang.view.BlockView", {number.get()}); }), noModel);
  EXPECT_EQ(raisedId([&] { script::construct("dravik.lang.view.BlockView", {notAModel.get()}); }), noModel);
  EXPECT_EQ(m_model->liveElementCount(), 1u);  // only the style
}

// Replaces the registration of BlockView by one without a builder factory, tries to construct with
// and without an init structure, and puts the old registration back.
TEST_F(ScriptingTest, AClassWithoutABuilderRaisesInvalidValueAndCreatesNothing) {
  auto* registry = vx::zero::meta::MetaRegistry::getInstance();
  vx::zero::meta::Type const type(dravik::lang::view::BlockView::metaClass());
  // Used again after the registry entry has been overwritten, so it has to go on holding the old
  // factories.
  auto const registration = registry->getRegistration(type);
  ASSERT_TRUE(registration);
  registry->registerType(type, registration->collectionFactory, nullptr);
  Var const model = modelObject();
  Var const init = script::structure({});
  for (std::vector<qzArray_tag*> const& inputs :
       {std::vector<qzArray_tag*>{model.get()}, std::vector<qzArray_tag*>{model.get(), init.get()}}) {
    EXPECT_EQ(raisedId([&] { script::construct("dravik.lang.view.BlockView", inputs); }), "vx0:messages/InvalidValue");
  }
  // The registry is shared by the whole process, and later tests construct BlockView too, so this
  // has to run. The checks above are non-fatal: a mismatch is recorded and control still gets
  // here.
  registry->registerType(type, registration->collectionFactory, registration->builderFactory);
  EXPECT_EQ(m_model->liveElementCount(), 0u);
}

// Covers a handle to a live element, the same handle after destruction, an empty handle and a null
// plain pointer.
TEST(SelfValidation, RefusesAnEmptyOrDestroyedHandle) {
  vx::zero::Model const model = vx::zero::Model::create();
  dravik::lang::view::BlockView element = dravik::lang::view::BlockView::create(model, boost::uuids::nil_uuid());
  EXPECT_NO_THROW(zelt::factory::impl::validateSelfPointer(element));
  // The handle is not reset by this, so a test for null alone would still accept it; the state of
  // the element has to be looked at.
  element->destroy();
  EXPECT_EQ(raisedId([&] { zelt::factory::impl::validateSelfPointer(element); }), "zelt/InvalidSelf");
  EXPECT_EQ(raisedId([&] { zelt::factory::impl::validateSelfPointer(dravik::lang::view::BlockView()); }),
            "zelt/InvalidSelf");
  EXPECT_EQ(raisedId([&] { zelt::factory::impl::validateSelfPointer(static_cast<int*>(nullptr)); }),
            "zelt/InvalidSelf");
}

TEST_F(ScriptingTest, AbstractClassesHaveNoConstructor) {
  Var const model = modelObject();
  for (char const* cls : {"dravik.lang.view.Connectible", "dravik.lang.view.SegmentEndView"}) {
    EXPECT_EQ(raisedId([&] { script::construct(cls, {model.get()}); }), "zelt/AbstractClass");
    // The short name starts after the last dot. In "dravik.lang.view.Connectible" that dot is at
    // index 16, so the lookup is for "Connectible", the name a constructor would have.
    EXPECT_EQ(script::findMethod(cls, cls + std::string(cls).rfind('.') + 1), nullptr);
  }
}

// The metaclass is bound once however often it is asked for: a second call adds no reference and
// returns the same host object.
TEST_F(ScriptingTest, StaticMetaClassBindsTheMetaClassOnce) {
  std::vector<char const*> classes(std::begin(concreteClasses), std::end(concreteClasses));
  // The two abstract classes refuse construction but still answer StaticMetaClass, so they join
  // the list here.
  classes.insert(classes.end(), {"dravik.lang.view.Connectible", "dravik.lang.view.SegmentEndView"});
  for (char const* cls : classes) {
    SCOPED_TRACE(cls);
    auto* registry = vx::zero::meta::MetaRegistry::getInstance();
    auto const metaClass = vx::zero::handle_cast<vx::zero::meta::Class>(
        vx::zero::ModelElement(registry->getType(vx::zero::toUtf16(cls)).get()));
    ASSERT_TRUE(metaClass);
    // Includes the reference held by the local handle, which also keeps the metaclass alive for
    // the last comparison.
    int const count = metaClass->refCount();
    script::CallResult first = script::callStatic(cls, "StaticMetaClass");
    ASSERT_EQ(first.outputs.size(), 1u);
    EXPECT_EQ(first.outputs[0].className(), "vx.zero.meta.Class");
    EXPECT_EQ(first.outputs[0].query("vx.zero.meta.Class"), static_cast<vx::zero::ModelElementImpl*>(metaClass.get()));
    EXPECT_EQ(metaClass->refCount(), count + 1);
    script::CallResult second = script::callStatic(cls, "StaticMetaClass");
    // Still one above the start, not two, because the second call finds the existing binding.
    EXPECT_EQ(metaClass->refCount(), count + 1);
    EXPECT_EQ(second.outputs[0].object(), first.outputs[0].object());
    // Both results hold the same host object, so the count is compared with its starting value
    // only after both are cleared.
    first = {};
    second = {};
    EXPECT_EQ(metaClass->refCount(), count);
    // Asked for no output: one output is reported and nothing is bound.
    script::CallResult none = script::callStatic(cls, "StaticMetaClass", 0);
    EXPECT_EQ(none.nlhs, 1);
    EXPECT_EQ(metaClass->refCount(), count);
  }
}

// Calls the release hook directly, as the host would, and repeats it. With only the binding and
// held as owners the count goes from 2 to 1; a second decrement would destroy the element while
// held still points to it.
TEST_F(ScriptingTest, ReleasingAnInstanceWhoseBindingIsGoneDropsNoReference) {
  Var const model = modelObject();
  Var object = script::construct("dravik.lang.view.BlockView", {model.get()});
  vx::zero::ModelElementImpl* element = elementOf(object);
  vx::zero::ModelElement const held(element);
  int const count = element->refCount();
  auto* info = script::classNamed("dravik.lang.view.BlockView").info();
  info->releaseInstance(element);  // drops the binding and its reference
  EXPECT_EQ(element->refCount(), count - 1);
  info->releaseInstance(element);  // no binding any more: nothing
  info->releaseInstance(nullptr);
  EXPECT_EQ(element->refCount(), count - 1);
  object = Var();  // the host's own release finds no binding either
  EXPECT_EQ(element->refCount(), count - 1);
}

}  // namespace
}  // namespace scripting_test
