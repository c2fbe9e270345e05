// Builders: pending values and their bits, child builders and the children they make, the
// suppress flag, orchestrators, reuse of a builder, failed creations, and the builder factories
// registered with the metamodel.
#include <set>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

// The builders with their protected parts opened for the tests.
struct OpenBlockViewBuilder : view::BlockView::Builder {
  using Builder::Builder;
  // Gives access to the doSet, doAdd and doClear calls, which change a pending value without
  // touching the bit that says it was given.
  view::BlockViewImpl::BuilderImpl& part() { return ownPart(); }
  // Passes true for the suppress flag and a UUID chosen by the caller, which the public create
  // does not offer.
  ModelElement createSuppressed(boost::uuids::uuid const& uuid) { return doCreate(true, uuid); }
};
struct OpenStyleBuilder : view::style::Style::Builder {
  using Builder::Builder;
  view::style::StyleImpl::BuilderImpl& part() { return ownPart(); }
};

class Builders : public ElementFixture {
 public:
  // Boxes a plain value under the given type. The C++ type of the argument has to fit that type,
  // as 90.0 does for the real type and true for the boolean type.
  template <class V>
  Value single(meta::Type type, V value) {
    Value box{ValueMeta(std::move(type), ValueMeta::KIND_SINGLE)};
    box.setPayload(value);
    return box;
  }
  // Returned as the base class pointer because setOrAdd takes a reference to exactly that type and
  // empties it when it accepts the builder.
  std::unique_ptr<ModelElement::Builder> portBuilder() { return std::make_unique<view::PortView::Builder>(model); }
};

TEST_F(Builders, OnlyGivenValuesAreApplied) {
  OpenBlockViewBuilder builder(model);
  builder.part().doSetMirror(true);  // pending without its bit: never applied
  // Goes through setOrAdd, which stores the value and sets the property's bit; creation applies
  // the values whose bits are set.
  builder.setOrAdd(pkg.property_BlockView_Rotation, single(view::values::realType(), 90.0));
  EXPECT_EQ(builder.part().getRotation(), 90.0);
  EXPECT_FALSE(builder.part().getMirror());
  record();
  view::BlockView bv = as<view::BlockView>(builder.create({}));
  // Naming the element after its creation is early enough: the events are turned into text when
  // trace is called below, and by then the name is known.
  name(bv.get(), "bv");
  ASSERT_TRUE(bv);
  EXPECT_EQ(bv->getRect(), geometry::Rect2D{});
  EXPECT_FALSE(bv->getMirror());
  EXPECT_EQ(bv->getRotation(), 90.0);
  // Rotation is kept in a map keyed by the element, not in the element itself, so the entry is
  // looked up there directly.
  EXPECT_EQ(view::BlockViewImpl::sparse_Rotation.find(bv.get()), 90.0);
  EXPECT_FALSE(bv->hasStyle());
  std::vector<std::string> const order = trace({Kind::Modifying, Kind::Created});
  EXPECT_EQ(order, (std::vector<std::string>{"modifying(bv,3)", "created(bv)"}))
      << "the setter runs before the announcement";
}

TEST_F(Builders, RefusedValuesAndChildBuildersLeaveTheBuilderAsItWas) {
  view::BlockView::Builder builder(model);
  // A Size offered for the Rect property is refused by its type before the bit is set, so a later
  // create would not apply a half-stored value.
  EXPECT_EQ(raisedKey([&] {
              builder.setOrAdd(pkg.property_BlockView_Rect,
                               view::values::makeSingleValue(meta::Type(pkg.datatype_Size), geometry::Size{1, 2}));
            }),
            "CannotCastIncompatibleTypes");
  EXPECT_FALSE(builder.givenProperties().test(1));

  std::unique_ptr<ModelElement::Builder> styleChild = std::make_unique<view::style::Style::Builder>(model);
  // A child builder is moved out of the caller's pointer on acceptance only. A refusal must leave
  // the pointer filled, or the caller would lose the builder.
  EXPECT_EQ(raisedKey([&] { builder.setOrAdd(pkg.property_BlockView_PortViews, styleChild); }), "builder-property")
      << "a builder of another class goes on to the framework";
  EXPECT_TRUE(styleChild) << "and stays with the caller";
  EXPECT_FALSE(builder.givenProperties().test(5));
  EXPECT_EQ(raisedKey([&] { builder.setOrAdd(pkg.property_BlockView_GraphView, Value()); }), "builder-property")
      << "the container link is set by the container";

  view::PortView::Builder ports(model);
  // Location belongs to Connectible, the base class. Its part of the builder takes the value and
  // sets bit 1 in the same bit set that PortView's own properties use.
  ports.setOrAdd(pkg.property_Connectible_Location,
                 view::values::makeSingleValue(meta::Type(pkg.datatype_Point2D), geometry::Point2D{1, 2}));
  EXPECT_TRUE(ports.givenProperties().test(1)) << "taken by Connectible's part";
  EXPECT_EQ(raisedKey([&] { ports.setOrAdd(pkg.property_PortView_BlockView, Value()); }), "builder-property");
}

TEST_F(Builders, ChildBuildersMakeContainedChildrenAfterTheElement) {
  view::BlockView::Builder builder(model);
  // This child builder has no model of its own, yet its style ends up in bv and is undone along
  // with it.
  std::unique_ptr<ModelElement::Builder> styleChild = std::make_unique<view::style::Style::Builder>();  // no model
  builder.setOrAdd(pkg.property_BlockView_Style, styleChild);
  EXPECT_FALSE(styleChild) << "taken over";
  // For a many-valued property setOrAdd appends, so two calls give two port views, made in the
  // order of the calls.
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<ModelElement::Builder> port = portBuilder();
    builder.setOrAdd(pkg.property_BlockView_PortViews, port);
  }
  record();
  view::BlockView bv = as<view::BlockView>(builder.create({}));
  ASSERT_TRUE(bv);
  view::style::Style st = bv->getStyle();
  std::vector<view::PortView> const ports = bv->getPortViews()->contents();  // a copy: undo empties the live one
  ASSERT_TRUE(st);
  ASSERT_EQ(ports.size(), 2u);
  name(bv.get(), "bv");
  name(st.get(), "st");
  name(ports[0].get(), "p1");
  name(ports[1].get(), "p2");
  // The outer begin and commit enclose everything. In modifying(bv,4) the 4 is the index of Style,
  // set on the parent; in modifying(p1,3) the 3 is the port view's link back to its block view.
  // The element itself is created before its children because they need a container.
  EXPECT_EQ(trace({Kind::Created, Kind::Modifying, Kind::Begin, Kind::Commit}),
            (std::vector<std::string>{"begin", "created(bv)", "created(st)", "begin", "modifying(bv,4)", "commit",
                                      "created(p1)", "modifying(p1,3)", "created(p2)", "modifying(p2,3)", "commit"}))
      << "the style through setStyle, each port view through the collection's add and its upkeep";
  EXPECT_EQ(st->container(), bv.get());
  for (auto const& pv : ports) EXPECT_EQ(pv->getBlockView(), bv);
  // Four distinct ids, none of them nil, show that children get UUIDs of their own and do not
  // inherit the parent's.
  std::set<boost::uuids::uuid> const ids{bv->getUuid(), st->getUuid(), ports[0]->getUuid(), ports[1]->getUuid()};
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids.count(boost::uuids::uuid{}), 0u);
  // One undo is enough because the children's changes are nested in the parent's transaction; the
  // handles then test false because their elements are no longer alive.
  model->undo();
  EXPECT_FALSE(bv || st || ports[0]) << "one creation, undone as one";
}

TEST_F(Builders, ClearedChildBuildersAreNotMadeButTheCollectionIs) {
  OpenBlockViewBuilder builder(model);
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<ModelElement::Builder> port = portBuilder();
    builder.setOrAdd(pkg.property_BlockView_PortViews, port);
  }
  // Drops the pending child builders but not the bit. Creation goes by the bit, so the collection
  // is still made, with nothing in it.
  builder.part().doClearPortViews();
  EXPECT_TRUE(builder.givenProperties().test(5)) << "the bit stays";
  view::BlockView empty = as<view::BlockView>(builder.create({}));
  EXPECT_NE(empty->getPortViews(), nullptr);
  EXPECT_TRUE(empty->getPortViews()->empty());

  // doAddPortViews sets no bit itself; the child is used because the bit from the earlier setOrAdd
  // is still there.
  builder.part().doAddPortViews(portBuilder());
  view::BlockView one = as<view::BlockView>(builder.create({}));
  // One, not three: the two cleared builders do not come back when the builder is used again.
  EXPECT_EQ(one->getPortViews()->size(), 1u);
}

TEST_F(Builders, SuppressedCreationAnnouncesNothingAndMakesNoChildren) {
  OpenBlockViewBuilder builder(model);
  std::unique_ptr<ModelElement::Builder> styleChild = std::make_unique<view::style::Style::Builder>(model);
  builder.setOrAdd(pkg.property_BlockView_Style, styleChild);
  // Taken after the builders are set up and before the creation, so the comparison below covers
  // the creation alone.
  std::size_t const live = model->liveElementCount();
  // The style builder is pending and its bit is set, yet the suppress flag skips it, so the block
  // view comes back without a style.
  view::BlockView bv = as<view::BlockView>(builder.createSuppressed(ElementImpl::generateNewUuid()));
  ASSERT_NE(bv.get(), nullptr);
  EXPECT_FALSE(bv->isAlive()) << "constructed, not announced";
  EXPECT_FALSE(bv->hasStyle());
  EXPECT_EQ(model->liveElementCount(), live);
  EXPECT_FALSE(model->isInTransaction()) << "the local orchestrator was committed";
  EXPECT_EQ(builder.getOrchestrator(), nullptr);
}

TEST_F(Builders, AnOrchestratorGivesBackWhatItsBuilderMadeAndBuildersStayUsable) {
  view::BlockView::Builder builder(model);
  {
    // While an orchestrator set up by the caller is attached, the builder remembers what it made,
    // and a second create returns that element. Its scope has to end before the builder makes a
    // new one.
    ModelElement::Builder::Orchestrator orchestrator(builder);
    ModelElement const first = builder.create({});
    std::size_t const live = model->liveElementCount();
    EXPECT_EQ(builder.create({}), first) << "the element already made";
    EXPECT_EQ(model->liveElementCount(), live) << "nothing else was made";
    orchestrator.commit();
  }
  EXPECT_EQ(builder.getOrchestrator(), nullptr);
  // Without an outer orchestrator, create uses one of its own for the length of the call, so
  // nothing carries over to the next creation.
  ModelElement const second = builder.create({});
  ModelElement const third = builder.create({});
  EXPECT_NE(second, third) << "without an orchestrator each creation is a new element";
  EXPECT_TRUE(second->isAlive() && third->isAlive());
  EXPECT_EQ(builder.getOrchestrator(), nullptr) << "no orchestrator outlives its creation";
}

// A pending reference of another model fails the construction after a sparse value was set: the
// element is dropped whole, with its entry in the sparse map and every reference it took.
TEST_F(Builders, AFailedConstructionLeavesNothingBehind) {
  syntax::Block foreign = block("foreign", otherModel);
  // The baselines are read before the inner builder exists, since both the builder's pending value
  // and the half-made element take references to the foreign block.
  int const foreignReferences = foreign->refCount();
  std::size_t const mirrors = view::BlockViewImpl::sparse_Mirror.size();
  std::size_t const live = model->liveElementCount();
  std::size_t const undoable = model->undoDepth();
  {
    view::BlockView::Builder builder(model);
    // Mirror has index 2 and Block index 7. Values are applied in property order, so the sparse
    // entry for Mirror already exists when Block fails and has to be taken out again.
    builder.setOrAdd(pkg.property_BlockView_Mirror, single(view::values::booleanType(), true));
    builder.setOrAdd(pkg.property_BlockView_Block,
                     view::elements::makeElementValue(pkg.property_BlockView_Block, foreign));
    std::unique_ptr<ModelElement::Builder> port = portBuilder();
    builder.setOrAdd(pkg.property_BlockView_PortViews, port);
    // The port builder is pending as well, but the construction fails before any child is made, so
    // the live count does not move.
    EXPECT_EQ(raisedKey([&] { builder.create({}); }), "cross-model");
    EXPECT_EQ(view::BlockViewImpl::sparse_Mirror.size(), mirrors);
    EXPECT_EQ(model->liveElementCount(), live);
    EXPECT_EQ(model->undoDepth(), undoable);
    EXPECT_FALSE(model->isInTransaction());
  }
  // Checked after the inner scope has closed, because until then the builder still holds the
  // foreign block as its pending value.
  EXPECT_EQ(foreign->refCount(), foreignReferences) << "the builder and the dropped element released it";

  // A child builder of another model makes its child there, and the child cannot be contained
  // here: the child's creation is rolled back with the rest.
  view::BlockView::Builder builder(model);
  std::unique_ptr<ModelElement::Builder> foreignPort = std::make_unique<view::PortView::Builder>(otherModel);
  builder.setOrAdd(pkg.property_BlockView_PortViews, foreignPort);
  // This time the element itself is constructed and the failure comes later, when the child is to
  // be contained, so elements in two models have to be rolled back.
  EXPECT_EQ(raisedKey([&] { builder.create({}); }), "cross-model");
  EXPECT_EQ(model->liveElementCount(), live);
  EXPECT_EQ(otherModel->liveElementCount(), 1u) << "only the foreign block";
  EXPECT_FALSE(otherModel->isInTransaction());
}

TEST_F(Builders, PortViewReferencesGoThroughTheirSettersInPropertyOrder) {
  view::PortView::Builder builder(model);
  syntax::Port port = make<syntax::Port>("port");
  view::SegmentView segment = make<view::SegmentView>("segment");
  // Given in reverse, SegmentView with index 4 before Port with index 2. The trace shows 2 and
  // then 4, so the order of the setOrAdd calls does not matter.
  builder.setOrAdd(pkg.property_PortView_SegmentView, view::elements::makeElementValue(meta::Property(), segment));
  builder.setOrAdd(pkg.property_PortView_Port, view::elements::makeElementValue(meta::Property(), port));
  EXPECT_TRUE(builder.givenProperties().test(2) && builder.givenProperties().test(4));
  record();
  view::PortView pv = as<view::PortView>(builder.create({}));
  name(pv.get(), "pv");
  EXPECT_EQ(trace({Kind::Modifying, Kind::Created}),
            (std::vector<std::string>{"modifying(pv,2)", "modifying(pv,4)", "created(pv)"}));
  EXPECT_EQ(pv->getPort(), port);
  EXPECT_EQ(pv->getSegmentView(), segment);
}

TEST_F(Builders, StyleColoursAreTakenWithoutNotice) {
  OpenStyleBuilder builder(model);
  view::style::Color const red{1, 0, 0, 1};
  builder.setOrAdd(pkg.property_Style_Foreground, view::values::makeSingleValue(meta::Type(pkg.datatype_Color), red));
  builder.setOrAdd(pkg.property_Style_Background, view::values::makeSingleValue(meta::Type(pkg.datatype_Color), red));
  // Replaces the pending red with no colour. As bit 2 stays set, creation applies the empty value,
  // and the background ends up unset while the foreground keeps red.
  builder.part().doSetBackground(boost::none);
  EXPECT_TRUE(builder.givenProperties().test(2));
  record();
  view::style::Style st = as<view::style::Style>(builder.create({}));
  EXPECT_EQ(st->getForeground(), red);
  EXPECT_FALSE(st->getBackground()) << "set, then unset with its bit staying";
  // Unlike the rotation or the references above, colours given to a builder are applied without a
  // modifying event.
  EXPECT_EQ(trace({Kind::Modifying}), std::vector<std::string>{});
  EXPECT_EQ(raisedKey([&] {
              builder.setOrAdd(pkg.property_Style_Foreground,
                               view::values::makeSingleValue(meta::Type(pkg.datatype_Point2D), geometry::Point2D{}));
            }),
            "CannotCastIncompatibleTypes");
}

TEST_F(Builders, FactoriesAreRegisteredForTheConcreteClasses) {
  auto* registry = meta::MetaRegistry::getInstance();
  // A null factory marks a class that cannot be instantiated through a builder. The bits column is
  // the highest property index plus one, as indices start at 1: BlockView's highest is 7, which
  // gives 8.
  struct Row {
    meta::Class const* metaClass;
    meta::BuilderFactory factory;
    std::size_t bits;
  } const rows[] = {
      {&pkg.class_BlockView, &view::createBlockViewBuilder, 8},
      {&pkg.class_PortView, &view::createPortViewBuilder, 5},
      {&pkg.class_Style, &view::style::createStyleBuilder, 3},
      {&pkg.class_GraphView, &view::createGraphViewBuilder, 4},
      {&pkg.class_NetworkView, &view::createNetworkViewBuilder, 5},
      {&pkg.class_SegmentView, &view::createSegmentViewBuilder, 4},
      {&pkg.class_JunctionView, &view::createJunctionViewBuilder, 3},
      {&pkg.class_TerminatorView, &view::createTerminatorViewBuilder, 3},
      {&pkg.class_Connectible, nullptr, 0},
      {&pkg.class_SegmentEndView, nullptr, 0},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE((*row.metaClass)->getQualifiedNameNarrow());
    EXPECT_EQ(registry->getBuilderFactory(meta::Type(*row.metaClass)), row.factory);
    std::unique_ptr<ModelElement::Builder> builder = (*row.metaClass)->instantiateBuilder(model);
    // Stops the test at the first mismatch, as the lines below would call through a null builder.
    // For a class without a factory, null is the expected result and the loop moves on.
    ASSERT_EQ(builder != nullptr, row.factory != nullptr);
    if (!builder) continue;
    EXPECT_EQ(builder->getMetaClass(), *row.metaClass);
    EXPECT_EQ(builder->givenProperties().size(), row.bits);
    EXPECT_EQ(builder->getModel(), model);
    EXPECT_EQ(builder->create({})->getMetaClass(), *row.metaClass);
  }
  // The tokens are compared by address. A set drops duplicates, so its size equals the array's
  // only if all five differ.
  void const* const tokens[] = {view::BlockView::Uuid(), view::Connectible::Uuid(), view::SegmentEndView::Uuid(),
                                view::PortView::Uuid(), view::style::Style::Uuid()};
  EXPECT_EQ(std::set<void const*>(std::begin(tokens), std::end(tokens)).size(), std::size(tokens))
      << "each class has an identity token of its own";
}

}  // namespace
}  // namespace elements_test
