// The facts of the dravik.lang.view metamodel as constexpr rows, expanded once from
// ViewMetamodel.def: the root package, the packages, the types (classes and datatypes) and the
// properties (datatype fields included), each row naming the package singleton's member it
// describes. The metamodel build creates and wires the meta objects from these rows; the element
// classes, the query terms and the scripting rows look their properties up here at compile time,
// so that a descriptor, term or row that contradicts the table fails the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "metamodel/MetaPackageDravik_lang_view.h"

namespace dravik::lang::view::facts {

using Package = ::MetaPackageDravik_lang_view;
using PackageMember = vx::zero::meta::Package Package::*;
using ClassMember = vx::zero::meta::Class Package::*;
using DataTypeMember = vx::zero::meta::DataType Package::*;
using PropertyMember = vx::zero::meta::Property Package::*;

// The instantiate and weave step of a package and of its types; named after the package.
enum class Step { dravik, lang, view, geometry, style };

// --- the columns of the table ------------------------------------------------------------------

enum Abstraction : bool { Concrete = false, Abstract = true };

constexpr auto Optional = vx::zero::VALUE_SINGLE_OPTIONAL;  // single-valued, may be absent
constexpr auto Single = vx::zero::VALUE_SINGLE;             // single-valued
constexpr auto Many = vx::zero::VALUE_MANY;                 // many-valued, held in a collection

// Property flags; each is set to true where given, and never set otherwise.
enum Flag : unsigned {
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
constexpr DefaultValue NoDefault{};
constexpr DefaultValue EmptyDefault{true, nullptr};
constexpr DefaultValue DefaultText(char16_t const* text) { return {true, text}; }

// A reference to a type: a class or datatype of this metamodel (by the singleton's member), a
// primitive type or a class of another package (by qualified name, looked up in the meta
// registry), or the framework's element class as a superclass.
enum class TypeKind { ModelElement, Class, DataType, Primitive, ForeignClass };
struct TypeRef {
  TypeKind kind = TypeKind::ModelElement;
  ClassMember classMember = nullptr;
  DataTypeMember dataTypeMember = nullptr;
  char16_t const* qualifiedName = nullptr;

  constexpr bool isElement() const { return kind == TypeKind::Class || kind == TypeKind::ForeignClass; }
  constexpr bool operator==(TypeRef const& other) const {
    return kind == other.kind && classMember == other.classMember && dataTypeMember == other.dataTypeMember &&
           std::u16string_view(qualifiedName ? qualifiedName : u"") ==
               std::u16string_view(other.qualifiedName ? other.qualifiedName : u"");
  }
};
constexpr TypeRef classRef(ClassMember member) { return {TypeKind::Class, member, nullptr, nullptr}; }
constexpr TypeRef dataTypeRef(DataTypeMember member) { return {TypeKind::DataType, nullptr, member, nullptr}; }
constexpr TypeRef namedRef(TypeKind kind, char16_t const* qualifiedName) {
  return {kind, nullptr, nullptr, qualifiedName};
}

// --- the rows --------------------------------------------------------------------------------

struct RootFacts {
  char16_t const* uriPath;
  char const* uuid;
  char16_t const* importedUriPath;
};

struct PackageFacts {
  Step step;
  PackageMember member;
  PackageMember parent;
  char16_t const* name;
  char16_t const* dottedName;
};

struct TypeFacts {
  Step step;
  TypeRef self;  // the class or datatype member
  char16_t const* name;
  char const* qualifiedName;
  bool isAbstract;  // classes only
  char const* uuid;
  TypeRef superclass;  // classes only
};

struct PropertyFacts {
  PropertyMember member;
  TypeRef owner;
  char16_t const* name;
  vx::zero::ValueFlags valueFlags;
  unsigned flags;  // Flag bits
  DefaultValue defaultValue;
  int index;  // the property index; 0 for datatype fields, which get none
  char const* uuid;
  TypeRef type;
  PropertyMember opposite;

  constexpr bool has(Flag flag) const { return (flags & flag) != 0; }
  constexpr bool isMany() const { return valueFlags == Many; }
};

// The forms of the Type, Superclass and Opposite columns.
#define DRAVIK_VIEW_TYPE_Class(Name) ::dravik::lang::view::facts::classRef(&Package::class_##Name)
#define DRAVIK_VIEW_TYPE_DataType(Name) ::dravik::lang::view::facts::dataTypeRef(&Package::datatype_##Name)
#define DRAVIK_VIEW_TYPE_Primitive(name) ::dravik::lang::view::facts::namedRef(TypeKind::Primitive, name)
#define DRAVIK_VIEW_TYPE_ForeignClass(name) ::dravik::lang::view::facts::namedRef(TypeKind::ForeignClass, name)
#define DRAVIK_VIEW_TYPE_ModelElement ::dravik::lang::view::facts::TypeRef()
#define DRAVIK_VIEW_OPPOSITE_Of(Owner, Name) &Package::property_##Owner##_##Name
#define DRAVIK_VIEW_OPPOSITE_None nullptr

inline constexpr RootFacts kRoot = {
#define DRAVIK_VIEW_ROOT_PACKAGE(UriPath, Uuid, ImportedUriPath) UriPath, Uuid, ImportedUriPath
#include "metamodel/ViewMetamodel.def"
};

inline constexpr PackageFacts kPackages[] = {
#define DRAVIK_VIEW_PACKAGE(Name, Member, Parent, DottedName) \
  {Step::Name, &Package::package_##Member, &Package::package_##Parent, u"" #Name, u"" DottedName},
#include "metamodel/ViewMetamodel.def"
};

// In creation and registration order.
inline constexpr TypeFacts kTypes[] = {
#define DRAVIK_VIEW_CLASS(PackageName, Name, QualifiedName, Abstraction, Uuid, Superclass) \
  {Step::PackageName,                                                                      \
   DRAVIK_VIEW_TYPE_Class(Name),                                                           \
   u"" #Name,                                                                              \
   QualifiedName,                                                                          \
   Abstraction,                                                                            \
   Uuid,                                                                                   \
   DRAVIK_VIEW_TYPE_##Superclass},
#define DRAVIK_VIEW_DATATYPE(PackageName, Name, QualifiedName, Uuid) \
  {Step::PackageName, DRAVIK_VIEW_TYPE_DataType(Name), u"" #Name, QualifiedName, false, Uuid, TypeRef()},
#include "metamodel/ViewMetamodel.def"
};

// In creation order; each owner's properties in declaration order, which is index order.
inline constexpr PropertyFacts kProperties[] = {
#define DRAVIK_VIEW_PROPERTY(Owner, Name, Index, Values, Flags, Type, Opposite, Default, Uuid) \
  {&Package::property_##Owner##_##Name,                                                        \
   DRAVIK_VIEW_TYPE_Class(Owner),                                                              \
   u"" #Name,                                                                                  \
   Values,                                                                                     \
   Flags,                                                                                      \
   Default,                                                                                    \
   Index,                                                                                      \
   Uuid,                                                                                       \
   DRAVIK_VIEW_TYPE_##Type,                                                                    \
   DRAVIK_VIEW_OPPOSITE_##Opposite},
#define DRAVIK_VIEW_FIELD(Owner, Name, Values, Flags, Type, Default, Uuid) \
  {&Package::property_##Owner##_##Name,                                    \
   DRAVIK_VIEW_TYPE_DataType(Owner),                                       \
   u"" #Name,                                                              \
   Values,                                                                 \
   Flags,                                                                  \
   Default,                                                                \
   0,                                                                      \
   Uuid,                                                                   \
   DRAVIK_VIEW_TYPE_##Type,                                                \
   nullptr},
#include "metamodel/ViewMetamodel.def"
};

#undef DRAVIK_VIEW_TYPE_Class
#undef DRAVIK_VIEW_TYPE_DataType
#undef DRAVIK_VIEW_TYPE_Primitive
#undef DRAVIK_VIEW_TYPE_ForeignClass
#undef DRAVIK_VIEW_TYPE_ModelElement
#undef DRAVIK_VIEW_OPPOSITE_Of
#undef DRAVIK_VIEW_OPPOSITE_None

// --- lookups -----------------------------------------------------------------------------------
// A lookup that finds nothing is not a constant expression, so a check that asks for a member the
// table does not hold fails to compile.

constexpr PropertyFacts const& propertyOf(PropertyMember member) {
  for (PropertyFacts const& row : kProperties) {
    if (row.member == member) return row;
  }
  throw "the member is not a property of the metamodel";
}

constexpr TypeFacts const& typeOf(TypeRef self) {
  for (TypeFacts const& row : kTypes) {
    if (row.self == self) return row;
  }
  throw "the type is not a class or datatype of the metamodel";
}

// Whether `nativeName` is the qualified name `qualified` with "::" for each ".".
template <class Char>
constexpr bool isNativeNameOf(std::string_view nativeName, Char const* qualified) {
  std::size_t at = 0;
  for (Char const* c = qualified; *c != 0; ++c) {
    if (*c == '.') {
      if (nativeName.substr(at, 2) != "::") return false;
      at += 2;
    } else {
      if (at >= nativeName.size() || nativeName[at] != *c) return false;
      ++at;
    }
  }
  return at == nativeName.size();
}

// Whether `nativeName` names the element class `type` refers to (a class of this metamodel or of
// another package), with or without a leading "::".
constexpr bool namesElementClass(std::string_view nativeName, TypeRef type) {
  if (nativeName.starts_with("::")) nativeName.remove_prefix(2);
  if (type.kind == TypeKind::Class) return isNativeNameOf(nativeName, typeOf(type).qualifiedName);
  if (type.kind == TypeKind::ForeignClass) return isNativeNameOf(nativeName, type.qualifiedName);
  return false;
}

// The number of own properties of `owner`.
constexpr std::size_t ownPropertyCount(TypeRef owner) {
  std::size_t count = 0;
  for (PropertyFacts const& row : kProperties) count += row.owner == owner ? 1 : 0;
  return count;
}

// The n-th own property of `owner` in declaration (index) order.
constexpr PropertyFacts const& ownProperty(TypeRef owner, std::size_t n) {
  for (PropertyFacts const& row : kProperties) {
    if (row.owner == owner && n-- == 0) return row;
  }
  throw "the class has fewer own properties";
}

// The highest property index of a class: its last own property's, else its superclass's (0 for
// a class without properties that derives from the framework's element class).
constexpr std::uint64_t highestIndexOf(TypeRef cls) {
  std::size_t const count = ownPropertyCount(cls);
  if (count != 0) return static_cast<std::uint64_t>(ownProperty(cls, count - 1).index);
  TypeRef const superclass = typeOf(cls).superclass;
  return superclass.kind == TypeKind::Class ? highestIndexOf(superclass) : 0;
}

// The default text of a property, read as a value of type V (bool: "true" or "false"; a number:
// an optional sign, digits and an optional fraction). A missing or malformed text is not a
// constant expression.
template <class V>
constexpr V defaultOf(PropertyMember member) {
  DefaultValue const given = propertyOf(member).defaultValue;
  if (!given.isSet || given.text == nullptr) throw "the property has no default text";
  std::u16string_view text = given.text;
  if constexpr (std::is_same_v<V, bool>) {
    if (text == u"true") return true;
    if (text == u"false") return false;
    throw "a Boolean default is true or false";
  } else {
    bool const negative = !text.empty() && text.front() == u'-';
    if (negative || (!text.empty() && text.front() == u'+')) text.remove_prefix(1);
    V value = 0;
    V scale = 1;
    bool inFraction = false;
    bool anyDigit = false;
    for (char16_t c : text) {
      if (c == u'.' && !inFraction) {
        inFraction = true;
      } else if (c >= u'0' && c <= u'9') {
        anyDigit = true;
        if (inFraction) {
          scale /= 10;
          value += scale * (c - u'0');
        } else {
          value = value * 10 + (c - u'0');
        }
      } else {
        throw "a number default is digits with an optional sign and fraction";
      }
    }
    if (!anyDigit) throw "a number default has digits";
    return negative ? -value : value;
  }
}

}  // namespace dravik::lang::view::facts
