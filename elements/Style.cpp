// The element class style::Style: its property table, accessors, element operations, builder,
// query terms, builder factory and element collections.
#include "elements/Style.h"

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view::style {

// Describes the two colours of a style to the shared element templates and forwards setters,
// construction and builder calls to them. Both values are optionals held in the element itself,
// with matching members in the undo storage and in the builder part. A builder collects colours,
// and the constructor that takes its part copies them straight into the fields. Reads in the
// header go directly to the fields, whereas writes pass through the descriptors.
struct StyleImpl::Properties {
  using Package = elements::Package;

  // An optional value keeps "no colour" apart from any real colour. The build accepts this kind
  // when the table shows a single, non-sparse property of a value type that is flagged optional.
  struct Foreground : elements::OptionalValueProperty<Foreground> {
    static constexpr std::uint64_t index = 1;
    static constexpr auto slot = &Package::property_Style_Foreground;
    static constexpr auto field = &StyleImpl::m_Foreground;
    static constexpr auto old = &Storage::m_Foreground;
    static constexpr auto pending = &BuilderImpl::m_Foreground;
  };
  struct Background : elements::OptionalValueProperty<Background> {
    static constexpr std::uint64_t index = 2;
    static constexpr auto slot = &Package::property_Style_Background;
    static constexpr auto field = &StyleImpl::m_Background;
    static constexpr auto old = &Storage::m_Background;
    static constexpr auto pending = &BuilderImpl::m_Background;
  };
  using List = elements::PropertyList<Foreground, Background>;
};
// For optional values the checks that matter are owner, index, kind and list order; those for
// collections, opposites and defaults hold trivially. Foreground must come first with index 1 and
// Background second with index 2, which is also highestIndex.
static_assert(
    elements::checks::agreesWithMetamodel<&elements::Package::class_Style, StyleImpl, StyleImpl::Properties::List>);

// --- handle ---

vx::zero::meta::Class const& Style::metaClass() { return elements::package().class_Style; }

Style Style::create(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {
  return elements::createElement<Style>(model, uuid);
}

void const* Style::Uuid() { return elements::identityToken<Style>(); }

// --- implementation ---

StyleImpl::StyleImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid) : Base(model, uuid) {}

// Fills the colours in the initialiser list and does not call the setters. With a builder that was
// given a foreground alone, m_Foreground gets that colour and m_Background starts unset.
StyleImpl::StyleImpl(BuilderImpl& part, boost::uuids::uuid const& uuid)
    : Base(part.frameworkBuilder(), uuid),
      m_Foreground(Properties::Foreground::pendingValue(part)),
      m_Background(Properties::Background::pendingValue(part)) {}

// Needs the descriptor, unlike the getter, because a write also involves the property's metamodel
// slot and the place for its old value.
void StyleImpl::setForeground(boost::optional<Color> const& color) { Properties::Foreground::set(*this, color); }

void StyleImpl::setBackground(boost::optional<Color> const& color) { Properties::Background::set(*this, color); }

// Needs writable because the method is const and the handle takes a non-const implementation.
Style StyleImpl::This() const { return Style(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(Style, StyleImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(StyleImpl)

// --- builder ---

boost::optional<Color> StyleImpl::BuilderImpl::getForeground() const {
  // Uses the same helper as the constructor, so the builder reports the colour that the element
  // will start with.
  return Properties::Foreground::pendingValue(*this);
}

boost::optional<Color> StyleImpl::BuilderImpl::getBackground() const {
  return Properties::Background::pendingValue(*this);
}

int StyleImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value) {
  // The descriptor is chosen at run time from the property passed in, so a colour added to the
  // class must also enter List to be reachable here.
  return elements::builderSetOrAdd<Properties::List>(*this, property, value);
}

int StyleImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child) {
  // Both properties hold plain values, so the part has no place to keep a child builder.
  return elements::builderSetOrAdd<Properties::List>(*this, property, child);
}

Style::Builder::Builder(vx::zero::Model const& model) : StyleImpl::BuilderBase<Builder>(model) {}

Style::Builder::Builder() = default;

std::unique_ptr<vx::zero::ModelElement::Builder> createStyleBuilder(vx::zero::Model const& model) {
  // Ownership passes to the caller, who gets the builder as the framework's base type.
  return elements::makeBuilder<Style>(model);
}

// --- query terms ---

DRAVIK_VIEW_DEFINE_QUERY_TERMS(Style)

}  // namespace dravik::lang::view::style

// Stands outside the namespace, like the matching declaration in the header, and therefore names
// the class in full.
DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::style::Style)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view::style, Style, createStyleCollection)
