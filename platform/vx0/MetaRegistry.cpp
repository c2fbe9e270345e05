// The process-wide meta registry: its model with the framework's own types, the type lookup, the
// per-type registrations and the root packages.
#include "platform/vx0/MetaRegistry.h"

#include <algorithm>
#include <stdexcept>

#include "platform/vx0/internal/FailureInjection.h"
#include "platform/vx0/Uuids.h"
#include "platform/vx0/Value.h"

namespace vx::zero::meta {

using testing::FailureInjection;

// Builds a single registry that owns a model of meta objects and keeps factories, names and root
// packages beside it. Register calls edit a copy, swap it in and record that swap with the model,
// so a rollback runs the same swap again. Registrations sit in a vector that keeps their order,
// with a map from type to position that must match it at every step. These tables are guarded by
// one recursive mutex, while getType relies on the model's own index lock.
MetaRegistry* MetaRegistry::getInstance() {
  // Never destroyed: meta objects stay valid for exit handlers of every library.
  static MetaRegistry* const instance = new MetaRegistry();
  return instance;
}

// The freezer is built from m_model, so m_model must stay declared before it.
MetaRegistry::MetaRegistry() : m_model(Model::create()), m_freezer(std::make_unique<Model::Freezer>(m_model)) {
  // Creating elements in a frozen model throws, hence the thaw. Declared before the transaction,
  // the thawer outlives it, so a rollback on an exception still runs in the thawed model.
  Model::Thawer thawer = m_freezer->thaw();
  // Internal: its commit leaves no undo entry, so these built-in types cannot be undone.
  Transaction transaction = m_model->beginTransaction(true);
  m_modelElementClass =
      Class::create(m_model, nameBasedUuid("vx0:ModelElement"), u"ModelElement", u"ModelElement", true);
  m_modelClass = Class::create(m_model, nameBasedUuid("vx0:Model"), u"Model", u"vx.zero.Model", true);
  m_classClass = Class::create(m_model, nameBasedUuid("vx0:meta.Class"), u"Class", u"vx.zero.meta.Class", true);
  m_booleanType = PrimitiveType::create(m_model, nameBasedUuid("vx0:Boolean"), u"Boolean", u"Boolean");
  m_realType = PrimitiveType::create(m_model, nameBasedUuid("vx0:Real"), u"Real", u"Real");
  transaction.commit(boost::none);
}

Type MetaRegistry::getType(std::u16string const& qualifiedName) const {
  // Gives a null handle both for an unknown name and for an element that is not a type.
  return Type(dynamic_cast<TypeImpl*>(m_model->findByQualifiedName(qualifiedName)));
}

// Callers hold m_mutex. Starting from the stored entry lets registerType keep names set earlier,
// and registerTypeNames keep factories.
TypeRegistration MetaRegistry::registrationCopy(Type const& type) const {
  if (!type) throw std::invalid_argument("registration of a null type");
  auto it = m_registrationIndex.find(type.get());
  if (it != m_registrationIndex.end()) return m_registrations[it->second];
  TypeRegistration fresh;
  fresh.type = type;
  return fresh;
}

// Registration changes made inside a transaction of the registry's model (a package build) are
// recorded there, so that a build that fails and rolls back leaves no registration behind.
void MetaRegistry::storeRegistration(TypeRegistration registration) {
  // Taken first, because the registration is moved away below.
  TypeImpl const* const key = registration.type.get();
  auto saved = std::make_shared<boost::optional<TypeRegistration>>();
  auto it = m_registrationIndex.find(key);
  if (it != m_registrationIndex.end()) {
    // After the swap the parameter holds the old entry, which becomes the saved state. For a new
    // type, saved stays none, meaning "remove on undo".
    std::swap(m_registrations[it->second], registration);
    *saved = std::move(registration);
  } else {
    m_registrationIndex.try_emplace(key, m_registrations.size());
    try {
      m_registrations.push_back(std::move(registration));
    } catch (...) {
      // Without this the map would point past the end of the vector.
      m_registrationIndex.erase(key);
      throw;
    }
  }
  recordExchange(m_model, [this, key, saved] { exchangeRegistration(key, *saved); });
}

// Its own inverse: a second call with the same `other` restores what the first took out. It locks
// for itself because a rollback can call it later, outside any register call.
void MetaRegistry::exchangeRegistration(TypeImpl const* key, boost::optional<TypeRegistration>& other) {
  std::lock_guard lock(m_mutex);
  auto it = m_registrationIndex.find(key);
  if (it == m_registrationIndex.end()) {
    if (!other) return;
    m_registrationIndex.try_emplace(key, m_registrations.size());
    m_registrations.push_back(std::move(*other));
    other.reset();
    return;
  }
  // Copied because the map entry is erased before the positions are adjusted.
  std::size_t const position = it->second;
  if (other) {
    std::swap(m_registrations[position], *other);
    return;
  }
  other = std::move(m_registrations[position]);
  m_registrations.erase(m_registrations.begin() + static_cast<std::ptrdiff_t>(position));
  m_registrationIndex.erase(it);
  // Closes the gap: after removing position 1 of three entries, the type at position 2 moves to 1.
  for (auto& entry : m_registrationIndex)
    if (entry.second > position) --entry.second;
}

void MetaRegistry::registerType(Type const& type, CollectionFactory collectionFactory, BuilderFactory builderFactory) {
  std::lock_guard lock(m_mutex);
  FailureInjection::hit(FailureInjection::Point::RegisterType);
  TypeRegistration registration = registrationCopy(type);
  // Set even when both factories are null, which tells this apart from a type with only names.
  registration.factoriesRegistered = true;
  registration.collectionFactory = collectionFactory;
  registration.builderFactory = builderFactory;
  storeRegistration(std::move(registration));
}

void MetaRegistry::registerTypeNames(Type const& type, std::string nativeName, std::string qualifiedName,
                                     std::string thirdName) {
  std::lock_guard lock(m_mutex);
  FailureInjection::hit(FailureInjection::Point::RegisterTypeNames);
  TypeRegistration registration = registrationCopy(type);
  registration.namesRegistered = true;
  registration.nativeName = std::move(nativeName);
  registration.qualifiedName = std::move(qualifiedName);
  registration.thirdName = std::move(thirdName);
  storeRegistration(std::move(registration));
}

// Returns a copy, usable after the lock is released. A null type finds nothing, since null is
// refused on storing.
boost::optional<TypeRegistration> MetaRegistry::getRegistration(Type const& type) const {
  std::lock_guard lock(m_mutex);
  auto it = m_registrationIndex.find(type.get());
  if (it == m_registrationIndex.end()) return boost::none;
  return m_registrations[it->second];
}

// Null can mean no registration, only names registered, or a factory registered as null.
CollectionFactory MetaRegistry::getCollectionFactory(Type const& type) const {
  auto registration = getRegistration(type);
  return registration ? registration->collectionFactory : nullptr;
}

BuilderFactory MetaRegistry::getBuilderFactory(Type const& type) const {
  auto registration = getRegistration(type);
  return registration ? registration->builderFactory : nullptr;
}

std::vector<TypeRegistration> MetaRegistry::getRegistrations() const {
  std::lock_guard lock(m_mutex);
  return m_registrations;
}

// Linear search; among live types sharing a native name, the earliest registered wins.
Type MetaRegistry::getTypeByNativeName(std::string const& nativeName) const {
  std::lock_guard lock(m_mutex);
  for (auto const& registration : m_registrations)
    if (registration.namesRegistered && registration.nativeName == nativeName && registration.type->isAlive())
      return registration.type;
  return {};
}

void MetaRegistry::registerRootPackage(Package const& package) {
  std::lock_guard lock(m_mutex);
  FailureInjection::hit(FailureInjection::Point::RegisterRootPackage);
  if (!package) throw std::invalid_argument("registration of a null root package");
  std::vector<Package> changed = m_rootPackages;
  auto const& uri = package->getUri();
  // A package with a known URI takes over the earlier one's place, so the order is kept.
  auto it = std::find_if(changed.begin(), changed.end(), [&](Package const& p) { return p->getUri() == uri; });
  if (it != changed.end())
    *it = package;
  else
    changed.push_back(package);
  replaceRootPackages(std::move(changed));
}

void MetaRegistry::unregisterRootPackage(std::u16string const& uri) {
  std::lock_guard lock(m_mutex);
  FailureInjection::hit(FailureInjection::Point::UnregisterRootPackage);
  std::vector<Package> changed = m_rootPackages;
  std::erase_if(changed, [&](Package const& p) { return p->getUri() == uri; });
  // An unknown URI changes nothing and so records nothing.
  if (changed.size() != m_rootPackages.size()) replaceRootPackages(std::move(changed));
}

void MetaRegistry::replaceRootPackages(std::vector<Package> changed) {
  // Shared with the recorded closure, which outlives this call. With roots [A] and changed [A, B],
  // the first exchange leaves [A] in saved, and the next one puts it back.
  auto saved = std::make_shared<std::vector<Package>>(std::move(changed));
  auto exchange = [this, saved] {
    std::lock_guard lock(m_mutex);
    std::swap(m_rootPackages, *saved);
  };
  exchange();
  recordExchange(m_model, exchange);
}

Package MetaRegistry::getRootPackage(std::u16string const& uri) const {
  std::lock_guard lock(m_mutex);
  for (auto const& p : m_rootPackages)
    if (p->getUri() == uri) return p;
  return {};
}

std::vector<Package> MetaRegistry::getRootPackages() const {
  std::lock_guard lock(m_mutex);
  return m_rootPackages;
}

std::vector<ModelElement> MetaRegistry::getMetaObjects() const {
  std::lock_guard lock(m_mutex);
  return m_model->getElements();
}

}  // namespace vx::zero::meta
