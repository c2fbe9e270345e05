// The element class descriptions: the member tables (each property row with its getter and
// setter functions, each containment row with its createInto call), the class definition, the
// constructors and "StaticMetaClass", instantiated for the ten element classes.
#include "scripting/internal/ElementWrappers.h"

#include <boost/uuid/nil_generator.hpp>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "elements/BlockView.h"
#include "elements/Connectible.h"
#include "elements/GraphView.h"
#include "elements/JunctionView.h"
#include "elements/NetworkView.h"
#include "elements/PortView.h"
#include "elements/SegmentEndView.h"
#include "elements/SegmentView.h"
#include "elements/Style.h"
#include "elements/TerminatorView.h"
#include "metamodel/Messages.h"
#include "platform/qi/Qi.h"
#include "platform/syntax/syntax.h"
#include "scripting/internal/CreateIntoMethods.h"
#include "scripting/internal/HostNames.h"
#include "scripting/internal/PropertyAdaptors.h"
#include "scripting/internal/WrapperRowChecks.h"

namespace dravik::lang::view::qi {

using ::qi::hostNameOf;
using ::qi::makeInternedName;
using vx::zero::qi::cachedClassName;
namespace factory = zelt::factory;

namespace {

// Each row reads the property through the implementation's getter and writes it through its
// setter; the setter function is instantiated only for the single-valued kinds.
PropertyEntry const properties[] = {
#define DRAVIK_VIEW_WRAPPER_PROPERTY(Class, Name, Kind, TypeName)           \
  adaptors::makeEntry<Class, PropertyKind::Kind>(                           \
      #Name, [] { return std::string(TypeName); },                          \
      [](Class::Impl& impl) -> decltype(auto) { return impl.get##Name(); }, \
      [](auto& impl, auto const& value) { impl.set##Name(value); }),
#include "scripting/internal/ElementWrappers.def"
};

// Each row calls the owner's own createInto of the containment.
CreateIntoEntry const createIntos[] = {
#define DRAVIK_VIEW_WRAPPER_CREATE_INTO(Class, Property, Child)                                          \
  adaptors::makeCreateIntoEntry<Class, Child>(                                                           \
      #Property, [](Class::Impl& owner, Child::BuilderWrapper builder, boost::uuids::uuid const& uuid) { \
        return owner.createInto##Property(builder, uuid);                                                \
      }),
#include "scripting/internal/ElementWrappers.def"
};

// --- the rows of ElementWrappers.def against the metamodel's table, checked when this compiles ---

namespace facts = dravik::lang::view::facts;

// A class row kept as text, because the compile-time check compares names while the row itself is
// made of C++ tokens. Both description and superclass are spelled as in ElementWrappers.def.
struct WrapperClassRow {
  std::string_view nativeName;
  std::string_view description;
  std::string_view superclass;  // relative to dravik::lang::view, or ModelElement
  bool isAbstract;
};
struct WrapperCreateIntoRow {
  std::string_view owner;  // native name
  std::u16string_view property;
  std::string_view child;  // native name
};

// ElementWrappers.def is included repeatedly in this unit, each time with a different body for a
// row macro. One row added there therefore reaches the member tables, these check rows, the
// WrapperClass traits and the template instantiations together.
constexpr WrapperClassRow kWrapperClassRows[] = {
#define DRAVIK_VIEW_ELEMENT_WRAPPER(Namespace, Class, Description, Superclass, Abstract) \
  {#Namespace "::" #Class, Description, #Superclass, Abstract},
#include "scripting/internal/ElementWrappers.def"
};
// The prefix is pasted in front of Class, so a row must name its class relative to
// dravik::lang::view. The empty u"" literal joined to #Name turns the whole name into UTF-16, the
// form of the property column.
constexpr checks::WrapperPropertyRow kWrapperPropertyRows[] = {
#define DRAVIK_VIEW_WRAPPER_PROPERTY(Class, Name, Kind, TypeName) \
  {"dravik::lang::view::" #Class, u"" #Name, PropertyKind::Kind},
#include "scripting/internal/ElementWrappers.def"
};
// Row order matters here: wrapperCreateIntosAgree walks these rows and the metamodel side by side,
// so a correct row in the wrong place also stops the build.
constexpr WrapperCreateIntoRow kWrapperCreateIntoRows[] = {
#define DRAVIK_VIEW_WRAPPER_CREATE_INTO(Class, Property, Child) \
  {"dravik::lang::view::" #Class, u"" #Property, "dravik::lang::view::" #Child},
#include "scripting/internal/ElementWrappers.def"
};

// A wrapper row's superclass and abstract flag are its class's.
constexpr bool wrapperClassAgrees(WrapperClassRow const& row, facts::TypeFacts const& type) {
  // The framework's element class is recognised by its kind and compared with the literal word
  // ModelElement; facts::typeOf is asked only about other superclasses.
  bool const superclassAgrees = type.superclass.kind == facts::TypeKind::ModelElement
                                    ? row.superclass == "ModelElement"
                                    : facts::isNativeNameOf(row.superclass, facts::typeOf(type.superclass).name);
  return superclassAgrees && row.isAbstract == type.isAbstract;
}
static_assert(checks::typeRowsAgree(kWrapperClassRows, facts::TypeKind::Class, wrapperClassAgrees),
              "the element wrapper rows are not the metamodel's classes");
static_assert(checks::propertyRowsAgree(kWrapperPropertyRows, facts::TypeKind::Class),
              "the wrapper property rows are not the metamodel's properties");

// One createInto row per containment of each class, class by class in property order, each
// naming the contained class.
constexpr bool wrapperCreateIntosAgree() {
  // Index of the next unmatched row, carried across classes. If the first class has two
  // containments they use rows 0 and 1, and the first containment of the following class must then
  // be row 2.
  std::size_t next = 0;
  for (facts::TypeFacts const& type : facts::kTypes) {
    if (type.self.kind != facts::TypeKind::Class) continue;
    for (std::size_t n = 0; n < facts::ownPropertyCount(type.self); ++n) {
      facts::PropertyFacts const& property = facts::ownProperty(type.self, n);
      // A property that is no containment uses up no row, so next stays where it is.
      if (!property.has(facts::C)) continue;
      // Tested before the row is read: with too few rows the function answers false and the
      // assertion's own message appears, instead of an error about an index past the array's end.
      if (next == std::size(kWrapperCreateIntoRows)) return false;
      WrapperCreateIntoRow const& row = kWrapperCreateIntoRows[next++];
      if (!facts::isNativeNameOf(row.owner, type.qualifiedName) || row.property != property.name ||
          !facts::namesElementClass(row.child, property.type))
        return false;
    }
  }
  // Rows left over after the last class name containments the metamodel does not have, so the
  // count must match exactly.
  return next == std::size(kWrapperCreateIntoRows);
}
static_assert(wrapperCreateIntosAgree(), "the createInto rows are not the metamodel's containments");

// What each wrapper is called, what it derives from and whether it is abstract.
template <class X>
struct WrapperClass;

struct ModelElement {};  // the superclass column's name for the framework's element class

// The ModelElement tag has no metaClass(), so the choice has to be made with if constexpr; an
// ordinary if would not compile for it.
template <class Superclass>
std::string superclassName() {
  if constexpr (std::is_same_v<Superclass, ModelElement>) {
    return vx::zero::qi::modelElementHostClass;
  } else {
    return hostNameOf(Superclass::metaClass());
  }
}

// The abstract flag is a constant so that defineClassMembers can drop the constructor at compile
// time, whereas superclass() is a function because the host name is read from the metaclass at run
// time. The wrapper type is looked up in the nested qi namespace, so class X in namespace N needs
// N::qi::XWrapper.
#define DRAVIK_VIEW_ELEMENT_WRAPPER(Namespace, Class, Description, Superclass, Abstract) \
  template <>                                                                            \
  struct WrapperClass<Namespace::Class> {                                                \
    static constexpr char const* name = #Class;                                          \
    static constexpr char const* description = Description;                              \
    static constexpr bool isAbstract = Abstract;                                         \
    static std::string superclass() { return superclassName<Superclass>(); }             \
    using Wrapper = Namespace::qi::Class##Wrapper;                                       \
  };
#include "scripting/internal/ElementWrappers.def"

// Kinds whose value is a list. makeSetter returns no setter for them, whatever the row holds.
bool isCollectionKind(PropertyKind kind) {
  return kind == PropertyKind::Collection || kind == PropertyKind::PrimitiveCollection;
}

// This is how invokeConstruct tells an initialiser from a uuid. A structure array with three
// elements is not an initialiser, so in second place it is tried as a uuid.
bool isOneElementStructure(qzArray_tag const* array) { return qzIsStruct(array) && qzGetNumberOfElements(array) == 1; }

// Callers use this and raiseNoModel as guards with no return after them, which relies on
// reportException not returning.
[[noreturn]] void raiseInvalidValue() { vx::zero::reportException(vx0::messages::InvalidValue()); }
[[noreturn]] void raiseNoModel() { vx::zero::reportException(vx0::messages::CannotCreateWithoutModel()); }

// The model the first input holds, with a reference; refuses a missing, empty, foreign or dead one.
vx::zero::Model modelFromInputs(int nrhs, qzArray_tag* const* prhs) {
  // The count is tested before prhs[0] is read, so a call without inputs ends in the no-model
  // message.
  if (nrhs < 1 || prhs == nullptr || qzGetNumberOfElements(prhs[0]) == 0) raiseNoModel();
  zelt::COSInterface* object = omGetArrayElement(prhs[0], 0);
  // The query uses the model's own host class name, which is what justifies the cast from void*
  // below. A missing object also leaves the pointer null, so the single test of model covers both
  // cases.
  void* pointer = object ? object->query(makeInternedName(hostNameOf(vx::zero::Model::metaClass()))) : nullptr;
  vx::zero::Model model(static_cast<vx::zero::ModelImpl*>(pointer));
  if (!model) raiseNoModel();
  return model;
}

}  // namespace

// The rows of all element classes lie together in one static array, so the span stays valid while
// the library is loaded and a reader has to select by owner.
std::span<PropertyEntry const> propertyTable() noexcept { return properties; }
std::span<CreateIntoEntry const> createIntoTable() noexcept { return createIntos; }

std::unique_ptr<factory::impl::Getter> makeGetter(PropertyEntry const& entry) { return entry.getter(entry.typeName()); }

// A null result stands for a property without a setter, and defineClassMembers passes it on to
// makePropertyImpl as it is.
std::unique_ptr<factory::impl::Setter> makeSetter(PropertyEntry const& entry) {
  if (isCollectionKind(entry.kind) || entry.setter == nullptr) return nullptr;
  return entry.setter(entry.typeName());
}

// The host method name is the prefix plus the property name: a row for property Foo yields
// createIntoFoo.
std::unique_ptr<factory::ZeltMethod> makeCreateIntoMethod(CreateIntoEntry const& entry) {
  std::string const name = std::string("createInto") + entry.property;
  return entry.method(name.c_str());
}

template <class X>
bool ElementWrapper<X>::isAbstract() const {
  return WrapperClass<X>::isAbstract;
}

// Describes X to the host: superclass, constructor, properties, createInto methods and
// StaticMetaClass. Each member is complete, signature included, before release() hands it to the
// builder; until then a unique_ptr frees it if a step raises.
template <class X>
void ElementWrapper<X>::defineClassMembers(zelt::ClassBuilder& builder) {
  using factory::impl::Invoker;
  std::string const hostName = hostNameOf(X::metaClass());

  builder.setSuperclass(makeInternedName(WrapperClass<X>::superclass()), 1, 0, 1);
  factory::detail::initStringDataTypes();

  // An abstract class gets no constructor at all, so the host has nothing to call that would reach
  // invokeConstruct for it.
  if constexpr (!WrapperClass<X>::isAbstract) {
    std::unique_ptr<factory::ZeltMethod> constructor(
        new Construct(WrapperClass<X>::name, factory::MethodAttributes(0), ""));
    auto signature = Invoker::createSignature("model opt_init opt_uuid", hostName.c_str(),
                                              hostNameOf(vx::zero::Model::metaClass()).c_str(), "any", "any");
    // Two of the three inputs are optional, which leaves the model mandatory. This has to stay in
    // step with modelFromInputs and the nrhs tests in invokeConstruct.
    signature->setOptionalCount(2);
    constructor->setSignature(std::move(signature));
    builder.addMethod(constructor.release());
  }

  for (PropertyEntry const& entry : properties) {
    // The address of the static metaClass function identifies the owner. Only X's own rows pass;
    // members of a base class are defined on that base's wrapper and reach X through the
    // superclass set above.
    if (entry.owner != &X::metaClass) continue;
    auto property = factory::impl::makePropertyImpl(entry.name, 0, "", makeGetter(entry), makeSetter(entry));
    builder.addProperty(property.release());
  }

  for (CreateIntoEntry const& entry : createIntos) {
    if (entry.owner != &X::metaClass) continue;
    std::unique_ptr<factory::ZeltMethod> method = makeCreateIntoMethod(entry);
    // The output is the contained class and the first input the owner. The "any" and "char" inputs
    // are the optional two, so a call with the owner alone fits the signature.
    auto signature = Invoker::createSignature("", hostNameOf(entry.child()).c_str(), hostName.c_str(), "any", "char");
    signature->setOptionalCount(2);
    method->setSignature(std::move(signature));
    builder.addMethod(method.release());
  }

  // The method object stores &X::metaClass and gives it back to invokeStaticMetaClass as target,
  // which is where the returned class comes from.
  std::unique_ptr<factory::ZeltMethod> staticMetaClass(new factory::impl::MethodImpl<MetaClassTarget>(
      "StaticMetaClass", factory::MethodAttributes(520), "", &invokeStaticMetaClass, &X::metaClass));
  staticMetaClass->setSignature(Invoker::createSignature("", hostNameOf(vx::zero::meta::Class::metaClass()).c_str()));
  builder.addMethod(staticMetaClass.release());
}

// Accepts a model alone, or a model followed by an initialiser structure and a uuid in either
// order, each of which may also stand alone. All inputs are checked before the element is created,
// so a refused call leaves no element in the model.
template <class X>
void ElementWrapper<X>::invokeConstruct(void*, int&, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs) {
  vx::zero::Model const model = modelFromInputs(nrhs, prhs);
  vx::zero::meta::Class const& cls = X::metaClass();

  boost::optional<boost::uuids::uuid> uuid;
  std::unique_ptr<vx::zero::ModelElement::Builder> builder;
  if (nrhs >= 2) {
    // The type of the second input settles the order. After a structure the third must be a uuid;
    // after a uuid the third must be a one-element structure. Two structures or two uuids are
    // therefore refused.
    if (isOneElementStructure(prhs[1])) {
      builder = vx::zero::qi::detail::createBuilderFromStruct(prhs[1], 0, model, cls);
      if (!builder) raiseInvalidValue();
      if (nrhs >= 3) {
        uuid = vx::zero::qi::detail::extractUuid(prhs[2]);
        if (!uuid) raiseInvalidValue();
      }
    } else {
      uuid = vx::zero::qi::detail::extractUuid(prhs[1]);
      if (!uuid) raiseInvalidValue();
      if (nrhs >= 3) {
        if (!isOneElementStructure(prhs[2])) raiseInvalidValue();
        builder = vx::zero::qi::detail::createBuilderFromStruct(prhs[2], 0, model, cls);
        if (!builder) raiseInvalidValue();
      }
    }
  }
  // Reached without a builder when no structure was given, that is for the model alone or the
  // model with a uuid.
  if (!builder) {
    builder = cls->instantiateBuilder(model);
    if (!builder) raiseInvalidValue();
  }
  // The host object under construction must be there before anything is created.
  if (plhs == nullptr || plhs[0] == nullptr || qzGetNumberOfElements(plhs[0]) == 0) zelt::raiseHostError("NoOutput");

  // Held as the generic element it is: its own class names it to the host.
  vx::zero::ModelElement const element = builder->create(uuid ? *uuid : boost::uuids::nil_uuid());
  // If create returned no element, the requested class still supplies a name for the announcement.
  std::string const hostName = hostNameOf(element ? element->getMetaClass() : cls);
  vx::zero::ModelElementImpl* const impl = element.get();
  factory::basic::BindingRegistry::announceForConstructor(impl, makeInternedName(hostName), plhs[0], true);
  // The host's reference is added only after the announcement has returned, so an announcement
  // that raises leaves no extra count. The local element keeps the object alive until then.
  if (impl) impl->addRef();
}

template <class X>
void ElementWrapper<X>::invokeStaticMetaClass(void*, int& nlhs, qzArray_tag** plhs, int, qzArray_tag* const*,
                                              MetaClassTarget target) {
  // A call that asks for no output still gets one, so the class object is returned even when the
  // script assigns it to nothing.
  if (nlhs == 0) nlhs = 1;
  if (plhs == nullptr) return;  // no slot to hand the object to: nothing is bound
  vx::zero::meta::Class const cls = target();
  vx::zero::ModelElementImpl* const impl = cls.get();
  bool isNew = false;
  qzArray_tag* object = factory::basic::BindingRegistry::announce(
      impl, makeInternedName(hostNameOf(impl ? impl->getMetaClass() : vx::zero::meta::Class::metaClass())), isNew);
  // Only a newly made host object takes a reference. Adding one on each call would raise the count
  // again for a host object that already holds its own.
  if (isNew && impl) impl->addRef();
  // The old content of the slot is freed only once the new object exists, so a raising
  // announcement leaves the slot untouched.
  qzDestroyArray(plhs[0]);
  plhs[0] = object;
}

template <class X>
void ElementWrapper<X>::registerWrapperClass(zelt::COSPackage* package) {
  factory::addClassInfo<typename WrapperClass<X>::Wrapper>(package, WrapperClass<X>::name,
                                                           WrapperClass<X>::description);
}

// The member templates are defined in this unit alone, so these explicit instantiations are what
// lets other units link against registerWrapperClass. A wrapper class without a row fails at link
// time.
#define DRAVIK_VIEW_ELEMENT_WRAPPER(Namespace, Class, Description, Superclass, Abstract) \
  template class ElementWrapper<Namespace::Class>;
#include "scripting/internal/ElementWrappers.def"

}  // namespace dravik::lang::view::qi
