// The element base: the framework's answers to operations the classes pass on, containment
// bookkeeping and its checks, destruction, the invalidation hook, proxies and model teardown.
#include <gtest/gtest.h>

#include <boost/uuid/uuid_io.hpp>

#include "TestElements.h"

namespace {

using namespace fwtest;
using Tag = ModelElementImpl::ReflectionPrivateTag;

// Exercises the element base through Node, whose methods handle their own properties and pass the
// rest to ModelElementImpl. The tests link nodes in both kinds of containment, destroy them,
// replace them by proxies and take the model down. After each step they compare both ends of a
// link, because a setter changes its own side and has the other side follow through the inverse
// calls. The event log shows which steps opened a transaction or asked for a resolution, and undo
// shows whether the old values were kept.
struct NodeFixture : ::testing::Test {
  NodeMeta const& meta = NodeMeta::get();
  Model model = Model::create();
  // Refers to the log of the model above, so it must be declared after it and not be used once the
  // model is gone.
  EventLog& log = model->getEventLog();

  std::vector<std::string> events() const { return log.lines(); }
  std::vector<std::string> eventsOf(ModelEvent::Kind kind) const { return log.lines(kind); }
  static std::string tag(Node const& n) { return boost::uuids::to_string(n->uuid()); }
};

TEST_F(NodeFixture, FrameworkAnswersWhatNoClassHandles) {
  Node n = Node::create(model);
  // The property belongs to a separate model and is none of Node's own. Since properties are
  // compared by identity, the accessors below fall through to the framework.
  meta::Property foreign =
      meta::Property::create(Model::create(), ElementImpl::generateNewUuid(), u"Foreign", VALUE_SINGLE, false);
  ModelElementImpl& base = *n;
  EXPECT_FALSE(base.hasPropertyValue(foreign, Tag::PUBLIC_ACCESS));
  EXPECT_THROW(base.getPropertyValue(foreign, Tag::PUBLIC_ACCESS), FrameworkError);
  EXPECT_THROW(base.setPropertyValue(foreign, realValue(1.0), Tag::PUBLIC_ACCESS), FrameworkError);
  EXPECT_THROW(base.invoke(meta::Operation(), {}, Tag::PUBLIC_ACCESS), FrameworkError);
  EXPECT_THROW(base.inverseAdd(n.element(), foreign), FrameworkError);
  EXPECT_FALSE(base.inverseContainsProxyTo(n.element(), foreign));
  // Indexes outside the class come back empty; own ones map to the class's properties.
  EXPECT_FALSE(n->getPropertyByIndex(0));
  // One past the last property index, the upper edge of the range that NodeImpl answers itself.
  EXPECT_FALSE(n->getPropertyByIndex(NODE_N + 1));
  EXPECT_EQ(n->getPropertyByIndex(CHILDREN), meta.children);
  EXPECT_EQ(n->identifier(), toUtf16(boost::uuids::to_string(n->uuid())));
  EXPECT_EQ(n->getModel(), model);
  // The framework's own elements keep no storage; a change record still names the element.
  std::unique_ptr<ModelElementImpl::Changes> changes(n->ModelElementImpl::createChanges());
  EXPECT_EQ(changes->getUuid(), n->uuid());
  // The qualified name skips NodeImpl's override, and the smart pointer would own whatever storage
  // came back.
  EXPECT_EQ(std::unique_ptr<ModelElementImpl::Storage>(n->ModelElementImpl::createStorage()), nullptr);
}

// Bits 0 to 63 live in one word, higher ones in words added when set: both halves answer alike.
TEST_F(NodeFixture, ChangeBitsOnBothSidesOfTheFirstWord) {
  Node n = Node::create(model);
  std::unique_ptr<ModelElementImpl::Changes> changes(n->createChanges());
  EXPECT_FALSE(changes->anyChanged());
  changes->setChanged(200, false);  // clearing a bit never set changes nothing
  EXPECT_FALSE(changes->anyChanged());
  // Set out of order on purpose of the check below: forEachChanged must report the indexes
  // ascending.
  for (std::uint64_t index : {130, 3, 64, 63, 0}) changes->setChanged(index);
  std::vector<std::uint64_t> set;
  changes->forEachChanged([&](std::uint64_t index) { set.push_back(index); });
  EXPECT_EQ(set, (std::vector<std::uint64_t>{0, 3, 63, 64, 130}));
  // The value holds bits 63, 3 and 0 only; 64 and 130 are set as well but lie outside the first
  // word.
  EXPECT_EQ(changes->getChangedBits(), (std::uint64_t{1} << 63) | 0b1001u);
  EXPECT_TRUE(changes->isChanged(64));
  EXPECT_FALSE(changes->isChanged(65));
  // Far above the highest bit set so far, so asking for it must be answered without a word to look
  // in.
  EXPECT_FALSE(changes->isChanged(1000));
  for (std::uint64_t index : {0, 3, 63, 64}) changes->setChanged(index, false);
  // An empty first word does not mean an unchanged element, as the next check shows.
  EXPECT_EQ(changes->getChangedBits(), 0u);
  EXPECT_TRUE(changes->anyChanged());  // bit 130 is still set
  changes->setChanged(130, false);
  EXPECT_FALSE(changes->anyChanged());
}

TEST_F(NodeFixture, ReparentingLeavesTheFormerContainerThroughItsInverseRemove) {
  Node a = Node::create(model), b = Node::create(model), c = Node::create(model);
  // Starts with containment through Children, so that the next step has to leave a list.
  a->addChild(c);
  EXPECT_EQ(c->getParent(), a);
  EXPECT_EQ(c->containmentIndex(), PARENT);

  b->setChild(c);  // into another kind of containment: out of a's Children first
  EXPECT_TRUE(a->getChildren().empty());
  EXPECT_EQ(c->container(), b.get());
  EXPECT_EQ(c->containmentFeature(), meta.child);
  // getParent answers only for containment through Children, so it is empty here although
  // container() is b.
  EXPECT_FALSE(c->getParent());

  c->setParent(a);  // the container-link setter: b's Child is emptied, a's Children holds c
  EXPECT_FALSE(b->getChild());
  ASSERT_EQ(a->getChildren().size(), 1u);
  EXPECT_EQ(a->getChildren().items()[0].get(), c.get());

  c->setParent(Node());  // a null container clears the whole link
  EXPECT_TRUE(c->isTopLevel());
  EXPECT_FALSE(c->containmentFeature());
  // Container, feature and index are cleared together; a leftover index would name a containment
  // that no longer exists.
  EXPECT_EQ(c->containmentIndex(), ElementImpl::NO_INDEX);
  EXPECT_TRUE(a->getChildren().empty());

  b->setChild(c);
  ModelElementImpl::_basicSetUncontained(c.get());  // clears only the child's link
  EXPECT_TRUE(c->isTopLevel());
  // The container still refers to c, so a caller of _basicSetUncontained has to empty that side
  // itself.
  EXPECT_EQ(b->getChild(), c);
  ModelElementImpl::_basicSetUncontained(nullptr);
  c->makeUncontained();  // top level: nothing
}

TEST_F(NodeFixture, CircularContainmentAndForeignModelsAreRefusedBeforeAnyChange) {
  Node root = Node::create(model), mid = Node::create(model), leaf = Node::create(model);
  root->addChild(mid);
  mid->addChild(leaf);
  log.enable();
  struct Case {
    Node element;
    Node container;
    bool refused;
  };
  // The chain is root, mid, leaf. Putting an element under itself or under a descendant closes a
  // ring; leaf under root merely skips a level, and a null container cannot form one.
  Case const cases[] = {
      {root, root, true}, {root, mid, true},   {root, leaf, true},
      {mid, leaf, true},  {leaf, root, false}, {mid, Node(), false},
  };
  for (auto const& c : cases) {
    if (c.refused) {
      EXPECT_THROW(c.element->checkCircularContainment(c.container.element()), CircularContainmentError);
      // setParent runs the same check ahead of its transaction, so nothing has to be rolled back
      // when it throws.
      EXPECT_THROW(c.element->setParent(c.container), CircularContainmentError);
    } else {
      EXPECT_NO_THROW(ModelElementImpl::checkCircularContainment(c.element.get(), c.container.element()));
    }
  }
  EXPECT_TRUE(eventsOf(ModelEvent::Kind::Begin).empty()) << "a refused setter opens no transaction";
  EXPECT_EQ(leaf->getParent(), mid);

  Model other = Model::create();
  Node stranger = Node::create(other);
  // The model check in setBuddy also comes before the transaction and before m_buddy is written.
  EXPECT_THROW(root->setBuddy(stranger), CrossModelReferenceError);
  EXPECT_THROW(ModelElementImpl::checkCompatibleModel(root.get(), stranger.get(), meta.buddy),
               CrossModelReferenceError);
  // A null target stands for clearing the reference and has no model to compare.
  EXPECT_NO_THROW(root->checkCompatibleModel(nullptr, meta.buddy));
  EXPECT_NO_THROW(root->checkCompatibleModel(leaf.get(), meta.buddy));
  EXPECT_FALSE(root->getBuddy());
}

TEST_F(NodeFixture, DestroyTakesContainedElementsAlongAndUndoBringsThemBack) {
  Node root = Node::create(model), style = Node::create(model), x = Node::create(model), y = Node::create(model);
  Node outsider = Node::create(model);
  Node target = Node::create(model);
  Node proxy = Node::create(model);
  // Turns this very node into a proxy, whereas the property form of convertToProxy makes a new
  // one.
  model->convertToProxy(*proxy, ProxyId(ElementId{u"fwtest.Node", u"elsewhere"}));
  {
    // The links are made in a transaction of their own, so the single undo further down takes back
    // the destruction and leaves them in place.
    Transaction t = model->beginTransaction(false);
    root->setChild(style);
    root->addChild(x);
    root->addChild(y);
    root->getChildren().basicAdd(proxy.element());  // an unresolved proxy among the children
    x->setBuddy(target);
    outsider->addChild(root);
    t.commit();
  }
  log.enable();
  {
    Transaction t = model->beginTransaction(false);
    root->destroy();
    t.commit();
  }

  for (Node const& gone : {root, style, x, y}) EXPECT_FALSE(gone->isAlive());
  EXPECT_TRUE(proxy->isAlive()) << "proxies among the children are dropped, not destroyed";
  // x referred to the target without containing it, so destruction of x clears the reference and
  // spares the target.
  EXPECT_TRUE(target->isAlive());
  EXPECT_FALSE(root->getChild());
  EXPECT_TRUE(root->getChildren().empty());
  EXPECT_FALSE(x->getBuddy()) << "destruction disassociates through the public setters";
  EXPECT_TRUE(outsider->getChildren().empty()) << "the destroyed root left its container";
  // One transaction; each destroyed element announced before it goes.
  EXPECT_EQ(eventsOf(ModelEvent::Kind::Begin).front(), "begin(1)");
  // The four are root, style, x and y; the proxy is skipped and neither outsider nor target is
  // contained in root.
  EXPECT_EQ(eventsOf(ModelEvent::Kind::Destroying).size(), 4u);
  EXPECT_EQ(eventsOf(ModelEvent::Kind::Destroyed).size(), 4u);

  model->undo();
  for (Node const& back : {root, style, x, y}) EXPECT_TRUE(back->isAlive());
  EXPECT_EQ(root->getChild(), style);
  EXPECT_EQ(style->container(), root.get());
  // x, y and the proxy: the saved list includes the proxy, although it was never destroyed.
  ASSERT_EQ(root->getChildren().size(), 3u);
  EXPECT_EQ(x->getParent(), root);
  // The reference was cleared with a notice during destruction, so its old value was kept and
  // comes back.
  EXPECT_EQ(x->getBuddy(), target);
  EXPECT_EQ(root->getParent(), outsider);
  EXPECT_EQ(outsider->getChildren().size(), 1u);

  model->redo();
  EXPECT_FALSE(root->isAlive());
  EXPECT_FALSE(x->getBuddy());
  root->destroy();  // destroying a dead element does nothing
}

TEST_F(NodeFixture, InvalidationHookSeesEachCollectionThenTheFrameworkPart) {
  // Static so that the hook, which captures nothing, can reach it. It outlives a run of the test,
  // hence the clear() that follows.
  static std::vector<std::pair<ModelElementImpl*, AbstractOwnedCollection*>> calls;
  calls.clear();
  Node n = Node::create(model);
  log.enable();
  n->invalidate();  // no hook: only the framework's part
  EXPECT_EQ(events(), std::vector<std::string>{"invalidated(" + tag(n) + ")"});

  ElementImpl::m_callback = [](ModelElementImpl* e, AbstractOwnedCollection* c) { calls.emplace_back(e, c); };
  n->invalidate();
  // Creates the list, so the second call to the hook receives its address in place of null.
  n->getChildren();
  n->invalidate();
  // The hook is shared by all elements and is taken out before the first ASSERT, which could leave
  // the test early and let the hook act on later tests.
  ElementImpl::m_callback = nullptr;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, n.get());
  EXPECT_EQ(calls[0].second, nullptr) << "a lazy collection not created yet is passed as null";
  EXPECT_EQ(calls[1].second, n->childrenIfCreated());
}

TEST_F(NodeFixture, ConvertToProxyReplacesTheReferenceByANewProxyOfItsClass) {
  Node holder = Node::create(model), target = Node::create(model);
  holder->setBuddy(target);
  ProxyId const id(ElementId{u"fwtest.Node", u"unloaded"});
  // The reference of holder moves to a new proxy with this id, while target itself stays an
  // ordinary element.
  holder->convertToProxy(meta.buddy, id, target.element());
  Node proxy = holder->getBuddy();
  ASSERT_TRUE(proxy);
  EXPECT_NE(proxy.get(), target.get());
  EXPECT_TRUE(proxy->isProxy());
  EXPECT_TRUE(proxy->getProxyId() == id);
  EXPECT_EQ(&proxy->getMetaClass(), &meta.node);

  // Once the model can resolve the id, the reference resolves and is replaced.
  model->setProxyTarget(id, target.element());
  // The call peeks at what the proxy resolves to, finds the target and stores it in m_buddy, so
  // the getter on the next line has nothing left to resolve.
  EXPECT_TRUE(holder->inverseContainsProxyTo(target.element(), meta.buddy));
  EXPECT_EQ(holder->getBuddy(), target);

  // A class without builder factory cannot have proxies made.
  EXPECT_THROW(model->createProxy(meta.other, id), FrameworkError);
}

TEST_F(NodeFixture, ResolutionOnBehalfOfAnElementAsksTheGivenModelAndIsLogged) {
  Node holder = Node::create(model), target = Node::create(model);
  ModelElement proxy = model->createProxy(meta.node, ProxyId(ElementId{u"fwtest.Node", u"x"}));
  log.enable();
  // Nothing has been registered for the id yet, so the answer is empty rather than an error.
  EXPECT_FALSE(ModelImpl::peekResolveProxy(model, holder.get(), proxy));
  model->setProxyTarget(*proxy->getProxyId(), target.element());
  EXPECT_EQ(ModelImpl::peekResolveProxy(model, holder.get(), proxy).get(), target.get());
  EXPECT_EQ(ModelImpl::resolveProxy(Model(), holder.get(), proxy).get(), target.get()) << "no model: the proxy's";
  EXPECT_FALSE(ModelImpl::resolveProxy(model, holder.get(), ModelElement()));
  EXPECT_EQ(eventsOf(ModelEvent::Kind::DataSourceQuery).size(), 3u);
}

TEST_F(NodeFixture, TearingDownAModelReleasesElementsThatReferenceEachOther) {
  // Elements referencing each other (containment both ways, references in a cycle) are freed
  // with their model; the sanitizer build reports a leak otherwise.
  Node a = Node::create(model), b = Node::create(model), c = Node::create(model);
  // Together the calls below make rings: a contains b, b contains c, c refers to a, and a refers
  // to c.
  a->addChild(b);
  b->setChild(c);
  c->setBuddy(a);
  a->setBuddy(c);
  {
    // Leaves an undo record as well, so that the model is taken down with a history that is not
    // empty.
    Transaction t = model->beginTransaction(false);
    a->setWeight(2.0);
    t.commit();
  }
  // Keeps b alive past its model, which is what lets the last lines look at an element that has
  // lost it.
  ModelElement watcher = b.element();
  a.reset();
  b.reset();
  c.reset();
  model.reset();
  EXPECT_FALSE(watcher->getModelImpl());
  EXPECT_FALSE(Node::from(watcher)->getChild()) << "the element's own references were released";
}

}  // namespace
