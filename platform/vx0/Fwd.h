// Forward declarations and small shared enumerations of the modeling framework.
#pragma once

#include <cstdint>

namespace vx::zero {

class ElementImpl;
class ModelElementImpl;
class ModelElement;
class ModelImpl;
class Model;
class Transaction;
class ChangeRecord;
class EventLog;
class Value;
class ValueMeta;
class ReflectiveDataType;
class AbstractOwnedCollection;
class U16StringSequence;
class ReferenceCollection;
class CollectionSlots;
class CollectionUndoLink;
struct CollectionEdit;
class DataSource;

template <class ImplT>
class CountedHandle;

// How many values a property holds. The numbers are persistent: metamodels pass them as written.
enum ValueFlags : std::uint32_t {
  VALUE_SINGLE_OPTIONAL = 0,  // at most one value; an unset property reads as an empty value
  VALUE_SINGLE = 1,           // exactly one value slot (a reference may still be empty)
  VALUE_MANY = 2,             // a collection of values
};

// Behaviour of Model::Impl::findElement. Callers pass the plain numbers.
using FindElementBehavior = int;
inline constexpr FindElementBehavior FIND_ALIVE_ONLY = 0;           // destroyed elements are not found
inline constexpr FindElementBehavior FIND_INCLUDING_DESTROYED = 1;  // destroyed elements are found too

namespace meta {
class NamedElementImpl;
class PackageImpl;
class TypeImpl;
class PrimitiveTypeImpl;
class StructuredTypeImpl;
class ClassImpl;
class DataTypeImpl;
class TypedElementImpl;
class PropertyImpl;
class OperationImpl;

class NamedElement;
class Package;
class Type;
class PrimitiveType;
class StructuredType;
class Class;
class DataType;
class TypedElement;
class Property;
class Operation;

class MetaRegistry;
class AbstractMetaPackage;
class DatatypeSerializer;
class PropertySerializerRegistry;
}  // namespace meta

}  // namespace vx::zero
