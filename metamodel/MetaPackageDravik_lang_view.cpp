// The build of the dravik.lang.view metamodel from the rows of its packages, types and properties
// (metamodel/MetamodelFacts.h): the compile-time checks of those rows, the instantiate steps that
// create the meta objects from them, the weave steps that wire and register them, and
// initialize(), which runs all of it in one transaction of the meta registry's model.
#include "metamodel/MetaPackageDravik_lang_view.h"

#include <boost/optional.hpp>
#include <boost/uuid/string_generator.hpp>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "metamodel/Messages.h"
#include "metamodel/MetamodelFacts.h"
#include "metamodel/internal/TypeFactories.h"
#include "metamodel/values/internal/DatatypeSerializers.h"
#include "platform/syntax/MetaPackageDravik_lang_syntax.h"

namespace {

namespace meta = vx::zero::meta;
using Self = MetaPackageDravik_lang_view;

// ---------------------------------------------------------------------------------------------
// Tables: the rows of metamodel/MetamodelFacts.h, expanded from metamodel/ViewMetamodel.def.
// Everything there is persistent identity: stored models refer to the metamodel by its URIs,
// names and UUIDs, so none of them may change.
// ---------------------------------------------------------------------------------------------

using dravik::lang::view::facts::kPackages;
using dravik::lang::view::facts::kProperties;
using dravik::lang::view::facts::kRoot;
using dravik::lang::view::facts::kTypes;
using dravik::lang::view::facts::PackageFacts;
using dravik::lang::view::facts::PropertyFacts;
using dravik::lang::view::facts::Step;
using dravik::lang::view::facts::TypeFacts;
using dravik::lang::view::facts::TypeKind;
using dravik::lang::view::facts::TypeRef;
namespace facts = dravik::lang::view::facts;

// Creates the datatype serializer of one datatype; null for classes.
using SerializerMaker = std::unique_ptr<meta::DatatypeSerializer> (*)();

template <class Serializer>
std::unique_ptr<meta::DatatypeSerializer> makeSerializer() {
  return std::make_unique<Serializer>();
}

// The serializer of each datatype, named after it in its package's namespace.
SerializerMaker serializerOf(TypeRef type) {
#define DRAVIK_VIEW_DATATYPE(PackageName, Name, QualifiedName, Uuid) \
  if (type == facts::dataTypeRef(&Self::datatype_##Name))            \
    return &makeSerializer<dravik::lang::view::PackageName::Name##DatatypeSerializer>;
#include "metamodel/ViewMetamodel.def"
  return nullptr;
}

// --- what the table promises, checked when the build compiles ---------------------------------

// Every UUID names one meta object.
constexpr bool uuidsAreDistinct() {
  std::string_view uuids[std::size(kTypes) + std::size(kProperties) + 1] = {kRoot.uuid};
  std::size_t count = 1;
  for (TypeFacts const& row : kTypes) uuids[count++] = row.uuid;
  for (PropertyFacts const& row : kProperties) uuids[count++] = row.uuid;
  for (std::size_t i = 0; i < count; ++i) {
    if (uuids[i].size() != 36) return false;
    for (std::size_t j = i + 1; j < count; ++j) {
      if (uuids[i] == uuids[j]) return false;
    }
  }
  return true;
}
static_assert(uuidsAreDistinct(), "two meta objects share a UUID, or a UUID is malformed");

// A type's qualified name is its package's dotted name, ".", and its name.
constexpr bool qualifiedNamesFollowPackages() {
  for (TypeFacts const& type : kTypes) {
    bool found = false;
    for (PackageFacts const& package : kPackages) {
      if (package.step != type.step) continue;
      std::u16string_view const dotted = package.dottedName;
      std::u16string_view const name = type.name;
      std::string_view const qualified = type.qualifiedName;
      if (qualified.size() != dotted.size() + 1 + name.size()) return false;
      for (std::size_t i = 0; i < qualified.size(); ++i) {
        char16_t const expected = i < dotted.size()    ? dotted[i]
                                  : i == dotted.size() ? u'.'
                                                       : name[i - dotted.size() - 1];
        if (static_cast<char16_t>(qualified[i]) != expected) return false;
      }
      found = true;
    }
    if (!found) return false;
  }
  return true;
}
static_assert(qualifiedNamesFollowPackages(), "a qualified name does not match its package and name");

// A class's own properties take the indexes after its superclass's highest one, one by one; datatype
// fields have none.
constexpr bool indexesFollowSuperclasses() {
  for (TypeFacts const& type : kTypes) {
    std::uint64_t next = type.self.kind == TypeKind::Class && type.superclass.kind == TypeKind::Class
                             ? facts::highestIndexOf(type.superclass) + 1
                             : 1;
    for (PropertyFacts const& row : kProperties) {
      if (!(row.owner == type.self)) continue;
      if (type.self.kind == TypeKind::DataType ? row.index != 0 : static_cast<std::uint64_t>(row.index) != next++)
        return false;
    }
  }
  return true;
}
static_assert(indexesFollowSuperclasses(), "the property indexes of a class do not follow its superclass's");

// Opposites come in pairs: each names the other, and each is a property of the other's type.
constexpr bool oppositesArePaired() {
  for (PropertyFacts const& row : kProperties) {
    if (row.opposite == nullptr) continue;
    PropertyFacts const& opposite = facts::propertyOf(row.opposite);
    if (opposite.opposite != row.member || !(opposite.owner == row.type) || !(opposite.type == row.owner)) return false;
  }
  return true;
}
static_assert(oppositesArePaired(), "an opposite does not name its property back");

// The native name of a type: its qualified name with "::" for ".".
std::string nativeNameOf(TypeFacts const& type) {
  std::string native;
  for (char c : std::string_view(type.qualifiedName)) {
    if (c == '.')
      native += "::";
    else
      native += c;
  }
  return native;
}

// ---------------------------------------------------------------------------------------------
// Expansion of the tables.
// ---------------------------------------------------------------------------------------------

std::u16string rootUri() { return meta::uriSchemaHost() + kRoot.uriPath; }
std::u16string syntaxUri() { return meta::uriSchemaHost() + kRoot.importedUriPath; }
boost::uuids::uuid rootUuid() { return boost::uuids::string_generator()(kRoot.uuid); }

// The frame of one instantiate step: the registry's lock (taken again on the thread that already
// holds it during the build) and a thaw of the registry's model for the length of the step.
class StepFrame {
 public:
  explicit StepFrame(meta::MetaRegistry* registry)
      : m_lock(registry->getMutex()), m_model(registry->getModel()), m_thawer(registry->getFreezer().thaw()) {}

 private:
  std::scoped_lock<std::recursive_mutex> m_lock;
  vx::zero::Model m_model;
  vx::zero::Model::Thawer m_thawer;
};

meta::StructuredType structuredType(Self const& self, TypeRef ref) {
  if (ref.classMember) return meta::StructuredType(self.*ref.classMember);
  return meta::StructuredType(self.*ref.dataTypeMember);
}

// The type a property row names: one of the singleton's own members, or a type of another
// package looked up by name. A lookup that finds nothing fails the build, so that no property is
// left without a type.
meta::Type resolveType(Self const& self, meta::MetaRegistry* registry, TypeRef ref) {
  if (!ref.qualifiedName) return meta::Type(structuredType(self, ref));
  meta::Type type = registry->getType(ref.qualifiedName);
  if (!type) vx::zero::reportException(vx0::messages::NoSuchType(ref.qualifiedName));
  return type;
}

using PackageMember = meta::Package Self::*;

PackageMember packageOfStep(Step step) {
  for (PackageFacts const& row : kPackages) {
    if (row.step == step) return row.member;
  }
  return nullptr;
}

void createProperty(Self& self, PropertyFacts const& row) {
  meta::Property& property = self.*row.member;
  property = self.createProperty(row.name, row.valueFlags, row.has(facts::C), row.uuid);
  property->setIsOrdered(true);
  if (row.has(facts::U)) property->setIsUnique(true);
  if (row.has(facts::S)) property->setIsSparse(true);
  if (row.has(facts::T)) property->setIsTransient(true);
  if (row.defaultValue.isSet) {
    property->setDefaultValue(row.defaultValue.text ? boost::optional<std::u16string>(row.defaultValue.text)
                                                    : boost::optional<std::u16string>());
  }
  if (row.index != 0) self.setPropertyIndex(property, row.index);
}

// Creates the package of `step`, then each of its types followed by that type's properties.
void instantiateStep(Self& self, meta::MetaRegistry* registry, Step step) {
  StepFrame frame(registry);
  for (PackageFacts const& row : kPackages) {
    if (row.step == step) self.*row.member = self.createPackage(row.name, rootUri() + u"/" + row.dottedName);
  }
  for (TypeFacts const& type : kTypes) {
    if (type.step != step) continue;
    if (type.self.classMember) {
      self.*type.self.classMember = self.createClass(type.name, type.qualifiedName, type.isAbstract, type.uuid);
    } else {
      self.*type.self.dataTypeMember = self.createDataType(type.name, type.qualifiedName, type.uuid);
    }
    for (PropertyFacts const& property : kProperties) {
      if (property.owner == type.self) createProperty(self, property);
    }
  }
}

// Sets the parent of the package of `step`; then, per type of the step: owning package,
// superclass, its properties' owner, type, opposite and qualification flag, then the
// registration of the type with its factories, its names and (datatypes) its serializer.
void weaveStep(Self& self, meta::MetaRegistry* registry, meta::PropertySerializerRegistry* serializers, Step step) {
  for (PackageFacts const& row : kPackages) {
    if (row.step == step) (self.*row.member)->setParentPackage(self.*row.parent);
  }
  meta::Package const& owningPackage = self.*packageOfStep(step);
  for (TypeFacts const& type : kTypes) {
    if (type.step != step) continue;
    meta::StructuredType owner = structuredType(self, type.self);
    owner->setOwningPackage(owningPackage);
    if (type.self.classMember) {
      (self.*type.self.classMember)
          ->setSuperclass(type.superclass.kind == TypeKind::ModelElement ? vx::zero::ModelElement::metaClass()
                                                                         : self.*type.superclass.classMember);
    }
    for (PropertyFacts const& row : kProperties) {
      if (row.owner != type.self) continue;
      meta::Property const& property = self.*row.member;
      property->setOwningType(meta::StructuredType(owner));
      property->setType(resolveType(self, registry, row.type));
      if (row.opposite) property->setOpposite(self.*row.opposite);
      property->setIsQualificationUnique(true);
    }
    dravik::lang::view::TypeFactories const factories = dravik::lang::view::typeFactoriesOf(type.qualifiedName);
    registry->registerType(meta::Type(owner), factories.collection, factories.builder);
    registry->registerTypeNames(meta::Type(owner), nativeNameOf(type), type.qualifiedName, "");
    if (SerializerMaker const make = serializerOf(type.self)) {
      serializers->registerDatatypeSerializer(self.*type.self.dataTypeMember, make());
    }
  }
}

// Removes a root package left in the registry's model by an earlier build, in its own committed
// transaction. Returns what was found under the root UUID (held until the build ends).
vx::zero::ModelElement removeStaleRoot(Self& self, vx::zero::Model const& model) {
  vx::zero::ModelElement found = model->findElement(rootUuid(), vx::zero::FIND_INCLUDING_DESTROYED);
  if (found && found->isAlive()) {
    vx::zero::Transaction removal = model->beginTransaction(true);
    // Only a package has a URI to unregister; any other element under that UUID is just removed.
    if (meta::Package const stale = vx::zero::handle_cast<meta::Package>(found)) {
      self.unregisterRootPackage(stale->getUri());
    }
    found->destroy();
    removal.commit(boost::none);
  }
  return found;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The singleton and its build.
// ---------------------------------------------------------------------------------------------

MetaPackageDravik_lang_view* MetaPackageDravik_lang_view::getInstance() {
  // The runtime's guarded initialisation builds once; a constructor that throws frees the object
  // and leaves the guard open, so the next call builds again.
  static MetaPackageDravik_lang_view* const instance = new MetaPackageDravik_lang_view();
  return instance;
}

// The members start null; if the build throws, they are released from the last to the first.
MetaPackageDravik_lang_view::MetaPackageDravik_lang_view() { initialize(); }

void MetaPackageDravik_lang_view::initialize() {
  meta::MetaRegistry* registry = meta::MetaRegistry::getInstance();
  // The syntax package, whose classes the weave steps look up, is built first. It takes the same
  // registry lock under its own static guard, so it is built before this build takes the lock:
  // every thread then takes the guard before the lock, never the other way round.
  dravik::lang::syntax::MetaPackageDravik_lang_syntax::getInstance();

  // Released in reverse order of declaration, on success and on failure alike: the build
  // transaction ends (rolling back when it was not committed), the found element is released,
  // the thaw ends (freezing the model again), the model reference is released, the lock is
  // unlocked.
  std::scoped_lock<std::recursive_mutex> lock(registry->getMutex());
  vx::zero::Model model = registry->getModel();
  vx::zero::Model::Thawer thawer = registry->getFreezer().thaw();
  meta::PropertySerializerRegistry* serializers = meta::PropertySerializerRegistry::getInstance();
  vx::zero::ModelElement const staleRoot = removeStaleRoot(*this, model);

  vx::zero::Transaction build = model->beginTransaction(true);
  package_root = meta::Package::create(model, rootUuid());
  package_root->setName(u"");
  package_root->setUri(rootUri());
  {
    vx::zero::U16StringSequence& imported = package_root->getImportedPackageURIsMutable();
    vx::zero::AbstractOwnedCollection::Operation operation(imported);
    operation.modifying();
    imported.replaceAll({syntaxUri()});
    operation.commit();
  }

  instantiate_dravik(registry);
  instantiate_dravik_lang(registry);
  instantiate_dravik_lang_view(registry);
  instantiate_dravik_lang_view_geometry(registry);
  instantiate_dravik_lang_view_style(registry);

  weave_dravik(registry, serializers);
  weave_dravik_lang(registry, serializers);
  weave_dravik_lang_view(registry, serializers);
  weave_dravik_lang_view_geometry(registry, serializers);
  weave_dravik_lang_view_style(registry, serializers);

  // The root package is registered inside the build transaction, so that a failing registration
  // rolls the whole build back with it instead of leaving a committed, unregistered metamodel.
  registerRootPackage(package_root);
  build.commit(boost::none);
}

void MetaPackageDravik_lang_view::instantiate_dravik(meta::MetaRegistry* registry) {
  instantiateStep(*this, registry, Step::dravik);
}
void MetaPackageDravik_lang_view::instantiate_dravik_lang(meta::MetaRegistry* registry) {
  instantiateStep(*this, registry, Step::lang);
}
void MetaPackageDravik_lang_view::instantiate_dravik_lang_view(meta::MetaRegistry* registry) {
  instantiateStep(*this, registry, Step::view);
}
void MetaPackageDravik_lang_view::instantiate_dravik_lang_view_geometry(meta::MetaRegistry* registry) {
  instantiateStep(*this, registry, Step::geometry);
}
void MetaPackageDravik_lang_view::instantiate_dravik_lang_view_style(meta::MetaRegistry* registry) {
  instantiateStep(*this, registry, Step::style);
}

void MetaPackageDravik_lang_view::weave_dravik(meta::MetaRegistry* registry,
                                               meta::PropertySerializerRegistry* serializers) {
  weaveStep(*this, registry, serializers, Step::dravik);
}
void MetaPackageDravik_lang_view::weave_dravik_lang(meta::MetaRegistry* registry,
                                                    meta::PropertySerializerRegistry* serializers) {
  weaveStep(*this, registry, serializers, Step::lang);
}
void MetaPackageDravik_lang_view::weave_dravik_lang_view(meta::MetaRegistry* registry,
                                                         meta::PropertySerializerRegistry* serializers) {
  weaveStep(*this, registry, serializers, Step::view);
}
void MetaPackageDravik_lang_view::weave_dravik_lang_view_geometry(meta::MetaRegistry* registry,
                                                                  meta::PropertySerializerRegistry* serializers) {
  weaveStep(*this, registry, serializers, Step::geometry);
}
void MetaPackageDravik_lang_view::weave_dravik_lang_view_style(meta::MetaRegistry* registry,
                                                               meta::PropertySerializerRegistry* serializers) {
  weaveStep(*this, registry, serializers, Step::style);
}
