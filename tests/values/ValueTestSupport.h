// Helpers of the value tests: expecting the cast refusal with its argument, and making meta
// objects of the test's own in the meta registry's model.
#pragma once

#include "metamodel/Messages.h"
#include "platform/vx0/vx0.h"

#include <boost/uuid/uuid_io.hpp>
#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace value_tests {

using CannotCastException =
    foundation::core::except::Exception<vx0::messages::CannotCastIncompatibleTypes, std::exception, void>;
using NoSuchPropertyException =
    foundation::core::except::Exception<vx0::messages::NoSuchProperty, std::exception, void>;

// Runs `call` and expects "CannotCastIncompatibleTypes" naming `offeredType`.
template <class Call>
void expectCannotCast(Call&& call, std::u16string const& offeredType) {
  try {
    call();
    ADD_FAILURE() << "expected CannotCastIncompatibleTypes";
  } catch (CannotCastException const& e) {
    EXPECT_EQ(e.message(), vx0::messages::CannotCastIncompatibleTypes(offeredType));
  }
}

// Runs `call` and expects "NoSuchProperty" with the property name and the datatype name.
template <class Call>
void expectNoSuchProperty(Call&& call, std::u16string const& property, std::u16string const& dataType) {
  try {
    call();
    ADD_FAILURE() << "expected NoSuchProperty";
  } catch (NoSuchPropertyException const& e) {
    EXPECT_EQ(e.message(), vx0::messages::NoSuchProperty(property, dataType));
  }
}

// Creates meta objects in the registry's model, inside one committed transaction per call.
class TestMetaObjects : private vx::zero::meta::AbstractMetaPackage {
  static std::string freshUuid() { return boost::uuids::to_string(vx::zero::newRandomUuid()); }

  template <class Make>
  auto edit(Make&& make) {
    auto* registry = vx::zero::meta::MetaRegistry::getInstance();
    std::lock_guard lock(registry->getMutex());
    auto thawer = registry->getFreezer().thaw();
    auto transaction = registry->getModel()->beginTransaction(true);
    auto made = make();
    transaction.commit(boost::none);
    return made;
  }

 public:
  vx::zero::meta::Class makeClass(std::u16string const& name, vx::zero::meta::Class const& superclass) {
    return edit([&] {
      auto cls = createClass(name, "test." + vx::zero::toUtf8(name), false, freshUuid());
      cls->setSuperclass(superclass);
      return cls;
    });
  }

  vx::zero::meta::Property makeProperty(std::u16string const& name, vx::zero::meta::Type const& type) {
    return edit([&] {
      auto property = createProperty(name, vx::zero::VALUE_SINGLE, false, freshUuid());
      property->setType(type);
      return property;
    });
  }
};

}  // namespace value_tests
