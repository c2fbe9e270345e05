// GraphView: its two lazy containments (made on first use, loaded from the data source, read
// reflectively under each tag), the children its builder makes and their order, its undo rules
// and its recursive destruction.
#include <set>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

// Makes graph views through the shared fixture and checks them by state and by event trace. The
// tests name their elements, change them through setters, builders or transactions, and compare
// the named trace or the contents with what is expected. collectionsMade looks at the two
// collections from outside, since reading them through a getter would make them and spoil the
// check.
class GraphViews : public ElementFixture {
 public:
  view::GraphView graphView(std::string const& name) { return make<view::GraphView>(name); }
  // Whether the graph view has made its two collections (read through the invalidation hook,
  // which reports them as they are).
  static std::pair<bool, bool> collectionsMade(view::GraphView const& gv) {
    // The hook below captures nothing, so it can reach this list only because the list is static.
    // It therefore outlives the call and must be cleared each time.
    static std::vector<AbstractOwnedCollection*> seen;
    seen.clear();
    ElementImpl::m_callback = [](ModelElementImpl*, AbstractOwnedCollection* c) { seen.push_back(c); };
    gv->invalidate();
    // The hook is shared by all elements, so it is taken out again before later invalidations can
    // add to the list.
    ElementImpl::m_callback = nullptr;
    EXPECT_EQ(seen.size(), 2u) << "both collections are reported, made or not";
    // The expectation above does not stop the test, so the sizes are checked again before
    // indexing. The first flag stands for the block views, the second for the network views.
    return {seen.size() > 0 && seen[0] != nullptr, seen.size() > 1 && seen[1] != nullptr};
  }
};

TEST_F(GraphViews, CollectionsAreMadeOnFirstUseAndTheTagsDecideWhatIsAsked) {
  view::GraphView gv = graphView("gv");
  auto source = useDataSource();
  // Only the source claims block views, the element holds none, so a true answer further down
  // proves that the source was asked.
  source->setHasValues(ModelElement(gv.get()), pkg.property_GraphView_BlockViews, true);
  EXPECT_FALSE(gv->hasPropertyValue(pkg.property_GraphView_BlockViews, Tag::IN_MEMORY_ONLY));
  EXPECT_FALSE(gv->hasPropertyValue(pkg.property_GraphView_NetworkViews, Tag::NO_PROXY_RESOLVE));
  EXPECT_EQ(source->hasValuesCount(), 0) << "the tags that stay in memory ask nothing";
  EXPECT_TRUE(gv->hasPropertyValue(pkg.property_GraphView_BlockViews, Tag::PUBLIC_ACCESS));
  EXPECT_FALSE(gv->hasNetworkViews());
  // One query came from the public tag and one from hasNetworkViews; the two calls before them
  // added none.
  EXPECT_EQ(source->hasValuesCount(), 2);
  EXPECT_EQ(collectionsMade(gv), std::make_pair(false, false)) << "asking made nothing";

  // A reflective read makes and loads the collection whatever the tag.
  Value const read = gv->getPropertyValue(pkg.property_GraphView_NetworkViews, Tag::IN_MEMORY_ONLY);
  EXPECT_EQ(read.kind, ValueMeta::KIND_SEQUENCE);
  EXPECT_EQ(read.payload, gv->getNetworkViews());
  // The getter in the line above returned the collection that the reflective read had already
  // loaded, so the count stays at 1.
  EXPECT_EQ(source->loadCount(), 1);
  EXPECT_EQ(collectionsMade(gv), std::make_pair(false, true));
  EXPECT_FALSE(gv->hasPropertyValue(pkg.property_GraphView_NetworkViews, Tag::IN_MEMORY_ONLY)) << "made but empty";

  // The graph is a plain reference: unchanged means no transaction; a foreign one is refused.
  syntax::Graph graph = make<syntax::Graph>("graph");
  gv->setGraph(graph);
  // Recording starts after the first assignment, so the trace can show only what the repeated one
  // does.
  record();
  gv->setGraph(graph);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(raisedKey([&] { gv->setGraph(make<syntax::Graph>("foreign", otherModel)); }), "cross-model");
  EXPECT_EQ(gv->getGraph(), graph);
  // The box holds a block where a graph is expected. The refusal is a message with a key, not a
  // framework error, and the old graph stays.
  EXPECT_EQ(raisedKey([&] {
              gv->setPropertyValue(pkg.property_GraphView_Graph,
                                   view::elements::makeElementValue(meta::Property(), make<syntax::Block>("b")),
                                   Tag::PUBLIC_ACCESS);
            }),
            "CannotCastIncompatibleTypes");
  EXPECT_EQ(gv->getGraph(), graph);
}

TEST_F(GraphViews, ABuilderMakesBlockViewsBeforeNetworkViewsEachInItsOrder) {
  view::GraphView::Builder builder(model);
  syntax::Graph graph = make<syntax::Graph>("graph");
  builder.setOrAdd(pkg.property_GraphView_Graph, view::elements::makeElementValue(meta::Property(), graph));
  // The network view's builder is added before those of the block views, so the creation order
  // checked below, b1, b2, n1, cannot come from the order of these calls.
  std::unique_ptr<ModelElement::Builder> network = std::make_unique<view::NetworkView::Builder>(model);
  builder.setOrAdd(pkg.property_GraphView_NetworkViews, network);
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<ModelElement::Builder> child = std::make_unique<view::BlockView::Builder>(model);
    builder.setOrAdd(pkg.property_GraphView_BlockViews, child);
  }
  // A terminator's builder is no block view's: the class leaves it, and the framework refuses it.
  std::unique_ptr<ModelElement::Builder> wrong = std::make_unique<view::TerminatorView::Builder>(model);
  EXPECT_EQ(raisedKey([&] { builder.setOrAdd(pkg.property_GraphView_BlockViews, wrong); }), "builder-property");
  EXPECT_TRUE(wrong) << "still the caller's";

  record();
  view::GraphView gv = as<view::GraphView>(builder.create({}));
  ASSERT_TRUE(gv);
  name(gv.get(), "gv");
  auto const& blocks = gv->getBlockViews()->contents();
  auto const& networks = gv->getNetworkViews()->contents();
  // The sizes must stop the test when wrong, because the elements are indexed next.
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(networks.size(), 1u);
  name(blocks[0].get(), "b1");
  name(blocks[1].get(), "b2");
  name(networks[0].get(), "n1");
  // The events were recorded before the children had names; trace looks names up when it is
  // called, so naming them afterwards is enough.
  EXPECT_EQ(trace({Kind::Created}),
            (std::vector<std::string>{"created(gv)", "created(b1)", "created(b2)", "created(n1)"}));
  EXPECT_EQ(gv->getGraph(), graph);
  for (auto const& bv : blocks) EXPECT_EQ(bv->getGraphView(), gv);
  EXPECT_EQ(networks[0]->getGraphView(), gv);
  // The nil UUID is put in as a fifth value: a size of 5 means that the four elements differ from
  // one another and that none has the nil UUID.
  std::set<boost::uuids::uuid> const ids{gv->getUuid(), blocks[0]->getUuid(), blocks[1]->getUuid(),
                                         networks[0]->getUuid(), boost::uuids::uuid{}};
  EXPECT_EQ(ids.size(), 5u) << "each child has a fresh UUID";
}

TEST_F(GraphViews, OnlyOneElementRemovedAndAddedBackCountsAsUnchanged) {
  view::GraphView gv = graphView("gv");
  view::BlockView b1 = blockView("b1"), b2 = blockView("b2");
  // Whether the last transaction's storage of `owner` keeps the bit of BlockViews.
  auto keepsBit = [&](view::GraphView const& owner, std::function<void()> const& edit) {
    // Both steps of an edit run inside this one transaction, so what counts is the state before
    // the first step against the state after the second.
    Transaction transaction = model->beginTransaction(false);
    edit();
    transaction.commit();
    for (auto const& change : model->getLastUndoableChanges())
      if (change.element.get() == owner.get()) return change.storage && change.storage->isChanged(1);
    // Without a failure here, an owner missing from the changes would look like a cleared bit, and
    // the tests for false would pass for the wrong reason.
    ADD_FAILURE() << "no storage kept";
    return false;
  };
  b1->setGraphView(gv);
  EXPECT_FALSE(keepsBit(gv, [&] {
    b1->setGraphView({});
    b1->setGraphView(gv);
  })) << "the same one element before and after";
  // b1 is still contained, so the collection now holds two. Removing and re-adding b2 leaves the
  // same two elements, yet the bit stays set.
  b2->setGraphView(gv);
  EXPECT_TRUE(keepsBit(gv, [&] {
    b2->setGraphView({});
    b2->setGraphView(gv);
  })) << "two elements are never compared";
  view::GraphView empty = graphView("empty");
  view::BlockView passing = blockView("passing");
  EXPECT_FALSE(keepsBit(empty, [&] {
    passing->setGraphView(empty);
    passing->setGraphView({});
  })) << "nothing before, nothing after";
}

TEST_F(GraphViews, DestroyingAGraphViewTakesTheWholeDiagramAndUndoBringsItBack) {
  view::GraphView gv = graphView("gv");
  view::BlockView bv = blockView("bv");
  view::PortView pv = portView("pv");
  view::NetworkView nv = make<view::NetworkView>("nv");
  view::SegmentView segment = make<view::SegmentView>("segment");
  view::JunctionView junction = make<view::JunctionView>("junction");
  view::BlockView proxy = blockView("proxy");
  // The network view enters the graph view before the block view, so the destruction order
  // expected below does not follow the order of insertion.
  nv->setGraphView(gv);
  bv->setGraphView(gv);
  proxy->setGraphView(gv);
  pv->setBlockView(bv);
  segment->setNetworkView(nv);
  nv->getSegmentEndViewsMutable()->collectionAddElement(junction);
  // The proxy is contained first and converted afterwards, so the graph view holds it as a child
  // when it is destroyed.
  makeProxyFor(ModelElement(proxy.get()), ModelElement(blockView("elsewhere").get()));
  record();
  destroy(gv.get());
  EXPECT_EQ(trace({Kind::Destroyed}),
            (std::vector<std::string>{"destroyed(pv)", "destroyed(bv)", "destroyed(segment)", "destroyed(junction)",
                                      "destroyed(nv)", "destroyed(gv)"}))
      << "block views before network views, each child before its container; the proxy stays";
  EXPECT_TRUE(proxy->isAlive());
  // The surviving proxy is no longer listed either.
  EXPECT_TRUE(gv->getBlockViews()->empty() && gv->getNetworkViews()->empty());

  // The whole destruction was committed as one change, so a single undo is enough.
  model->undo();
  EXPECT_TRUE(gv && bv && pv && nv && segment && junction);
  // The handles taken before the destruction are compared again, so undo must bring back the same
  // elements, with the links from container to child and from child to container.
  EXPECT_EQ(gv->getNetworkViews()->contents(), std::vector<view::NetworkView>{nv});
  EXPECT_EQ(segment->getNetworkView(), nv);
  EXPECT_EQ(junction->container(), nv.get());
  EXPECT_EQ(pv->getBlockView(), bv);
}

}  // namespace
}  // namespace elements_test
