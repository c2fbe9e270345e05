// The framework value-box functions of the value types (single values, sequences, ordered sets and
// optionals), of bool and double, and of element handles.
#include "metamodel/values/ValueBoxing.h"

#include "metamodel/Messages.h"
#include "platform/vx0/vx0.h"

#include <mutex>
#include <string>

namespace dravik::lang::view::values {

namespace {

using vx::zero::Value;
using vx::zero::ValueMeta;
namespace meta = vx::zero::meta;

// The value types with the qualified names under which the meta registry knows their datatypes.
// The names are never destroyed, so that values can be checked from exit handlers and from
// destructors of statics.
#define DRAVIK_VIEW_VALUE_TYPES(X)                           \
  X(geometry::Point2D, u"dravik.lang.view.geometry.Point2D") \
  X(geometry::Rect2D, u"dravik.lang.view.geometry.Rect2D")   \
  X(geometry::Size, u"dravik.lang.view.geometry.Size")       \
  X(style::Color, u"dravik.lang.view.style.Color")

template <class T>
struct QualifiedName;
#define DRAVIK_VIEW_QUALIFIED_NAME(T, name)                               \
  template <>                                                             \
  struct QualifiedName<T> {                                               \
    static std::u16string const& get() {                                  \
      static std::u16string const* const text = new std::u16string(name); \
      return *text;                                                       \
    }                                                                     \
  };
DRAVIK_VIEW_VALUE_TYPES(DRAVIK_VIEW_QUALIFIED_NAME)
#undef DRAVIK_VIEW_QUALIFIED_NAME

// Identity with the registry's type of T; a value without type never matches.
template <class T>
bool hasRegistryType(meta::Type const& type) {
  return type && type == registryTypeOf<T>();
}

// --- payload functions, one body per form ------------------------------------------------------

template <class P>
void* clonePayload(void const* payload) {
  return payload ? new P(*static_cast<P const*>(payload)) : nullptr;
}

template <class P>
void deletePayload(void* payload) {
  delete static_cast<P*>(payload);
}

// Both absent: equal; one absent: unequal; else the payload type's equality (containers: equal
// sizes and equal elements in order).
template <class P>
bool comparePayloads(void const* a, void const* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *static_cast<P const*>(a) == *static_cast<P const*>(b);
}

template <class T>
std::uint64_t hashItem(T const& item) {
  return std::hash<T>{}(item);
}

// Seed 0, then each element's hash combined in the container's order; 0 for no elements.
template <class Container>
std::uint64_t hashElements(Container const& items) {
  std::uint64_t seed = 0;
  for (auto const& item : items) seed = vx::zero::hashCombine(seed, hashItem(item));
  return seed;
}

template <class T>
std::uint64_t hashItem(std::vector<T> const& items) {
  return hashElements(items);
}

template <class T>
std::uint64_t hashItem(std::set<T> const& items) {
  return hashElements(items);
}

// A value without payload hashes to 0 instead of being read.
template <class P>
std::uint64_t hashPayload(void const* payload) {
  return payload ? hashItem(*static_cast<P const*>(payload)) : 0;
}

// One single value per element of the container, typed like the container value.
template <class Container>
std::vector<Value> containerToValues(Container const& container, Value const& value) {
  using T = typename Container::value_type;
  std::vector<Value> values;
  values.reserve(container.size());
  for (T const& item : container) values.push_back(makeSingleValue<T>(value.type, item));
  return values;
}

// The extractor of a container value; one without payload has no elements.
template <class Container>
std::vector<Value> extractContainer(Value const& value) {
  if (value.payload == nullptr) return {};
  Container const* items = value.payloadAs<Container>();
  if (items == nullptr) raiseIncompatibleValue(value);
  Container const copy = *items;
  return containerToValues(copy, value);
}

// --- checks and reads of the value types -------------------------------------------------------
//
// A single value must hold a payload of the C++ type its datatype names (or, flagged reflective, a
// datatype value held field by field): a value without payload, or with a payload of another type
// (a Real value holding an int, a Rect2D value holding a Point2D), is refused, never read past its
// end or taken as zero.

// The payload of a single value of datatype T, checked: the native T, or the reflective form.
template <class T>
void checkValuePayload(Value const& value) {
  bool const typed = value.isReflective() ? value.payloadAs<vx::zero::ReflectiveDataType>() != nullptr
                                          : value.payloadAs<T>() != nullptr;
  if (!typed) raiseIncompatibleValue(value);
}

template <class T>
void checkValueType(Value const& value) {
  if (!isDataType<T>(value)) raiseIncompatibleValue(value);
  checkValuePayload<T>(value);
}

// Kind empty (no payload read), or a single value checked as a T.
template <class T>
void checkOptional(Value const& value) {
  bool const emptyOrSingle = value.kind == ValueMeta::KIND_EMPTY || value.kind == ValueMeta::KIND_SINGLE;
  if (!(emptyOrSingle && hasRegistryType<T>(value.type))) raiseIncompatibleValue(value);
  if (value.kind == ValueMeta::KIND_SINGLE) checkValuePayload<T>(value);
}

// An unmanaged container of the given kind whose type is T's datatype, holding a Container.
template <class T, class Container>
void checkContainer(Value const& value, std::uint32_t kind) {
  if (!(value.kind == kind && !value.isManaged() && hasRegistryType<T>(value.type))) raiseIncompatibleValue(value);
  if (value.payloadAs<Container>() == nullptr) raiseIncompatibleValue(value);
}

// The T of a checked payload: a copy of the native value, or, for a datatype value held field by
// field, the T of its native form. A conversion that yields no native value is refused rather
// than read.
template <class T>
T fromReflectiveValue(Value const& value) {
  if (!value.isReflective()) return *value.payloadAs<T>();
  vx::zero::ReflectiveDataType const copy = *value.payloadAs<vx::zero::ReflectiveDataType>();
  Value const native = copy.toNonReflectiveDataTypeValue();
  if (native.isReflective()) raiseIncompatibleValue(native);
  return native.getValue<T>();
}

template <class T>
T readValueType(Value const& value) {
  checkValueType<T>(value);
  return fromReflectiveValue<T>(value);
}

template <class T>
boost::optional<T> readOptional(Value const& value) {
  checkOptional<T>(value);
  if (value.kind == ValueMeta::KIND_SINGLE) return fromReflectiveValue<T>(value);
  return boost::none;
}

// A single value of a primitive type holding a T.
template <class T>
T readPrimitive(Value const& value, meta::Type const& primitive) {
  if (!(value.kind == ValueMeta::KIND_SINGLE && value.type && value.type == primitive)) raiseIncompatibleValue(value);
  T const* payload = value.payloadAs<T>();
  if (payload == nullptr) raiseIncompatibleValue(value);
  return *payload;
}

// Fills one of the framework's primitive type handles once, from the registry.
meta::Type const& standardType(meta::Type& handle, std::once_flag& once, char16_t const* name) {
  std::call_once(once, [&] {
    if (!handle) handle = meta::internal::getPrimitiveTypeFromMetaRegistry(name);
  });
  return handle;
}

}  // namespace

void raiseIncompatibleValue(vx::zero::ValueMeta const& head) {
  vx::zero::reportException(
      vx0::messages::CannotCastIncompatibleTypes(head.type ? head.type->getQualifiedName() : std::u16string()));
}

template <class T>
vx::zero::meta::Type registryTypeOf() {
  return meta::MetaRegistry::getInstance()->getType(QualifiedName<T>::get());
}

template <class T>
bool isDataType(vx::zero::ValueMeta const& head) {
  return head.kind == ValueMeta::KIND_SINGLE && hasRegistryType<T>(head.type);
}

#define DRAVIK_VIEW_INSTANTIATE_LOOKUPS(T, name)     \
  template vx::zero::meta::Type registryTypeOf<T>(); \
  template bool isDataType<T>(vx::zero::ValueMeta const&);
DRAVIK_VIEW_VALUE_TYPES(DRAVIK_VIEW_INSTANTIATE_LOOKUPS)
#undef DRAVIK_VIEW_INSTANTIATE_LOOKUPS

vx::zero::meta::Type const& booleanType() {
  static std::once_flag once;
  return standardType(meta::StandardTypes::booleanMeta, once, u"Boolean");
}

vx::zero::meta::Type const& realType() {
  static std::once_flag once;
  return standardType(meta::StandardTypes::realMeta, once, u"Real");
}

vx::zero::Value makeEmptyValue(vx::zero::meta::Type type) {
  return vx::zero::Value{vx::zero::ValueMeta(std::move(type), vx::zero::ValueMeta::KIND_EMPTY)};
}

void checkElementValue(vx::zero::Value const& value, vx::zero::meta::Class const& metaClass) {
  bool const emptyOrSingle = value.kind == ValueMeta::KIND_EMPTY || value.kind == ValueMeta::KIND_SINGLE;
  auto const* valueClass = dynamic_cast<meta::ClassImpl const*>(value.type.get());
  if (!(emptyOrSingle && valueClass != nullptr && metaClass && valueClass->isSubclassOf(metaClass)))
    raiseIncompatibleValue(value);
  // Without payload the value names no element; a payload must be an element handle.
  if (value.payload != nullptr && !value.holdsElementHandle()) raiseIncompatibleValue(value);
}

}  // namespace dravik::lang::view::values

namespace vx::zero {

using namespace dravik::lang::view;
using namespace dravik::lang::view::values;

#define DRAVIK_VIEW_DEFINE_PAYLOAD_FUNCTIONS(P)                    \
  template <>                                                      \
  void* Value::genericCloner<P>(void const* payload) {             \
    return clonePayload<P>(payload);                               \
  }                                                                \
  template <>                                                      \
  void Value::genericDeleter<P>(void* payload) {                   \
    deletePayload<P>(payload);                                     \
  }                                                                \
  template <>                                                      \
  bool Value::genericComparator<P>(void const* a, void const* b) { \
    return comparePayloads<P>(a, b);                               \
  }                                                                \
  template <>                                                      \
  std::uint64_t Value::genericHasher<P>(void const* payload) {     \
    return hashPayload<P>(payload);                                \
  }

#define DRAVIK_VIEW_DEFINE_VALUE_BOXING(T, name)                                           \
  DRAVIK_VIEW_DEFINE_PAYLOAD_FUNCTIONS(T)                                                  \
  DRAVIK_VIEW_DEFINE_PAYLOAD_FUNCTIONS(std::vector<T>)                                     \
  DRAVIK_VIEW_DEFINE_PAYLOAD_FUNCTIONS(std::set<T>)                                        \
  template <>                                                                              \
  void Value::checkCompatible<T>() const {                                                 \
    checkValueType<T>(*this);                                                              \
  }                                                                                        \
  template <>                                                                              \
  T Value::getValue<T>() const {                                                           \
    return readValueType<T>(*this);                                                        \
  }                                                                                        \
  template <>                                                                              \
  void Value::checkCompatible<std::vector<T>>() const {                                    \
    checkContainer<T, std::vector<T>>(*this, KIND_SEQUENCE);                               \
  }                                                                                        \
  template <>                                                                              \
  std::vector<Value> Value::typeMapperBasedExtractor<std::vector<T>>(Value const& value) { \
    return extractContainer<std::vector<T>>(value);                                        \
  }                                                                                        \
  template <>                                                                              \
  void Value::checkCompatible<std::set<T>>() const {                                       \
    checkContainer<T, std::set<T>>(*this, KIND_SET);                                       \
  }                                                                                        \
  template <>                                                                              \
  std::vector<Value> Value::typeMapperBasedExtractor<std::set<T>>(Value const& value) {    \
    return extractContainer<std::set<T>>(value);                                           \
  }                                                                                        \
  template <>                                                                              \
  void Value::checkCompatible<boost::optional<T>>() const {                                \
    checkOptional<T>(*this);                                                               \
  }                                                                                        \
  template <>                                                                              \
  boost::optional<T> Value::getValue<boost::optional<T>>() const {                         \
    return readOptional<T>(*this);                                                         \
  }

DRAVIK_VIEW_VALUE_TYPES(DRAVIK_VIEW_DEFINE_VALUE_BOXING)

template <>
void Value::checkCompatible<bool>() const {
  readPrimitive<bool>(*this, booleanType());
}

template <>
bool Value::getValue<bool>() const {
  return readPrimitive<bool>(*this, booleanType());
}

template <>
void Value::checkCompatible<double>() const {
  readPrimitive<double>(*this, realType());
}

template <>
double Value::getValue<double>() const {
  return readPrimitive<double>(*this, realType());
}

template <>
void Value::checkCompatible<ModelElement>() const {
  checkElementValue(*this, ModelElement::metaClass());
}

template <>
ModelElement Value::getValue<ModelElement>() const {
  return elementFromValue<ModelElement>(*this, ModelElement::metaClass());
}

#define DRAVIK_VIEW_DEFINE_SYNTAX_BOXING(Name)                                                           \
  template <>                                                                                            \
  void Value::checkCompatible<dravik::lang::syntax::Name>() const {                                      \
    checkElementValue(*this, dravik::lang::syntax::Name::metaClass());                                   \
  }                                                                                                      \
  template <>                                                                                            \
  dravik::lang::syntax::Name Value::getValue<dravik::lang::syntax::Name>() const {                       \
    return elementFromValue<dravik::lang::syntax::Name>(*this, dravik::lang::syntax::Name::metaClass()); \
  }
DRAVIK_LANG_SYNTAX_CLASSES(DRAVIK_VIEW_DEFINE_SYNTAX_BOXING)
#undef DRAVIK_VIEW_DEFINE_SYNTAX_BOXING

template <>
Value Value::createElementValue<dravik::lang::syntax::Block>(meta::Property const& property,
                                                             dravik::lang::syntax::Block const& element) {
  return makeElementValue(property, element);
}

}  // namespace vx::zero
