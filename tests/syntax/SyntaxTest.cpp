// The syntax metamodel: registration, lookups, element handles as counted Value payloads, and a
// failed build that is retried.
#include <gtest/gtest.h>

#include "platform/syntax/syntax.h"
#include "platform/vx0/internal/FailureInjection.h"
#include "platform/vx0/vx0.h"

namespace {

using namespace vx::zero;
using namespace vx::zero::meta;
using namespace dravik::lang::syntax;
using vx::zero::testing::FailureInjection;

// The second getInstance call must yield the pointer of the first, so the package is built once.
// The rest reads that build back both through the registry and through the package's own fields.
TEST(SyntaxPackage, RegistersPackagesAndClassesOnce) {
  auto* registry = MetaRegistry::getInstance();
  auto* package = MetaPackageDravik_lang_syntax::getInstance();
  EXPECT_EQ(MetaPackageDravik_lang_syntax::getInstance(), package);
  EXPECT_TRUE(registry->getModel()->isFrozen()) << "the build thaws only while it runs";

  std::u16string const root = u"http://vx0.example/vx0/dravik_lang_syntax/19700101";
  EXPECT_EQ(MetaPackageDravik_lang_syntax::rootUri(), root);
  EXPECT_EQ(registry->getRootPackage(root), package->package_root);
  EXPECT_EQ(package->package_root->getName(), u"");
  EXPECT_EQ(package->package_dravik_lang_syntax->getQualifiedName(), u"dravik.lang.syntax");
  EXPECT_EQ(package->package_dravik_lang_syntax->getUri(), root + u"/dravik.lang.syntax");

  struct Row {
    std::u16string name;
    Class const& cls;
  };
  for (Row const& row :
       {Row{u"dravik.lang.syntax.Block", Block::metaClass()}, Row{u"dravik.lang.syntax.Graph", Graph::metaClass()},
        Row{u"dravik.lang.syntax.Network", Network::metaClass()}, Row{u"dravik.lang.syntax.Port", Port::metaClass()}}) {
    SCOPED_TRACE(toUtf8(row.name));
    EXPECT_EQ(registry->getType(row.name), row.cls);
    EXPECT_EQ(row.cls->getQualifiedName(), row.name);
    EXPECT_EQ(row.cls->getSuperclass(), ModelElement::metaClass());
    EXPECT_EQ(row.cls->getOwningPackage(), package->package_dravik_lang_syntax);
    EXPECT_FALSE(row.cls->isAbstract());
    // The registration keeps its name in UTF-8 while the metaclass keeps UTF-16, hence the
    // conversion two lines down. The ASSERT stops before a missing registration would be
    // dereferenced.
    auto registration = registry->getRegistration(row.cls);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->qualifiedName, toUtf8(row.name));
  }
  // The loop tests equality only where it should hold; this shows that handles of different
  // classes do compare unequal.
  EXPECT_FALSE(Block::metaClass() == Graph::metaClass());
}

TEST(SyntaxElements, HandlesAreCountedAndServeAsValuePayloads) {
  Model model = Model::create();
  Transaction t = model->beginTransaction(false);
  Block block = Block::create(model, nameBasedUuid("block"));
  // A nil uuid is not kept: create gives the port one of its own, as the next line checks.
  Port port = Port::create(model, boost::uuids::uuid{});
  EXPECT_FALSE(port->getUuid().is_nil());
  EXPECT_EQ(block->getMetaClass(), Block::metaClass());
  EXPECT_EQ(model->findElement(nameBasedUuid("block"), FIND_ALIVE_ONLY), block);
  // Read once the handle returned by findElement is gone, so later counts are relative to what
  // block and the model hold. Each handle adds one: copy makes base + 1, the payload of value base
  // + 2, and its clone in other base + 3.
  int const base = block->refCount();
  {
    Block copy = block;
    EXPECT_EQ(block->refCount(), base + 1);
    Value value(ValueMeta(block->getMetaClass(), ValueMeta::KIND_SINGLE));
    value.setPayload(block);
    EXPECT_EQ(block->refCount(), base + 2);
    Value other = value;
    EXPECT_EQ(block->refCount(), base + 3);
    EXPECT_TRUE(other.equals(value));
    EXPECT_EQ(value.hash(), services::hashers::VX0Hasher()(block->getUuid()));

    // Same class and kind as value, so only the element inside can make the two boxes differ.
    Block second = Block::create(model, nameBasedUuid("second"));
    Value differs(ValueMeta(block->getMetaClass(), ValueMeta::KIND_SINGLE));
    differs.setPayload(second);
    EXPECT_FALSE(differs.equals(value));
  }
  EXPECT_EQ(block->refCount(), base);
  // A null handle is still a payload: it hashes to 0 and equals another null handle.
  Block none;
  EXPECT_EQ(Value::genericHasher<Block>(&none), 0u);
  EXPECT_TRUE(Value::genericComparator<Block>(&none, &none));
  t.commit(boost::none);
}

// The throw can only come from a first build, so this test needs a process in which the package
// does not exist yet; afterwards getInstance just returns the finished instance.
TEST(SyntaxPackage, FailedBuildLeavesNothingAndIsRetried) {
  auto* registry = MetaRegistry::getInstance();
  FailureInjection::reset();
  FailureInjection::failOnRegisterType(3);
  EXPECT_THROW(MetaPackageDravik_lang_syntax::getInstance(), std::runtime_error);
  EXPECT_FALSE(registry->getType(u"dravik.lang.syntax.Block"));
  EXPECT_FALSE(registry->getRootPackage(MetaPackageDravik_lang_syntax::rootUri()));
  EXPECT_TRUE(registry->getModel()->isFrozen());
  EXPECT_EQ(registry->getModel()->transactionDepth(), 0u);
  EXPECT_TRUE(registry->getMutex().try_lock()) << "the lock was released";
  // A successful try_lock takes the mutex, so it is given back before the retry.
  registry->getMutex().unlock();

  // The injection is still not reset here, so the armed failure must have been used up by the
  // first attempt for this build to succeed.
  auto* package = MetaPackageDravik_lang_syntax::getInstance();
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(registry->getType(u"dravik.lang.syntax.Block"), package->class_Block);
  EXPECT_TRUE(package->class_Block->isAlive());
  FailureInjection::reset();
}

}  // namespace
