// Compile-time agreement of an element class's property descriptors with the metamodel's facts
// (metamodel/MetamodelFacts.h). Each element source states, after its descriptors,
//   static_assert(elements::checks::agreesWithMetamodel<&Package::class_X, XImpl, XImpl::Properties::List>);
// which holds when the list names exactly the class's own properties in index order, the class's
// highest index is the table's, its implementation derives from its superclass's, and each descriptor's index, kind (value, optional value, sparse
// value, single containment, plain reference, container link, many containment, many reference,
// sparse sequence), collection flags, opposite, default and (sparse values) value type are the
// table's. Any disagreement fails the build with the message of the static_assert below that it
// breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "elements/internal/PropertyKinds.h"
#include "metamodel/MetamodelFacts.h"

namespace dravik::lang::view::elements::checks {

enum class Kind {
  Value,
  OptionalValue,
  SparseValue,
  SingleContainment,
  PlainReference,
  ContainerLink,
  ManyContainment,
  ManyReference,
  SparseSequence,
  None,  // a descriptor of no kind, or a property that no kind implements
};

// The kind a descriptor derives from.
template <class D>
constexpr Kind kindOf() {
  if constexpr (std::is_base_of_v<ValueProperty<D>, D>) return Kind::Value;
  if constexpr (std::is_base_of_v<OptionalValueProperty<D>, D>) return Kind::OptionalValue;
  if constexpr (std::is_base_of_v<SparseValueProperty<D>, D>) return Kind::SparseValue;
  if constexpr (std::is_base_of_v<SingleContainment<D>, D>) return Kind::SingleContainment;
  if constexpr (std::is_base_of_v<PlainReference<D>, D>) return Kind::PlainReference;
  if constexpr (std::is_base_of_v<ContainerLink<D>, D>) return Kind::ContainerLink;
  if constexpr (std::is_base_of_v<ManyContainment<D>, D>) return Kind::ManyContainment;
  if constexpr (std::is_base_of_v<ManyReference<D>, D>) return Kind::ManyReference;
  if constexpr (std::is_base_of_v<SparseSequenceProperty<D>, D>) return Kind::SparseSequence;
  return Kind::None;
}

// The kind the table calls for: collections by containment and element type; single element
// links by containment and by whether the opposite contains this element; values by sparseness
// and optionality.
constexpr Kind kindFor(facts::PropertyFacts const& row) {
  if (row.isMany()) {
    if (!row.type.isElement()) return row.has(facts::S) ? Kind::SparseSequence : Kind::None;
    return row.has(facts::C) ? Kind::ManyContainment : Kind::ManyReference;
  }
  if (row.type.isElement()) {
    if (row.has(facts::C)) return Kind::SingleContainment;
    if (row.opposite != nullptr && facts::propertyOf(row.opposite).has(facts::C)) return Kind::ContainerLink;
    return Kind::PlainReference;
  }
  if (row.has(facts::S)) return Kind::SparseValue;
  return row.valueFlags == facts::Optional ? Kind::OptionalValue : Kind::Value;
}

constexpr bool isElementCollection(Kind kind) { return kind == Kind::ManyContainment || kind == Kind::ManyReference; }

// The collection flags of a descriptor of many elements: created on first use exactly when the
// property is sparse, a containment exactly when it is composite, and the table's opposite.
template <class D>
constexpr bool collectionAgrees(facts::PropertyFacts const& row) {
  if constexpr (isElementCollection(kindOf<D>())) {
    return D::lazy == row.has(facts::S) && D::containment == row.has(facts::C) &&
           facts::PropertyMember(D::opposite) == row.opposite;
  } else {
    return true;
  }
}

template <class D>
constexpr bool oppositeAgrees(facts::PropertyFacts const& row) {
  if constexpr (kindOf<D>() == Kind::ContainerLink) {
    return facts::PropertyMember(D::opposite) == row.opposite;
  } else {
    return true;
  }
}

// A sparse value's default is the table's default text read as the value's type.
template <class D>
constexpr bool defaultAgrees() {
  if constexpr (kindOf<D>() == Kind::SparseValue) {
    using V = std::remove_cv_t<decltype(D::defaultValue)>;
    return D::defaultValue == facts::defaultOf<V>(D::slot);
  } else {
    return true;
  }
}

// The value type of a pointer to member.
template <class M>
struct MemberValue;
template <class V, class C>
struct MemberValue<V C::*> {
  using type = V;
};

// A sparse value's C++ type is the table's primitive type: bool for a Boolean, double for a Real;
// its old-value and pending slots hold the same type.
template <class D>
constexpr bool valueTypeAgrees(facts::PropertyFacts const& row) {
  if constexpr (kindOf<D>() == Kind::SparseValue) {
    using V = std::remove_cv_t<decltype(D::defaultValue)>;
    constexpr std::u16string_view primitive = std::is_same_v<V, bool>     ? u"Boolean"
                                              : std::is_same_v<V, double> ? u"Real"
                                                                          : u"";
    return row.type.kind == facts::TypeKind::Primitive && primitive == row.type.qualifiedName &&
           std::is_same_v<typename MemberValue<std::remove_cv_t<decltype(D::old)>>::type, V> &&
           std::is_same_v<typename MemberValue<std::remove_cv_t<decltype(D::pending)>>::type, V>;
  } else {
    return true;
  }
}

template <facts::ClassMember Owner, class D>
struct DescriptorCheck {
  static constexpr facts::PropertyFacts const& row = facts::propertyOf(D::slot);
  static_assert(row.owner == facts::classRef(Owner), "the descriptor's property belongs to another class");
  static_assert(D::index == static_cast<std::uint64_t>(row.index),
                "the descriptor's index disagrees with the metamodel");
  static_assert(kindOf<D>() == kindFor(row),
                "the descriptor's kind disagrees with the metamodel (containment, reference, attribute, sparse, "
                "single or many)");
  static_assert(collectionAgrees<D>(row),
                "the descriptor's lazy, containment or opposite disagrees with the metamodel's sparse, composite "
                "or opposite");
  static_assert(oppositeAgrees<D>(row), "the container link's opposite disagrees with the metamodel");
  static_assert(defaultAgrees<D>(), "the descriptor's default disagrees with the metamodel");
  static_assert(valueTypeAgrees<D>(row), "the descriptor's value type disagrees with the metamodel's type");
  static constexpr bool checked = true;
};

// Whether the descriptors are the own properties of `owner` in table order, which is index order.
template <class... P>
constexpr bool listsOwnProperties(facts::TypeRef owner) {
  if (sizeof...(P) != facts::ownPropertyCount(owner)) return false;
  std::size_t n = 0;
  return ((facts::ownProperty(owner, n++).member == facts::PropertyMember(P::slot)) && ...);
}

// A class without superclass implements directly on the framework's element base; any other on an
// implementation whose highest index is its superclass's.
template <facts::ClassMember Owner, class Impl>
constexpr bool superclassAgrees() {
  facts::TypeRef const superclass = facts::typeOf(facts::classRef(Owner)).superclass;
  if constexpr (isRootImpl<Impl>) {
    return superclass.kind == facts::TypeKind::ModelElement;
  } else {
    return superclass.kind == facts::TypeKind::Class && Impl::Base::highestIndex == facts::highestIndexOf(superclass);
  }
}

template <facts::ClassMember Owner, class Impl, class List>
struct ClassCheck;

template <facts::ClassMember Owner, class Impl, class... P>
struct ClassCheck<Owner, Impl, PropertyList<P...>> {
  static_assert(listsOwnProperties<P...>(facts::classRef(Owner)),
                "the property list is not the class's own properties of the metamodel in index order");
  static_assert(Impl::highestIndex == facts::highestIndexOf(facts::classRef(Owner)),
                "the class's highest property index disagrees with the metamodel");
  static_assert(superclassAgrees<Owner, Impl>(),
                "the class's implementation does not derive from its superclass's in the metamodel");
  static constexpr bool checked = (DescriptorCheck<Owner, P>::checked && ... && true);
};

template <facts::ClassMember Owner, class Impl, class List>
inline constexpr bool agreesWithMetamodel = ClassCheck<Owner, Impl, List>::checked;

}  // namespace dravik::lang::view::elements::checks
