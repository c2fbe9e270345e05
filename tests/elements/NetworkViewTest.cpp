// NetworkView: the eager, unique SegmentViews beside the lazy SegmentEndViews that has no
// opposite and may list a child twice, its container link in a graph view, and its builder.
#include "ElementTestSupport.h"

namespace elements_test {
namespace {

class NetworkViews : public ElementFixture {
 public:
  view::NetworkView networkView(std::string const& name) { return make<view::NetworkView>(name); }
};

TEST_F(NetworkViews, TheEagerCollectionAsksNothingAndTheLazyOneAsksTheDataSource) {
  view::NetworkView nv = networkView("nv");
  auto source = useDataSource();
  // The counter only grows, so the order of these checks matters: the expected 0, 0 and 1 hold
  // because hasSegmentEndViews comes last. Called earlier, it would leave 1 where 0 is expected.
  EXPECT_FALSE(nv->hasSegmentViews());
  EXPECT_TRUE(nv->getSegmentViews()->empty());
  EXPECT_FALSE(nv->hasPropertyValue(pkg.property_NetworkView_SegmentViews, Tag::PUBLIC_ACCESS));
  EXPECT_EQ(source->hasValuesCount(), 0);
  // The in-memory tag is what keeps this question about the lazy collection away from the data
  // source. Without a tag, hasSegmentEndViews below does ask it.
  EXPECT_FALSE(nv->hasPropertyValue(pkg.property_NetworkView_SegmentEndViews, Tag::IN_MEMORY_ONLY));
  EXPECT_EQ(source->hasValuesCount(), 0);
  EXPECT_FALSE(nv->hasSegmentEndViews());
  EXPECT_EQ(source->hasValuesCount(), 1);

  // Unique against duplicates.
  view::SegmentView segment = make<view::SegmentView>("segment");
  view::JunctionView junction = make<view::JunctionView>("junction");
  // Both collections get the same treatment, one child added twice, so the sizes 1 and 2 show how
  // each of them handles a repeated element.
  nv->getSegmentViewsMutable()->collectionAddElement(segment);
  nv->getSegmentViewsMutable()->collectionAddElement(segment);
  nv->getSegmentEndViewsMutable()->collectionAddElement(junction);
  nv->getSegmentEndViewsMutable()->collectionAddElement(junction);
  EXPECT_EQ(nv->getSegmentViews()->size(), 1u);
  EXPECT_EQ(nv->getSegmentEndViews()->size(), 2u);
  EXPECT_EQ(segment->getNetworkView(), nv) << "through the opposite";
  EXPECT_EQ(junction->container(), nv.get()) << "through the framework: no property points back";
  EXPECT_EQ(junction->containmentFeature(), pkg.property_NetworkView_SegmentEndViews);

  // On a proxy the getter refuses, the reflective read of the eager collection does not.
  makeProxyFor(ModelElement(nv.get()), ModelElement(networkView("elsewhere").get()));
  // Turning nv into a proxy has to come last, because getSegmentViews refuses from then on and the
  // checks above need it.
  EXPECT_EQ(raisedKey([&] { nv->getSegmentViews(); }), "CannotModifyProxy");
  EXPECT_EQ(raisedKey([&] { nv->getPropertyValue(pkg.property_NetworkView_SegmentViews, Tag::IN_MEMORY_ONLY); }), "");
}

// A child listed twice in SegmentEndViews keeps its container link while either entry is left,
// leaves the list whole when it moves to another network view, and is destroyed once.
TEST_F(NetworkViews, AChildListedTwiceIsContainedOnceAndDestroyedOnce) {
  view::NetworkView nv = networkView("nv"), other = networkView("other");
  view::JunctionView junction = make<view::JunctionView>("junction");
  auto* ends = nv->getSegmentEndViewsMutable();
  ends->collectionAddElement(junction);
  ends->collectionAddElement(junction);
  // One of the two entries goes, 2 to 1, and the child stays listed at index 0.
  ends->eraseRange(0, 1);
  EXPECT_EQ(ends->size(), 1u);
  EXPECT_EQ(junction->container(), nv.get()) << "still listed";
  // The list holds the child twice again, at 0 and 1. Taking out index 1 first leaves a valid
  // index 0, and the container link may fall only with that second removal.
  ends->collectionAddElement(junction);
  ends->removeAtHelper(1);
  EXPECT_EQ(junction->container(), nv.get());
  ends->removeAtHelper(0);
  EXPECT_TRUE(junction->isTopLevel()) << "its last entry went";

  ends->collectionAddElement(junction);
  ends->collectionAddElement(junction);
  // Adding the child elsewhere is a move. Both entries in ends have to go, or the first network
  // view would list a child whose container is the other one.
  other->getSegmentEndViewsMutable()->collectionAddElement(junction);
  EXPECT_TRUE(ends->empty()) << "no entry stays behind for a child contained elsewhere";
  EXPECT_EQ(junction->container(), other.get());

  auto* otherEnds = other->getSegmentEndViewsMutable();
  // With two entries for one child, a destruction that worked entry by entry would trace
  // destroyed(junction) twice. The trace below has it once, before its container.
  otherEnds->collectionAddElement(junction);
  record();
  destroy(other.get());
  EXPECT_EQ(trace({Kind::Destroyed}), (std::vector<std::string>{"destroyed(junction)", "destroyed(other)"}));
  model->undo();
  // The undo brings back the duplicate as well, so the size is 2 and not 1. The handle tests true
  // again because its element is alive again.
  EXPECT_EQ(otherEnds->size(), 2u);
  EXPECT_TRUE(junction && junction->container() == other.get());
}

TEST_F(NetworkViews, TheContainerLinkFollowsTheGraphViewsCollection) {
  view::NetworkView nv = networkView("nv");
  view::GraphView gv = make<view::GraphView>("gv"), next = make<view::GraphView>("next");
  // Setting the single-valued side is enough: gv's collection lists nv without being touched here.
  nv->setGraphView(gv);
  EXPECT_EQ(gv->getNetworkViews()->contents(), std::vector<view::NetworkView>{nv});
  record();
  nv->setGraphView(gv);
  EXPECT_TRUE(trace().empty()) << "unchanged: no transaction";
  {
    Transaction transaction = model->beginTransaction(false);
    nv->setGraphView(next);
    // The old value is read from the storage of the running transaction, so it is asked for before
    // the commit.
    Value const old =
        model->getTransactionStorage(*nv)->getOldValue(pkg.property_NetworkView_GraphView, Tag::PUBLIC_ACCESS);
    EXPECT_EQ(old.getValue<view::GraphView>(), gv);
    transaction.commit();
  }
  // A move has two ends to keep in step: gv loses the entry as nv points to next, and the undo
  // reverses both.
  EXPECT_TRUE(gv->getNetworkViews()->empty());
  EXPECT_EQ(nv->getGraphView(), next);
  model->undo();
  EXPECT_EQ(nv->getGraphView(), gv);
  EXPECT_TRUE(next->getNetworkViews()->empty());

  // The old value of a network view that was top level is the empty value of the property's type.
  view::NetworkView loose = networkView("loose");
  Transaction transaction = model->beginTransaction(false);
  loose->setGraphView(gv);
  Value const old =
      model->getTransactionStorage(*loose)->getOldValue(pkg.property_NetworkView_GraphView, Tag::PUBLIC_ACCESS);
  EXPECT_EQ(old.type, meta::Type(pkg.class_GraphView));
  EXPECT_EQ(old.getValue<view::GraphView>(), view::GraphView());
  transaction.commit();
  // A boxed block view is refused for a property that holds a graph view, and the link set above
  // survives the refusal.
  EXPECT_EQ(raisedKey([&] {
              loose->setPropertyValue(pkg.property_NetworkView_GraphView,
                                      view::elements::makeElementValue(meta::Property(), blockView("b")),
                                      Tag::PUBLIC_ACCESS);
            }),
            "CannotCastIncompatibleTypes");
  EXPECT_EQ(loose->getGraphView(), gv);
}

TEST_F(NetworkViews, ABuilderMakesSegmentsBeforeSegmentEndsAndLeavesTheContainerToTheFramework) {
  view::NetworkView::Builder builder(model);
  // The child builders are held as the base builder type and passed by name. A unique_ptr cannot
  // be copied, so setOrAdd works on the caller's own pointer.
  std::unique_ptr<ModelElement::Builder> end = std::make_unique<view::TerminatorView::Builder>(model);
  builder.setOrAdd(pkg.property_NetworkView_SegmentEndViews, end);
  std::unique_ptr<ModelElement::Builder> segment = std::make_unique<view::SegmentView::Builder>(model);
  builder.setOrAdd(pkg.property_NetworkView_SegmentViews, segment);
  // The junction is given after the segment, so the two ends do not arrive in a row. They still
  // come out in the order given: terminator at 0, junction at 1.
  std::unique_ptr<ModelElement::Builder> junction = std::make_unique<view::JunctionView::Builder>(model);
  builder.setOrAdd(pkg.property_NetworkView_SegmentEndViews, junction);
  // The container property is refused here, and the refusal leaves the builder usable: create
  // below still delivers the children given before it.
  EXPECT_EQ(raisedKey([&] {
              builder.setOrAdd(pkg.property_NetworkView_GraphView,
                               view::elements::makeElementValue(meta::Property(), make<view::GraphView>("gv")));
            }),
            "builder-property");
  view::NetworkView nv = as<view::NetworkView>(builder.create({}));
  ASSERT_TRUE(nv);
  // The size is asserted, not just expected, since the code below indexes into these collections.
  ASSERT_EQ(nv->getSegmentViews()->size(), 1u);
  auto const& ends = nv->getSegmentEndViews()->contents();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0]->getMetaClass(), pkg.class_TerminatorView);
  EXPECT_EQ(ends[1]->getMetaClass(), pkg.class_JunctionView);
  EXPECT_EQ(nv->getSegmentViews()->contents()[0]->getNetworkView(), nv);
  EXPECT_EQ(ends[1]->container(), nv.get());
}

}  // namespace
}  // namespace elements_test
