// The element class JunctionView: its property table, accessors, element operations, builder,
// query terms, builder factory and element collections.
#include "elements/JunctionView.h"

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view {

// Describes the one property this class adds, its segment views, and routes the accessors, both
// constructors and the value form of doSetOrAdd through that description. The collection is eager,
// so each constructor has to create it once the base is built, before the element can be used.
// Segment views are referenced and not owned, which is also why the builder accepts them as values
// and turns down child builders.
struct JunctionViewImpl::Properties {
  // Made with the element (its property is not sparse, although transient); destroying the
  // junction view leaves the segment views alone.
  struct SegmentViews : elements::ManyReference<SegmentViews> {
    using Element = SegmentView;
    // The index is not the position in the list: this is the list's sole entry, yet its index is
    // 2.
    static constexpr std::uint64_t index = 2;
    static constexpr auto slot = &elements::Package::property_JunctionView_SegmentViews;
    // No property on the segment view's side is named as the other end, so this descriptor gives
    // no back reference to keep in step.
    static constexpr std::nullptr_t opposite = nullptr;
    // This flag and the createEagerCollections calls in the constructors belong together; changing
    // one without the other breaks the rule that the sequence exists from construction on.
    static constexpr bool lazy = false;
    static constexpr bool containment = false;
    static constexpr auto field = &JunctionViewImpl::m_SegmentViews;
    static constexpr auto old = &Storage::m_SegmentViews;
    static constexpr auto pending = &BuilderImpl::m_SegmentViews;
  };
  using List = elements::PropertyList<SegmentViews>;
};
static_assert(elements::checks::agreesWithMetamodel<&elements::Package::class_JunctionView, JunctionViewImpl,
                                                    JunctionViewImpl::Properties::List>);

// --- handle ---

vx::zero::meta::Class const& JunctionView::metaClass() { return elements::package().class_JunctionView; }

JunctionView JunctionView::create(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {
  return elements::createElement<JunctionView>(model, uuid);
}

void const* JunctionView::Uuid() { return elements::identityToken<JunctionView>(); }

// --- implementation ---

JunctionViewImpl::JunctionViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid) : Base(model, uuid) {
  // Runs in the body, when the base and the fields are already initialised. It works from the
  // list, so another eager property added there needs no new line here.
  elements::createEagerCollections<Properties::List>(*this);
}

JunctionViewImpl::JunctionViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid) : Base(part.backPart(), uuid) {
  // The builder path needs the same call, since neither constructor delegates to the other. Beyond
  // backPart(), nothing of part is read here, so its pending segment views are not stored at this
  // point.
  elements::createEagerCollections<Properties::List>(*this);
}

JunctionViewImpl::SegmentViewSequence* JunctionViewImpl::getSegmentViews() const {
  return Properties::SegmentViews::get(*this);
}
JunctionViewImpl::SegmentViewSequence* JunctionViewImpl::getSegmentViewsMutable() {
  return Properties::SegmentViews::get(*this);
}
bool JunctionViewImpl::hasSegmentViews() const { return Properties::SegmentViews::has(*this); }

JunctionView JunctionViewImpl::This() const { return JunctionView(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(JunctionView, JunctionViewImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(JunctionViewImpl)

// --- builder ---

int JunctionViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value) {
  return elements::builderSetOrAdd<Properties::List>(*this, property, value);
}

// With no containment in the list, no property can take a child builder: the answer is -1 whatever
// the property, and the child stays untouched with the caller.
int JunctionViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const&, elements::ChildBuilder&) { return -1; }

JunctionView::Builder::Builder(vx::zero::Model const& model) : JunctionViewImpl::BuilderBase<Builder>(model) {}

JunctionView::Builder::Builder() = default;

std::unique_ptr<vx::zero::ModelElement::Builder> createJunctionViewBuilder(vx::zero::Model const& model) {
  return elements::makeBuilder<JunctionView>(model);
}

// --- query terms ---

DRAVIK_VIEW_DEFINE_QUERY_TERMS(JunctionView)

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::JunctionView)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view, JunctionView, createJunctionViewCollection)
