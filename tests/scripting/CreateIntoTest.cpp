// Scripts creating contained children with the createInto methods: the decision over init
// structure and UUID for every containment, the child placed in its owner and handed back under
// its own class with one element reference held by its binding, and the refusals, all before
// anything is created (an unusable owner, bad inputs, a proxy owner, the abstract segment ends).
#include "tests/scripting/ScriptingTestSupport.h"

#include <boost/uuid/string_generator.hpp>

#include "elements/BlockView.h"
#include "elements/Style.h"
#include "platform/vx0/ProxyId.h"

namespace scripting_test {
namespace {

// Each createInto call is judged from both ends: the child handed back to the script, and the
// container link, collection or style on the owner's side. The two tables feed one nested loop,
// five containments by eight input decisions, each on a model of its own. The flag many separates
// a collection, where the new child joins earlier ones, from a single slot, where it replaces what
// was there. For refusals the live count is read just before the call and must be the same after
// it, which shows that no child was created and then abandoned.
struct Containment {
  char const* owner;
  char const* method;
  char const* child;
  bool many;
};

// The method name after "createInto" must be the property name, since the loop derives the one
// from the other. BlockView stands on both sides, as an owner and as a child of GraphView.
Containment const containments[] = {
    {"dravik.lang.view.BlockView", "createIntoStyle", "dravik.lang.view.style.Style", false},
    {"dravik.lang.view.BlockView", "createIntoPortViews", "dravik.lang.view.PortView", true},
    {"dravik.lang.view.GraphView", "createIntoBlockViews", "dravik.lang.view.BlockView", true},
    {"dravik.lang.view.GraphView", "createIntoNetworkViews", "dravik.lang.view.NetworkView", true},
    {"dravik.lang.view.NetworkView", "createIntoSegmentViews", "dravik.lang.view.SegmentView", true},
};

// Stricter in order and looser in shape than construction: the structure must come before the
// UUID, so "uuid, struct" is refused here, while a two-element structure is accepted. The owner in
// the names is passed by the call helper and is not among the inputs.
std::vector<DecisionCase> const decisions = {
    {"owner", {}, true, false},
    {"owner, struct", {Input::Struct}, true, false},
    {"owner, two-element struct", {Input::TwoElementStruct}, true, false},
    {"owner, uuid", {Input::Uuid}, true, true},
    {"owner, struct, uuid", {Input::Struct, Input::Uuid}, true, true},
    {"owner, uuid, struct", {Input::Uuid, Input::Struct}, false, false},
    {"owner, struct, junk", {Input::Struct, Input::Junk}, false, false},
    {"owner, junk text", {Input::Junk}, false, false},
};

// Creates one child per accepted row and follows it from placement in the owner to the release of
// its binding.
TEST_F(ScriptingTest, EveryCreateIntoMethodCreatesAndPlacesByTheDecisionTable) {
  for (Containment const& c : containments) {
    for (DecisionCase const& d : decisions) {
      SCOPED_TRACE(std::string(c.method) + " with " + d.name);
      vx::zero::Model const model = vx::zero::Model::create();  // a given UUID is free each time
      Var const modelObject(vx::zero::qi::bindModel(model));
      Var const owner = script::construct(c.owner, {modelObject.get()});
      vx::zero::ModelElementImpl* const ownerImpl = elementOf(owner);
      std::vector<Var> extra;
      std::vector<qzArray_tag*> inputs;
      for (Input kind : d.inputs) inputs.push_back(extra.emplace_back(input(kind)).get());
      // An earlier child, so that "appended at the end" is seen.
      if (c.many) script::call(owner, c.method);
      // Counts the owner and, for a collection, the earlier child. An accepted call therefore
      // takes it from 2 to 3 for a collection and from 1 to 2 for a single slot.
      std::size_t const live = model->liveElementCount();

      if (!d.creates) {
        EXPECT_EQ(raisedId([&] { script::call(owner, c.method, inputs); }), "vx0:messages/InvalidValue");
        EXPECT_EQ(model->liveElementCount(), live);
        continue;
      }
      // The earlier child's result was discarded at the end of its own statement, so the increase
      // of one checked below is the new child's binding.
      std::size_t const bindingsBefore = script::bindings();
      script::CallResult result = script::call(owner, c.method, inputs);
      EXPECT_EQ(result.nlhs, 1);
      ASSERT_EQ(result.outputs.size(), 1u);
      // Refers into result and dangles once result is cleared below; from then on only childImpl
      // is used, which held keeps alive.
      Var const& child = result.outputs[0];
      vx::zero::ModelElementImpl* const childImpl = elementOf(child);
      ASSERT_NE(childImpl, nullptr);
      EXPECT_EQ(child.className(), c.child);
      EXPECT_EQ(childImpl->getModel(), model);
      EXPECT_EQ(childImpl->container(), ownerImpl);
      EXPECT_EQ(model->liveElementCount(), live + 1);
      if (d.withUuid) {
        EXPECT_EQ(childImpl->getUuid(), boost::uuids::string_generator()(uuidText));
      }
      if (c.many) {
        // Cuts off the ten characters of the prefix, so "createIntoPortViews" gives "PortViews".
        std::string const property = std::string(c.method).substr(std::string("createInto").size());
        Var const collection = script::get(owner, property);
        auto const* sequence =
            static_cast<vx::zero::ReferenceCollection const*>(collection.query(collection.className()));
        ASSERT_NE(sequence, nullptr);
        // Two are the earlier child and the new one; a method that replaced the content would
        // leave one.
        EXPECT_EQ(sequence->size(), 2u);
      }
      // The child's binding holds one reference until the script lets go of the child.
      EXPECT_EQ(script::bindings(), bindingsBefore + 1);
      vx::zero::ModelElement const held(childImpl);
      int const count = childImpl->refCount();
      result = {};
      EXPECT_EQ(childImpl->refCount(), count - 1);
    }
  }
}

// Neither className nor elementOf is applied to the result, because such a query could itself look
// up the child's class. The element is reached through the owner's style instead.
TEST_F(ScriptingTest, TheChildsBindingIsReleasedAlsoWhenItsClassWasNeverLookedUp) {
  Var const model = modelObject();
  Var const owner = script::construct("dravik.lang.view.BlockView", {model.get()});
  auto* block = dynamic_cast<dravik::lang::view::BlockView::Impl*>(elementOf(owner));
  script::CallResult result = script::call(owner, "createIntoStyle");
  // Keeps the style alive for the last check and is already included in the count taken next.
  vx::zero::ModelElement const style(block->getStyle().get());
  int const count = style->refCount();
  result = {};
  EXPECT_EQ(style->refCount(), count - 1);
}

// The second call asks for no output. The style must still be replaced, although no host object is
// made for it.
TEST_F(ScriptingTest, CreateIntoStyleReplacesTheStyleAndNeedsNoOutputSlot) {
  Var const model = modelObject();
  Var const owner = script::construct("dravik.lang.view.BlockView", {model.get()});
  auto* block = dynamic_cast<dravik::lang::view::BlockView::Impl*>(elementOf(owner));
  script::CallResult first = script::call(owner, "createIntoStyle");
  // A plain pointer, valid to the end because first still holds the old style's binding and with
  // it a reference. That is what allows its container to be read after the replacement.
  vx::zero::ModelElementImpl* const old = elementOf(first.outputs[0]);
  std::size_t const bindings = script::bindings();
  script::CallResult second = script::call(owner, "createIntoStyle", {}, 0);
  EXPECT_EQ(second.nlhs, 1);
  EXPECT_EQ(script::bindings(), bindings) << "nothing is announced without an output slot";
  ASSERT_TRUE(block->getStyle());
  EXPECT_NE(block->getStyle().get(), old);
  // The replaced style is detached from the block, not merely overwritten in its slot.
  EXPECT_EQ(old->container(), nullptr);
}

// The junk second input would raise InvalidValue if it were read, so the handle error shows that
// the owner is tested first. The raw call is used because the ordinary helper passes its object as
// the owner, while here the first input itself varies.
TEST_F(ScriptingTest, CreateIntoRefusesAnUnusableOwnerBeforeReadingAnythingElse) {
  Var const model = modelObject();
  Var const graphView = script::construct("dravik.lang.view.GraphView", {model.get()});
  Var const destroyed = script::construct("dravik.lang.view.BlockView", {model.get()});
  elementOf(destroyed)->destroy();
  Var const empty = script::emptyArray();
  Var const junk = script::chars("junk");
  // Read after the block has been destroyed, so that its removal does not disturb the comparison.
  std::size_t const live = m_model->liveElementCount();
  // In order: no object at all, an element of another class, and an object whose element no longer
  // lives.
  for (qzArray_tag* owner : {empty.get(), graphView.get(), destroyed.get()}) {
    EXPECT_EQ(raisedId([&] {
                script::callRaw("dravik.lang.view.BlockView", "createIntoStyle", {owner, junk.get()});
              }),
              "NAVLET:class/InvalidHandle");
  }
  EXPECT_EQ(raisedId([&] { script::callRaw("dravik.lang.view.BlockView", "createIntoPortViews", {}); }),
            "NAVLET:class/InvalidHandle");
  EXPECT_EQ(m_model->liveElementCount(), live);
}

// Covers one single slot and one collection. A child created before the owner refused the change
// would remain in the model without a container and show up as one more live element.
TEST_F(ScriptingTest, CreateIntoAProxyOwnerLeavesNoOrphanAndKeepsTheOwnersStyle) {
  Var const model = modelObject();
  Var const owner = script::construct("dravik.lang.view.BlockView", {model.get()});
  auto* block = dynamic_cast<dravik::lang::view::BlockView::Impl*>(elementOf(owner));
  // Has to come before the conversion, because the proxy refuses this very call afterwards.
  script::call(owner, "createIntoStyle", {}, 0);
  vx::zero::ModelElementImpl* const style = block->getStyle().get();
  m_model->convertToProxy(*block, vx::zero::ProxyId(vx::zero::ElementId{u"dravik.lang.view.BlockView", u"p"}));
  ASSERT_TRUE(block->isProxy());
  std::size_t const live = m_model->liveElementCount();
  for (char const* method : {"createIntoStyle", "createIntoPortViews"}) {
    EXPECT_EQ(raisedId([&] { script::call(owner, method); }), "vx0:messages/CannotModifyProxy") << method;
  }
  EXPECT_EQ(m_model->liveElementCount(), live);
  EXPECT_EQ(block->getStyle().get(), style);
}

// The same four input shapes succeed for each containment in the table, so the refusal here comes
// from the child's class and not from the inputs.
TEST_F(ScriptingTest, CreateIntoSegmentEndViewsHasNoBuilderForTheAbstractClass) {
  Var const model = modelObject();
  Var const owner = script::construct("dravik.lang.view.NetworkView", {model.get()});
  Var const structure = script::structure({});
  Var const uuid = script::chars(uuidText);
  std::size_t const live = m_model->liveElementCount();
  for (std::vector<qzArray_tag*> const& inputs :
       {std::vector<qzArray_tag*>{}, std::vector<qzArray_tag*>{uuid.get()}, std::vector<qzArray_tag*>{structure.get()},
        std::vector<qzArray_tag*>{structure.get(), uuid.get()}}) {
    EXPECT_EQ(raisedId([&] { script::call(owner, "createIntoSegmentEndViews", inputs); }), "vx0:messages/InvalidValue");
  }
  EXPECT_EQ(m_model->liveElementCount(), live);
}

}  // namespace
}  // namespace scripting_test
