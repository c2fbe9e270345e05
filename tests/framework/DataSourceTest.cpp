// The model's data source: has-values answers without loading, lazy collections filled on first
// use, old values of collections the source holds, and the queries in the event log.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/uuid/uuid_io.hpp>

#include "TestElements.h"

namespace {

using namespace fwtest;
using Tag = ModelElementImpl::ReflectionPrivateTag;

// Puts an in-memory data source behind a model and watches when the model turns to it. A node
// creates its Children list on first access and fills it from the source, while hasChildren asks
// the source only as long as that list does not exist. The tests follow this through the load
// count, the query lines in the event log, the old values kept for undo and the release of the
// source.
struct SourceFixture : ::testing::Test {
  NodeMeta const& meta = NodeMeta::get();
  Model model = Model::create();
  std::shared_ptr<InMemoryDataSource> source = std::make_shared<InMemoryDataSource>();
  Node owner = Node::create(model);
  Node first = Node::create(model);
  Node second = Node::create(model);

  void SetUp() override {
    model->setDataSource(source);
    // Only the source knows of these children so far: both nodes exist in the model but have no
    // container until the list is loaded.
    source->setContents(owner.element(), meta.children, {first.element(), second.element()});
  }
  std::string tag(Node const& n) const { return boost::uuids::to_string(n->uuid()); }
};

TEST_F(SourceFixture, HasValuesAnswersWithoutCreatingTheCollection) {
  EXPECT_EQ(model->getDataSource(), source.get());
  model->getEventLog().enable();
  EXPECT_TRUE(owner->hasChildren());
  EXPECT_TRUE(owner->hasPropertyValue(meta.children, Tag::PUBLIC_ACCESS));
  // With this tag and no list created, hasPropertyValue returns false before it reaches the
  // source, so it adds no line to the log checked below.
  EXPECT_FALSE(owner->hasPropertyValue(meta.children, Tag::IN_MEMORY_ONLY)) << "no loading asked";
  EXPECT_FALSE(first->hasChildren());
  EXPECT_EQ(owner->childrenIfCreated(), nullptr);
  EXPECT_EQ(source->loadCount(), 0);
  EXPECT_EQ(model->getEventLog().lines(ModelEvent::Kind::DataSourceQuery),
            (std::vector<std::string>{"data-source-query(" + tag(owner) + ",hasValues:Children)",
                                      "data-source-query(" + tag(owner) + ",hasValues:Children)",
                                      "data-source-query(" + tag(first) + ",hasValues:Children)"}));

  // An explicit answer wins over stored contents; without a source nothing is asked.
  source->setHasValues(owner.element(), meta.children, false);
  EXPECT_FALSE(owner->hasChildren());
  model->setDataSource(nullptr);
  EXPECT_FALSE(owner->hasChildren());
  EXPECT_TRUE(source->hasValues(ModelElement(), meta.children) == false);
}

TEST_F(SourceFixture, ALazyCollectionIsLoadedOnFirstUseWithoutRecordingAChange) {
  model->getEventLog().enable();
  // An open transaction lets the test look for storage that loading might have made; its commit
  // must add no undo step.
  Transaction t = model->beginTransaction(false);
  NodeList& children = owner->getChildren();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children.items()[0].get(), first.get());
  EXPECT_EQ(first->getParent(), owner) << "loaded contained elements get their container link";
  EXPECT_EQ(first->containmentIndex(), PARENT);
  EXPECT_EQ(model->getTransactionStorage(*owner), nullptr) << "loading is no change";
  EXPECT_EQ(model->getTransactionStorage(*first), nullptr);
  // The list exists by now, so this call returns it and the load count stays at 1.
  owner->getChildren();
  EXPECT_EQ(source->loadCount(), 1);
  EXPECT_EQ(model->getEventLog().lines(ModelEvent::Kind::DataSourceQuery),
            std::vector<std::string>{"data-source-query(" + tag(owner) + ",loadContents:Children)"});
  t.commit();
  EXPECT_EQ(model->undoDepth(), 3u) << "only the three creations";
}

TEST_F(SourceFixture, TheFirstChangeOfAnUnreadCollectionKeepsWhatTheSourceHeld) {
  Node third = Node::create(model);
  {
    Transaction t = model->beginTransaction(false);
    // The opposite end adds to the collection before anyone read it: the notice comes first,
    // and the old value is the source's contents.
    third->setParent(owner);
    t.commit();
  }
  ASSERT_EQ(owner->getChildren().size(), 3u);
  auto changes = model->getLastUndoableChanges();
  // The change set also concerns the third node, whose Parent changed, so the owner's entry is
  // searched for.
  auto it = std::find_if(changes.begin(), changes.end(), [&](auto const& c) { return c.element.get() == owner.get(); });
  ASSERT_NE(it, changes.end());
  auto const& snapshot = static_cast<NodeImpl::Storage const*>(it->storage)->children;
  ASSERT_TRUE(snapshot);
  // inverseAdd posts its notice before it touches the list. copyValue then finds children in the
  // source, loads them and copies first and second; only afterwards is third added.
  EXPECT_EQ(snapshot->size(), 2u);
  model->undo();
  ASSERT_EQ(owner->getChildren().size(), 2u) << "undo goes back to the loaded contents";
  EXPECT_EQ(owner->getChildren().items()[1].get(), second.get());
  EXPECT_TRUE(third->isTopLevel());
}

TEST_F(SourceFixture, ProxiesAmongLoadedContentsResolveThroughTheModel) {
  // The id carries the UUID of second, which is how the model can find the local element behind
  // the proxy.
  ModelElement proxy = model->createProxy(meta.node, ProxyId(ElementId{u"fwtest.Node", toUtf16(tag(second))}));
  source->setContents(owner.element(), meta.children, {first.element(), proxy});
  NodeList& children = owner->getChildren();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_TRUE(children.items()[1]->isProxy());
  // The call also writes the resolved element over the proxy in the list, which is why the next
  // line finds second itself.
  EXPECT_TRUE(children.basicContainsProxyTo(second.element())) << "a local id resolves by UUID";
  EXPECT_EQ(children.items()[1].get(), second.get());
}

TEST_F(SourceFixture, TheModelDetachesItsSourceWhenTornDown) {
  // The node handles go first, so that the test holds none when it lets go of the model.
  owner.reset();
  first.reset();
  second.reset();
  model.reset();
  EXPECT_FALSE(source->hasValues(ModelElement(), meta.children));
  // Only the test's own pointer is left, so the model has given up its share.
  EXPECT_EQ(source.use_count(), 1);
}

}  // namespace
