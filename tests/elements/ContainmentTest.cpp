// Containment, the upkeep calls the framework makes back, the resolving getter, disassociation,
// conversion to proxies, invalidation, recursive destruction and the createInto members.
#include "ElementTestSupport.h"

namespace elements_test {
namespace {

// gtest builds a new fixture for each test, so the models, the event log and the name map start
// afresh and no test depends on another.
class Containment : public ElementFixture {
 public:
  // The port views the block view holds, by name.
  std::vector<std::string> portNames(view::BlockView const& bv) {
    // Reading goes through getPortViews(), which creates the collection when it is absent. A test
    // that asks whether the collection exists has to do so before calling this.
    std::vector<std::string> out;
    for (auto const& pv : bv->getPortViews()->contents()) out.push_back(nameOf(pv->getUuid()));
    return out;
  }
};

// Records the collections an element reports when it is invalidated.
struct InvalidationHook {
  // Static because the callback is a plain function pointer and has no object to write to. The
  // list therefore outlives the hook and is emptied when the next hook is constructed.
  static inline std::vector<std::pair<ModelElementImpl*, AbstractOwnedCollection*>> calls;
  static void record(ModelElementImpl* element, AbstractOwnedCollection* collection) {
    calls.emplace_back(element, collection);
  }
  // Hooks do not nest: the constructor empties the shared list and the destructor sets the
  // callback to null instead of restoring an earlier one. An inner hook would leave the outer one
  // deaf.
  InvalidationHook() {
    calls.clear();
    ElementImpl::m_callback = &record;
  }
  ~InvalidationHook() { ElementImpl::m_callback = nullptr; }
};

// Invalidates the block view and looks at the collection pointer it reports, which is null as long
// as PortViews was not created. Asking the getter instead would create the collection and spoil
// the answer. The hook is installed here, so call this outside the life of another
// InvalidationHook.
bool collectionCreated(view::BlockView const& bv) {
  InvalidationHook hook;
  bv->invalidate();
  return !InvalidationHook::calls.empty() && InvalidationHook::calls.front().second != nullptr;
}

TEST_F(Containment, InverseCallsChangeOnlyTheirOwnEnd) {
  view::BlockView bv = blockView("bv");
  view::style::Style held = style("held"), other = style("other");
  bv->setStyle(held);
  record();
  // The style handed over is `other` while the field holds `held`, yet the field is cleared: the
  // call trusts its caller and does not compare. The trace holds a single notice, so nothing was
  // called back on the style.
  bv->inverseRemove(ModelElement(other.get()), pkg.property_BlockView_Style);
  EXPECT_EQ(trace(), std::vector<std::string>{"modifying(bv,4)"}) << "no transaction, no comparison";
  EXPECT_FALSE(bv->hasStyle());

  view::PortView loose = portView("loose");
  record();
  bv->inverseRemove(ModelElement(loose.get()), pkg.property_BlockView_PortViews);
  EXPECT_EQ(trace(), std::vector<std::string>{});
  EXPECT_FALSE(collectionCreated(bv)) << "removing from an absent collection creates none";

  view::PortView pv = portView("pv");
  record();
  // Sets the container link of the port view and leaves the collection of the block view alone,
  // which is why hasPortViews() is still false at the end of this test.
  pv->inverseAdd(ModelElement(bv.get()), pkg.property_PortView_BlockView);
  EXPECT_EQ(trace(), (std::vector<std::string>{"modifying(pv,3)", "link(pv,PortViews)"}));
  EXPECT_EQ(pv->getBlockView(), bv);
  record();
  // Even a style is accepted as the element to remove from the container link. Removal ignores its
  // argument, whereas the additions below check the class of theirs.
  pv->inverseRemove(ModelElement(other.get()), pkg.property_PortView_BlockView);
  EXPECT_EQ(trace(), (std::vector<std::string>{"modifying(pv,3)", "unlink(pv)"}));
  EXPECT_FALSE(pv->hasBlockView());

  // An element of another class is refused before anything changes, by every kind of end.
  record();
  EXPECT_EQ(raisedKey([&] { bv->inverseAdd(ModelElement(pv.get()), pkg.property_BlockView_Style); }),
            "CannotAddIncompatibleTypes");
  EXPECT_EQ(raisedKey([&] { bv->inverseAdd(ModelElement(other.get()), pkg.property_BlockView_PortViews); }),
            "CannotAddIncompatibleTypes");
  EXPECT_EQ(raisedKey([&] { pv->inverseAdd(ModelElement(other.get()), pkg.property_PortView_BlockView); }),
            "CannotAddIncompatibleTypes");
  // The empty trace shows that the class check comes before the change notice. A notice sent first
  // would announce a change that then does not happen.
  EXPECT_EQ(trace(), std::vector<std::string>{});
  EXPECT_FALSE(bv->hasStyle());
  EXPECT_FALSE(bv->hasPortViews());
}

TEST_F(Containment, AddingIntoAnUnreadCollectionNoticesFirstThenLoadsIt) {
  view::BlockView bv = blockView("bv");
  view::PortView stored = portView("stored"), added = portView("added");
  auto source = useDataSource();
  // The contents must be in the source before anything touches PortViews, because the collection
  // is loaded at its creation and not again.
  source->setContents(ModelElement(bv.get()), pkg.property_BlockView_PortViews, {ModelElement(stored.get())});
  record();
  bv->inverseAdd(ModelElement(added.get()), pkg.property_BlockView_PortViews);
  // The kinds are listed because trace() without arguments leaves out data source queries. The two
  // equal collection lines are separate changes: the first brings in "stored", the second appends
  // "added", hence the order of the names below.
  EXPECT_EQ(
      trace({Kind::Modifying, Kind::DataSourceQuery, Kind::CollectionModifying}),
      (std::vector<std::string>{"modifying(bv,5)", "query(bv,loadContents:PortViews)",
                                "collection(bv,PortViews)" /* loading */, "collection(bv,PortViews)" /* adding */}));
  EXPECT_EQ(portNames(bv), (std::vector<std::string>{"stored", "added"}));
  EXPECT_EQ(source->loadCount(), 1) << "loaded once, when it was created";
}

TEST_F(Containment, TheResolvingGetterResolvesProxiesAndDropsOnlyForeignDeadReferents) {
  view::BlockView bv = blockView("bv");
  syntax::Block target = block("target"), proxy = block("proxy");
  makeProxyFor(ModelElement(proxy.get()), ModelElement(target.get()));
  // The basic setter stores the proxy as it is, so the getter on the next line is the one that has
  // to resolve it.
  bv->basicSetBlock(proxy);
  EXPECT_EQ(bv->getBlock(), target) << "the resolved block replaces the proxy";
  record();
  EXPECT_EQ(bv->getBlock(), target);
  EXPECT_EQ(trace({Kind::DataSourceQuery}), std::vector<std::string>{}) << "resolved once";

  syntax::Block lost = block("lost");
  // An empty target leaves the proxy id without an element to resolve to.
  makeProxyFor(ModelElement(lost.get()), ModelElement());
  bv->basicSetBlock(lost);
  EXPECT_EQ(bv->getBlock(), lost) << "an unresolvable proxy stays";

  syntax::Block dead = block("dead");
  bv->basicSetBlock(dead);
  dead->destroy();
  // The getter and hasBlock() disagree here on purpose: the getter still hands out the destroyed
  // block, while hasBlock() counts it as absent. One cannot stand in for the other.
  EXPECT_EQ(bv->getBlock(), dead) << "a destroyed referent of the same model is given back";
  EXPECT_FALSE(bv->hasBlock());

  syntax::Block foreign = block("foreign", otherModel);
  bv->basicSetBlock(foreign);
  foreign->destroy();
  EXPECT_EQ(bv->getBlock(), syntax::Block());
  // NO_PROXY_RESOLVE reads the field as stored. It is read after the getter, so it shows that the
  // getter emptied the field and did not merely return an empty handle.
  EXPECT_EQ(bv->getPropertyValue(pkg.property_BlockView_Block, Tag::NO_PROXY_RESOLVE).getValue<syntax::Block>(),
            syntax::Block())
      << "a destroyed referent of another model is dropped from the field";
}

TEST_F(Containment, ProxiesAreMatchedByPeekingAtWhatTheyStandFor) {
  view::BlockView bv = blockView("bv");
  syntax::Block b = block("b"), elsewhere = block("elsewhere"), proxy = block("proxy");
  makeProxyFor(ModelElement(proxy.get()), ModelElement(b.get()));
  bv->basicSetBlock(proxy);
  // A failed match must leave the proxy in the field; the raw read on the next line checks that. A
  // successful match, further down, swaps the proxy for the element itself.
  EXPECT_FALSE(bv->inverseContainsProxyTo(ModelElement(elsewhere.get()), pkg.property_BlockView_Block));
  EXPECT_EQ(bv->getPropertyValue(pkg.property_BlockView_Block, Tag::NO_PROXY_RESOLVE).getValue<syntax::Block>(), proxy);
  EXPECT_TRUE(bv->inverseContainsProxyTo(ModelElement(b.get()), pkg.property_BlockView_Block));
  EXPECT_EQ(bv->getPropertyValue(pkg.property_BlockView_Block, Tag::NO_PROXY_RESOLVE).getValue<syntax::Block>(), b)
      << "the peeked element replaced the proxy";
  // By now the field holds the block and no longer a proxy, and a direct hit has to count as a
  // match too.
  EXPECT_TRUE(bv->inverseContainsProxyTo(ModelElement(b.get()), pkg.property_BlockView_Block));
  EXPECT_FALSE(bv->inverseContainsProxyTo(ModelElement(b.get()), pkg.property_BlockView_Style))
      << "containments are the framework's to answer";
  EXPECT_FALSE(blockView("empty")->inverseContainsProxyTo(ModelElement(), pkg.property_BlockView_Block))
      << "an empty field holds no element, and no element is looked for";
}

TEST_F(Containment, DisassociationsClearTheirOwnKindsOfLinks) {
  view::BlockView bv = blockView("bv");
  view::style::Style st = style("st");
  view::PortView pv = portView("pv");
  syntax::Block b = block("b");
  // Sets up containments (style, port view) and plain references (block, port, segment view)
  // together, so that each operation below shows which of the two it clears. It is run again
  // before each operation because the one before has emptied some of the fields.
  auto fill = [&] {
    bv->setStyle(st);
    bv->setBlock(b);
    pv->setBlockView(bv);
    pv->setPort(make<syntax::Port>("port"));
    pv->setSegmentView(make<view::SegmentView>("segment"));
  };

  fill();
  record();
  // Three begin and commit pairs are expected: one for the block view and two for the port view.
  // Each reference is cleared in a transaction of its own, not all in one.
  bv->disassociateIncoming();
  pv->disassociateIncoming();
  EXPECT_EQ(trace(), (std::vector<std::string>{"begin", "modifying(bv,7)", "commit", "begin", "modifying(pv,2)",
                                               "commit", "begin", "modifying(pv,4)", "commit"}));
  EXPECT_TRUE(bv->hasStyle());
  EXPECT_EQ(pv->getBlockView(), bv) << "the container link stays";

  fill();
  record();
  boost::optional<ProxyId> noId;
  // The flag is false for one element and true for the other, and no id is given in either call.
  // Both times the plain references end up empty without an event, while the style and the port
  // view stay contained.
  bv->convertReferencesToProxies(false, noId);
  pv->convertReferencesToProxies(true, noId);
  EXPECT_EQ(trace(), std::vector<std::string>{});
  EXPECT_FALSE(bv->hasBlock());
  EXPECT_FALSE(pv->hasPort());
  EXPECT_FALSE(pv->hasSegmentView());
  EXPECT_TRUE(bv->hasStyle());
  EXPECT_EQ(bv->getPortViews()->size(), 1u);

  fill();
  record();
  // Unlike the two operations before, this one empties the containments as well. It works on one
  // side only: the port view goes on naming a container whose collection no longer lists it.
  bv->basicDisassociateAll();
  EXPECT_EQ(trace({Kind::Begin, Kind::Modifying}), std::vector<std::string>{}) << "no transaction, no notice";
  EXPECT_FALSE(bv->hasStyle());
  EXPECT_FALSE(bv->hasBlock());
  EXPECT_TRUE(bv->getPortViews()->empty());
  EXPECT_EQ(pv->getBlockView(), bv) << "the other ends are not kept in step";

  // Comes last because it turns the block view itself into a proxy, which then refuses
  // modification.
  makeProxyFor(ModelElement(bv.get()), ModelElement(blockView("target").get()));
  EXPECT_EQ(raisedKey([&] { bv->disassociateIncoming(); }), "CannotModifyProxy");
}

TEST_F(Containment, InvalidationReportsEachCollectionAndThenTheFramework) {
  view::BlockView bv = blockView("bv");
  record();
  bv->invalidate();
  // Reads the log directly, since trace() has no text for this kind and would skip it. This first
  // call also runs without a hook, so a null callback must be tolerated.
  EXPECT_EQ(model->getEventLog().lines(Kind::Invalidated).size(), 1u);
  {
    InvalidationHook hook;
    bv->invalidate();
    // ASSERT rather than EXPECT, because the lines below index the first entry. The enclosing
    // block ends this hook before collectionCreated() installs its own.
    ASSERT_EQ(InvalidationHook::calls.size(), 1u);
    EXPECT_EQ(InvalidationHook::calls[0].first, bv.get());
    EXPECT_EQ(InvalidationHook::calls[0].second, nullptr) << "PortViews was never created";
    view::PortView pv = portView("pv");
    pv->invalidate();
    EXPECT_EQ(InvalidationHook::calls.size(), 1u) << "a port view has no collection";
  }
  (void)bv->getPortViews();
  EXPECT_TRUE(collectionCreated(bv));
}

TEST_F(Containment, DestructionTakesTheContainedChildrenAlongButNotProxies) {
  view::BlockView bv = blockView("bv");
  view::style::Style st = style("st");
  bv->setStyle(st);
  std::vector<view::PortView> ports{portView("p1"), portView("p2"), portView("p3")};
  for (auto const& pv : ports) bv->getPortViewsMutable()->collectionAddElement(pv);
  // Converted after it was added, so the collection holds a proxy among real children when the
  // destruction walks through it.
  makeProxyFor(ModelElement(ports[2].get()), ModelElement(portView("elsewhere").get()));
  record();
  destroy(bv.get());
  // Children go before their container: the style, then the port views in collection order, then
  // the block view. "p3" is missing because it is a proxy.
  EXPECT_EQ(trace({Kind::Modifying, Kind::Destroyed}),
            (std::vector<std::string>{"modifying(bv,4)", "destroyed(st)", "destroyed(p1)", "destroyed(p2)",
                                      "destroyed(bv)"}));
  EXPECT_TRUE(ports[2]->isAlive()) << "a proxy is dropped, not destroyed";
  EXPECT_TRUE(bv->getPortViews()->empty());
  EXPECT_FALSE(bv->hasStyle());
  EXPECT_FALSE(st);

  model->undo();
  // The handles held since before the destruction become valid again, so undo revives the same
  // elements instead of making new ones. "p3" was not destroyed but has to return to its third
  // place.
  EXPECT_TRUE(bv && st && ports[0] && ports[1]);
  EXPECT_EQ(bv->getStyle(), st);
  EXPECT_EQ(portNames(bv), (std::vector<std::string>{"p1", "p2", "p3"}));
}

// Outside a transaction, a destruction is one change of its own, as a setter is: one undo entry
// that brings back the element, its references, its container and what it contains; redo takes
// all of it again.
TEST_F(Containment, DestructionOutsideATransactionIsOneUndoableChange) {
  view::GraphView gv = make<view::GraphView>("gv");
  view::BlockView bv = blockView("bv");
  view::PortView pv = portView("pv");
  syntax::Port port = make<syntax::Port>("port");
  bv->setGraphView(gv);
  pv->setBlockView(bv);
  pv->setPort(port);
  std::size_t const undoDepth = model->undoDepth();
  auto expectAlive = [&] {
    EXPECT_TRUE(bv->isAlive() && pv->isAlive());
    EXPECT_EQ(gv->getBlockViews()->size(), 1u);
    EXPECT_EQ(bv->getGraphView(), gv);
    EXPECT_EQ(portNames(bv), std::vector<std::string>{"pv"});
    EXPECT_EQ(pv->getBlockView(), bv);
    EXPECT_EQ(pv->getPort(), port);
  };
  // The port view alone, then the block view with it: each time one entry, undone and redone.
  for (ModelElementImpl* destroyed : std::initializer_list<ModelElementImpl*>{pv.get(), bv.get()}) {
    SCOPED_TRACE("destroying " + nameOf(destroyed->getUuid()));
    // Calls the element directly and not the fixture's destroy(), which would open a transaction
    // and hide whether the destruction makes its own.
    destroyed->destroy();
    EXPECT_FALSE(pv->isAlive());
    EXPECT_FALSE(pv->hasPort());
    EXPECT_TRUE(bv->getPortViews()->empty());
    EXPECT_EQ(gv->getBlockViews()->size(), destroyed == bv.get() ? 0u : 1u);
    // The same sum holds in both rounds, because every round ends with an undo that takes its
    // entry off again.
    EXPECT_EQ(model->undoDepth(), undoDepth + 1);
    model->undo();
    expectAlive();
    model->redo();
    EXPECT_FALSE(destroyed->isAlive());
    EXPECT_FALSE(pv->isAlive());
    model->undo();
    expectAlive();
  }
}

// A style whose destruction makes its container forget it, as upkeep called back during the
// destruction would: the container must keep the style alive until the call returns.
class ForgettingStyle : public view::style::StyleImpl {
 public:
  using StyleImpl::StyleImpl;
  int referencesDuringDestruction = 0;
  // Detaches from the container first, then reads the count, then destroys. The temporary handle
  // passed to inverseRemove() is gone by the time the count is read, so it does not add to it.
  void doDestroy(bool disassociate, bool notify) override {
    if (auto* container = this->container())
      container->inverseRemove(ModelElement(this), package().property_BlockView_Style);
    referencesDuringDestruction = refCount();
    StyleImpl::doDestroy(disassociate, notify);
  }
};

TEST_F(Containment, DestroyingASingleContainmentHoldsTheChildForTheCall) {
  view::BlockView bv = blockView("bv");
  auto* forgetting = new ForgettingStyle(model, ElementImpl::generateNewUuid());
  view::style::Style st(forgetting);
  forgetting->notifyCreated();
  bv->setStyle(st);
  // Drops the test's own handle, so that the count taken next covers just the model's reference
  // and the field's.
  st = view::style::Style();
  int const modelAndField = forgetting->refCount();
  bv->destroy();
  // If the two references make a count of 2, losing the field's leaves 1, so the recorded count
  // must exceed 1: somebody else, the running call, still holds the style. The raw pointer stays
  // readable afterwards through the model's reference.
  EXPECT_GT(forgetting->referencesDuringDestruction, modelAndField - 1)
      << "the field's reference went; the style was still held beyond its model's reference";
  EXPECT_FALSE(forgetting->isAlive());
  EXPECT_FALSE(bv->hasStyle());
}

TEST_F(Containment, CreateIntoPlacesTheNewChildInOneTransaction) {
  view::BlockView bv = blockView("bv");
  view::PortView::Builder portBuilder(model);
  // The id is chosen beforehand to check that the new element takes it.
  boost::uuids::uuid const id = ElementImpl::generateNewUuid();
  std::size_t const undoable = model->undoDepth();
  record();
  view::PortView pv = bv->createIntoPortViews(view::PortView::BuilderWrapper(portBuilder), id);
  // The element did not come from make(), so it has to be registered to have a readable name.
  name(pv.get(), "pv");
  EXPECT_EQ(pv->getUuid(), id);
  EXPECT_EQ(pv->getBlockView(), bv);
  EXPECT_EQ(model->getEventLog().lines(Kind::Begin).front(), "begin(1)");
  EXPECT_EQ(model->getEventLog().lines(Kind::Commit).back(), "commit(1)");
  EXPECT_EQ(model->undoDepth(), undoable + 1) << "one change";

  view::style::Style::Builder styleBuilder(model);
  view::style::Style first = bv->createIntoStyle(view::style::Style::BuilderWrapper(styleBuilder), {});
  view::style::Style second = bv->createIntoStyle(view::style::Style::BuilderWrapper(styleBuilder), {});
  EXPECT_NE(first, second) << "the builder is used again";
  EXPECT_EQ(bv->getStyle(), second);
  EXPECT_TRUE(first->isTopLevel()) << "the replaced style left containment";
  EXPECT_EQ(second->container(), bv.get());

  std::size_t const live = model->liveElementCount();
  // The wrapper does not stop a style builder at compile time; the mismatch shows when the call is
  // made.
  EXPECT_EQ(raisedKey([&] { bv->createIntoPortViews(view::PortView::BuilderWrapper(styleBuilder), {}); }),
            "CannotAddIncompatibleTypes")
      << "a builder of another class";
  makeProxyFor(ModelElement(bv.get()), ModelElement(blockView("target").get()));
  // Knowing the id in advance lets the test search for the element after the failure, destroyed
  // ones included. The element count alone would miss one that was created and then merely
  // destroyed.
  boost::uuids::uuid const refused = ElementImpl::generateNewUuid();
  EXPECT_EQ(raisedKey([&] { bv->createIntoPortViews(view::PortView::BuilderWrapper(portBuilder), refused); }),
            "CannotModifyProxy");
  EXPECT_FALSE(model->findElement(refused, FIND_INCLUDING_DESTROYED)) << "the creation was rolled back";
  EXPECT_EQ(model->liveElementCount(), live + 1) << "only the target made above";
}

TEST_F(Containment, AContainerLinkToADestroyedContainerStillNamesTheFeature) {
  view::BlockView bv = blockView("bv");
  view::GraphView gv = make<view::GraphView>("gv");
  bv->basicSetGraphView(gv);
  EXPECT_EQ(bv->getGraphView(), gv);
  gv->destroy();
  // The reverse of the destroyed block above: here hasGraphView() stays true while the getter
  // returns an empty handle. Setting an empty container then counts as no change, since the
  // comparison is with the live container.
  EXPECT_TRUE(bv->hasGraphView());
  EXPECT_EQ(bv->getGraphView(), view::GraphView());
  record();
  bv->setGraphView({});
  EXPECT_EQ(trace(), std::vector<std::string>{}) << "already without a live container: unchanged";
}

}  // namespace
}  // namespace elements_test
