// The create and registration calls of package builds, acting on the registry's model.
#include "platform/vx0/AbstractMetaPackage.h"

#include <mutex>
#include <stdexcept>

#include "platform/vx0/internal/FailureInjection.h"
#include "platform/vx0/MetaRegistry.h"
#include "platform/vx0/Strings.h"
#include "platform/vx0/Uuids.h"

namespace vx::zero::meta {

using testing::FailureInjection;

namespace {
// Every create call: the injection point, then the registry's lock for the creation.
template <class Create>
auto createInRegistry(Create&& create) {
  // Comes before the lock and the creation, so a failure raised here leaves nothing half made.
  FailureInjection::hit(FailureInjection::Point::MetaPackageCreate);
  auto* registry = MetaRegistry::getInstance();
  // Held until the callback returns, so whatever a create call sets on the new object inside its
  // callback happens under the same lock.
  std::lock_guard lock(registry->getMutex());
  return create(registry->getModel());
}
}  // namespace

Package AbstractMetaPackage::createPackage(std::u16string name, std::u16string uri) {
  return createInRegistry([&](Model const& model) {
    // The URI is read for the UUID before setUri moves it away; these steps can't be swapped.
    Package package = Package::create(model, nameBasedUuid(toUtf8(uri)));
    package->setName(std::move(name));
    package->setUri(std::move(uri));
    return package;
  });
}

Class AbstractMetaPackage::createClass(std::u16string name, std::string qualifiedName, bool isAbstract,
                                       std::string uuidText) {
  return createInRegistry([&](Model const& model) {
    // The UUID text is parsed before Class::create is entered, so malformed text raises without
    // making a class. Unlike a package's UUID, this one is given by the caller and not derived
    // from the name.
    return Class::create(model, parseCanonicalUuid(uuidText), std::move(name), toUtf16(qualifiedName), isAbstract);
  });
}

DataType AbstractMetaPackage::createDataType(std::u16string name, std::string qualifiedName, std::string uuidText) {
  return createInRegistry([&](Model const& model) {
    // Same path as createClass, without the abstract flag.
    return DataType::create(model, parseCanonicalUuid(uuidText), std::move(name), toUtf16(qualifiedName));
  });
}

Property AbstractMetaPackage::createProperty(std::u16string name, ValueFlags valueFlags, bool isComposite,
                                             std::string uuidText) {
  return createInRegistry([&](Model const& model) {
    // The property gets no index here; setPropertyIndex assigns it in a separate call.
    return Property::create(model, parseCanonicalUuid(uuidText), std::move(name), valueFlags, isComposite);
  });
}

void AbstractMetaPackage::setPropertyIndex(Property const& property, int index) {
  // Checked before the handle is dereferenced. This call works on the property directly, without
  // the registry's lock or the injection point of the create calls.
  if (!property) throw std::invalid_argument("setPropertyIndex on a null property");
  property->setIndex(index);
}

void AbstractMetaPackage::registerRootPackage(Package const& package) {
  MetaRegistry::getInstance()->registerRootPackage(package);
}

void AbstractMetaPackage::unregisterRootPackage(std::u16string uri) {
  MetaRegistry::getInstance()->unregisterRootPackage(uri);
}

}  // namespace vx::zero::meta
