// The query facility's vocabulary: queries, the class match mode, the two attachments of a query
// term, the term templates (a term names a property and fixes the kind of value it constrains)
// and ModelElement::Constrainables, the base of the per-class sets of terms bound to one query.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/vx0/Export.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/ModelElement.h"

namespace vx::zero::query {

// Base of the queries that terms are bound to.
class VX_ZERO_API AbstractQuery {
 public:
  AbstractQuery() = default;
  AbstractQuery(AbstractQuery const&) = delete;
  AbstractQuery& operator=(AbstractQuery const&) = delete;
  virtual ~AbstractQuery();
};

// Which elements a query over a class selects.
enum class SearchClassMatchMode {
  ExactClass,       // instances of the class itself
  ClassOrSubclass,  // instances of the class and of its subclasses
};

// A query with its match mode, as the per-class Constrainables take them together.
using QueryAndMode = std::pair<AbstractQuery&, SearchClassMatchMode>;

// Attachment of a term that belongs to one query: one word naming the Constrainables object
// that holds the term.
class VX_ZERO_API InstanceAttachment {
 public:
  explicit InstanceAttachment(ModelElement::Constrainables& owner) noexcept
      : m_word(reinterpret_cast<std::uintptr_t>(&owner)) {}

  ModelElement::Constrainables* getConstrainables() const noexcept {
    return reinterpret_cast<ModelElement::Constrainables*>(m_word);
  }

 private:
  std::uintptr_t m_word;
};
static_assert(sizeof(InstanceAttachment) == 8);

// Attachment of a term that belongs to a class as a whole; the class is named by the type only.
template <class OwnerClass>
struct MetaclassAttachment {
  using Owner = OwnerClass;
};

// Base of every term: the attachment, then the constrained property with one counted reference
// of the term's own (none for an empty handle). Terms are built once and never change.
// `IsOptionalValue` marks terms over values that may be absent; the view classes use false.
template <class V, class Attachment, bool IsOptionalValue>
class AbstractConstrainable {
 public:
  using ValueType = V;
  using AttachmentType = Attachment;

  AbstractConstrainable(Attachment attachment, meta::Property const& property) noexcept
      : m_attachment(attachment), m_property(property) {}
  AbstractConstrainable(AbstractConstrainable const&) = delete;
  AbstractConstrainable& operator=(AbstractConstrainable const&) = delete;
  // Releases the property reference.
  virtual ~AbstractConstrainable() = default;

  Attachment const& getAttachment() const noexcept { return m_attachment; }
  meta::Property const& getProperty() const noexcept { return m_property; }

 private:
  [[no_unique_address]] Attachment m_attachment;
  meta::Property m_property;
};

// Term of an attribute of primitive type V. `Adapter` converts constrained values for the query
// engine; void uses V as it is.
template <class V, class Attachment, bool IsOptionalValue = false, class Adapter = void>
class ConstrainableWithAttachment : public AbstractConstrainable<V, Attachment, IsOptionalValue> {
 public:
  using AbstractConstrainable<V, Attachment, IsOptionalValue>::AbstractConstrainable;
};

// Term of a reference, container, containment or collection property whose elements are of
// class T; one class serves single-valued and many-valued properties.
template <class T, class Attachment>
class ConstrainableRelationWithAttachment : public AbstractConstrainable<T, Attachment, false> {
 public:
  using AbstractConstrainable<T, Attachment, false>::AbstractConstrainable;
};

}  // namespace vx::zero::query

namespace vx::zero {

// Base of the per-class sets of query terms: the query they are bound to, the class searched
// and the match mode. Derived classes build their terms after this base, each attached to the
// object under construction, so the object is neither copied nor moved.
class VX_ZERO_API ModelElement::Constrainables {
 public:
  Constrainables(query::AbstractQuery& query, meta::Class const& searchClass, query::SearchClassMatchMode mode)
      : m_query(&query), m_searchClass(searchClass), m_mode(mode) {}
  Constrainables(Constrainables const&) = delete;
  Constrainables& operator=(Constrainables const&) = delete;
  virtual ~Constrainables();

  query::AbstractQuery& getQuery() const noexcept { return *m_query; }
  meta::Class const& getSearchClass() const noexcept { return m_searchClass; }
  query::SearchClassMatchMode getMatchMode() const noexcept { return m_mode; }

 private:
  query::AbstractQuery* m_query;
  meta::Class m_searchClass;
  query::SearchClassMatchMode m_mode;
};

}  // namespace vx::zero
