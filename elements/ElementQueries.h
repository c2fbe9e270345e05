// Query terms of the view element classes. For every property whose type is not a value type an
// element class offers a term that names the property and fixes the kind of value it constrains
// (bool, double, or elements of one class), in two forms:
//   - the members of the class's Constrainables, attached to the one query that built them;
//   - a static getter per term (BlockView::style(), ...), attached to the class as a whole, built
//     on first use and never destroyed (exit handlers may still build queries).
//
// The tables below list each class's terms in member order: its own single-valued properties by
// index, then its many-valued ones by index. Each element class expands, once:
//   DRAVIK_VIEW_QUERY_MEMBERS(X)         in the body of its handle class (Constrainables and the
//                                        static getters are declared)
//   DRAVIK_VIEW_DEFINE_CONSTRAINABLES(X) after the handle class, in its namespace
//   DRAVIK_VIEW_DEFINE_QUERY_TERMS(X)    in its source, in its namespace (and checks the class's
//                                        table against the metamodel's when the source compiles)
// where X is the class's own name (BlockView, ..., Style).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "metamodel/MetaPackageDravik_lang_view.h"
#include "metamodel/MetamodelFacts.h"
#include "platform/syntax/syntax.h"
#include "platform/vx0/Query.h"

namespace dravik::lang::view {

class BlockView;
class Connectible;
class GraphView;
class JunctionView;
class NetworkView;
class PortView;
class SegmentEndView;
class SegmentView;
class TerminatorView;
namespace style {
class Style;
}

namespace queries {

// The term of an attribute of primitive type V.
template <class V, class Attachment>
using AttributeTerm = vx::zero::query::ConstrainableWithAttachment<V, Attachment, false, void>;
// The term of a reference, container, containment or collection of elements of class T.
template <class T, class Attachment>
using RelationTerm = vx::zero::query::ConstrainableRelationWithAttachment<T, Attachment>;

// The term kinds as members of a Constrainables, and as the static term of class Owner.
template <template <class, class> class Term, class VOrT>
using InstanceTerm = Term<VOrT, vx::zero::query::InstanceAttachment>;
template <template <class, class> class Term, class VOrT, class Owner>
using ClassTerm = Term<VOrT, vx::zero::query::MetaclassAttachment<Owner>>;

// One row of a class's term table, as the compile-time check of the table sees it.
struct TermRow {
  facts::PropertyMember member;
  std::string_view getter;
  std::string_view term;       // AttributeTerm or RelationTerm
  std::string_view valueType;  // V or T as spelled in the row
};

// The property's name with its first letter in lower case.
constexpr bool isGetterOf(std::string_view getter, std::u16string_view name) {
  if (getter.size() != name.size() || name.empty()) return false;
  char16_t const first = name[0] >= u'A' && name[0] <= u'Z' ? name[0] - u'A' + u'a' : name[0];
  if (getter[0] != first) return false;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (getter[i] != name[i]) return false;
  }
  return true;
}

// The term a property calls for: an attribute term of bool or double for a Boolean or Real, a
// relation term of its element class for a reference, containment, container or collection.
constexpr bool termAgrees(TermRow const& row, facts::PropertyFacts const& property) {
  if (!isGetterOf(row.getter, property.name)) return false;
  if (property.type.kind == facts::TypeKind::Primitive) {
    std::u16string_view const primitive = property.type.qualifiedName;
    return row.term == "AttributeTerm" && ((primitive == u"Boolean" && row.valueType == "bool") ||
                                           (primitive == u"Real" && row.valueType == "double"));
  }
  return row.term == "RelationTerm" && facts::namesElementClass(row.valueType, property.type);
}

// Whether `terms` are the terms of class `cls`: one per own property whose type is not a
// datatype, the single-valued ones by index, then the many-valued ones by index.
constexpr bool termsAgree(facts::ClassMember cls, std::initializer_list<TermRow> terms) {
  facts::TypeRef const owner = facts::classRef(cls);
  TermRow const* next = terms.begin();
  for (bool many : {false, true}) {
    for (std::size_t n = 0; n < facts::ownPropertyCount(owner); ++n) {
      facts::PropertyFacts const& property = facts::ownProperty(owner, n);
      if (property.isMany() != many || property.type.kind == facts::TypeKind::DataType) continue;
      if (next == terms.end() || next->member != property.member || !termAgrees(*next, property)) return false;
      ++next;
    }
  }
  return next == terms.end();
}

// Whether `base`, the spelling of a class's Constrainables base, is its superclass's
// Constrainables (the framework element's for a class without superclass).
constexpr bool constrainablesBaseAgrees(facts::ClassMember cls, std::string_view base) {
  constexpr std::string_view suffix = "::Constrainables";
  if (!base.ends_with(suffix)) return false;
  base.remove_suffix(suffix.size());
  facts::TypeRef const superclass = facts::typeOf(facts::classRef(cls)).superclass;
  if (superclass.kind == facts::TypeKind::ModelElement) return base == "::vx::zero::ModelElement";
  return facts::namesElementClass(base, superclass);
}

}  // namespace queries
}  // namespace dravik::lang::view

// --- the terms of each class -----------------------------------------------------------------
//   TERM(Owner, getter, package member of the property, AttributeTerm or RelationTerm, V or T)

#define DRAVIK_VIEW_BlockView_QUERY_TERMS(TERM, Owner)                                                \
  TERM(Owner, mirror, property_BlockView_Mirror, AttributeTerm, bool)                                 \
  TERM(Owner, rotation, property_BlockView_Rotation, AttributeTerm, double)                           \
  TERM(Owner, style, property_BlockView_Style, RelationTerm, ::dravik::lang::view::style::Style)      \
  TERM(Owner, graphView, property_BlockView_GraphView, RelationTerm, ::dravik::lang::view::GraphView) \
  TERM(Owner, block, property_BlockView_Block, RelationTerm, ::dravik::lang::syntax::Block)           \
  TERM(Owner, portViews, property_BlockView_PortViews, RelationTerm, ::dravik::lang::view::PortView)

#define DRAVIK_VIEW_Connectible_QUERY_TERMS(TERM, Owner)

#define DRAVIK_VIEW_GraphView_QUERY_TERMS(TERM, Owner)                                                  \
  TERM(Owner, graph, property_GraphView_Graph, RelationTerm, ::dravik::lang::syntax::Graph)             \
  TERM(Owner, blockViews, property_GraphView_BlockViews, RelationTerm, ::dravik::lang::view::BlockView) \
  TERM(Owner, networkViews, property_GraphView_NetworkViews, RelationTerm, ::dravik::lang::view::NetworkView)

#define DRAVIK_VIEW_JunctionView_QUERY_TERMS(TERM, Owner) \
  TERM(Owner, segmentViews, property_JunctionView_SegmentViews, RelationTerm, ::dravik::lang::view::SegmentView)

#define DRAVIK_VIEW_NetworkView_QUERY_TERMS(TERM, Owner)                                                        \
  TERM(Owner, network, property_NetworkView_Network, RelationTerm, ::dravik::lang::syntax::Network)             \
  TERM(Owner, graphView, property_NetworkView_GraphView, RelationTerm, ::dravik::lang::view::GraphView)         \
  TERM(Owner, segmentViews, property_NetworkView_SegmentViews, RelationTerm, ::dravik::lang::view::SegmentView) \
  TERM(Owner, segmentEndViews, property_NetworkView_SegmentEndViews, RelationTerm, ::dravik::lang::view::SegmentEndView)

#define DRAVIK_VIEW_PortView_QUERY_TERMS(TERM, Owner)                                                \
  TERM(Owner, port, property_PortView_Port, RelationTerm, ::dravik::lang::syntax::Port)              \
  TERM(Owner, blockView, property_PortView_BlockView, RelationTerm, ::dravik::lang::view::BlockView) \
  TERM(Owner, segmentView, property_PortView_SegmentView, RelationTerm, ::dravik::lang::view::SegmentView)

#define DRAVIK_VIEW_SegmentEndView_QUERY_TERMS(TERM, Owner)

#define DRAVIK_VIEW_SegmentView_QUERY_TERMS(TERM, Owner)                                                      \
  TERM(Owner, networkView, property_SegmentView_NetworkView, RelationTerm, ::dravik::lang::view::NetworkView) \
  TERM(Owner, connectibles, property_SegmentView_Connectibles, RelationTerm, ::dravik::lang::view::Connectible)

#define DRAVIK_VIEW_TerminatorView_QUERY_TERMS(TERM, Owner) \
  TERM(Owner, segmentView, property_TerminatorView_SegmentView, RelationTerm, ::dravik::lang::view::SegmentView)

#define DRAVIK_VIEW_Style_QUERY_TERMS(TERM, Owner)

// --- the base of each class's Constrainables -------------------------------------------------

#define DRAVIK_VIEW_BlockView_CONSTRAINABLES_BASE ::vx::zero::ModelElement::Constrainables
#define DRAVIK_VIEW_Connectible_CONSTRAINABLES_BASE ::vx::zero::ModelElement::Constrainables
#define DRAVIK_VIEW_GraphView_CONSTRAINABLES_BASE ::vx::zero::ModelElement::Constrainables
#define DRAVIK_VIEW_JunctionView_CONSTRAINABLES_BASE ::dravik::lang::view::SegmentEndView::Constrainables
#define DRAVIK_VIEW_NetworkView_CONSTRAINABLES_BASE ::vx::zero::ModelElement::Constrainables
#define DRAVIK_VIEW_PortView_CONSTRAINABLES_BASE ::dravik::lang::view::Connectible::Constrainables
#define DRAVIK_VIEW_SegmentEndView_CONSTRAINABLES_BASE ::dravik::lang::view::Connectible::Constrainables
#define DRAVIK_VIEW_SegmentView_CONSTRAINABLES_BASE ::vx::zero::ModelElement::Constrainables
#define DRAVIK_VIEW_TerminatorView_CONSTRAINABLES_BASE ::dravik::lang::view::SegmentEndView::Constrainables
#define DRAVIK_VIEW_Style_CONSTRAINABLES_BASE ::vx::zero::ModelElement::Constrainables

// --- expansions --------------------------------------------------------------------------------

#define DRAVIK_VIEW_CLASS_TERM_TYPE(Owner, Term, VOrT) \
  ::dravik::lang::view::queries::ClassTerm<::dravik::lang::view::queries::Term, VOrT, Owner>

#define DRAVIK_VIEW_DECLARE_TERM_GETTER(Owner, getter, member, Term, VOrT) \
  static DRAVIK_VIEW_CLASS_TERM_TYPE(Owner, Term, VOrT) const& getter();

// In the body of handle class X: the nested Constrainables and the static term getters.
#define DRAVIK_VIEW_QUERY_MEMBERS(X) \
 public:                             \
  class Constrainables;              \
  DRAVIK_VIEW_##X##_QUERY_TERMS(DRAVIK_VIEW_DECLARE_TERM_GETTER, X)

#define DRAVIK_VIEW_DECLARE_INSTANCE_TERM(Owner, getter, member, Term, VOrT)                           \
  ::dravik::lang::view::queries::InstanceTerm<::dravik::lang::view::queries::Term, VOrT> const getter{ \
      ::vx::zero::query::InstanceAttachment(*this), ::MetaPackageDravik_lang_view::getInstance()->member};

// After handle class X: its Constrainables, the base first, then one term per property in member
// order, each attached to the object under construction and holding one reference to its property.
#define DRAVIK_VIEW_DEFINE_CONSTRAINABLES(X)                                                            \
  class X::Constrainables : public DRAVIK_VIEW_##X##_CONSTRAINABLES_BASE {                              \
   public:                                                                                              \
    Constrainables(::vx::zero::query::AbstractQuery& query, ::vx::zero::meta::Class const& searchClass, \
                   ::vx::zero::query::SearchClassMatchMode mode);                                       \
    /* The query over X itself. */                                                                      \
    explicit Constrainables(::vx::zero::query::QueryAndMode const& queryAndMode);                       \
    DRAVIK_VIEW_##X##_QUERY_TERMS(DRAVIK_VIEW_DECLARE_INSTANCE_TERM, X)                                 \
  };

#define DRAVIK_VIEW_DEFINE_TERM_GETTER(Owner, getter, member, Term, VOrT)                                             \
  DRAVIK_VIEW_CLASS_TERM_TYPE(Owner, Term, VOrT) const& Owner::getter() {                                             \
    static DRAVIK_VIEW_CLASS_TERM_TYPE(Owner, Term, VOrT) const* const term =                                         \
        new DRAVIK_VIEW_CLASS_TERM_TYPE(Owner, Term, VOrT){{}, ::MetaPackageDravik_lang_view::getInstance()->member}; \
    return *term;                                                                                                     \
  }

// The spelling of a macro's expansion.
#define DRAVIK_VIEW_SPELLING(tokens) DRAVIK_VIEW_SPELLING_OF(tokens)
#define DRAVIK_VIEW_SPELLING_OF(tokens) #tokens

// A term as a row of the compile-time check.
#define DRAVIK_VIEW_TERM_ROW(Owner, getter, member, Term, VOrT) \
  ::dravik::lang::view::queries::TermRow{&::MetaPackageDravik_lang_view::member, #getter, #Term, #VOrT},

// In the source of class X: the checks of its term table and its Constrainables base against the
// metamodel's table (queries::termsAgree, constrainablesBaseAgrees), the constructors of its
// Constrainables and its static term getters. A getter builds its term on its first call (a concurrent first caller waits; a build left by an
// exception is tried again on the next call); the term is never destroyed, so that queries can be
// built from exit handlers and from destructors of statics.
#define DRAVIK_VIEW_DEFINE_QUERY_TERMS(X)                                                                            \
  static_assert(::dravik::lang::view::queries::termsAgree(&::MetaPackageDravik_lang_view::class_##X,                 \
                                                          {DRAVIK_VIEW_##X##_QUERY_TERMS(DRAVIK_VIEW_TERM_ROW, X)}), \
                "the query terms of " #X " are not those of its properties in the metamodel");                       \
  static_assert(                                                                                                     \
      ::dravik::lang::view::queries::constrainablesBaseAgrees(                                                       \
          &::MetaPackageDravik_lang_view::class_##X, DRAVIK_VIEW_SPELLING(DRAVIK_VIEW_##X##_CONSTRAINABLES_BASE)),   \
      "the Constrainables of " #X " do not derive from its superclass's in the metamodel");                          \
  X::Constrainables::Constrainables(::vx::zero::query::AbstractQuery& query,                                         \
                                    ::vx::zero::meta::Class const& searchClass,                                      \
                                    ::vx::zero::query::SearchClassMatchMode mode)                                    \
      : DRAVIK_VIEW_##X##_CONSTRAINABLES_BASE(query, searchClass, mode) {}                                           \
  X::Constrainables::Constrainables(::vx::zero::query::QueryAndMode const& queryAndMode)                             \
      : Constrainables(queryAndMode.first, X::metaClass(), queryAndMode.second) {}                                   \
  DRAVIK_VIEW_##X##_QUERY_TERMS(DRAVIK_VIEW_DEFINE_TERM_GETTER, X)
