// The getter and setter objects of element properties, one template per direction, specialised
// by the adaptor kind of the property (bool, double, value type, element, element collection,
// primitive collection, optional colour). Each row of the property table instantiates them with
// two small functions: one reads the property from the element's implementation, one writes it.
#pragma once

#include <bit>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/optional.hpp>

#include "elements/Style.h"
#include "metamodel/Messages.h"
#include "metamodel/values/ValueTypes.h"
#include "platform/qi/Qi.h"
#include "platform/vx0/PrimitiveCollection.h"
#include "platform/vx0/ReferenceCollection.h"
#include "scripting/internal/ElementWrappers.h"
#include "scripting/internal/HostNames.h"
#include "scripting/internal/ValueMarshalers.h"

namespace dravik::lang::view::qi::adaptors {

namespace factory = zelt::factory;
using factory::impl::ValueWord;

[[noreturn]] inline void raiseInvalidValue() { vx::zero::reportException(vx0::messages::InvalidValue()); }

inline ValueWord arrayWord(qzArray_tag* array) noexcept { return reinterpret_cast<ValueWord>(array); }
inline qzArray_tag* wordArray(ValueWord word) noexcept { return reinterpret_cast<qzArray_tag*>(word); }

// How a getter or setter finds what it reads or writes behind the host interface of self; take()
// refuses, with the host's error, an interface bound to nothing usable.
//
// ElementSelf: the element of class X (or a subclass); an element that is set but destroyed is
// refused as well. ValueSelf: the value of type T that a value object owns.
template <class X>
struct ElementSelf {
  using Target = typename X::Impl;
  static X take(zelt::COSInterface* self) {
    void* pointer = self ? self->query(::qi::makeInternedName(::qi::hostNameOf(X::metaClass()))) : nullptr;
    X handle(pointer ? dynamic_cast<Target*>(static_cast<vx::zero::ModelElementImpl*>(pointer)) : nullptr);
    factory::impl::validateSelfPointer(handle);
    return handle;
  }
};

template <class T>
struct ValueSelf {
  using Target = T;
  static T* take(zelt::COSInterface* self) {
    T* value =
        self ? static_cast<T*>(self->query(::qi::makeInternedName(vx::zero::qi::cachedClassName<T>()))) : nullptr;
    factory::impl::validateSelfPointer(value);
    return value;
  }
};

// Element 0 of `array` as the host interface it holds, or null (dimensions completed first).
inline zelt::COSInterface* firstObject(qzArray_tag* array) {
  if (array == nullptr) return nullptr;
  array->_complete_opaque_dimensions();
  return qzIsEmpty(array) ? nullptr : omGetArrayElement(array, 0);
}

// The value of type T that element 0 of `array` holds; an empty array or an object of another
// class has no value to give and is refused, so that nothing is changed on its account.
template <class T>
T valueFromArray(qzArray_tag* array) {
  zelt::COSInterface* object = firstObject(array);
  auto const* value =
      object ? static_cast<T const*>(object->query(::qi::makeInternedName(vx::zero::qi::cachedClassName<T>())))
             : nullptr;
  if (value == nullptr) raiseInvalidValue();
  return *value;
}

// The element handle of class V that `array` holds: an empty array gives the empty handle (which
// clears the property); an object that is not a V is refused instead of being taken as empty.
template <class V>
V handleFromArray(qzArray_tag* array) {
  if (array != nullptr) array->_complete_opaque_dimensions();
  if (qzIsEmpty(array)) return V();
  zelt::COSInterface* object = omGetArrayElement(array, 0);
  void* pointer = object ? object->query(::qi::makeInternedName(::qi::hostNameOf(V::metaClass()))) : nullptr;
  auto* impl = pointer ? dynamic_cast<typename V::Impl*>(static_cast<vx::zero::ModelElementImpl*>(pointer)) : nullptr;
  if (impl == nullptr) raiseInvalidValue();
  return V(impl);
}

// The host object of a collection; a new binding holds a reference to the owner.
inline qzArray_tag* announceCollection(vx::zero::AbstractOwnedCollection const* collection, std::string const& name) {
  return vx::zero::qi::bindCollection(collection, name);
}

inline std::string referenceCollectionClass(vx::zero::ReferenceCollection const* collection) {
  vx::zero::GenericCollectionInterface const* generic = collection ? collection->getGenericInterface() : nullptr;
  if (generic == nullptr) return "vx.zero.Set";
  if (generic->isSequenceInterface()) return "vx.zero.Sequence";
  if (generic->isMapInterface()) return "vx.zero.Map";
  if (generic->isMultimapInterface()) return "vx.zero.Multimap";
  return "vx.zero.Set";
}

inline std::string primitiveCollectionClass(vx::zero::AbstractPrimitiveCollection const* collection) {
  if (collection == nullptr) return "vx.zero.PrimitiveSet";
  switch (collection->getKind()) {
    case vx::zero::AbstractPrimitiveCollection::KIND_SEQUENCE:
      return "vx.zero.PrimitiveSequence";
    case vx::zero::AbstractPrimitiveCollection::KIND_ASSOCIATIVE:
      return "vx.zero.PrimitiveAssociativeCollection";
    default:
      return "vx.zero.PrimitiveSet";
  }
}

// How each kind turns a property value into a host value word and back.
template <PropertyKind K>
struct Conversion;

template <>
struct Conversion<PropertyKind::Bool> {
  static constexpr bool holdsArray = false;
  static ValueWord toWord(bool value) { return value ? 1 : 0; }
  static bool fromWord(ValueWord word) { return word != 0; }
};

template <>
struct Conversion<PropertyKind::Double> {
  static constexpr bool holdsArray = false;
  static ValueWord toWord(double value) { return std::bit_cast<ValueWord>(value); }
  static double fromWord(ValueWord word) { return std::bit_cast<double>(word); }
};

template <>
struct Conversion<PropertyKind::Value> {
  static constexpr bool holdsArray = true;
  template <class T>
  static ValueWord toWord(T const& value) {
    return arrayWord(factory::basic::BindingRegistry::announceWithoutStoring(
        value, ::qi::makeInternedName(vx::zero::qi::cachedClassName<T>()),
        &factory::Marshaler<factory::DataTypePolicy>::copier<T>));
  }
  template <class T>
  static T fromWord(ValueWord word) {
    return valueFromArray<T>(wordArray(word));
  }
};

template <>
struct Conversion<PropertyKind::Element> {
  static constexpr bool holdsArray = true;
  // The element under the host name of its own class; a new binding holds one reference.
  template <class V>
  static ValueWord toWord(V const& value) {
    vx::zero::ModelElementImpl* const impl = value.get();
    std::string const name = ::qi::hostNameOf(impl ? impl->getMetaClass() : V::metaClass());
    bool isNew = false;
    qzArray_tag* array = factory::basic::BindingRegistry::announce(impl, ::qi::makeInternedName(name), isNew);
    if (isNew && impl) impl->addRef();
    return arrayWord(array);
  }
  template <class V>
  static V fromWord(ValueWord word) {
    return handleFromArray<V>(wordArray(word));
  }
};

template <>
struct Conversion<PropertyKind::Collection> {
  static constexpr bool holdsArray = true;
  static ValueWord toWord(vx::zero::ReferenceCollection const* collection) {
    return arrayWord(announceCollection(collection, referenceCollectionClass(collection)));
  }
};

template <>
struct Conversion<PropertyKind::PrimitiveCollection> {
  static constexpr bool holdsArray = true;
  static ValueWord toWord(vx::zero::AbstractPrimitiveCollection const* collection) {
    return arrayWord(announceCollection(collection, primitiveCollectionClass(collection)));
  }
};

template <>
struct Conversion<PropertyKind::OptionalColor> {
  static constexpr bool holdsArray = true;
  using Color = style::Color;
  static ValueWord toWord(boost::optional<Color> const& value) {
    if (value) return Conversion<PropertyKind::Value>::toWord(*value);
    return arrayWord(omCreateZELTEmpty(::qi::makeInternedName(vx::zero::qi::cachedClassName<Color>())));
  }
  // Only an empty array clears; an object of another class is refused.
  template <class V>
  static boost::optional<Color> fromWord(ValueWord word) {
    qzArray_tag* array = wordArray(word);
    if (array != nullptr) array->_complete_opaque_dimensions();
    if (qzIsEmpty(array)) return boost::none;
    return valueFromArray<Color>(array);
  }
};

// Getter object of a property read by Get (what Self finds in, the value out).
template <class Self, PropertyKind K, class Get>
class AdaptedGetter final : public factory::impl::Getter {
 public:
  explicit AdaptedGetter(std::string typeName) : m_typeName(std::move(typeName)) {}

  ValueWord get(zelt::COSInterface* self) override {
    auto const target = Self::take(self);
    return Conversion<K>::toWord(Get{}(*target));
  }
  char const* getTypeName() const override { return m_typeName.c_str(); }
  void releaseValue(ValueWord value) override {
    if constexpr (Conversion<K>::holdsArray) qzDestroyArray(wordArray(value));
  }
  zelt::Enumeration<zelt::COSInterface*> getReferencedInterfaces(zelt::COSInterface* self) override {
    auto const target = Self::take(self);
    (void)Get{}(*target);
    return {};
  }

 private:
  std::string m_typeName;
};

// Setter object of a property written by Set (what Self finds and the value of type V in).
template <class Self, PropertyKind K, class V, class Set>
class AdaptedSetter final : public factory::impl::Setter {
 public:
  explicit AdaptedSetter(std::string typeName) : m_typeName(std::move(typeName)) {}

  void set(zelt::COSInterface* self, ValueWord value) override {
    auto const target = Self::take(self);
    // The value is taken (and refused) before anything is changed.
    auto const converted = [&] {
      if constexpr (Conversion<K>::holdsArray)
        return Conversion<K>::template fromWord<V>(value);
      else
        return Conversion<K>::fromWord(value);
    }();
    Set{}(*target, converted);
  }
  char const* getTypeName() const override { return m_typeName.c_str(); }

 private:
  std::string m_typeName;
};

template <class Self, PropertyKind K, class Get>
std::unique_ptr<factory::impl::Getter> makeAdaptedGetter(std::string typeName) {
  return std::make_unique<AdaptedGetter<Self, K, Get>>(std::move(typeName));
}

template <class Self, PropertyKind K, class Get, class Set>
std::unique_ptr<factory::impl::Setter> makeAdaptedSetter(std::string typeName) {
  using V = std::decay_t<std::invoke_result_t<Get, typename Self::Target&>>;
  return std::make_unique<AdaptedSetter<Self, K, V, Set>>(std::move(typeName));
}

// The table row of one element property: its getter object and, for single-valued kinds, its
// setter object.
template <class X, PropertyKind K, class Get, class Set>
PropertyEntry makeEntry(char const* name, std::string (*typeName)(), Get, Set) {
  PropertyEntry entry{&X::metaClass, name, K, typeName, &makeAdaptedGetter<ElementSelf<X>, K, Get>, nullptr};
  if constexpr (K != PropertyKind::Collection && K != PropertyKind::PrimitiveCollection)
    entry.setter = &makeAdaptedSetter<ElementSelf<X>, K, Get, Set>;
  return entry;
}

}  // namespace dravik::lang::view::qi::adaptors
