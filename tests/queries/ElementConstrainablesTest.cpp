// The query terms of the view element classes: each class's Constrainables holds its terms in
// member order, on the package's properties, one reference each for its lifetime; the static
// getters build one term per property on first use, hold one reference, and keep it through exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "elements/BlockView.h"
#include "elements/Connectible.h"
#include "elements/GraphView.h"
#include "elements/JunctionView.h"
#include "elements/NetworkView.h"
#include "elements/PortView.h"
#include "elements/SegmentEndView.h"
#include "elements/SegmentView.h"
#include "elements/Style.h"
#include "elements/TerminatorView.h"

namespace {

using namespace dravik::lang::view;
using vx::zero::ModelElement;
using vx::zero::meta::Property;
namespace query = vx::zero::query;
using queries::AttributeTerm;
using queries::RelationTerm;

// Adds nothing to its base; the tests need only a query object to pass in and to recognise again
// by its address.
struct Query : query::AbstractQuery {};

MetaPackageDravik_lang_view& package() { return *MetaPackageDravik_lang_view::getInstance(); }

// One term as a Constrainables holds it: where it lies and the property it names.
struct HeldTerm {
  // Shown through SCOPED_TRACE, so that a failure inside the loop tells which term it concerns.
  char const* name;
  // Untyped, so that terms of different classes can be compared by position within one object.
  void const* address;
  // A reference and not a handle of its own, so that describing a term does not disturb the
  // reference counts being checked. It must not be used after the object holding the term is gone.
  Property const& property;
  // Refers to the package's own member, so it stays usable after the described object is
  // destroyed.
  Property const& expected;
};

// Turns terms of different template types into one record type that fits in a vector. The term
// must come in by reference, since the address of a copy would say nothing about its place in the
// object.
template <class Term>
HeldTerm held(char const* name, Term const& term, Property const& expected) {
  return {name, &term, term.getProperty(), expected};
}

// Checks the member order and the properties of the terms, and that the object's construction
// took exactly one reference per property and its destruction gives each back.
template <class Constrainables, class Describe>
void expectTerms(Describe&& describe) {
  Query query;
  // These handles are filled before the baseline is read, so whatever they add to the counts is
  // part of every figure compared.
  std::vector<Property> properties;
  std::vector<int> before;
  {
    // A first object serves only to learn which properties to watch. It is destroyed at the end of
    // this block, before the baseline is taken; otherwise its own references would be counted in.
    Constrainables probe(query, Constrainables::Owner::metaClass(), query::SearchClassMatchMode::ExactClass);
    for (HeldTerm const& term : describe(probe)) properties.push_back(term.expected);
  }
  // The baseline, indexed like the list from describe, which must therefore return its terms in
  // the same order on both calls.
  for (Property const& p : properties) before.push_back(p->refCount());
  {
    Constrainables constrainables(query, Constrainables::Owner::metaClass(), query::SearchClassMatchMode::ExactClass);
    std::vector<HeldTerm> const terms = describe(constrainables);
    // Starting from the object's own address also requires the first term to lie beyond the
    // object's start. For BlockView the chain is object, mirror, rotation, style and so on, each
    // address strictly above the last.
    void const* previous = &constrainables;
    for (std::size_t i = 0; i < terms.size(); ++i) {
      SCOPED_TRACE(terms[i].name);
      EXPECT_TRUE(terms[i].expected) << "the package has the property";
      EXPECT_EQ(terms[i].property, terms[i].expected);
      EXPECT_LT(previous, terms[i].address) << "member order";
      previous = terms[i].address;
      // Each property may appear only once in a list: two terms on the same one would give before
      // + 2.
      EXPECT_EQ(properties[i]->refCount(), before[i] + 1);
    }
  }
  // The second object is gone here, so each count must be back at its baseline; a higher one means
  // a reference was kept, a lower one that too many were released.
  for (std::size_t i = 0; i < properties.size(); ++i) EXPECT_EQ(properties[i]->refCount(), before[i]);
}

// Gives a Constrainables class the handle class it belongs to, for the checks above.
template <class Handle>
struct Of : Handle::Constrainables {
  using Owner = Handle;
  using Handle::Constrainables::Constrainables;
};

// Each lambda takes the handle's own Constrainables, to which the Of object converts as its base,
// so the addresses recorded still lie inside the object under test. The order of each list is the
// member order being demanded, so reordering members means reordering the list too.
TEST(ElementConstrainables, HoldTheirTermsInMemberOrderWithOneReferenceEach) {
  MetaPackageDravik_lang_view& p = package();
  expectTerms<Of<BlockView>>([&](BlockView::Constrainables const& c) {
    return std::vector<HeldTerm>{held("Mirror", c.mirror, p.property_BlockView_Mirror),
                                 held("Rotation", c.rotation, p.property_BlockView_Rotation),
                                 held("Style", c.style, p.property_BlockView_Style),
                                 held("GraphView", c.graphView, p.property_BlockView_GraphView),
                                 held("Block", c.block, p.property_BlockView_Block),
                                 held("PortViews", c.portViews, p.property_BlockView_PortViews)};
  });
  expectTerms<Of<GraphView>>([&](GraphView::Constrainables const& c) {
    return std::vector<HeldTerm>{held("Graph", c.graph, p.property_GraphView_Graph),
                                 held("BlockViews", c.blockViews, p.property_GraphView_BlockViews),
                                 held("NetworkViews", c.networkViews, p.property_GraphView_NetworkViews)};
  });
  // One term is the whole list, as the SegmentEndView part below it contributes none.
  expectTerms<Of<JunctionView>>([&](JunctionView::Constrainables const& c) {
    return std::vector<HeldTerm>{held("SegmentViews", c.segmentViews, p.property_JunctionView_SegmentViews)};
  });
  expectTerms<Of<NetworkView>>([&](NetworkView::Constrainables const& c) {
    return std::vector<HeldTerm>{held("Network", c.network, p.property_NetworkView_Network),
                                 held("GraphView", c.graphView, p.property_NetworkView_GraphView),
                                 held("SegmentViews", c.segmentViews, p.property_NetworkView_SegmentViews),
                                 held("SegmentEndViews", c.segmentEndViews, p.property_NetworkView_SegmentEndViews)};
  });
  expectTerms<Of<PortView>>([&](PortView::Constrainables const& c) {
    return std::vector<HeldTerm>{held("Port", c.port, p.property_PortView_Port),
                                 held("BlockView", c.blockView, p.property_PortView_BlockView),
                                 held("SegmentView", c.segmentView, p.property_PortView_SegmentView)};
  });
  expectTerms<Of<SegmentView>>([&](SegmentView::Constrainables const& c) {
    return std::vector<HeldTerm>{held("NetworkView", c.networkView, p.property_SegmentView_NetworkView),
                                 held("Connectibles", c.connectibles, p.property_SegmentView_Connectibles)};
  });
  expectTerms<Of<TerminatorView>>([&](TerminatorView::Constrainables const& c) {
    return std::vector<HeldTerm>{held("SegmentView", c.segmentView, p.property_TerminatorView_SegmentView)};
  });
}

TEST(ElementConstrainables, BuildOnTheirSuperclassAndAddOnlyTheirOwnTerms) {
  using Base = ModelElement::Constrainables;
  // The classes without terms of their own add nothing to their base.
  static_assert(sizeof(Connectible::Constrainables) == sizeof(Base));
  // Equal size shows that no data member was added; a term added to one of these classes would
  // stop the compilation here.
  static_assert(sizeof(SegmentEndView::Constrainables) == sizeof(Base));
  static_assert(sizeof(style::Style::Constrainables) == sizeof(Base));
  static_assert(std::is_base_of_v<Connectible::Constrainables, PortView::Constrainables>);
  static_assert(std::is_base_of_v<Connectible::Constrainables, SegmentEndView::Constrainables>);
  // std::is_base_of also accepts indirect bases, so together with the line above this puts
  // JunctionView under Connectible as well.
  static_assert(std::is_base_of_v<SegmentEndView::Constrainables, JunctionView::Constrainables>);
  static_assert(std::is_base_of_v<SegmentEndView::Constrainables, TerminatorView::Constrainables>);
  static_assert(!std::is_base_of_v<Connectible::Constrainables, BlockView::Constrainables>);
  static_assert(!std::is_base_of_v<Connectible::Constrainables, SegmentView::Constrainables>);

  // A many-valued and a single-valued property of the same element type share the term class;
  // so do two classes' terms of the same element type.
  static_assert(std::is_same_v<decltype(BlockView::Constrainables::portViews),
                               RelationTerm<PortView, query::InstanceAttachment> const>);
  // The type depends on the target element and the attachment only; whether a property holds one
  // value or many does not show in it. Since decltype of a member gives its declared type, const
  // is part of the comparison.
  static_assert(
      std::is_same_v<decltype(PortView::Constrainables::blockView), decltype(GraphView::Constrainables::blockViews)>);
  static_assert(
      std::is_same_v<decltype(BlockView::Constrainables::graphView), decltype(NetworkView::Constrainables::graphView)>);
  // Attribute terms are typed by the value, here bool and below double, where relation terms are
  // typed by the target element class.
  static_assert(std::is_same_v<decltype(BlockView::Constrainables::mirror),
                               AttributeTerm<bool, query::InstanceAttachment> const>);
  static_assert(std::is_same_v<decltype(BlockView::Constrainables::rotation),
                               AttributeTerm<double, query::InstanceAttachment> const>);
}

TEST(ElementConstrainables, TermsAreAttachedToTheObjectThatHoldsThem) {
  Query query;
  JunctionView::Constrainables junction(query, JunctionView::metaClass(), query::SearchClassMatchMode::ClassOrSubclass);
  // The attachment leads back to the very object that contains the term, so the check compares
  // addresses.
  EXPECT_EQ(junction.segmentViews.getAttachment().getConstrainables(), &junction);
  EXPECT_EQ(&junction.getQuery(), &query);
  EXPECT_EQ(junction.getSearchClass(), JunctionView::metaClass());
  EXPECT_EQ(junction.getMatchMode(), query::SearchClassMatchMode::ClassOrSubclass);
}

TEST(ElementConstrainables, ThePairConstructorSearchesTheClassItself) {
  Query query;
  // The pair carries a query and a mode but no class, so the constructor has to supply the class
  // itself; the checks below expect its own metaclass, the same one the package holds.
  PortView::Constrainables ports(query::QueryAndMode(query, query::SearchClassMatchMode::ExactClass));
  EXPECT_EQ(ports.getSearchClass(), PortView::metaClass());
  EXPECT_EQ(ports.getSearchClass(), package().class_PortView);
  EXPECT_EQ(&ports.getQuery(), &query);
  EXPECT_EQ(ports.getMatchMode(), query::SearchClassMatchMode::ExactClass);
  // The same must hold for a class without terms of its own, here with the other match mode.
  style::Style::Constrainables styles(query::QueryAndMode(query, query::SearchClassMatchMode::ClassOrSubclass));
  EXPECT_EQ(styles.getSearchClass(), package().class_Style);
}

TEST(StaticQueryTerms, EachGetterBuildsOneTermOnItsPropertyOnce) {
  MetaPackageDravik_lang_view& p = package();
  // Holds calls to make later and not their results: filling the table must not run a getter, or
  // the term would exist before its property's count is first read.
  struct Getter {
    char const* name;
    // The lambda returns std::ref because a plain return would deduce a Property by value, and the
    // reference this function hands out would then be bound to a temporary.
    std::function<Property const&()> property;  // the property of the getter's term
    std::function<void const*()> address;
    Property const& expected;
  };
// Builds the name by stringizing, so BlockView and mirror give "BlockView::mirror". The last field
// uses the local p, so the macro works only inside this test.
#define GETTER(Class, getter, member)                                                 \
  Getter{#Class "::" #getter, [] { return std::ref(Class::getter().getProperty()); }, \
         [] { return static_cast<void const*>(&Class::getter()); }, p.member}
  std::vector<Getter> const getters = {
      GETTER(BlockView, mirror, property_BlockView_Mirror),
      GETTER(BlockView, rotation, property_BlockView_Rotation),
      GETTER(BlockView, style, property_BlockView_Style),
      GETTER(BlockView, graphView, property_BlockView_GraphView),
      GETTER(BlockView, block, property_BlockView_Block),
      GETTER(BlockView, portViews, property_BlockView_PortViews),
      GETTER(GraphView, graph, property_GraphView_Graph),
      GETTER(GraphView, blockViews, property_GraphView_BlockViews),
      GETTER(GraphView, networkViews, property_GraphView_NetworkViews),
      GETTER(JunctionView, segmentViews, property_JunctionView_SegmentViews),
      GETTER(NetworkView, network, property_NetworkView_Network),
      GETTER(NetworkView, graphView, property_NetworkView_GraphView),
      GETTER(NetworkView, segmentViews, property_NetworkView_SegmentViews),
      GETTER(NetworkView, segmentEndViews, property_NetworkView_SegmentEndViews),
      GETTER(PortView, port, property_PortView_Port),
      GETTER(PortView, blockView, property_PortView_BlockView),
      GETTER(PortView, segmentView, property_PortView_SegmentView),
      GETTER(SegmentView, networkView, property_SegmentView_NetworkView),
      GETTER(SegmentView, connectibles, property_SegmentView_Connectibles),
      GETTER(TerminatorView, segmentView, property_TerminatorView_SegmentView),
  };
#undef GETTER
  for (Getter const& getter : getters) {
    SCOPED_TRACE(getter.name);
    // Stops the test on a missing property, since the next line dereferences it.
    ASSERT_TRUE(getter.expected);
    // Must come before the first call of the getter in this process; a term built earlier would
    // already be counted, and the expected rise by one would not happen.
    int const before = getter.expected->refCount();
    void const* const first = getter.address();
    EXPECT_EQ(getter.expected->refCount(), before + 1) << "one reference for the term";
    EXPECT_EQ(getter.address(), first) << "the same term on every call";
    // Checked again after the second call, which must not take another reference.
    EXPECT_EQ(getter.expected->refCount(), before + 1);
    EXPECT_EQ(getter.property(), getter.expected);
  }
  // Static terms differ from the members of a Constrainables in their attachment, which names the
  // class in place of an object. The getters return them by const reference, and decltype checks
  // that without calling them.
  static_assert(std::is_same_v<decltype(BlockView::style()),
                               RelationTerm<style::Style, query::MetaclassAttachment<BlockView>> const&>);
  static_assert(
      std::is_same_v<decltype(BlockView::mirror()), AttributeTerm<bool, query::MetaclassAttachment<BlockView>> const&>);
}

// An exit handler registered before the first call of a getter runs after everything that was
// made later is destroyed: the term must still stand, holding its reference.
int mirrorHeld;  // the mirror property's count while the term holds its reference

// Writes straight to descriptor 2, the stream a death test matches, so the text needs no flushing
// and no stream object while the process is exiting. The negation and cast silence the warning
// about an ignored result.
void say(char const* text) { (void)!write(2, text, std::char_traits<char>::length(text)); }

// Runs during exit. A destroyed term would have given its reference back and left the count one
// below mirrorHeld; the && then skips the getter, so the term is asked for its property only if
// the count still matches.
void afterTheTerm() {
  bool const held = package().property_BlockView_Mirror->refCount() == mirrorHeld &&
                    BlockView::mirror().getProperty() == package().property_BlockView_Mirror;
  say(held ? "term held;" : "term destroyed;");
}

TEST(StaticQueryTermsDeathTest, OutliveExitHandlersAndDestructorsOfStatics) {
  // A fresh process, whatever getters the other tests of this run have called.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit handlers and destructors of statics run in reverse order of registration, so a term with
  // an ordinary static destructor would be destroyed before afterTheTerm runs. The count is
  // recorded after the getter call, so that it includes the term's reference, and std::exit is
  // what sets the handlers going. Both the exit code 0 and the text "term held;" on standard error
  // are required.
  EXPECT_EXIT(
      {
        std::atexit(afterTheTerm);
        BlockView::mirror();
        mirrorHeld = package().property_BlockView_Mirror->refCount();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "term held;");
}

}  // namespace
