// The registered metamodel, read back through the meta registry and checked against one table of
// expected rows: every package, class, datatype and property with its names, URIs, UUIDs, flags,
// defaults, indexes, superclasses, owners, types and opposites, and the registration of every
// type with its names and serializer. Stored models depend on every value here.
#include <gtest/gtest.h>

#include <boost/uuid/uuid_io.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "metamodel/values/internal/DatatypeSerializers.h"
#include "tests/metamodel/RegistryHelpers.h"

namespace {

using namespace metamodel_test;
using vx::zero::toUtf16;
using vx::zero::toUtf8;
using DefaultState = meta::PropertyImpl::DefaultState;

// The pointer to member lets a row name the singleton's handle before any singleton exists; the
// tests apply it with view->*row.member. The URI has no column because the package test derives it
// from the qualified name.
struct ExpectedPackage {
  meta::Package View::*member;
  char const* qualifiedName;
  char const* name;
  char const* parent;  // qualified name of the parent package; null for the root
};

// A parent must itself be a row here, since it is looked up by qualified name. Null and "" differ:
// null marks the root, while "" in the dravik row means that its parent is the root.
constexpr ExpectedPackage kExpectedPackages[] = {
    {&View::package_root, "", "", nullptr},
    {&View::package_dravik, "dravik", "dravik", ""},
    {&View::package_dravik_lang, "dravik.lang", "lang", "dravik"},
    {&View::package_dravik_lang_view, "dravik.lang.view", "view", "dravik.lang"},
    {&View::package_dravik_lang_view_geometry, "dravik.lang.view.geometry", "geometry", "dravik.lang.view"},
    {&View::package_dravik_lang_view_style, "dravik.lang.view.style", "style", "dravik.lang.view"},
};

// Each row sets one of the two member pointers, and the test picks the class or the datatype
// checks by whether classMember is set. A class row needs a superclass, because that text is
// turned into a std::string; for a datatype it stays null and is not read, nor is isAbstract.
struct ExpectedType {
  meta::Class View::*classMember;        // set for a class
  meta::DataType View::*dataTypeMember;  // set for a datatype
  char const* qualifiedName;
  char const* name;
  char const* package;
  char const* uuid;
  bool isAbstract;
  char const* superclass;  // "ModelElement" is the framework's own metaclass
};

// In registration order.
constexpr ExpectedType kExpectedTypes[] = {
    {&View::class_BlockView, nullptr, "dravik.lang.view.BlockView", "BlockView", "dravik.lang.view",
     "42900d99-4fb3-30b1-8f7f-d50f4ad72198", false, "ModelElement"},
    {&View::class_Connectible, nullptr, "dravik.lang.view.Connectible", "Connectible", "dravik.lang.view",
     "e6ca091f-0730-36f3-8598-d67aa1197974", true, "ModelElement"},
    {&View::class_GraphView, nullptr, "dravik.lang.view.GraphView", "GraphView", "dravik.lang.view",
     "2c0eff5a-1d5a-34fb-976e-3562f2d87f21", false, "ModelElement"},
    {&View::class_JunctionView, nullptr, "dravik.lang.view.JunctionView", "JunctionView", "dravik.lang.view",
     "d461f9dc-c415-3e0e-8729-11a04c961e4b", false, "dravik.lang.view.SegmentEndView"},
    {&View::class_NetworkView, nullptr, "dravik.lang.view.NetworkView", "NetworkView", "dravik.lang.view",
     "91f31958-e536-357c-a032-b3e55aec3602", false, "ModelElement"},
    {&View::class_PortView, nullptr, "dravik.lang.view.PortView", "PortView", "dravik.lang.view",
     "abb01814-d79a-37fa-844f-4b774fcfa4d7", false, "dravik.lang.view.Connectible"},
    {&View::class_SegmentEndView, nullptr, "dravik.lang.view.SegmentEndView", "SegmentEndView", "dravik.lang.view",
     "50b3bdd8-7bea-33dd-a70a-9972943b8b79", true, "dravik.lang.view.Connectible"},
    {&View::class_SegmentView, nullptr, "dravik.lang.view.SegmentView", "SegmentView", "dravik.lang.view",
     "a4babf32-7a10-3750-9611-a185dd30eee3", false, "ModelElement"},
    {&View::class_TerminatorView, nullptr, "dravik.lang.view.TerminatorView", "TerminatorView", "dravik.lang.view",
     "4c901b65-a404-3101-9489-d368fffd707e", false, "dravik.lang.view.SegmentEndView"},
    {nullptr, &View::datatype_Point2D, "dravik.lang.view.geometry.Point2D", "Point2D", "dravik.lang.view.geometry",
     "95c2de75-bef2-3539-9e4b-1bcd7e92fe2c", false, nullptr},
    {nullptr, &View::datatype_Rect2D, "dravik.lang.view.geometry.Rect2D", "Rect2D", "dravik.lang.view.geometry",
     "730aa852-71e4-3a51-ac97-e4497498be95", false, nullptr},
    {nullptr, &View::datatype_Size, "dravik.lang.view.geometry.Size", "Size", "dravik.lang.view.geometry",
     "bba7848e-4c55-3471-ac38-61b56c3030f7", false, nullptr},
    {nullptr, &View::datatype_Color, "dravik.lang.view.style.Color", "Color", "dravik.lang.view.style",
     "0a3aa026-4083-3df3-be90-79b99dbc228c", false, nullptr},
    {&View::class_Style, nullptr, "dravik.lang.view.style.Style", "Style", "dravik.lang.view.style",
     "cd9b47be-8c0d-33cc-8a2b-c8b5a18f5e3b", false, "ModelElement"},
};

// `flags` lists the letters of the flags that are set: C composite, U unique, S sparse,
// T transient. `defaultValue`: "<never>" when no default was given, "<none>" for an empty one.
struct ExpectedProperty {
  // Applied to the singleton to get the handle that must equal the property found under owner +
  // "." + name.
  meta::Property View::*member;
  char const* owner;
  char const* name;
  char const* type;
  // Compared as a plain integer with getValueFlags(); the table uses 0, 1 and 2.
  int valueFlags;
  char const* flags;
  // The test recognises the two markers by address, so a row must use kNever or kNone themselves;
  // a literal with the same characters would be taken for a real default text.
  char const* defaultValue;
  // The -1 is only this table's notation; the test turns it into PropertyImpl::NO_PROPERTY_INDEX
  // before comparing.
  int index;  // -1: none
  char const* uuid;
  // Null when the property has no opposite. Otherwise the row of the opposite must name this
  // property in return, as BlockView.PortViews and PortView.BlockView do.
  meta::Property View::*opposite;
};

// Named arrays rather than literals, so that each marker has one address for the rows and the test
// to share.
constexpr char kNever[] = "<never>";
constexpr char kNone[] = "<none>";

// Indexes continue from the superclass: Connectible.Location has 1, so the own properties of
// PortView, JunctionView and TerminatorView start at 2. Fields of the four datatypes have no index
// and carry -1. Row order is free, because the properties are looked up by name.
constexpr ExpectedProperty kExpectedProperties[] = {
    {&View::property_BlockView_Rect, "dravik.lang.view.BlockView", "Rect", "dravik.lang.view.geometry.Rect2D", 1, "U",
     kNever, 1, "12f0d874-6675-304e-abd1-84f4b763baa9", nullptr},
    {&View::property_BlockView_Mirror, "dravik.lang.view.BlockView", "Mirror", "Boolean", 1, "US", "false", 2,
     "a23d1bc2-3ef4-36cd-b537-60f46dfee18f", nullptr},
    {&View::property_BlockView_Rotation, "dravik.lang.view.BlockView", "Rotation", "Real", 1, "US", "0", 3,
     "5ff4d35a-0f14-34f4-9bf4-f916287ff5a2", nullptr},
    {&View::property_BlockView_Style, "dravik.lang.view.BlockView", "Style", "dravik.lang.view.style.Style", 1, "CU",
     kNever, 4, "3b2cacf6-4489-34c7-b5e9-4b6689bbe8fd", nullptr},
    {&View::property_BlockView_PortViews, "dravik.lang.view.BlockView", "PortViews", "dravik.lang.view.PortView", 2,
     "CUS", kNever, 5, "01aa440e-b1a6-3924-8b2d-104e8ea14a54", &View::property_PortView_BlockView},
    {&View::property_BlockView_GraphView, "dravik.lang.view.BlockView", "GraphView", "dravik.lang.view.GraphView", 1,
     "UT", kNever, 6, "f34a95c9-25ca-300d-965e-eecc2b2336cc", &View::property_GraphView_BlockViews},
    {&View::property_BlockView_Block, "dravik.lang.view.BlockView", "Block", "dravik.lang.syntax.Block", 1, "U", kNever,
     7, "897ab751-b245-3fd9-9b73-30cc8609a10d", nullptr},
    {&View::property_Connectible_Location, "dravik.lang.view.Connectible", "Location",
     "dravik.lang.view.geometry.Point2D", 1, "U", kNever, 1, "5548814e-42db-3b81-a740-36dab6ae3bfa", nullptr},
    {&View::property_GraphView_BlockViews, "dravik.lang.view.GraphView", "BlockViews", "dravik.lang.view.BlockView", 2,
     "CUS", kNever, 1, "9f4af49e-3bec-312f-b2f8-998b44b46b6e", &View::property_BlockView_GraphView},
    {&View::property_GraphView_NetworkViews, "dravik.lang.view.GraphView", "NetworkViews",
     "dravik.lang.view.NetworkView", 2, "CUS", kNever, 2, "3e35b08f-ca5d-3d9b-adf4-87e94392c097",
     &View::property_NetworkView_GraphView},
    {&View::property_GraphView_Graph, "dravik.lang.view.GraphView", "Graph", "dravik.lang.syntax.Graph", 1, "U", kNever,
     3, "74d6fc34-f6bf-36ee-ac2f-a7d675b754ef", nullptr},
    {&View::property_JunctionView_SegmentViews, "dravik.lang.view.JunctionView", "SegmentViews",
     "dravik.lang.view.SegmentView", 2, "T", kNever, 2, "3b5db517-e3b0-300c-afe4-7d42f7b4b733", nullptr},
    {&View::property_NetworkView_SegmentViews, "dravik.lang.view.NetworkView", "SegmentViews",
     "dravik.lang.view.SegmentView", 2, "CU", kNever, 1, "8118fee1-f982-36ca-af8c-45a13c7b76f3",
     &View::property_SegmentView_NetworkView},
    {&View::property_NetworkView_SegmentEndViews, "dravik.lang.view.NetworkView", "SegmentEndViews",
     "dravik.lang.view.SegmentEndView", 2, "CS", kNever, 2, "233c211b-03c2-3679-af3e-43387f5d4839", nullptr},
    {&View::property_NetworkView_Network, "dravik.lang.view.NetworkView", "Network", "dravik.lang.syntax.Network", 1,
     "U", kNever, 3, "dad96f7e-6ed1-3232-966f-3297747b0883", nullptr},
    {&View::property_NetworkView_GraphView, "dravik.lang.view.NetworkView", "GraphView", "dravik.lang.view.GraphView",
     1, "UT", kNever, 4, "ecc4b355-95cb-3bf9-bbc7-7351a910f368", &View::property_GraphView_NetworkViews},
    {&View::property_PortView_Port, "dravik.lang.view.PortView", "Port", "dravik.lang.syntax.Port", 1, "U", kNever, 2,
     "c0855065-d610-3f6f-b5da-a90e82ceecbf", nullptr},
    {&View::property_PortView_BlockView, "dravik.lang.view.PortView", "BlockView", "dravik.lang.view.BlockView", 1,
     "UT", kNever, 3, "70729830-a947-3a7d-ac30-870a2cde3d53", &View::property_BlockView_PortViews},
    {&View::property_PortView_SegmentView, "dravik.lang.view.PortView", "SegmentView", "dravik.lang.view.SegmentView",
     1, "UT", kNever, 4, "ccb02db5-ceea-39fc-9302-b420b533c2ae", nullptr},
    {&View::property_SegmentView_Waypoints, "dravik.lang.view.SegmentView", "Waypoints",
     "dravik.lang.view.geometry.Point2D", 2, "S", kNever, 1, "d3e7def6-3aef-3169-8165-79fc51a1a63a", nullptr},
    {&View::property_SegmentView_NetworkView, "dravik.lang.view.SegmentView", "NetworkView",
     "dravik.lang.view.NetworkView", 1, "UT", kNever, 2, "717f8f78-2b1d-3dec-87e5-8c71f5db9631",
     &View::property_NetworkView_SegmentViews},
    {&View::property_SegmentView_Connectibles, "dravik.lang.view.SegmentView", "Connectibles",
     "dravik.lang.view.Connectible", 2, "T", kNever, 3, "a4bf67a6-c99d-3c9a-a124-69a9b70cf4df", nullptr},
    {&View::property_TerminatorView_SegmentView, "dravik.lang.view.TerminatorView", "SegmentView",
     "dravik.lang.view.SegmentView", 1, "UT", kNever, 2, "53f0fad4-99e3-3405-816c-2ac4de992b55", nullptr},
    {&View::property_Point2D_X, "dravik.lang.view.geometry.Point2D", "X", "Real", 1, "U", kNone, -1,
     "df4597fb-46ad-37f2-8e49-22bcbf548fd5", nullptr},
    {&View::property_Point2D_Y, "dravik.lang.view.geometry.Point2D", "Y", "Real", 1, "U", kNone, -1,
     "68ff753f-4667-3bb2-ad43-f8324b3a2104", nullptr},
    {&View::property_Rect2D_Location, "dravik.lang.view.geometry.Rect2D", "Location",
     "dravik.lang.view.geometry.Point2D", 1, "U", kNever, -1, "7afb73e8-a51c-329a-9e10-2dc4c9332967", nullptr},
    {&View::property_Rect2D_Size, "dravik.lang.view.geometry.Rect2D", "Size", "dravik.lang.view.geometry.Size", 1, "U",
     kNever, -1, "b7c7c370-c214-3734-ac91-e851d5250f48", nullptr},
    {&View::property_Size_Width, "dravik.lang.view.geometry.Size", "Width", "Real", 1, "U", kNone, -1,
     "ad92646b-eb35-392c-87b9-0477fee98903", nullptr},
    {&View::property_Size_Height, "dravik.lang.view.geometry.Size", "Height", "Real", 1, "U", kNone, -1,
     "51557067-51ce-35e1-a451-4fe810c8b354", nullptr},
    {&View::property_Color_Red, "dravik.lang.view.style.Color", "Red", "Real", 1, "U", kNone, -1,
     "e4de2834-96bb-3dab-83fe-87e2980ac4ba", nullptr},
    {&View::property_Color_Green, "dravik.lang.view.style.Color", "Green", "Real", 1, "U", kNone, -1,
     "4ebd6cd0-8895-30b5-a5a4-5c309f820713", nullptr},
    {&View::property_Color_Blue, "dravik.lang.view.style.Color", "Blue", "Real", 1, "U", kNone, -1,
     "ba06ad3b-a8a7-3271-9f99-7544128a5c94", nullptr},
    {&View::property_Color_Alpha, "dravik.lang.view.style.Color", "Alpha", "Real", 1, "U", kNone, -1,
     "0e59e346-120c-3f73-9567-5fd56bbdadef", nullptr},
    {&View::property_Style_Foreground, "dravik.lang.view.style.Style", "Foreground", "dravik.lang.view.style.Color", 0,
     "U", kNever, 1, "d14c0c5f-16ee-3046-99d2-e8c9eb826a8a", nullptr},
    {&View::property_Style_Background, "dravik.lang.view.style.Style", "Background", "dravik.lang.view.style.Color", 0,
     "U", kNever, 2, "eb5c43e4-fde1-34c8-8e24-5331a1d1b264", nullptr},
};

// The order of the letters does not matter: "CUS" has 'S' and lacks 'T'.
bool hasFlag(char const* flags, char letter) { return std::string(flags).find(letter) != std::string::npos; }
// Boost writes the UUID in lower-case hex with hyphens, so the tables must spell theirs the same
// way for the text comparison to hold.
std::string uuidOf(vx::zero::ElementImpl const& element) { return boost::uuids::to_string(element.getUuid()); }

// What the registry holds under the metamodel's root package, by qualified name.
struct RegisteredMetamodel {
  // The root package has an empty qualified name and so sits under the key "".
  std::map<std::string, meta::Package> packages;
  // Holds classes and datatypes together, as their common base handle; the tests cast back where
  // they need the kind.
  std::map<std::string, meta::Type> types;
  // For example, the Port property of PortView is found under "dravik.lang.view.PortView.Port".
  std::map<std::string, meta::Property> properties;  // owner's qualified name + "." + name

  // Goes depth first: it records the package, then its types with their properties, then calls
  // itself for each subpackage. On the way it checks that every child points back to the parent it
  // was reached from. Those checks are not fatal, so one wrong link does not cut the collection
  // short. The handle must not be empty, as it is dereferenced at once.
  void walk(meta::Package const& package) {
    packages.emplace(toUtf8(package->getQualifiedName()), package);
    for (meta::Type const& type : package->getOwnedTypes()) {
      EXPECT_EQ(type->getOwningPackage(), package) << type->getQualifiedNameNarrow();
      types.emplace(type->getQualifiedNameNarrow(), type);
      // The cast gives an empty handle for a type without properties of its own kind of structure,
      // which is then skipped. It has to succeed for datatypes as well as classes, because the
      // table expects fields such as Point2D.X.
      if (auto structured = vx::zero::handle_cast<meta::StructuredType>(type)) {
        // Only the type's own properties are taken, so an inherited one appears once, under the
        // class that declares it: Location is keyed by Connectible and not again by PortView.
        for (meta::Property const& property : structured->getOwnedProperties()) {
          properties.emplace(type->getQualifiedNameNarrow() + "." + property->getNameNarrow(), property);
        }
      }
    }
    // Recursion ends at packages without subpackages, here geometry and style.
    for (meta::Package const& sub : package->getSubpackages()) {
      EXPECT_EQ(sub->getParentPackage(), package) << toUtf8(sub->getQualifiedName());
      walk(sub);
    }
  }
};

// Every test gets a fresh fixture and so a fresh walk of the registry, while the metamodel itself
// is the shared singleton. The tests only read it.
class RegisteredContents : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before the lookup, since asking for the singleton is what builds and registers the
    // root package.
    view = View::getInstance();
    meta::Package const root = registry().getRootPackage(viewRootUri());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on empty maps,
    // and walk is not handed an empty handle.
    ASSERT_TRUE(root);
    registered.walk(root);
  }

  View* view = nullptr;
  RegisteredMetamodel registered;
};

// Compares in both directions. The counts must be 6 packages, 14 types and 35 properties, and the
// set of objects found by the walk must equal the set the singleton holds, so neither an
// unregistered member nor an unexpected registered object passes.
TEST_F(RegisteredContents, HoldsExactlyTheExpectedMetaObjectsAndNothingElse) {
  EXPECT_EQ(registered.packages.size(), std::size(kExpectedPackages));
  EXPECT_EQ(registered.types.size(), std::size(kExpectedTypes));
  EXPECT_EQ(registered.properties.size(), std::size(kExpectedProperties));

  // The registry's objects are the very objects the singleton's members hold, each once.
  std::set<void const*> members;
// The cast to void const* gives the address of the complete object. The same object is held here
// as a Class and found by the walk as a Type, and pointers to different base parts need not be
// equal. The definition must stand before the include, which expands it once per member.
#define DRAVIK_VIEW_META_MEMBER(handleType, name) members.insert(dynamic_cast<void const*>(view->name.get()));
#include "metamodel/ViewMetamodel.def"
  std::set<void const*> found;
  for (auto const& [name, p] : registered.packages) found.insert(dynamic_cast<void const*>(p.get()));
  for (auto const& [name, t] : registered.types) found.insert(dynamic_cast<void const*>(t.get()));
  for (auto const& [name, p] : registered.properties) found.insert(dynamic_cast<void const*>(p.get()));
  // 6 packages, 14 types and 35 properties make 55. Two members sharing one object would fall
  // together in the set and give a smaller number.
  EXPECT_EQ(members.size(), 55u);
  EXPECT_EQ(found, members);
}

// Starts from the expected rows and looks each one up by qualified name; the size check of the
// test above covers the other direction.
TEST_F(RegisteredContents, PackagesHaveTheirNamesUrisAndParents) {
  for (ExpectedPackage const& row : kExpectedPackages) {
    SCOPED_TRACE(row.qualifiedName);
    auto it = registered.packages.find(row.qualifiedName);
    ASSERT_NE(it, registered.packages.end());
    meta::Package const& package = it->second;
    EXPECT_EQ(package, view->*row.member);
    EXPECT_EQ(package->getNameNarrow(), row.name);
    // The whole qualified name, dots included, is appended as one segment: the geometry package
    // gets the root URI plus "/dravik.lang.view.geometry". The condition tests for a null pointer,
    // not for empty text, so dravik with its parent "" still gets "/dravik".
    std::u16string const uri = row.parent ? viewRootUri() + u"/" + toUtf16(row.qualifiedName) : viewRootUri();
    EXPECT_EQ(package->getUri(), uri);
    if (row.parent) {
      // For dravik this looks up "", which is the root package.
      EXPECT_EQ(package->getParentPackage(), registered.packages.at(row.parent));
    } else {
      // The root has no parent to be checked against; its identity is pinned by its fixed UUID
      // instead.
      EXPECT_FALSE(package->getParentPackage());
      EXPECT_EQ(package->getUuid(), viewRootUuid());
    }
  }
}

// Checks each type three ways: as found by the walk, through the registry's lookup by name, and
// through its registration record. The order of the registrations is collected first and compared
// once the loop has built the expected order from the same rows.
TEST_F(RegisteredContents, TypesHaveTheirNamesUuidsSuperclassesAndRegistrations) {
  std::vector<std::string> registrationOrder;
  for (meta::TypeRegistration const& registration : registry().getRegistrations()) {
    // The registrations can also hold types of other packages and types that have since been
    // destroyed. The prefix leaves out names such as "dravik.lang.syntax.Port", and isAlive leaves
    // out the dead ones.
    if (registration.type->isAlive() && registration.qualifiedName.starts_with("dravik.lang.view")) {
      registrationOrder.push_back(registration.qualifiedName);
    }
  }
  std::vector<std::string> expectedOrder;

  for (ExpectedType const& row : kExpectedTypes) {
    SCOPED_TRACE(row.qualifiedName);
    expectedOrder.push_back(row.qualifiedName);
    auto it = registered.types.find(row.qualifiedName);
    ASSERT_NE(it, registered.types.end());
    meta::Type const& type = it->second;
    EXPECT_EQ(type->getNameNarrow(), row.name);
    EXPECT_EQ(uuidOf(*type), row.uuid);
    EXPECT_EQ(type->getOwningPackage(), registered.packages.at(row.package));
    // The lookup by qualified name finds the very object.
    EXPECT_EQ(registry().getType(toUtf16(row.qualifiedName)), type);

    // Comparing with the singleton's member also confirms the kind of the type, since the two
    // branches use handles of different types.
    if (row.classMember) {
      EXPECT_EQ(type, view->*row.classMember);
      // Abstractness and superclass exist only on the class handle, so the cast must succeed
      // before they are read.
      auto const cls = vx::zero::handle_cast<meta::Class>(type);
      ASSERT_TRUE(cls);
      EXPECT_EQ(cls->isAbstract(), row.isAbstract);
      // ModelElement belongs to the framework and is not under the walked root, so it comes from
      // metaClass(); looking it up in registered.types would throw. Any other superclass must be a
      // row of the table: PortView, for example, resolves to the registered Connectible.
      meta::Class const expectedSuperclass =
          std::string(row.superclass) == "ModelElement"
              ? vx::zero::ModelElement::metaClass()
              : vx::zero::handle_cast<meta::Class>(registered.types.at(row.superclass));
      EXPECT_EQ(cls->getSuperclass(), expectedSuperclass);
      // The serializer registry has entries for datatypes only, so a class must yield null here
      // and a datatype must not.
      EXPECT_EQ(meta::PropertySerializerRegistry::getInstance()->getDatatypeSerializer(type), nullptr);
    } else {
      EXPECT_EQ(type, view->*row.dataTypeMember);
      EXPECT_TRUE(vx::zero::handle_cast<meta::DataType>(type));
      EXPECT_NE(meta::PropertySerializerRegistry::getInstance()->getDatatypeSerializer(type), nullptr);
    }

    // Fatal when empty, because every check below dereferences it.
    boost::optional<meta::TypeRegistration> const registration = registry().getRegistration(type);
    ASSERT_TRUE(registration);
    EXPECT_TRUE(registration->factoriesRegistered);
    EXPECT_TRUE(registration->namesRegistered);
    std::string nativeName = row.qualifiedName;
    // Turns the dotted name into the C++ spelling, one dot at a time: "dravik.lang.view.PortView"
    // becomes "dravik::lang::view::PortView". The loop ends because the inserted "::" contains no
    // dot.
    for (std::size_t dot; (dot = nativeName.find('.')) != std::string::npos;) nativeName.replace(dot, 1, "::");
    EXPECT_EQ(registration->nativeName, nativeName);
    EXPECT_EQ(registration->qualifiedName, row.qualifiedName);
    EXPECT_EQ(registration->thirdName, "");
  }
  // Compares whole vectors, so a type registered twice, left out or moved to another position
  // fails, even when its own row passed.
  EXPECT_EQ(registrationOrder, expectedOrder);
}

// Walks the table row by row; the flags and the default are decoded from their short notation just
// before they are compared.
TEST_F(RegisteredContents, PropertiesHaveTheirFlagsDefaultsIndexesTypesAndOpposites) {
  for (ExpectedProperty const& row : kExpectedProperties) {
    std::string const qualifiedName = std::string(row.owner) + "." + row.name;
    SCOPED_TRACE(qualifiedName);
    auto it = registered.properties.find(qualifiedName);
    ASSERT_NE(it, registered.properties.end());
    meta::Property const& property = it->second;
    // The handle found by name must be the one in the singleton's member, so two members swapped
    // during the build would show here.
    EXPECT_EQ(property, view->*row.member);
    EXPECT_EQ(uuidOf(*property), row.uuid);
    EXPECT_EQ(property->getOwningType(), registered.types.at(row.owner));

    EXPECT_EQ(static_cast<int>(property->getValueFlags()), row.valueFlags);
    // Each flag is compared both ways: a letter missing from the row requires the flag to be off.
    EXPECT_EQ(property->isComposite(), hasFlag(row.flags, 'C'));
    EXPECT_EQ(property->isUnique(), hasFlag(row.flags, 'U'));
    EXPECT_EQ(property->isSparse(), hasFlag(row.flags, 'S'));
    EXPECT_EQ(property->isTransient(), hasFlag(row.flags, 'T'));
    // These two have no letter in the table because they are expected to be set on every property,
    // single-valued ones included.
    EXPECT_TRUE(property->isOrdered());
    EXPECT_TRUE(property->isQualificationUnique());

    // Compares pointers, not text, which works because the rows refer to the kNever and kNone
    // arrays themselves.
    if (row.defaultValue == kNever) {
      EXPECT_EQ(property->getDefaultState(), DefaultState::NeverSet);
    } else if (row.defaultValue == kNone) {
      // A default that was explicitly set to nothing is a state of its own, distinct from one
      // never given, though neither has a value. The number fields of the datatypes are in this
      // state, such as Point2D.X.
      EXPECT_EQ(property->getDefaultState(), DefaultState::SetToNone);
      EXPECT_FALSE(property->getDefaultValue());
    } else {
      // Defaults are kept as text, whatever the type of the property: "false" for BlockView.Mirror
      // and "0" for BlockView.Rotation.
      EXPECT_EQ(property->getDefaultState(), DefaultState::SetToValue);
      // Fatal, as the next line dereferences the value.
      ASSERT_TRUE(property->getDefaultValue());
      EXPECT_EQ(toUtf8(*property->getDefaultValue()), row.defaultValue);
    }
    EXPECT_EQ(property->getIndex(), row.index == -1 ? meta::PropertyImpl::NO_PROPERTY_INDEX : row.index);

    // The declared type is the very object the registry gives for the name.
    meta::Type const expectedType = registry().getType(toUtf16(row.type));
    // Looked up in the registry rather than in registered.types, because some types lie outside
    // the walked root: Boolean, Real and those of dravik.lang.syntax.
    ASSERT_TRUE(expectedType) << row.type;
    EXPECT_EQ(property->getType(), expectedType);

    if (row.opposite) {
      EXPECT_EQ(property->getOpposite(), view->*row.opposite);
      // Checked from the other end as well, since a link set on one side only would pass the line
      // above.
      EXPECT_EQ((view->*row.opposite)->getOpposite(), property) << "opposites point at each other";
    } else {
      EXPECT_FALSE(property->getOpposite());
    }
  }
}

// The type test only asks that a serializer is there; this one tells whether it is the right one.
// A dynamic_cast gives null both for a missing serializer and for one of another class, so either
// fails.
TEST_F(RegisteredContents, EachDatatypeHasASerializerOfItsOwnClass) {
  namespace view_ns = dravik::lang::view;
  auto* serializers = meta::PropertySerializerRegistry::getInstance();
  auto serializerOf = [&](meta::DataType const& dataType) { return serializers->getDatatypeSerializer(dataType); };
  EXPECT_TRUE(dynamic_cast<view_ns::geometry::Point2DDatatypeSerializer*>(serializerOf(view->datatype_Point2D)));
  EXPECT_TRUE(dynamic_cast<view_ns::geometry::Rect2DDatatypeSerializer*>(serializerOf(view->datatype_Rect2D)));
  EXPECT_TRUE(dynamic_cast<view_ns::geometry::SizeDatatypeSerializer*>(serializerOf(view->datatype_Size)));
  EXPECT_TRUE(dynamic_cast<view_ns::style::ColorDatatypeSerializer*>(serializerOf(view->datatype_Color)));
}

// Complements the lookup by name in the property test: the types must be the same objects that the
// registry's own accessors return, not merely types registered as "Boolean" and "Real".
TEST_F(RegisteredContents, PrimitiveFieldTypesAreTheFrameworksOwn) {
  EXPECT_EQ(view->property_BlockView_Mirror->getType(), registry().getBooleanType());
  // Lists the addresses of the handles, so the loop works on the singleton's members without
  // copying them. These nine are the table's Real properties.
  for (meta::Property const* real :
       {&view->property_BlockView_Rotation, &view->property_Point2D_X, &view->property_Point2D_Y,
        &view->property_Size_Width, &view->property_Size_Height, &view->property_Color_Red, &view->property_Color_Green,
        &view->property_Color_Blue, &view->property_Color_Alpha}) {
    EXPECT_EQ((*real)->getType(), registry().getRealType()) << (*real)->getNameNarrow();
    // The framework's helper that finds a primitive type by name must lead to the same object as
    // getRealType().
    EXPECT_EQ((*real)->getType(), meta::internal::getPrimitiveTypeFromMetaRegistry(u"Real"));
  }
}

}  // namespace
