// MetaRegistry: the process-wide registry of meta objects, with its own model, lock, freezer, the
// type lookup by qualified name, the per-type factories and names, and the root packages.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include <boost/optional.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/ModelElement.h"

namespace vx::zero::meta {

// Creates the collection of a many-valued property of `owner`; the caller owns the result.
using CollectionFactory = AbstractOwnedCollection* (*)(ModelElement const& owner, Property const& property);
// Creates a builder of one concrete class for `model`.
using BuilderFactory = std::unique_ptr<ModelElement::Builder> (*)(Model const& model);

// What the registry holds for one type.
struct VX_ZERO_API TypeRegistration {
  Type type;
  bool factoriesRegistered = false;
  CollectionFactory collectionFactory = nullptr;
  BuilderFactory builderFactory = nullptr;
  bool namesRegistered = false;
  std::string nativeName;
  std::string qualifiedName;
  std::string thirdName;
};

class VX_ZERO_API MetaRegistry {
 public:
  using CollectionFactory = meta::CollectionFactory;
  using BuilderFactory = meta::BuilderFactory;

  // The process-wide registry, built on first use and never destroyed.
  static MetaRegistry* getInstance();

  // Held by every package build; recursive because each build step locks again.
  std::recursive_mutex& getMutex() noexcept { return m_mutex; }
  // The model that holds every meta object.
  Model const& getModel() const noexcept { return m_model; }
  // Keeps the model frozen outside package builds; thaw() opens an editing scope.
  Model::Freezer& getFreezer() noexcept { return *m_freezer; }

  // The live type with this qualified name (the very object created), or a null handle.
  Type getType(std::u16string const& qualifiedName) const;

  // Stores the factories of a type (both may be null); a later call replaces them.
  void registerType(Type const& type, CollectionFactory collectionFactory, BuilderFactory builderFactory);
  // Stores the native (C++) name, the narrow qualified name and a third name of a type.
  void registerTypeNames(Type const& type, std::string nativeName, std::string qualifiedName, std::string thirdName);
  boost::optional<TypeRegistration> getRegistration(Type const& type) const;
  CollectionFactory getCollectionFactory(Type const& type) const;
  BuilderFactory getBuilderFactory(Type const& type) const;
  // Registrations in the order of their first registerType or registerTypeNames call.
  std::vector<TypeRegistration> getRegistrations() const;
  // The type registered under this native name, or null.
  Type getTypeByNativeName(std::string const& nativeName) const;

  // Root packages by URI. Registering a URI again replaces the earlier package; unregistering an
  // unknown URI does nothing.
  void registerRootPackage(Package const& package);
  void unregisterRootPackage(std::u16string const& uri);
  Package getRootPackage(std::u16string const& uri) const;
  std::vector<Package> getRootPackages() const;  // in registration order

  // Every live meta object of the registry's model, in creation order.
  std::vector<ModelElement> getMetaObjects() const;

  // The framework's own meta objects.
  Class const& getModelElementClass() const noexcept { return m_modelElementClass; }
  // The classes of models ("vx.zero.Model") and of meta classes ("vx.zero.meta.Class"), by which
  // the scripting host names the framework's own objects.
  Class const& getModelClass() const noexcept { return m_modelClass; }
  Class const& getClassClass() const noexcept { return m_classClass; }
  Type const& getBooleanType() const noexcept { return m_booleanType; }
  Type const& getRealType() const noexcept { return m_realType; }

  MetaRegistry(MetaRegistry const&) = delete;
  MetaRegistry& operator=(MetaRegistry const&) = delete;

 private:
  MetaRegistry();
  ~MetaRegistry() = delete;  // never destroyed: meta objects live as long as the process

  // The registration of `type` as it stands (a new one when there is none yet), to be changed and
  // stored with storeRegistration.
  TypeRegistration registrationCopy(Type const& type) const;
  // Stores a changed registration; in a transaction of the registry's model the change is recorded
  // there, so that a rolled-back build takes its registrations back.
  void storeRegistration(TypeRegistration registration);
  // Exchanges the stored registration of `key` with `other` (none: no registration).
  void exchangeRegistration(TypeImpl const* key, boost::optional<TypeRegistration>& other);
  // Makes `changed` the root packages, recorded as one change.
  void replaceRootPackages(std::vector<Package> changed);

  mutable std::recursive_mutex m_mutex;
  Model m_model;
  std::unique_ptr<Model::Freezer> m_freezer;
  Class m_modelElementClass;
  Class m_modelClass;
  Class m_classClass;
  Type m_booleanType;
  Type m_realType;
  std::vector<TypeRegistration> m_registrations;
  std::unordered_map<TypeImpl const*, std::size_t> m_registrationIndex;
  std::vector<Package> m_rootPackages;
};

}  // namespace vx::zero::meta
