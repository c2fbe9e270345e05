// Builders and the creation orchestrator: fresh UUIDs, children created in one transaction,
// reuse of builders and of created elements, refused properties, failed creations that leave
// nothing behind, and the builder factory of a class.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <boost/uuid/uuid_io.hpp>

#include "TestElements.h"

namespace {

using namespace fwtest;
using Builder = NodeImpl::Builder;

// Creates nodes through builders and checks what the builders, their orchestrator and the model
// hold afterwards. The shared family() gives a root builder with three nested builders, so one
// full creation yields four elements. A builder without an orchestrator makes a local one for the
// length of a creation and commits it at the end, while a builder already under one asks it first
// for an element made earlier. Results are read from the live element count, the undo depth and
// the event log.
struct BuilderFixture : ::testing::Test {
  NodeMeta const& meta = NodeMeta::get();
  Model model = Model::create();

  // A node builder holding a child builder and two children builders.
  std::unique_ptr<Builder> family() {
    auto builder = std::make_unique<Builder>(model);
    builder->setOrAdd(meta.weight, realValue(2.5));
    std::unique_ptr<ModelElement::Builder> child = std::make_unique<Builder>();  // no model: gets the root's
    // setOrAdd moves the builder out of the pointer when it accepts it, so the local variable is
    // null afterwards.
    builder->setOrAdd(meta.child, child);
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<ModelElement::Builder> element = std::make_unique<Builder>(model);
      builder->setOrAdd(meta.children, element);
    }
    return builder;
  }
};

TEST_F(BuilderFixture, CreatesTheElementWithItsChildrenInOneTransaction) {
  auto builder = family();
  model->getEventLog().enable();
  Node root = Node::from(builder->create(boost::uuids::uuid{}));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->getWeight(), 2.5);
  Node child = root->getChild();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->container(), root.get());
  ASSERT_EQ(root->getChildren().size(), 2u);
  std::set<boost::uuids::uuid> uuids{root->uuid(), child->uuid()};
  for (auto const& e : root->getChildren().items()) {
    EXPECT_EQ(Node::from(e)->getParent(), root);
    uuids.insert(e->uuid());
  }
  // Root, child and the two children: a shared UUID would collapse in the set and give fewer than
  // four.
  EXPECT_EQ(uuids.size(), 4u);
  EXPECT_EQ(uuids.count(boost::uuids::uuid{}), 0u) << "the nil UUID is replaced by fresh ones";
  auto const begins = model->getEventLog().lines(ModelEvent::Kind::Begin);
  ASSERT_FALSE(begins.empty());
  EXPECT_EQ(begins.front(), "begin(1)") << "everything nests in the orchestrator's transaction";
  // A single undo step covers all four elements, which is why one undo below removes them
  // together.
  EXPECT_EQ(model->undoDepth(), 1u);
  EXPECT_EQ(builder->getOrchestrator(), nullptr);
  for (auto& c : builder->children) EXPECT_EQ(c->getOrchestrator(), nullptr) << "no pointer outlives the orchestrator";

  model->undo();
  EXPECT_FALSE(root->isAlive());
  EXPECT_FALSE(child->isAlive());
  EXPECT_EQ(model->liveElementCount(), 0u);
}

TEST_F(BuilderFixture, ABuilderCanBeUsedAgainAndAnOrchestratorHandsOutWhatItCreated) {
  auto builder = family();
  boost::uuids::uuid const given = ElementImpl::generateNewUuid();
  Node first = Node::from(builder->create(given));
  Node second = Node::from(builder->create(boost::uuids::uuid{}));
  EXPECT_EQ(first->uuid(), given);
  ASSERT_TRUE(second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(first->getChild().get(), second->getChild().get());
  // The count rises in the NodeImpl constructor that takes a builder, so two separate creations
  // make it 2.
  EXPECT_EQ(builder->constructed, 2);

  // Under one orchestrator, a builder creates once.
  auto other = std::make_unique<Builder>(model);
  {
    // Constructing the orchestrator attaches it to the builder, and the inner scope ends it before
    // the last check.
    ModelElement::Builder::Orchestrator orchestrator(*other);
    EXPECT_EQ(other->getOrchestrator(), &orchestrator);
    ModelElement const once = other->create(boost::uuids::uuid{});
    EXPECT_EQ(orchestrator.getCreatedElement(other.get()).get(), once.get());
    // doCreate finds the living element in the orchestrator and returns it, so the constructor
    // does not run again and the fresh UUID goes unused.
    EXPECT_EQ(other->create(boost::uuids::uuid{}).get(), once.get());
    EXPECT_EQ(other->constructed, 1);
    orchestrator.commit();
  }
  EXPECT_EQ(other->getOrchestrator(), nullptr);
}

TEST_F(BuilderFixture, SuppressedCreationConstructsButNeitherAnnouncesNorCreatesChildren) {
  struct Suppressing : Builder {
    using Builder::Builder;
    // With suppression on, build skips both notifyCreated and cascadeCreation, so the child
    // builder given below is never run.
    ModelElement createSuppressed() { return doCreate(true, ElementImpl::generateNewUuid()); }
  };
  Suppressing builder(model);
  std::unique_ptr<ModelElement::Builder> child = std::make_unique<Builder>(model);
  builder.setOrAdd(meta.child, child);
  Node node = Node::from(builder.createSuppressed());
  ASSERT_TRUE(node);
  EXPECT_FALSE(node->isAlive());
  EXPECT_FALSE(node->getChild());
  EXPECT_EQ(model->liveElementCount(), 0u);
  EXPECT_FALSE(model->isInTransaction()) << "the local orchestrator was committed";
}

TEST_F(BuilderFixture, PropertiesNoClassStoresAreRefusedAndTheChildBuilderStaysWithTheCaller) {
  Builder builder(model);
  // The value overload of the Node builder handles Weight and Buddy; Parent falls through to the
  // base, which refuses it.
  EXPECT_THROW(builder.setOrAdd(meta.parent, nodeValue(Node())), BuilderPropertyError);
  std::unique_ptr<ModelElement::Builder> unrelated = std::make_unique<OtherBuilder>();
  // The property is one the builder stores, so it is the class of the child builder that fails the
  // conformsTo test, before the move.
  EXPECT_THROW(builder.setOrAdd(meta.children, unrelated), BuilderPropertyError);
  EXPECT_TRUE(unrelated) << "a refused child builder is not taken";
  // The type is tested before the member and its bit are written, so the refusal leaves the
  // builder as it was.
  EXPECT_THROW(builder.setOrAdd(meta.weight, nodeValue(Node())), FrameworkError);
  EXPECT_FALSE(builder.givenProperties().test(WEIGHT));
  EXPECT_FALSE(builder.givenProperties().test(CHILDREN));
}

TEST_F(BuilderFixture, AFailedCreationLeavesNoElementBehind) {
  Model other = Model::create();
  Node stranger = Node::create(other);
  auto builder = family();
  auto& failing = static_cast<Builder&>(*builder->children[1]);
  // Accepted here, because the builder does not compare models; the check comes when the
  // constructor calls setBuddy.
  failing.setOrAdd(meta.buddy, nodeValue(stranger));  // the second child's reference is foreign
  // By the time the last builder throws, the root, its child and the first of the children exist.
  // The exception skips the orchestrator's commit.
  EXPECT_THROW(builder->create(boost::uuids::uuid{}), CrossModelReferenceError);
  EXPECT_EQ(model->liveElementCount(), 0u) << "the root and the children made before are rolled back";
  EXPECT_FALSE(model->isInTransaction());
  EXPECT_EQ(model->undoDepth(), 0u);
  for (ModelElement::Builder* b : std::initializer_list<ModelElement::Builder*>{
           builder.get(), builder->child.get(), builder->children[0].get(), builder->children[1].get()})
    EXPECT_EQ(b->getOrchestrator(), nullptr);

  // Fixed, the same builder creates.
  failing.buddy = Node();
  // The BUDDY bit is still set, so the constructor calls setBuddy again, but null equals the
  // current null and it returns at once.
  EXPECT_TRUE(builder->create(boost::uuids::uuid{}));
  EXPECT_EQ(model->liveElementCount(), 4u);
}

TEST_F(BuilderFixture, BuildersDestroyedBeforeTheirOrchestratorAreForgotten) {
  auto root = std::make_unique<Builder>(model);
  ModelElement::Builder::Orchestrator orchestrator(*root);
  {
    // Declared before the nested orchestrator and so destroyed after it, yet still before the
    // outer one, which must not keep the pointer.
    Builder child(model);
    orchestrator.addBuilder(&child);
    ModelElement::Builder::Orchestrator nested(child);  // registered twice
    ModelElement const made = child.create(boost::uuids::uuid{});
    orchestrator.noteCreated(&child, made);
    nested.commit();
  }
  // The root was registered but never created, so there is no element to hand out.
  EXPECT_FALSE(orchestrator.getCreatedElement(root.get()));
  orchestrator.addBuilder(nullptr);
  orchestrator.commit();
  root.reset();  // before the orchestrator: it forgets the root
}

TEST_F(BuilderFixture, TheRegisteredFactoryMakesBuildersOfTheClass) {
  std::unique_ptr<ModelElement::Builder> builder = meta.node->instantiateBuilder(model);
  ASSERT_TRUE(builder);
  EXPECT_EQ(&builder->getMetaClass(), &meta.node);
  EXPECT_EQ(builder->getModel(), model);
  // Property indexes serve directly as bit positions and start at 1, so the set needs one more
  // place than there are properties.
  EXPECT_EQ(builder->givenProperties().size(), NODE_N + 1);
  EXPECT_FALSE(meta.other->instantiateBuilder(model)) << "no factory registered: no builder";

  // A builder without model takes one later.
  Builder late;
  late.setModel(model);
  EXPECT_TRUE(late.create(boost::uuids::uuid{}));
  Builder none;
  EXPECT_THROW(none.create(boost::uuids::uuid{}), FrameworkError);
}

TEST_F(BuilderFixture, ReferencesSetBeforeTheElementIsAnnouncedKeepNoStorage) {
  Node buddy = Node::create(model);
  Builder builder(model);
  builder.setOrAdd(meta.buddy, nodeValue(buddy));
  model->getEventLog().enable();
  // The constructor calls setBuddy, and only after it has finished does build announce the element
  // with notifyCreated.
  Node node = Node::from(builder.create(boost::uuids::uuid{}));
  EXPECT_EQ(node->getBuddy(), buddy);
  EXPECT_EQ(node->copyCount[BUDDY], 0) << "an element under construction has nothing to restore";
  auto const lines = model->getEventLog().lines();
  // The 5 is the index of Buddy as the setter passes it to notifyModifying.
  auto const notice =
      std::find(lines.begin(), lines.end(), "modifying(" + boost::uuids::to_string(node->uuid()) + ",5)");
  auto const created = std::find(lines.begin(), lines.end(), "created(" + boost::uuids::to_string(node->uuid()) + ")");
  // Both are positions in the same vector. A missing notice would give end(), which precedes
  // nothing, so the check would fail then too.
  EXPECT_LT(notice, created) << "the setter's notice comes before the creation";
  model->undo();
  EXPECT_FALSE(node->isAlive());
  // The reference was set before the creation was announced, and redoing the creation must still
  // bring it back.
  model->redo();
  EXPECT_EQ(node->getBuddy(), buddy);
}

}  // namespace
