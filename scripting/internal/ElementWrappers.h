// Class descriptions of the ten element classes: one template, ElementWrapper<X>, whose class
// definition declares, in this order, the superclass, the constructor (concrete classes), the
// properties, the createInto methods and "StaticMetaClass", all read from the member tables of
// ElementWrappers.def. The wrappers themselves (BlockViewWrapper, ..., style::qi::StyleWrapper)
// are declared from the same table.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "metamodel/Export.h"
#include "scripting/internal/ClassInfos.h"

namespace dravik::lang::view::qi {

// How a property reaches the host; the adaptor kinds of the property tables.
enum class PropertyKind { Value, Bool, Double, Element, Collection, PrimitiveCollection, OptionalColor };

// One row of the property table: the owning class (by its meta class function), the property
// name, its kind, the host type name its getter announces (read when the class is defined), and
// the makers of its getter and setter objects (no setter for the collection kinds).
struct PropertyEntry {
  vx::zero::meta::Class const& (*owner)();
  char const* name;
  PropertyKind kind;
  std::string (*typeName)();
  std::unique_ptr<zelt::factory::impl::Getter> (*getter)(std::string typeName);
  std::unique_ptr<zelt::factory::impl::Setter> (*setter)(std::string typeName);
};

// One row of the createInto table: owner, containment property, contained class and the maker
// of its method object (given the method's name).
struct CreateIntoEntry {
  vx::zero::meta::Class const& (*owner)();
  char const* property;
  vx::zero::meta::Class const& (*child)();
  std::unique_ptr<zelt::factory::ZeltMethod> (*method)(char const* name);
};

DRAVIK_VIEW_API std::span<PropertyEntry const> propertyTable() noexcept;
std::span<CreateIntoEntry const> createIntoTable() noexcept;

// The getter object of a property row, and its setter object (none for the collection kinds).
std::unique_ptr<zelt::factory::impl::Getter> makeGetter(PropertyEntry const& entry);
std::unique_ptr<zelt::factory::impl::Setter> makeSetter(PropertyEntry const& entry);
// The method object of a createInto row, named "createInto" and the property.
std::unique_ptr<zelt::factory::ZeltMethod> makeCreateIntoMethod(CreateIntoEntry const& entry);

template <class X>
class ElementWrapper : public vx::zero::qi::VX0WrapperInfo<X> {
 public:
  // The constructor method object of a concrete class.
  class Construct final : public zelt::factory::ZeltMethod {
   public:
    using ZeltMethod::ZeltMethod;
    void invoke(void* client, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs) override {
      invokeConstruct(client, nlhs, plhs, nrhs, prhs);
    }
  };
  using MetaClassTarget = vx::zero::meta::Class const& (*)();

  bool isAbstract() const override;
  void defineClassMembers(zelt::ClassBuilder& builder) override;

  // A script's construction of an X: model, optional init structure and UUID in; the new element
  // is bound to the host object under construction.
  static void invokeConstruct(void* client, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs);
  // "StaticMetaClass": the class's meta class as a host object.
  static void invokeStaticMetaClass(void* client, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs,
                                    MetaClassTarget target);
  // Adds a new description of the class to the package being initialised.
  DRAVIK_VIEW_API static void registerWrapperClass(zelt::COSPackage* package);
};

}  // namespace dravik::lang::view::qi

#define DRAVIK_VIEW_ELEMENT_WRAPPER(Namespace, Class, Description, Superclass, Abstract)             \
  namespace Namespace {                                                                              \
  class Class;                                                                                       \
  }                                                                                                  \
  namespace Namespace::qi {                                                                          \
  class Class##Wrapper final : public ::dravik::lang::view::qi::ElementWrapper<Namespace::Class> {}; \
  }
#include "scripting/internal/ElementWrappers.def"
