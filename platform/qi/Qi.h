// Stand-in of the framework's scripting layer: the value marshaler interface with its default
// operations, the registrar that owns marshalers by datatype, builders from host structures, UUIDs
// from host arguments, and the framework's own host classes (elements, models, meta classes).
#pragma once

#include <memory>
#include <string>
#include <vector>
#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "platform/qi/Export.h"
#include "platform/vx0/vx0.h"
#include "platform/zelt/Factory.h"
#include "platform/zelt/Zelt.h"

namespace vx::zero {
class AbstractPrimitiveCollection;
}

namespace vx::zero::qi {

// Moves values of one datatype between the framework's value box and host arrays.
class VX_QI_API ValueMarshaler {
 public:
  virtual ~ValueMarshaler();
  virtual void initializeDependencies() {}
  // The values of a primitive collection as one host array.
  virtual qzArray_tag* fromCollection(AbstractPrimitiveCollection const& collection);
  // Values as one host array of objects of the marshaler's class.
  virtual qzArray_tag* fromValueVector(std::vector<Value> const& values);
  virtual qzArray_tag* valueToQzArray(Value const& value) = 0;
  // A value of any kind: a single or empty one through valueToQzArray, a sequence or set
  // element by element.
  virtual qzArray_tag* toQzArray(Value const& value);
  virtual void destroyQzArray(qzArray_tag*& array, bool unused) = 0;
  virtual Value qzArrayToValue(qzArray_tag*& array) = 0;
  virtual Value fromQzArray(qzArray_tag* array);
  // One value per element of the array, in order (each through qzArrayToValue).
  virtual std::vector<Value> toValueVector(qzArray_tag* array);
  virtual Value toUnmanagedSequenceValue(qzArray_tag* array) = 0;
  // The framework's own: refuses (a marshaler of a type with an ordering replaces it).
  virtual Value toUnmanagedSetValue(qzArray_tag* array);
  virtual char const* getClassName() const = 0;
  // True when every element of the array is an object of the marshaler's class.
  virtual bool isCorrectType(qzArray_tag* array);
  virtual meta::Type getMarshaledType() const = 0;
};

// Owns the marshalers of the process, one per datatype.
class VX_QI_API TypeMarshalerRegistrar {
 public:
  // Takes the marshaler over; when the type has one already the new one is left in `marshaler`.
  static void registerTypeMarshaler(meta::Type const& type, std::unique_ptr<ValueMarshaler>& marshaler);
  // Takes the type's marshaler back (nothing when there is none): find() no longer answers it.
  // The marshaler itself is kept for the life of the process, for threads that found it before.
  static void unregisterTypeMarshaler(meta::Type const& type);
  static ValueMarshaler* find(meta::Type const& type);
  // The marshaler whose class name is `className`, or null.
  static ValueMarshaler* findByClassName(std::string const& className);
  // "register <type>" and "unregister <type>" by qualified name, in call order.
  static std::vector<std::string> log();
  static std::size_t count();
};

namespace detail {

// A builder of `cls` in `model` initialised from the fields of element `index` of the structure:
// numbers and logicals for the class's primitive properties, value objects (through their
// marshalers) for datatype properties. Null when the array is not a structure, has no such
// element, or the class has no builder. A field the class does not have raises FrameworkError.
VX_QI_API std::unique_ptr<ModelElement::Builder> createBuilderFromStruct(qzArray_tag* structure, std::size_t index,
                                                                         Model const& model, meta::Class const& cls);
// The same from the structure's first element, whatever the element count.
VX_QI_API std::unique_ptr<ModelElement::Builder> createBuilderFromStructFirst(qzArray_tag* structure, std::size_t index,
                                                                              Model const& model,
                                                                              meta::Class const& cls);
// The UUID a host value holds: a character array in the canonical 36-character form. Anything
// else (numbers, structures, other text) gives none; it never raises.
VX_QI_API boost::optional<boost::uuids::uuid> extractUuid(qzArray_tag const* array) noexcept;

}  // namespace detail

// The framework's host class names.
inline constexpr char const* modelElementHostClass = "vx.zero.ModelElement";

// A host object bound to the model (the host takes one model reference while the binding lives).
VX_QI_API qzArray_tag* bindModel(Model const& model);
// A host object bound to an element under `className`; the binding holds one element reference.
VX_QI_API qzArray_tag* bindElement(ModelElementImpl* element, std::string const& className);
// The host class names of collections: element collections by their generic interface, primitive
// collections by their kind.
inline constexpr char const* collectionHostClasses[] = {"vx.zero.Sequence", "vx.zero.Set", "vx.zero.Map",
                                                        "vx.zero.Multimap"};
inline constexpr char const* primitiveCollectionHostClasses[] = {"vx.zero.PrimitiveSequence", "vx.zero.PrimitiveSet",
                                                                 "vx.zero.PrimitiveAssociativeCollection"};
// A host object bound to a collection under `className` (an empty one for a null collection);
// while the binding lives it holds one reference to the collection's owning element (the owner
// owns the collection, so it stays allocated as long).
VX_QI_API qzArray_tag* bindCollection(AbstractOwnedCollection const* collection, std::string const& className);
// Registers a framework class whose objects are bound elements (syntax classes in tests).
VX_QI_API void registerElementHostClass(std::string const& className, std::string const& superclass);

}  // namespace vx::zero::qi
