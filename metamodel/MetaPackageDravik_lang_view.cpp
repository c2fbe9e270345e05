// The build of the dravik.lang.view metamodel: the tables of its packages, types and properties
// (names, URIs, UUIDs, flags, defaults, indexes, wiring), the instantiate steps that create the
// meta objects from them, the weave steps that wire and register them, and initialize(), which
// runs all of it in one transaction of the meta registry's model.
#include "metamodel/MetaPackageDravik_lang_view.h"

#include <boost/optional.hpp>
#include <boost/uuid/string_generator.hpp>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "metamodel/Messages.h"
#include "metamodel/internal/TypeFactories.h"
#include "metamodel/values/internal/DatatypeSerializers.h"
#include "platform/syntax/MetaPackageDravik_lang_syntax.h"

namespace {

namespace meta = vx::zero::meta;
using Self = MetaPackageDravik_lang_view;

// ---------------------------------------------------------------------------------------------
// Tables. Everything here is persistent identity: stored models refer to the metamodel by these
// URIs, names and UUIDs, so none of them may change.
// ---------------------------------------------------------------------------------------------

// The path of the root package's URI and of the imported syntax package's URI, under the
// framework's schema host.
constexpr char16_t kRootUriPath[] = u"/vx0/dravik_lang_view/19700101";
constexpr char16_t kSyntaxUriPath[] = u"/vx0/dravik_lang_syntax/19700101";
constexpr char kRootUuid[] = "35b9c87a-5d65-3f1a-a459-f84821263f52";

// Which instantiate and weave step a package or type belongs to.
enum class Step { dravik, lang, view, geometry, style };

struct PackageRow {
  Step step;
  meta::Package Self::*member;
  meta::Package Self::*parent;
  char16_t const* name;
  char16_t const* dottedName;  // the URI is the root URI + "/" + this
};

constexpr PackageRow kPackages[] = {
    {Step::dravik, &Self::package_dravik, &Self::package_root, u"dravik", u"dravik"},
    {Step::lang, &Self::package_dravik_lang, &Self::package_dravik, u"lang", u"dravik.lang"},
    {Step::view, &Self::package_dravik_lang_view, &Self::package_dravik_lang, u"view", u"dravik.lang.view"},
    {Step::geometry, &Self::package_dravik_lang_view_geometry, &Self::package_dravik_lang_view, u"geometry",
     u"dravik.lang.view.geometry"},
    {Step::style, &Self::package_dravik_lang_view_style, &Self::package_dravik_lang_view, u"style",
     u"dravik.lang.view.style"},
};

// A reference to a type: one of the singleton's class or datatype members, or a type of another
// package looked up in the meta registry by its qualified name.
struct TypeRef {
  meta::Class Self::*classMember = nullptr;
  meta::DataType Self::*dataTypeMember = nullptr;
  char16_t const* qualifiedName = nullptr;

  constexpr bool operator==(TypeRef const&) const = default;
};
constexpr TypeRef cls(meta::Class Self::*member) { return {member, nullptr, nullptr}; }
constexpr TypeRef dt(meta::DataType Self::*member) { return {nullptr, member, nullptr}; }
constexpr TypeRef named(char16_t const* qualifiedName) { return {nullptr, nullptr, qualifiedName}; }
// The framework's own metaclass of vx::zero::ModelElement, as a superclass.
constexpr TypeRef kModelElement{};

// Creates the datatype serializer of one datatype; null for classes.
using SerializerMaker = std::unique_ptr<meta::DatatypeSerializer> (*)();

struct TypeRow {
  Step step;
  TypeRef self;  // the class or datatype member
  char16_t const* name;
  char const* qualifiedName;
  char const* nativeName;
  bool isAbstract;  // classes only
  char const* uuid;
  TypeRef superclass;  // classes only; kModelElement for the framework's ModelElement
  SerializerMaker makeSerializer;
};

template <class Serializer>
std::unique_ptr<meta::DatatypeSerializer> makeSerializer() {
  return std::make_unique<Serializer>();
}

// In creation and registration order.
constexpr TypeRow kTypes[] = {
    {Step::view, cls(&Self::class_BlockView), u"BlockView", "dravik.lang.view.BlockView",
     "dravik::lang::view::BlockView", false, "42900d99-4fb3-30b1-8f7f-d50f4ad72198", kModelElement, nullptr},
    {Step::view, cls(&Self::class_Connectible), u"Connectible", "dravik.lang.view.Connectible",
     "dravik::lang::view::Connectible", true, "e6ca091f-0730-36f3-8598-d67aa1197974", kModelElement, nullptr},
    {Step::view, cls(&Self::class_GraphView), u"GraphView", "dravik.lang.view.GraphView",
     "dravik::lang::view::GraphView", false, "2c0eff5a-1d5a-34fb-976e-3562f2d87f21", kModelElement, nullptr},
    {Step::view, cls(&Self::class_JunctionView), u"JunctionView", "dravik.lang.view.JunctionView",
     "dravik::lang::view::JunctionView", false, "d461f9dc-c415-3e0e-8729-11a04c961e4b",
     cls(&Self::class_SegmentEndView), nullptr},
    {Step::view, cls(&Self::class_NetworkView), u"NetworkView", "dravik.lang.view.NetworkView",
     "dravik::lang::view::NetworkView", false, "91f31958-e536-357c-a032-b3e55aec3602", kModelElement, nullptr},
    {Step::view, cls(&Self::class_PortView), u"PortView", "dravik.lang.view.PortView", "dravik::lang::view::PortView",
     false, "abb01814-d79a-37fa-844f-4b774fcfa4d7", cls(&Self::class_Connectible), nullptr},
    {Step::view, cls(&Self::class_SegmentEndView), u"SegmentEndView", "dravik.lang.view.SegmentEndView",
     "dravik::lang::view::SegmentEndView", true, "50b3bdd8-7bea-33dd-a70a-9972943b8b79", cls(&Self::class_Connectible),
     nullptr},
    {Step::view, cls(&Self::class_SegmentView), u"SegmentView", "dravik.lang.view.SegmentView",
     "dravik::lang::view::SegmentView", false, "a4babf32-7a10-3750-9611-a185dd30eee3", kModelElement, nullptr},
    {Step::view, cls(&Self::class_TerminatorView), u"TerminatorView", "dravik.lang.view.TerminatorView",
     "dravik::lang::view::TerminatorView", false, "4c901b65-a404-3101-9489-d368fffd707e",
     cls(&Self::class_SegmentEndView), nullptr},
    {Step::geometry,
     dt(&Self::datatype_Point2D),
     u"Point2D",
     "dravik.lang.view.geometry.Point2D",
     "dravik::lang::view::geometry::Point2D",
     false,
     "95c2de75-bef2-3539-9e4b-1bcd7e92fe2c",
     {},
     &makeSerializer<dravik::lang::view::geometry::Point2DDatatypeSerializer>},
    {Step::geometry,
     dt(&Self::datatype_Rect2D),
     u"Rect2D",
     "dravik.lang.view.geometry.Rect2D",
     "dravik::lang::view::geometry::Rect2D",
     false,
     "730aa852-71e4-3a51-ac97-e4497498be95",
     {},
     &makeSerializer<dravik::lang::view::geometry::Rect2DDatatypeSerializer>},
    {Step::geometry,
     dt(&Self::datatype_Size),
     u"Size",
     "dravik.lang.view.geometry.Size",
     "dravik::lang::view::geometry::Size",
     false,
     "bba7848e-4c55-3471-ac38-61b56c3030f7",
     {},
     &makeSerializer<dravik::lang::view::geometry::SizeDatatypeSerializer>},
    {Step::style,
     dt(&Self::datatype_Color),
     u"Color",
     "dravik.lang.view.style.Color",
     "dravik::lang::view::style::Color",
     false,
     "0a3aa026-4083-3df3-be90-79b99dbc228c",
     {},
     &makeSerializer<dravik::lang::view::style::ColorDatatypeSerializer>},
    {Step::style, cls(&Self::class_Style), u"Style", "dravik.lang.view.style.Style", "dravik::lang::view::style::Style",
     false, "cd9b47be-8c0d-33cc-8a2b-c8b5a18f5e3b", kModelElement, nullptr},
};

// Property flags that are set to true where given (and never set otherwise).
enum PropertyFlag : unsigned {
  C = 1u << 0,  // composite (containment)
  U = 1u << 1,  // unique
  S = 1u << 2,  // sparse
  T = 1u << 3,  // transient
};

// A property default: never given, given as an empty optional, or given as a text.
struct DefaultValue {
  bool isSet = false;
  char16_t const* text = nullptr;  // null with isSet: an empty optional
};
constexpr DefaultValue kNoDefault{};
constexpr DefaultValue kEmptyDefault{true, nullptr};
constexpr DefaultValue text(char16_t const* value) { return {true, value}; }

constexpr auto kOptional = vx::zero::VALUE_SINGLE_OPTIONAL;  // 0: single-valued, may be absent
constexpr auto kSingle = vx::zero::VALUE_SINGLE;             // 1: single-valued
constexpr auto kMany = vx::zero::VALUE_MANY;                 // 2: many-valued, held in a collection

constexpr char16_t kBoolean[] = u"Boolean";
constexpr char16_t kReal[] = u"Real";

struct PropertyRow {
  meta::Property Self::*member;
  TypeRef owner;
  char16_t const* name;
  vx::zero::ValueFlags valueFlags;
  unsigned flags;  // PropertyFlag bits
  DefaultValue defaultValue;
  int index;  // per-class property index; 0 for datatype fields, which get none
  char const* uuid;
  TypeRef type;
  meta::Property Self::*opposite;
};

// In creation order; each owner's properties in declaration order.
constexpr PropertyRow kProperties[] = {
    {&Self::property_BlockView_Rect, cls(&Self::class_BlockView), u"Rect", kSingle, U, kNoDefault, 1,
     "12f0d874-6675-304e-abd1-84f4b763baa9", dt(&Self::datatype_Rect2D), nullptr},
    {&Self::property_BlockView_Mirror, cls(&Self::class_BlockView), u"Mirror", kSingle, U | S, text(u"false"), 2,
     "a23d1bc2-3ef4-36cd-b537-60f46dfee18f", named(kBoolean), nullptr},
    {&Self::property_BlockView_Rotation, cls(&Self::class_BlockView), u"Rotation", kSingle, U | S, text(u"0"), 3,
     "5ff4d35a-0f14-34f4-9bf4-f916287ff5a2", named(kReal), nullptr},
    {&Self::property_BlockView_Style, cls(&Self::class_BlockView), u"Style", kSingle, C | U, kNoDefault, 4,
     "3b2cacf6-4489-34c7-b5e9-4b6689bbe8fd", cls(&Self::class_Style), nullptr},
    {&Self::property_BlockView_PortViews, cls(&Self::class_BlockView), u"PortViews", kMany, C | U | S, kNoDefault, 5,
     "01aa440e-b1a6-3924-8b2d-104e8ea14a54", cls(&Self::class_PortView), &Self::property_PortView_BlockView},
    {&Self::property_BlockView_GraphView, cls(&Self::class_BlockView), u"GraphView", kSingle, U | T, kNoDefault, 6,
     "f34a95c9-25ca-300d-965e-eecc2b2336cc", cls(&Self::class_GraphView), &Self::property_GraphView_BlockViews},
    {&Self::property_BlockView_Block, cls(&Self::class_BlockView), u"Block", kSingle, U, kNoDefault, 7,
     "897ab751-b245-3fd9-9b73-30cc8609a10d", named(u"dravik.lang.syntax.Block"), nullptr},
    {&Self::property_Connectible_Location, cls(&Self::class_Connectible), u"Location", kSingle, U, kNoDefault, 1,
     "5548814e-42db-3b81-a740-36dab6ae3bfa", dt(&Self::datatype_Point2D), nullptr},
    {&Self::property_GraphView_BlockViews, cls(&Self::class_GraphView), u"BlockViews", kMany, C | U | S, kNoDefault, 1,
     "9f4af49e-3bec-312f-b2f8-998b44b46b6e", cls(&Self::class_BlockView), &Self::property_BlockView_GraphView},
    {&Self::property_GraphView_NetworkViews, cls(&Self::class_GraphView), u"NetworkViews", kMany, C | U | S, kNoDefault,
     2, "3e35b08f-ca5d-3d9b-adf4-87e94392c097", cls(&Self::class_NetworkView), &Self::property_NetworkView_GraphView},
    {&Self::property_GraphView_Graph, cls(&Self::class_GraphView), u"Graph", kSingle, U, kNoDefault, 3,
     "74d6fc34-f6bf-36ee-ac2f-a7d675b754ef", named(u"dravik.lang.syntax.Graph"), nullptr},
    {&Self::property_JunctionView_SegmentViews, cls(&Self::class_JunctionView), u"SegmentViews", kMany, T, kNoDefault,
     2, "3b5db517-e3b0-300c-afe4-7d42f7b4b733", cls(&Self::class_SegmentView), nullptr},
    {&Self::property_NetworkView_SegmentViews, cls(&Self::class_NetworkView), u"SegmentViews", kMany, C | U, kNoDefault,
     1, "8118fee1-f982-36ca-af8c-45a13c7b76f3", cls(&Self::class_SegmentView), &Self::property_SegmentView_NetworkView},
    {&Self::property_NetworkView_SegmentEndViews, cls(&Self::class_NetworkView), u"SegmentEndViews", kMany, C | S,
     kNoDefault, 2, "233c211b-03c2-3679-af3e-43387f5d4839", cls(&Self::class_SegmentEndView), nullptr},
    {&Self::property_NetworkView_Network, cls(&Self::class_NetworkView), u"Network", kSingle, U, kNoDefault, 3,
     "dad96f7e-6ed1-3232-966f-3297747b0883", named(u"dravik.lang.syntax.Network"), nullptr},
    {&Self::property_NetworkView_GraphView, cls(&Self::class_NetworkView), u"GraphView", kSingle, U | T, kNoDefault, 4,
     "ecc4b355-95cb-3bf9-bbc7-7351a910f368", cls(&Self::class_GraphView), &Self::property_GraphView_NetworkViews},
    {&Self::property_PortView_Port, cls(&Self::class_PortView), u"Port", kSingle, U, kNoDefault, 2,
     "c0855065-d610-3f6f-b5da-a90e82ceecbf", named(u"dravik.lang.syntax.Port"), nullptr},
    {&Self::property_PortView_BlockView, cls(&Self::class_PortView), u"BlockView", kSingle, U | T, kNoDefault, 3,
     "70729830-a947-3a7d-ac30-870a2cde3d53", cls(&Self::class_BlockView), &Self::property_BlockView_PortViews},
    {&Self::property_PortView_SegmentView, cls(&Self::class_PortView), u"SegmentView", kSingle, U | T, kNoDefault, 4,
     "ccb02db5-ceea-39fc-9302-b420b533c2ae", cls(&Self::class_SegmentView), nullptr},
    {&Self::property_SegmentView_Waypoints, cls(&Self::class_SegmentView), u"Waypoints", kMany, S, kNoDefault, 1,
     "d3e7def6-3aef-3169-8165-79fc51a1a63a", dt(&Self::datatype_Point2D), nullptr},
    {&Self::property_SegmentView_NetworkView, cls(&Self::class_SegmentView), u"NetworkView", kSingle, U | T, kNoDefault,
     2, "717f8f78-2b1d-3dec-87e5-8c71f5db9631", cls(&Self::class_NetworkView),
     &Self::property_NetworkView_SegmentViews},
    {&Self::property_SegmentView_Connectibles, cls(&Self::class_SegmentView), u"Connectibles", kMany, T, kNoDefault, 3,
     "a4bf67a6-c99d-3c9a-a124-69a9b70cf4df", cls(&Self::class_Connectible), nullptr},
    {&Self::property_TerminatorView_SegmentView, cls(&Self::class_TerminatorView), u"SegmentView", kSingle, U | T,
     kNoDefault, 2, "53f0fad4-99e3-3405-816c-2ac4de992b55", cls(&Self::class_SegmentView), nullptr},
    {&Self::property_Point2D_X, dt(&Self::datatype_Point2D), u"X", kSingle, U, kEmptyDefault, 0,
     "df4597fb-46ad-37f2-8e49-22bcbf548fd5", named(kReal), nullptr},
    {&Self::property_Point2D_Y, dt(&Self::datatype_Point2D), u"Y", kSingle, U, kEmptyDefault, 0,
     "68ff753f-4667-3bb2-ad43-f8324b3a2104", named(kReal), nullptr},
    {&Self::property_Rect2D_Location, dt(&Self::datatype_Rect2D), u"Location", kSingle, U, kNoDefault, 0,
     "7afb73e8-a51c-329a-9e10-2dc4c9332967", dt(&Self::datatype_Point2D), nullptr},
    {&Self::property_Rect2D_Size, dt(&Self::datatype_Rect2D), u"Size", kSingle, U, kNoDefault, 0,
     "b7c7c370-c214-3734-ac91-e851d5250f48", dt(&Self::datatype_Size), nullptr},
    {&Self::property_Size_Width, dt(&Self::datatype_Size), u"Width", kSingle, U, kEmptyDefault, 0,
     "ad92646b-eb35-392c-87b9-0477fee98903", named(kReal), nullptr},
    {&Self::property_Size_Height, dt(&Self::datatype_Size), u"Height", kSingle, U, kEmptyDefault, 0,
     "51557067-51ce-35e1-a451-4fe810c8b354", named(kReal), nullptr},
    {&Self::property_Color_Red, dt(&Self::datatype_Color), u"Red", kSingle, U, kEmptyDefault, 0,
     "e4de2834-96bb-3dab-83fe-87e2980ac4ba", named(kReal), nullptr},
    {&Self::property_Color_Green, dt(&Self::datatype_Color), u"Green", kSingle, U, kEmptyDefault, 0,
     "4ebd6cd0-8895-30b5-a5a4-5c309f820713", named(kReal), nullptr},
    {&Self::property_Color_Blue, dt(&Self::datatype_Color), u"Blue", kSingle, U, kEmptyDefault, 0,
     "ba06ad3b-a8a7-3271-9f99-7544128a5c94", named(kReal), nullptr},
    {&Self::property_Color_Alpha, dt(&Self::datatype_Color), u"Alpha", kSingle, U, kEmptyDefault, 0,
     "0e59e346-120c-3f73-9567-5fd56bbdadef", named(kReal), nullptr},
    {&Self::property_Style_Foreground, cls(&Self::class_Style), u"Foreground", kOptional, U, kNoDefault, 1,
     "d14c0c5f-16ee-3046-99d2-e8c9eb826a8a", dt(&Self::datatype_Color), nullptr},
    {&Self::property_Style_Background, cls(&Self::class_Style), u"Background", kOptional, U, kNoDefault, 2,
     "eb5c43e4-fde1-34c8-8e24-5331a1d1b264", dt(&Self::datatype_Color), nullptr},
};

// ---------------------------------------------------------------------------------------------
// Expansion of the tables.
// ---------------------------------------------------------------------------------------------

std::u16string rootUri() { return meta::uriSchemaHost() + kRootUriPath; }
std::u16string syntaxUri() { return meta::uriSchemaHost() + kSyntaxUriPath; }
boost::uuids::uuid rootUuid() { return boost::uuids::string_generator()(kRootUuid); }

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
  if (ref.qualifiedName == nullptr) return meta::Type(structuredType(self, ref));
  meta::Type type = registry->getType(ref.qualifiedName);
  if (!type) vx::zero::reportException(vx0::messages::NoSuchType(ref.qualifiedName));
  return type;
}

using PackageMember = meta::Package Self::*;

PackageMember packageOfStep(Step step) {
  for (PackageRow const& row : kPackages) {
    if (row.step == step) return row.member;
  }
  return nullptr;
}

void createProperty(Self& self, PropertyRow const& row) {
  meta::Property& property = self.*row.member;
  property = self.createProperty(row.name, row.valueFlags, (row.flags & C) != 0, row.uuid);
  property->setIsOrdered(true);
  if (row.flags & U) property->setIsUnique(true);
  if (row.flags & S) property->setIsSparse(true);
  if (row.flags & T) property->setIsTransient(true);
  if (row.defaultValue.isSet) {
    property->setDefaultValue(row.defaultValue.text ? boost::optional<std::u16string>(row.defaultValue.text)
                                                    : boost::optional<std::u16string>());
  }
  if (row.index != 0) self.setPropertyIndex(property, row.index);
}

// Creates the package of `step`, then each of its types followed by that type's properties.
void instantiateStep(Self& self, meta::MetaRegistry* registry, Step step) {
  StepFrame frame(registry);
  for (PackageRow const& row : kPackages) {
    if (row.step == step) self.*row.member = self.createPackage(row.name, rootUri() + u"/" + row.dottedName);
  }
  for (TypeRow const& type : kTypes) {
    if (type.step != step) continue;
    if (type.self.classMember) {
      self.*type.self.classMember = self.createClass(type.name, type.qualifiedName, type.isAbstract, type.uuid);
    } else {
      self.*type.self.dataTypeMember = self.createDataType(type.name, type.qualifiedName, type.uuid);
    }
    for (PropertyRow const& property : kProperties) {
      if (property.owner == type.self) createProperty(self, property);
    }
  }
}

// Sets the parent of the package of `step`; then, per type of the step: owning package,
// superclass, its properties' owner, type, opposite and qualification flag, then the
// registration of the type with its factories, its names and (datatypes) its serializer.
void weaveStep(Self& self, meta::MetaRegistry* registry, meta::PropertySerializerRegistry* serializers, Step step) {
  for (PackageRow const& row : kPackages) {
    if (row.step == step) (self.*row.member)->setParentPackage(self.*row.parent);
  }
  meta::Package const& owningPackage = self.*packageOfStep(step);
  for (TypeRow const& type : kTypes) {
    if (type.step != step) continue;
    meta::StructuredType owner = structuredType(self, type.self);
    owner->setOwningPackage(owningPackage);
    if (type.self.classMember) {
      (self.*type.self.classMember)
          ->setSuperclass(type.superclass == kModelElement ? vx::zero::ModelElement::metaClass()
                                                           : self.*type.superclass.classMember);
    }
    for (PropertyRow const& row : kProperties) {
      if (row.owner != type.self) continue;
      meta::Property const& property = self.*row.member;
      property->setOwningType(meta::StructuredType(owner));
      property->setType(resolveType(self, registry, row.type));
      if (row.opposite) property->setOpposite(self.*row.opposite);
      property->setIsQualificationUnique(true);
    }
    dravik::lang::view::TypeFactories const factories = dravik::lang::view::typeFactoriesOf(type.qualifiedName);
    registry->registerType(meta::Type(owner), factories.collection, factories.builder);
    registry->registerTypeNames(meta::Type(owner), type.nativeName, type.qualifiedName, "");
    if (type.makeSerializer) {
      serializers->registerDatatypeSerializer(self.*type.self.dataTypeMember, type.makeSerializer());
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
