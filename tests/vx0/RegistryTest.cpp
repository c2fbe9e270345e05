// The meta registry: freeze state, type lookup, registrations, root packages, conformance and the
// recorded property settings.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/vx0/vx0.h"

namespace {

using namespace vx::zero;
using namespace vx::zero::meta;

// A package build frame like the generated singletons use.
struct TestPackage : AbstractMetaPackage {};

// Opens the shared registry for building. Members are set up in the order declared: lock, thaw,
// transaction. They are destroyed in reverse, so the rollback runs while the model is still thawed
// and the lock still held. Reordering them would break that. The tests here do not commit, so each
// leaves the registry as it found it.
struct RegistryBuild {
  MetaRegistry* registry = MetaRegistry::getInstance();
  std::unique_lock<std::recursive_mutex> lock{registry->getMutex()};
  Model::Thawer thawer = registry->getFreezer().thaw();
  Transaction transaction = registry->getModel()->beginTransaction(true);
};

// Serves as a recognisable address for the registration checks.
AbstractOwnedCollection* fakeCollectionFactory(ModelElement const&, Property const&) { return nullptr; }
// Its null result comes back through instantiateBuilder below.
std::unique_ptr<ModelElement::Builder> fakeBuilderFactory(Model const&) { return nullptr; }

// The model is frozen exactly while no thawer is active. Thawers are counted, so an inner one that
// ends must not freeze the model under an outer one.
TEST(MetaRegistry, FreezerAndThawersNest) {
  auto* registry = MetaRegistry::getInstance();
  auto& freezer = registry->getFreezer();
  EXPECT_TRUE(freezer.isFrozen());
  EXPECT_TRUE(registry->getModel()->isFrozen());
  {
    Model::Thawer outer = freezer.thaw();
    EXPECT_FALSE(freezer.isFrozen());
    {
      Model::Thawer inner = freezer.thaw();
      // Moving transfers the hold without adding one: the count is 2, for `outer` and `moved`, and
      // `inner` no longer counts.
      Model::Thawer moved = std::move(inner);
      EXPECT_FALSE(inner.isActive());
      EXPECT_EQ(registry->getModel()->thawerCount(), 2);
    }
    EXPECT_FALSE(freezer.isFrozen()) << "the outer thaw still holds";
  }
  EXPECT_TRUE(freezer.isFrozen());

  // Creating meta objects in the frozen model fails clearly and leaves nothing.
  TestPackage package;
  // Neither a thawer nor a transaction is active here, and the refused creation must not leave its
  // name behind in the type lookup.
  EXPECT_THROW(package.createClass(u"C", "t.C", false, "00000000-0000-4000-8000-000000000001"), ModelFrozenError);
  EXPECT_FALSE(registry->getType(u"t.C"));
  // An open transaction does not replace a thaw: changing an existing meta object is still
  // refused.
  Transaction t = registry->getModel()->beginTransaction(true);
  EXPECT_THROW(registry->getModelElementClass()->setName(u"x"), ModelFrozenError);
}

// These types are there without any package having been built, and the different ways to reach
// them must give the same object.
TEST(MetaRegistry, PrimitiveTypesAndModelElementClassExistFromTheStart) {
  auto* registry = MetaRegistry::getInstance();
  Type boolean = registry->getType(u"Boolean");
  Type real = registry->getType(u"Real");
  ASSERT_TRUE(boolean);
  ASSERT_TRUE(real);
  EXPECT_FALSE(boolean == real);
  EXPECT_EQ(internal::getPrimitiveTypeFromMetaRegistry(u"Real"), real);
  EXPECT_EQ(internal::getPrimitiveTypeFromMetaRegistry(u"Boolean"), boolean);
  EXPECT_EQ(registry->getRealType(), real);
  // The lookups above do not set this static handle as a side effect.
  EXPECT_FALSE(StandardTypes::realMeta) << "left for the value checks to fill";
  // Primitive types belong to no package, so the qualified name is the plain name.
  EXPECT_EQ(real->getQualifiedName(), u"Real");

  Class const& modelElement = ModelElement::metaClass();
  ASSERT_TRUE(modelElement);
  EXPECT_TRUE(modelElement->isAbstract());
  EXPECT_EQ(registry->getType(u"ModelElement"), modelElement);
  EXPECT_FALSE(registry->getType(u"NoSuchType"));
  // ModelElement is not a common base of everything: a primitive type does not conform to it.
  EXPECT_FALSE(real->conformsTo(modelElement));
}

TEST(MetaRegistry, BuildCreatesFindableObjectsAndRollbackRemovesThem) {
  auto* registry = MetaRegistry::getInstance();
  TestPackage p;
  // Kept outside the build so that the object can be checked after the rollback.
  DataType point;
  {
    // Ends at the closing brace without a commit, which removes the three types and freezes the
    // model again.
    RegistryBuild build;
    Class base = p.createClass(u"Base", "t.Base", true, "00000000-0000-4000-8000-000000000001");
    Class derived = p.createClass(u"Derived", "t.Derived", false, "00000000-0000-4000-8000-000000000002");
    point = p.createDataType(u"Point", "t.Point", "00000000-0000-4000-8000-000000000003");
    base->setSuperclass(ModelElement::metaClass());
    derived->setSuperclass(base);
    EXPECT_EQ(registry->getType(u"t.Derived"), derived) << "lookup gives the very object created";
    EXPECT_EQ(registry->getType(u"t.Point"), point);
    EXPECT_EQ(point->getQualifiedNameNarrow(), "t.Point");

    // Conformance: the class itself and its superclasses; never a datatype or a primitive type.
    EXPECT_TRUE(derived->conformsTo(derived));
    EXPECT_TRUE(derived->conformsTo(base));
    // Conformance follows the whole superclass chain: Derived to Base to ModelElement.
    EXPECT_TRUE(derived->conformsTo(ModelElement::metaClass()));
    // It runs one way only; a superclass does not conform to its subclass.
    EXPECT_FALSE(base->conformsTo(derived));
    EXPECT_FALSE(derived->conformsTo(point));
    EXPECT_FALSE(derived->conformsTo(registry->getRealType()));
    // A null type gives false instead of failing.
    EXPECT_FALSE(derived->conformsTo(Type()));
    // no commit
  }
  EXPECT_FALSE(registry->getType(u"t.Derived"));
  EXPECT_FALSE(registry->getType(u"t.Point"));
  EXPECT_FALSE(point->isAlive());
  EXPECT_TRUE(registry->getModel()->isFrozen());
  RegistryBuild build;
  // A malformed UUID string is reported as an invalid argument. The model is thawed by the new
  // build, so the frozen check cannot be what throws.
  EXPECT_THROW(p.createClass(u"Bad", "t.Bad", false, "not-a-uuid"), std::invalid_argument);
  // Only the bare form is accepted. Boost's own string parser would take the braces too, so the
  // check has to be stricter than that parser.
  EXPECT_THROW(p.createClass(u"Bad", "t.Bad", false, "{00000000-0000-4000-8000-000000000001}"), std::invalid_argument);
}

TEST(MetaRegistry, RegisterTypeStoresFactoriesAndNames) {
  auto* registry = MetaRegistry::getInstance();
  TestPackage p;
  RegistryBuild build;
  Class cls = p.createClass(u"C", "t.C", false, "00000000-0000-4000-8000-000000000001");
  DataType dt = p.createDataType(u"D", "t.D", "00000000-0000-4000-8000-000000000002");

  // Creating a type does not register it; the lookup result is empty until registerType runs.
  EXPECT_FALSE(registry->getRegistration(cls));
  // Factories and names come in separate calls and have separate flags, so a registration may hold
  // one without the other.
  registry->registerType(cls, &fakeCollectionFactory, &fakeBuilderFactory);
  registry->registerTypeNames(cls, "t::C", "t.C", "");
  // A null builder factory is allowed, and getBuilderFactory then returns null for that type.
  registry->registerType(dt, &fakeCollectionFactory, nullptr);

  auto registration = registry->getRegistration(cls);
  ASSERT_TRUE(registration);
  EXPECT_TRUE(registration->factoriesRegistered);
  EXPECT_EQ(registration->collectionFactory, &fakeCollectionFactory);
  EXPECT_EQ(registration->builderFactory, &fakeBuilderFactory);
  EXPECT_TRUE(registration->namesRegistered);
  EXPECT_EQ(registration->nativeName, "t::C");
  EXPECT_EQ(registration->qualifiedName, "t.C");
  EXPECT_EQ(registration->thirdName, "");
  EXPECT_EQ(registry->getBuilderFactory(dt), nullptr);
  EXPECT_EQ(registry->getCollectionFactory(dt), &fakeCollectionFactory);
  EXPECT_EQ(registry->getTypeByNativeName("t::C"), cls);
  EXPECT_EQ(cls->instantiateBuilder(registry->getModel()), nullptr);

  // Overwrites both factories, even with null, and adds no second entry: the list still has size
  // 2.
  registry->registerType(cls, nullptr, nullptr);
  EXPECT_EQ(registry->getBuilderFactory(cls), nullptr) << "a later registration replaces the factories";
  auto all = registry->getRegistrations();
  ASSERT_EQ(all.size(), 2u);
  // Registrations are listed in the order of first registration, so registering `cls` again does
  // not move it behind `dt`.
  EXPECT_EQ(all[0].type, cls);
  EXPECT_EQ(all[1].type, dt);
  EXPECT_THROW(registry->registerType(Type(), nullptr, nullptr), std::invalid_argument);
}

TEST(MetaRegistry, RootPackagesRegisterReplaceAndUnregister) {
  auto* registry = MetaRegistry::getInstance();
  TestPackage p;
  RegistryBuild build;
  // Both root packages have an empty name, so only the URI tells them apart.
  Package first = p.createPackage(u"", u"urn:root");
  Package other = p.createPackage(u"", u"urn:other");
  EXPECT_EQ(first->getUri(), u"urn:root");
  // The same URI always leads to the same UUID, so a package can be found without knowing its UUID
  // in advance.
  EXPECT_EQ(registry->getModel()->findElement(nameBasedUuid("urn:root"), FIND_ALIVE_ONLY), first)
      << "package UUIDs are derived from the URI";

  p.registerRootPackage(first);
  p.registerRootPackage(other);
  EXPECT_EQ(registry->getRootPackage(u"urn:root"), first);
  EXPECT_EQ(registry->getRootPackages(), (std::vector<Package>{first, other}));

  // An unknown URI is ignored: no exception, and both registrations stay.
  p.unregisterRootPackage(u"urn:never-registered");
  EXPECT_EQ(registry->getRootPackages().size(), 2u);
  // Removes just the entry for this URI; `other` keeps its place in the list.
  p.unregisterRootPackage(u"urn:root");
  EXPECT_FALSE(registry->getRootPackage(u"urn:root"));
  EXPECT_EQ(registry->getRootPackages(), std::vector<Package>{other});
}

// A default has three states: never set, set to none and set to a value. Code that reads defaults
// must not treat the first two as the same.
TEST(MetaRegistry, PropertySettingsAreRecordedWithTriStateDefault) {
  TestPackage p;
  RegistryBuild build;
  Class owner = p.createClass(u"Owner", "t.Owner", false, "00000000-0000-4000-8000-000000000001");
  Property plain = p.createProperty(u"plain", VALUE_SINGLE, false, "00000000-0000-4000-8000-000000000002");
  Property none = p.createProperty(u"none", VALUE_SINGLE_OPTIONAL, false, "00000000-0000-4000-8000-000000000003");
  Property text = p.createProperty(u"text", VALUE_MANY, true, "00000000-0000-4000-8000-000000000004");

  EXPECT_EQ(plain->getDefaultState(), PropertyImpl::DefaultState::NeverSet);
  // The index has its own marker for "not assigned" until setPropertyIndex is called.
  EXPECT_EQ(plain->getIndex(), PropertyImpl::NO_PROPERTY_INDEX);
  // Passing none is recorded as a deliberate setting, which is why the state is not NeverSet
  // afterwards.
  none->setDefaultValue(boost::none);
  // Defaults are kept as text, so the stored value is the string "0" and not a number.
  text->setDefaultValue(std::u16string(u"0"));
  EXPECT_EQ(none->getDefaultState(), PropertyImpl::DefaultState::SetToNone);
  EXPECT_EQ(text->getDefaultState(), PropertyImpl::DefaultState::SetToValue);
  EXPECT_TRUE(text->getDefaultValue() == boost::optional<std::u16string>(u"0"));

  text->setIsOrdered(true);
  text->setIsUnique(true);
  text->setIsSparse(true);
  text->setIsTransient(true);
  text->setIsQualificationUnique(true);
  text->setOwningType(owner);
  text->setType(owner);
  text->setOpposite(plain);
  // The index is assigned through the package and not by a setter on the property, unlike the
  // settings above.
  p.setPropertyIndex(text, 3);
  EXPECT_TRUE(text->isOrdered() && text->isUnique() && text->isSparse() && text->isTransient());
  EXPECT_TRUE(text->isQualificationUnique());
  // No setter was called for this one; it comes from the `true` passed to createProperty.
  EXPECT_TRUE(text->isComposite());
  EXPECT_TRUE(text->isMany());
  EXPECT_EQ(text->getValueFlags(), VALUE_MANY);
  EXPECT_EQ(text->getIndex(), 3);
  EXPECT_EQ(text->getOwningType(), owner);
  EXPECT_EQ(text->getType(), owner);
  EXPECT_EQ(text->getOpposite(), plain);
  // Making `plain` the opposite of `text` must not carry any of the flags over to it.
  EXPECT_FALSE(plain->isOrdered() || plain->isUnique() || plain->isSparse() || plain->isTransient());
  // setOwningType also enters the property in the owner's list. `plain` has no owner, so it is
  // missing even though it is an opposite.
  EXPECT_EQ(owner->getOwnedProperties(), std::vector<Property>{text});
  // A null property handle is refused with an exception.
  EXPECT_THROW(p.setPropertyIndex(Property(), 1), std::invalid_argument);
}

// Builds the chain root, a, b, C, x and checks that destroying the root takes everything below it
// along.
TEST(MetaRegistry, PackageTreeQualifiedNamesAndRecursiveDestroy) {
  auto* registry = MetaRegistry::getInstance();
  TestPackage p;
  RegistryBuild build;
  Package root = p.createPackage(u"", u"urn:r");
  Package a = p.createPackage(u"a", u"urn:r/a");
  Package b = p.createPackage(u"b", u"urn:r/a.b");
  a->setParentPackage(root);
  b->setParentPackage(a);
  Class cls = p.createClass(u"C", "a.b.C", false, "00000000-0000-4000-8000-000000000001");
  cls->setOwningPackage(b);
  Property prop = p.createProperty(u"x", VALUE_SINGLE, false, "00000000-0000-4000-8000-000000000002");
  prop->setOwningType(cls);

  // The unnamed root adds nothing, so the name is "a.b" and has no leading dot.
  EXPECT_EQ(b->getQualifiedName(), u"a.b");
  // Lists direct children only: `b` sits below `a` and is not included.
  EXPECT_EQ(root->getSubpackages(), std::vector<Package>{a});
  EXPECT_EQ(b->getOwnedTypes(), std::vector<Type>{cls});
  auto objects = registry->getMetaObjects();
  // The list holds general element handles, so the property is converted before the comparison.
  EXPECT_NE(std::find(objects.begin(), objects.end(), ModelElement(prop)), objects.end());

  // Passes through subpackages, their types and the types' properties. The handles still hold the
  // dead objects, so each can be checked.
  root->destroy();
  EXPECT_FALSE(a->isAlive());
  EXPECT_FALSE(b->isAlive());
  EXPECT_FALSE(cls->isAlive());
  EXPECT_FALSE(prop->isAlive());
  // The transaction is still open, yet type lookup already ignores the destroyed class.
  EXPECT_FALSE(registry->getType(u"a.b.C"));
}

}  // namespace
