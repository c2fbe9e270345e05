// Failure injection points of the framework, for tests of the unwinding paths: an armed point
// raises std::runtime_error on its N-th call counted from arming.
#pragma once

#include <string>

#include "platform/vx0/Export.h"

namespace vx::zero::testing {

class VX_ZERO_API FailureInjection {
 public:
  enum class Point {
    RegisterType,                // MetaRegistry::registerType
    RegisterTypeNames,           // MetaRegistry::registerTypeNames
    MetaPackageCreate,           // AbstractMetaPackage::createPackage/Class/DataType/Property
    RegisterDatatypeSerializer,  // PropertySerializerRegistry::registerDatatypeSerializer
    RegisterRootPackage,         // MetaRegistry::registerRootPackage
    UnregisterRootPackage,       // MetaRegistry::unregisterRootPackage
    MetaObjectChange,            // a setter of a meta object, and the replacement of a string sequence
    Count
  };

  // The n-th call (1 = the next one) raises; n <= 0 disarms the point.
  static void failOnNthCall(Point point, int n);
  static void failOnRegisterType(int n) { failOnNthCall(Point::RegisterType, n); }
  static void failOnCreate(int n) { failOnNthCall(Point::MetaPackageCreate, n); }
  // Disarms every point and zeroes the counters.
  static void reset();
  // Calls seen at the point since the last reset (armed or not).
  static int callCount(Point point);

  // Called by the framework at each point.
  static void hit(Point point);
  static char const* name(Point point) noexcept;
};

}  // namespace vx::zero::testing
