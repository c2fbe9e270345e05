// Meta objects: packages, types (primitive types, classes, datatypes) and properties, as elements
// of a model, with their counted handles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/Fwd.h"
#include "platform/vx0/Handle.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/ModelElement.h"

namespace vx::zero::meta {

// Scheme and host in front of every package URI of this installation.
VX_ZERO_API std::u16string const& uriSchemaHost();

// --- handles ---------------------------------------------------------------------------------

#define VX0_META_HANDLE_BODY(Name)                                                    \
 public:                                                                              \
  using Impl = Name##Impl;                                                            \
  using CountedHandle<Name##Impl>::CountedHandle;                                     \
  Name(CountedHandle<Name##Impl> const& h) noexcept : CountedHandle<Name##Impl>(h) {} \
  Name(CountedHandle<Name##Impl>&& h) noexcept : CountedHandle<Name##Impl>(std::move(h)) {}

class VX_ZERO_API NamedElement : public CountedHandle<NamedElementImpl> {
  VX0_META_HANDLE_BODY(NamedElement)
};

class VX_ZERO_API Package : public CountedHandle<PackageImpl> {
  VX0_META_HANDLE_BODY(Package)
  // A new package element in `model` (name and URI empty until set).
  static Package create(Model const& model, boost::uuids::uuid const& uuid);
};

class VX_ZERO_API Type : public CountedHandle<TypeImpl> {
  VX0_META_HANDLE_BODY(Type)
};

class VX_ZERO_API PrimitiveType : public CountedHandle<PrimitiveTypeImpl> {
  VX0_META_HANDLE_BODY(PrimitiveType)
  static PrimitiveType create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                              std::u16string qualifiedName);
};

class VX_ZERO_API StructuredType : public CountedHandle<StructuredTypeImpl> {
  VX0_META_HANDLE_BODY(StructuredType)
};

class VX_ZERO_API Class : public CountedHandle<ClassImpl> {
  VX0_META_HANDLE_BODY(Class)
  static Class create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                      std::u16string qualifiedName, bool isAbstract);
  // The class of classes, "vx.zero.meta.Class": what a meta class answers as its own class.
  static Class const& metaClass();
};

class VX_ZERO_API DataType : public CountedHandle<DataTypeImpl> {
  VX0_META_HANDLE_BODY(DataType)
  static DataType create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                         std::u16string qualifiedName);
};

class VX_ZERO_API TypedElement : public CountedHandle<TypedElementImpl> {
  VX0_META_HANDLE_BODY(TypedElement)
};

class VX_ZERO_API Property : public CountedHandle<PropertyImpl> {
  VX0_META_HANDLE_BODY(Property)
  static Property create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name, ValueFlags valueFlags,
                         bool isComposite);
};

class VX_ZERO_API Operation : public CountedHandle<OperationImpl> {
  VX0_META_HANDLE_BODY(Operation)
  static Operation create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name);
};

#undef VX0_META_HANDLE_BODY

// --- implementations -------------------------------------------------------------------------

class VX_ZERO_API NamedElementImpl : public ModelElementImpl {
 public:
  std::u16string const& getName() const noexcept { return m_name; }
  std::string getNameNarrow() const;
  virtual void setName(std::u16string name);

 protected:
  NamedElementImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name);
  void releaseReferences() override;
  // Every change of a meta object is a failure injection point, so that the unwinding of a
  // package build can be tested at each of its steps.
  template <class Field, class V>
  void changeMetaField(Field& field, V&& newValue, unsigned long index) {
    hitMetaObjectChangePoint();
    changeField(field, std::forward<V>(newValue), index);
  }
  // The failure injection point of a meta object's change.
  static void hitMetaObjectChangePoint();

  std::u16string m_name;
};

class VX_ZERO_API PackageImpl : public NamedElementImpl {
 public:
  PackageImpl(Model const& model, boost::uuids::uuid const& uuid);

  std::u16string const& getUri() const noexcept { return m_uri; }
  std::string getUriNarrow() const;
  void setUri(std::u16string uri);

  // Owned, ordered, unique collection of the URIs of imported packages. Change it under an
  // AbstractOwnedCollection::Operation.
  U16StringSequence& getImportedPackageURIsMutable();
  U16StringSequence const& getImportedPackageURIs() const;

  void setParentPackage(Package const& parent);
  Package const& getParentPackage() const noexcept { return m_parent; }

  // Dotted names from the outermost named package down to this one ("dravik.lang.view").
  std::u16string getQualifiedName() const;
  // Live packages whose parent is this package, and live types owned by it, in creation order.
  std::vector<Package> getSubpackages() const;
  std::vector<Type> getOwnedTypes() const;

 protected:
  // Destroys the owned types and subpackages, then the package.
  void destroyCascade() override;
  ~PackageImpl() override;
  void releaseReferences() override;

 private:
  std::u16string m_uri;
  Package m_parent;
  std::unique_ptr<U16StringSequence> m_importedUris;
};

class VX_ZERO_API TypeImpl : public NamedElementImpl {
 public:
  // Qualified names are fixed at creation; they are what MetaRegistry::getType finds.
  std::u16string const& getQualifiedName() const noexcept { return m_qualifiedName; }
  std::string const& getQualifiedNameNarrow() const noexcept { return m_qualifiedNameNarrow; }

  void setOwningPackage(Package const& package);
  Package const& getOwningPackage() const noexcept { return m_owningPackage; }

  // Whether a value of this type may stand where `type` is expected: identity here; a class
  // also accepts its superclasses.
  virtual bool conformsTo(Type const& type) const;

 protected:
  TypeImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name, std::u16string qualifiedName);
  void onAttached() override;
  void onDetached() override;
  void releaseReferences() override;

 private:
  std::u16string m_qualifiedName;
  std::string m_qualifiedNameNarrow;
  Package m_owningPackage;
};

class VX_ZERO_API PrimitiveTypeImpl : public TypeImpl {
 public:
  PrimitiveTypeImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                    std::u16string qualifiedName);
};

class VX_ZERO_API StructuredTypeImpl : public TypeImpl {
 public:
  // Live properties whose owning type is this type, in creation order.
  std::vector<Property> getOwnedProperties() const;

 protected:
  // Destroys the owned properties, then the type.
  void destroyCascade() override;
  using TypeImpl::TypeImpl;
};

class VX_ZERO_API ClassImpl : public StructuredTypeImpl {
 public:
  ClassImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name, std::u16string qualifiedName,
            bool isAbstract);

  bool isAbstract() const noexcept { return m_isAbstract; }
  void setSuperclass(Class const& superclass);
  Class const& getSuperclass() const noexcept { return m_superclass; }
  // True when `other` is this class or one of its (transitive) superclasses.
  bool isSubclassOf(Class const& other) const;
  // A class conforms to a type that is this class or a superclass; never to a datatype or a
  // primitive type.
  bool conformsTo(Type const& type) const override;
  // A new builder of this class for `model`, from the builder factory registered for it; null
  // when none is registered.
  std::unique_ptr<ModelElement::Builder> instantiateBuilder(Model const& model) const;
  // Class::metaClass().
  Class const& getMetaClass() const override;

 protected:
  void releaseReferences() override;

 private:
  bool m_isAbstract;
  Class m_superclass;
};

class VX_ZERO_API DataTypeImpl : public StructuredTypeImpl {
 public:
  DataTypeImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name, std::u16string qualifiedName);
};

class VX_ZERO_API TypedElementImpl : public NamedElementImpl {
 public:
  void setType(Type const& type);
  Type const& getType() const noexcept { return m_type; }
  void setIsOrdered(bool ordered);
  bool isOrdered() const noexcept { return m_isOrdered; }

 protected:
  using NamedElementImpl::NamedElementImpl;
  void releaseReferences() override;

 private:
  Type m_type;
  bool m_isOrdered = false;
};

class VX_ZERO_API PropertyImpl : public TypedElementImpl {
 public:
  // What setDefaultValue made of the default: never called, called with none, called with a text.
  enum class DefaultState { NeverSet, SetToNone, SetToValue };
  static constexpr int NO_PROPERTY_INDEX = -1;

  PropertyImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name, ValueFlags valueFlags,
               bool isComposite);

  ValueFlags getValueFlags() const noexcept { return m_valueFlags; }
  bool isMany() const noexcept { return m_valueFlags == VALUE_MANY; }
  bool isComposite() const noexcept { return m_isComposite; }

  void setIsUnique(bool unique);
  bool isUnique() const noexcept { return m_isUnique; }
  void setIsSparse(bool sparse);
  bool isSparse() const noexcept { return m_isSparse; }
  void setIsTransient(bool transient);
  bool isTransient() const noexcept { return m_isTransient; }
  void setIsQualificationUnique(bool unique);
  bool isQualificationUnique() const noexcept { return m_isQualificationUnique; }
  // Set: the property refuses proxies of elements of another model (cross-model restriction).
  void setRefusesCrossModelProxies(bool refuses) noexcept { m_refusesCrossModelProxies = refuses; }
  bool refusesCrossModelProxies() const noexcept { return m_refusesCrossModelProxies; }

  void setDefaultValue(boost::optional<std::u16string> defaultValue);
  boost::optional<std::u16string> const& getDefaultValue() const noexcept { return m_defaultValue; }
  DefaultState getDefaultState() const noexcept { return m_defaultState; }

  // Index of the property within its class (from 1, inherited properties first), or
  // NO_PROPERTY_INDEX.
  void setIndex(int index);
  int getIndex() const noexcept { return m_index; }

  void setOpposite(Property const& opposite);
  Property const& getOpposite() const noexcept { return m_opposite; }
  void setOwningType(StructuredType const& owner);
  StructuredType const& getOwningType() const noexcept { return m_owningType; }

 protected:
  void releaseReferences() override;

 private:
  ValueFlags m_valueFlags;
  bool m_isComposite;
  bool m_isUnique = false;
  bool m_isSparse = false;
  bool m_isTransient = false;
  bool m_isQualificationUnique = false;
  bool m_refusesCrossModelProxies = false;
  boost::optional<std::u16string> m_defaultValue;
  DefaultState m_defaultState = DefaultState::NeverSet;
  int m_index = NO_PROPERTY_INDEX;
  Property m_opposite;
  StructuredType m_owningType;
};

// An operation of a class (what ModelElement::Impl::invoke is given). The framework's element
// classes declare none; the type exists so that invoke can be called and refused.
class VX_ZERO_API OperationImpl : public TypedElementImpl {
 public:
  OperationImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name);
};

// Process-wide handles of the primitive types, empty until a user fills them (the value checks
// fill them lazily from the registry). Never destroyed: threads that still check values while
// the process exits read them after every other static is gone.
struct VX_ZERO_API StandardTypes {
  static Type& booleanMeta;
  static Type& realMeta;
};

namespace internal {
// The registry's primitive type of that name (u"Boolean", u"Real"); the same object as
// MetaRegistry::getType returns.
VX_ZERO_API Type getPrimitiveTypeFromMetaRegistry(std::u16string const& name);
}  // namespace internal

}  // namespace vx::zero::meta
