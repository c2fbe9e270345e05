// Failure injection points and the serializer registry's ownership.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/vx0/vx0.h"
#include "platform/vx0/internal/FailureInjection.h"

namespace {

using namespace vx::zero;
using namespace vx::zero::meta;
using vx::zero::testing::FailureInjection;

// Adds nothing of its own; it gives the tests an object on which to call the create functions.
struct TestPackage : AbstractMetaPackage {};

// Works on the process-wide registry, so the order of members matters: lock, thaw, then begin the
// transaction. They are destroyed in reverse, so an uncommitted transaction is rolled back while
// the model is still thawed and the lock held. That is why two tests can create "t.C" with the
// same UUID.
struct Injection : ::testing::Test {
  // The injection state is static and shared by the tests. Resetting it before and after each one
  // keeps an armed failure or a leftover count from reaching the next.
  void SetUp() override { FailureInjection::reset(); }
  void TearDown() override { FailureInjection::reset(); }
  MetaRegistry* registry = MetaRegistry::getInstance();
  std::unique_lock<std::recursive_mutex> lock{registry->getMutex()};
  Model::Thawer thawer = registry->getFreezer().thaw();
  Transaction transaction = registry->getModel()->beginTransaction(true);
};

TEST_F(Injection, NthRegisterTypeRaisesOnce) {
  TestPackage p;
  Class cls = p.createClass(u"C", "t.C", false, "00000000-0000-4000-8000-000000000001");
  registry->registerType(cls, nullptr, nullptr);  // before arming: not counted towards the target
  // The target counts from this call on: the first registration passes, the second raises and the
  // third passes again.
  FailureInjection::failOnRegisterType(2);
  EXPECT_NO_THROW(registry->registerType(cls, nullptr, nullptr));
  EXPECT_THROW(registry->registerType(cls, nullptr, nullptr), std::runtime_error);
  EXPECT_NO_THROW(registry->registerType(cls, nullptr, nullptr)) << "one shot";
  // The call count runs from the last reset, not from the arming: one call before it and three
  // after it make 4, the raising call included.
  EXPECT_EQ(FailureInjection::callCount(FailureInjection::Point::RegisterType), 4);
}

TEST_F(Injection, NthCreateRaisesBeforeCreatingAnything) {
  TestPackage p;
  // Packages, classes and datatypes share one counter, so the package is call 1, the class call 2,
  // and the datatype call 3 raises.
  FailureInjection::failOnCreate(3);
  p.createPackage(u"a", u"urn:a");
  p.createClass(u"C", "t.C", false, "00000000-0000-4000-8000-000000000001");
  // Taken after the two successful creations, so an equal count afterwards proves that the refused
  // call left no element behind.
  std::size_t const before = registry->getModel()->liveElementCount();
  EXPECT_THROW(p.createDataType(u"D", "t.D", "00000000-0000-4000-8000-000000000002"), std::runtime_error);
  EXPECT_EQ(registry->getModel()->liveElementCount(), before);
  EXPECT_FALSE(registry->getType(u"t.D"));

  FailureInjection::reset();
  EXPECT_EQ(FailureInjection::callCount(FailureInjection::Point::MetaPackageCreate), 0);
  FailureInjection::failOnCreate(1);
  // Arming with 0 replaces the pending target of 1; without it the next creation would raise.
  FailureInjection::failOnCreate(0);  // disarmed again
  // Name and UUID are those of the refused creation, which must not have reserved either.
  EXPECT_NO_THROW(p.createDataType(u"D", "t.D", "00000000-0000-4000-8000-000000000002"));
}

// Stands in as a serializer whose methods return empty boxes; the tests use just its destructor.
// The counter is shared by all instances and carries over between tests, so each test sets it to 0
// before counting.
struct CountingSerializer : DatatypeSerializer {
  static inline int destroyed = 0;
  ~CountingSerializer() override { ++destroyed; }
  Value getPropertyValue(Value const&, Property const&) override { return {}; }
  Value setPropertyValue(Value const&, Property const&, Value const&) override { return {}; }
  Value createEmptyOptionalValue() override { return {}; }
  Value createDefaultValue() override { return {}; }
  Value combineAsUnmanagedSequenceValue(Type const&, std::vector<Value> const&) override { return {}; }
  Value combineAsUnmanagedSetValue(Type const&, std::vector<Value> const&) override { return {}; }
};

TEST_F(Injection, SerializerRegistryOwnsAndReplacesSerializers) {
  TestPackage p;
  auto* serializers = PropertySerializerRegistry::getInstance();
  DataType dt = p.createDataType(u"D", "t.D", "00000000-0000-4000-8000-000000000002");
  CountingSerializer::destroyed = 0;

  FailureInjection::failOnNthCall(FailureInjection::Point::RegisterDatatypeSerializer, 1);
  EXPECT_THROW(serializers->registerDatatypeSerializer(dt, std::make_unique<CountingSerializer>()), std::runtime_error);
  EXPECT_EQ(CountingSerializer::destroyed, 1) << "a serializer not handed over is destroyed";
  EXPECT_EQ(serializers->getDatatypeSerializer(dt), nullptr);

  serializers->registerDatatypeSerializer(dt, std::make_unique<CountingSerializer>());
  // The registry owns the serializer and hands out a plain pointer, valid as long as the registry
  // keeps the object.
  auto* first = serializers->getDatatypeSerializer(dt);
  ASSERT_NE(first, nullptr);
  serializers->registerDatatypeSerializer(dt, std::make_unique<CountingSerializer>());
  EXPECT_EQ(CountingSerializer::destroyed, 1) << "the replaced serializer is kept while the transaction may roll back";
  // Comparing the addresses is meaningful because the replaced serializer is still alive, so the
  // new one cannot have been given its address.
  EXPECT_NE(serializers->getDatatypeSerializer(dt), first);
  // Serializers are counted per datatype: the replaced one, though still kept for a rollback, does
  // not count.
  EXPECT_EQ(serializers->size(), 1u);
  EXPECT_THROW(serializers->registerDatatypeSerializer(dt, nullptr), std::invalid_argument);
  transaction.commit(boost::none);
  // The two are the serializer of the failed registration and the one replaced; the current one
  // lives on.
  EXPECT_EQ(CountingSerializer::destroyed, 2) << "committed, the replaced serializer is destroyed";
  EXPECT_EQ(serializers->size(), 1u);
}

// Registrations made in a transaction of the registry's model are taken back by its rollback:
// type registrations and names, serializers and root packages, new and replaced alike.
TEST_F(Injection, RollbackTakesRegistrationsBack) {
  TestPackage p;
  auto* serializers = PropertySerializerRegistry::getInstance();
  Class kept = p.createClass(u"K", "t.K", false, "00000000-0000-4000-8000-000000000013");
  // The names and UUIDs here differ from those of the test above, which commits its "t.D" to the
  // shared registry.
  DataType dt = p.createDataType(u"D2", "t.D2", "00000000-0000-4000-8000-000000000012");
  Package root = p.createPackage(u"", u"urn:t");
  registry->registerType(kept, nullptr, nullptr);
  registry->registerTypeNames(kept, "t::K", "t.K", "");
  serializers->registerDatatypeSerializer(dt, std::make_unique<CountingSerializer>());
  DatatypeSerializer* const keptSerializer = serializers->getDatatypeSerializer(dt);
  registry->registerRootPackage(root);
  // Makes the first registrations the state that the rollback below has to return to.
  transaction.commit(boost::none);
  // The registry may hold registrations from elsewhere, so the checks compare with this number
  // rather than with a fixed one.
  std::size_t const registrations = registry->getRegistrations().size();
  CountingSerializer::destroyed = 0;

  {
    Transaction failing = registry->getModel()->beginTransaction(true);
    Class added = p.createClass(u"C", "t.C", false, "00000000-0000-4000-8000-000000000011");
    registry->registerType(added, nullptr, nullptr);
    registry->registerTypeNames(added, "t::C", "t.C", "");
    // Replaces the names of a type that is already registered, so the rollback must bring back the
    // old ones, not merely drop the new.
    registry->registerTypeNames(kept, "t::Other", "t.Other", "");
    serializers->registerDatatypeSerializer(dt, std::make_unique<CountingSerializer>());
    registry->unregisterRootPackage(u"urn:t");
    // Just `added` is a new entry; new names for `kept` change its existing entry.
    EXPECT_EQ(registry->getRegistrations().size(), registrations + 1);
  }  // ends without commit

  EXPECT_EQ(registry->getRegistrations().size(), registrations);
  EXPECT_FALSE(registry->getTypeByNativeName("t::C"));
  EXPECT_EQ(registry->getTypeByNativeName("t::K"), kept);
  EXPECT_EQ(registry->getRegistration(kept)->nativeName, "t::K");
  // The same pointer as before, so the original object was kept and put back rather than created
  // anew.
  EXPECT_EQ(serializers->getDatatypeSerializer(dt), keptSerializer);
  EXPECT_EQ(CountingSerializer::destroyed, 1) << "the serializer of the rolled-back registration";
  // Removals are taken back too: the root package unregistered above is found again under its URI.
  EXPECT_EQ(registry->getRootPackage(u"urn:t"), root);
}

}  // namespace
