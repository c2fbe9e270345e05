// Failure injection points and the serializer registry's ownership.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/vx0/vx0.h"

namespace {

using namespace vx::zero;
using namespace vx::zero::meta;
using vx::zero::testing::FailureInjection;

// Arms failure points in the registry to throw on a chosen call, then checks which call threw, how
// many were counted and what was left behind. The tests run inside one fixture that resets the
// injection state before and after each body and keeps a lock, a thawer and an open transaction
// alive meanwhile. The last test also follows serializer ownership through a destruction counter.
struct TestPackage : AbstractMetaPackage {};

// Member order matters: the lock is taken first, then the thawer, then the transaction.
// Destruction runs in reverse, so the transaction ends while the other two are still alive.
// TearDown runs before that, with the injection already reset.
struct Injection : ::testing::Test {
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
  // The target is relative to arming: of the next three calls only the second throws.
  FailureInjection::failOnRegisterType(2);
  EXPECT_NO_THROW(registry->registerType(cls, nullptr, nullptr));
  EXPECT_THROW(registry->registerType(cls, nullptr, nullptr), std::runtime_error);
  EXPECT_NO_THROW(registry->registerType(cls, nullptr, nullptr)) << "one shot";
  // The count is absolute and includes the throwing call: one before arming plus three after gives
  // 4.
  EXPECT_EQ(FailureInjection::callCount(FailureInjection::Point::RegisterType), 4);
}

TEST_F(Injection, NthCreateRaisesBeforeCreatingAnything) {
  TestPackage p;
  // createPackage is call 1, createClass call 2, so createDataType is the third and throws.
  FailureInjection::failOnCreate(3);
  p.createPackage(u"a", u"urn:a");
  p.createClass(u"C", "t.C", false, "00000000-0000-4000-8000-000000000001");
  std::size_t const before = registry->getModel()->liveElementCount();
  EXPECT_THROW(p.createDataType(u"D", "t.D", "00000000-0000-4000-8000-000000000002"), std::runtime_error);
  EXPECT_EQ(registry->getModel()->liveElementCount(), before);
  EXPECT_FALSE(registry->getType(u"t.D"));

  FailureInjection::reset();
  EXPECT_EQ(FailureInjection::callCount(FailureInjection::Point::MetaPackageCreate), 0);
  FailureInjection::failOnCreate(1);
  FailureInjection::failOnCreate(0);  // disarmed again
  EXPECT_NO_THROW(p.createDataType(u"D", "t.D", "00000000-0000-4000-8000-000000000002"));
}

// The overrides return empty values because these tests only count destructions.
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
  // The counter is static and outlives a test, so it starts again from zero here.
  CountingSerializer::destroyed = 0;

  FailureInjection::failOnNthCall(FailureInjection::Point::RegisterDatatypeSerializer, 1);
  EXPECT_THROW(serializers->registerDatatypeSerializer(dt, std::make_unique<CountingSerializer>()),
               std::runtime_error);
  EXPECT_EQ(CountingSerializer::destroyed, 1) << "a serializer not handed over is destroyed";
  EXPECT_EQ(serializers->getDatatypeSerializer(dt), nullptr);

  serializers->registerDatatypeSerializer(dt, std::make_unique<CountingSerializer>());
  // This pointer does not own the serializer and dangles once the next registration replaces it.
  auto* first = serializers->getDatatypeSerializer(dt);
  ASSERT_NE(first, nullptr);
  serializers->registerDatatypeSerializer(dt, std::make_unique<CountingSerializer>());
  EXPECT_EQ(CountingSerializer::destroyed, 2) << "the replaced serializer is destroyed";
  EXPECT_EQ(serializers->size(), 1u);
  EXPECT_THROW(serializers->registerDatatypeSerializer(dt, nullptr), std::invalid_argument);
}

}  // namespace
