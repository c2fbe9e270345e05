// The value-class descriptions: registration, class definition, constructor, field properties and
// the comparisons "eq", "ne" and "lt".
#include "scripting/internal/ValueWrappers.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "scripting/internal/HostNames.h"
#include "scripting/internal/PropertyAdaptors.h"
#include "scripting/internal/WrapperRowChecks.h"

namespace vx::zero::qi {

namespace {

// Left undefined on purpose for types without a row: using such a type then fails to compile.
template <class T>
struct ValueClassNames;

// The description is more than help text. It is also the host's full class name, used in the
// signatures here and interned by invokeValueConstruct to find and announce the value, so
// rewording it breaks both.
#define DRAVIK_VIEW_VALUE_WRAPPER(Namespace, Type, Description) \
  template <>                                                   \
  struct ValueClassNames<Namespace::Type> {                     \
    static constexpr char const* name = #Type;                  \
    static constexpr char const* description = Description;     \
    using Wrapper = Namespace::qi::Type##Wrapper;               \
  };
#include "scripting/internal/ValueWrappers.def"

namespace adaptors = dravik::lang::view::qi::adaptors;
namespace checks = dravik::lang::view::qi::checks;
namespace facts = dravik::lang::view::facts;
using dravik::lang::view::qi::PropertyKind;

// --- the rows of ValueWrappers.def against the metamodel's table, checked when this compiles ---

struct ValueWrapperRow {
  std::string_view nativeName;
  std::string_view description;
};
constexpr ValueWrapperRow kValueWrapperRows[] = {
#define DRAVIK_VIEW_VALUE_WRAPPER(Namespace, Type, Description) {#Namespace "::" #Type, Description},
#include "scripting/internal/ValueWrappers.def"
};
// Type and field names as text, so that the fields can be compared with the metamodel's without
// creating a value.
constexpr checks::WrapperPropertyRow kValuePropertyRows[] = {
#define DRAVIK_VIEW_VALUE_PROPERTY(Namespace, Type, Name, Kind, TypeName) \
  {#Namespace "::" #Type, u"" #Name, PropertyKind::Kind},
#include "scripting/internal/ValueWrappers.def"
};

// One wrapper per datatype, in the table's order, with its qualified name as description.
static_assert(checks::typeRowsAgree(kValueWrapperRows, facts::TypeKind::DataType,
                                    [](ValueWrapperRow const&, facts::TypeFacts const&) { return true; }),
              "the value wrapper rows are not the metamodel's datatypes");
static_assert(checks::propertyRowsAgree(kValuePropertyRows, facts::TypeKind::DataType),
              "the value property rows are not the metamodel's datatype fields");

// Every property of a value class is readable and writable.
constexpr std::uint32_t valuePropertyFlags = 64;

// The two accessors are unnamed because only their types are used: the adaptors receive Get and
// Set as template arguments. The lambdas passed in must therefore capture nothing, as captured
// state would be lost here.
template <class T, PropertyKind K, class Get, class Set>
void addValueProperty(zelt::ClassBuilder& builder, char const* name, std::string const& typeName, Get, Set) {
  using Self = adaptors::ValueSelf<T>;
  auto property = zelt::factory::impl::makePropertyImpl(name, valuePropertyFlags, "",
                                                        adaptors::makeAdaptedGetter<Self, K, Get>(typeName),
                                                        adaptors::makeAdaptedSetter<Self, K, Get, Set>(typeName));
  builder.addProperty(property.release());
}

// Every row of the .def expands in each instantiation, and if constexpr keeps those whose type is
// T. The discarded rows are not instantiated, so a field that T lacks causes no error.
template <class T>
void addValueProperties(zelt::ClassBuilder& builder) {
#define DRAVIK_VIEW_VALUE_PROPERTY(Namespace, Type, Name, Kind, TypeName) \
  if constexpr (std::is_same_v<T, Namespace::Type>)                       \
    addValueProperty<T, PropertyKind::Kind>(                              \
        builder, #Name, TypeName, [](T& value) { return value.Name; },    \
        [](T& value, auto const& field) { value.set##Name(field); });
#include "scripting/internal/ValueWrappers.def"
}

// The value a comparison operand holds, or null (an empty array, or an object of another class).
template <class T>
T const* operand(qzArray_tag* array) {
  zelt::COSInterface* object = adaptors::firstObject(array);
  // The query asks for T's own class name, which is what makes the cast from void* valid. An
  // object of another class yields null, and the caller decides how to refuse it.
  return object ? static_cast<T const*>(object->query(::qi::makeInternedName(cachedClassName<T>()))) : nullptr;
}

// noexcept is part of the pointer type, so a value class whose comparison operator may throw
// cannot be passed to addComparison.
template <class T>
using Comparison = bool (T::*)(T const&) const noexcept;

// "eq", "ne" and "lt": self and other from the two inputs, the answer as a logical scalar. A
// missing or foreign second operand is refused rather than compared.
template <class T>
void invokeComparison(void*, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs, Comparison<T> target) {
  // The count is tested before prhs is indexed, so a call without inputs arrives at the validation
  // below with a null self.
  T const* self = nrhs >= 1 && prhs ? operand<T>(prhs[0]) : nullptr;
  // self is dereferenced further down without another test, so this check has to stay ahead of the
  // comparison.
  zelt::factory::impl::validateSelfPointer(self);
  T const* other = nrhs >= 2 ? operand<T>(prhs[1]) : nullptr;
  if (other == nullptr) adaptors::raiseInvalidValue();
  bool const answer = (self->*target)(*other);
  if (plhs != nullptr) {
    auto result = std::make_unique<qzArray_tag>();
    result->kind = qzArray_tag::Kind::Logical;
    // The array keeps its numbers as doubles even for a logical, so true is stored as 1.0 and
    // false as 0.0.
    result->numbers.push_back(answer ? 1.0 : 0.0);
    // The old output is destroyed only once the new array is complete. Had push_back thrown, the
    // slot would still hold its former content and the unique_ptr would free the new array.
    qzDestroyArray(plhs[0]);
    plhs[0] = result.release();
  }
  if (nlhs == 0) nlhs = 1;
}

template <class T>
void addComparison(zelt::ClassBuilder& builder, char const* name, Comparison<T> target) {
  using Method = zelt::factory::impl::MethodImpl<Comparison<T>>;
  std::unique_ptr<zelt::factory::ZeltMethod> method(
      new Method(name, zelt::factory::MethodAttributes(0), "", &invokeComparison<T>, target));
  // Both inputs are declared as the same value class, matching the two operand<T> calls in
  // invokeComparison.
  method->setSignature(zelt::factory::impl::Invoker::createSignature(
      "", "logical scalar", ValueClassNames<T>::description, ValueClassNames<T>::description));
  builder.addMethod(method.release());
}

}  // namespace

// Defines a constructor, the field properties and three comparisons. Unlike the element wrappers
// it sets no superclass, and its constructor signature lists no inputs.
template <class T>
void ValueWrapper<T>::defineClassMembers(zelt::ClassBuilder& builder) {
  zelt::factory::detail::initStringDataTypes();
  auto constructor = std::make_unique<zelt::factory::impl::ZeltConstructor>(
      builder.getName(), zelt::factory::MethodAttributes(0), "", &invokeValueConstruct);
  constructor->setSignature(zelt::factory::impl::Invoker::createSignature("", ValueClassNames<T>::description));
  builder.addMethod(constructor.release());

  addValueProperties<T>(builder);

  // Each operator's address must convert to Comparison<T>, that is a const noexcept member taking
  // another T. "gt", "le" and "ge" are not defined here.
  addComparison<T>(builder, "eq", &T::operator==);
  addComparison<T>(builder, "ne", &T::operator!=);
  addComparison<T>(builder, "lt", &T::operator<);
}

// Inputs are ignored: a new value starts as a default T, and its fields are set afterwards through
// the properties.
template <class T>
void ValueWrapper<T>::invokeValueConstruct(void*, int& nlhs, qzArray_tag** plhs, int, qzArray_tag* const*) {
  if (plhs == nullptr || plhs[0] == nullptr) zelt::raiseHostError("NoOutput");
  zelt::InternedName const name = ::qi::makeInternedName(ValueClassNames<T>::description);
  zelt::COSInterface* object = cosiGetArrayElement(plhs[0], 0);
  T* existing = object ? static_cast<T*>(object->query(name)) : nullptr;
  // The host object may already hold a T. It is then reset in place and announced again, so no
  // second T is allocated for the same object.
  if (existing) {
    *existing = T{};
    zelt::factory::basic::BindingRegistry::announceForConstructor(existing, name, plhs[0], false);
  } else {
    // Owned here until the host object holds it, so that a refused announcement leaks nothing.
    auto fresh = std::make_unique<T>();
    zelt::factory::basic::BindingRegistry::announceForConstructor(fresh.get(), name, plhs[0], false);
    fresh.release();
  }
  if (nlhs == 0) nlhs = 1;
}

template <class T>
void ValueWrapper<T>::registerWrapperClass(zelt::COSPackage* package) {
  zelt::factory::addClassInfo<typename ValueClassNames<T>::Wrapper>(package, ValueClassNames<T>::name,
                                                                    ValueClassNames<T>::description);
}

// The templates are defined only in this unit, so ScriptingPackages.cpp can link against
// registerWrapperClass just for the types instantiated here.
#define DRAVIK_VIEW_VALUE_WRAPPER(Namespace, Type, Description) template class ValueWrapper<Namespace::Type>;
#include "scripting/internal/ValueWrappers.def"

}  // namespace vx::zero::qi
