// What the builders of the element classes share: the base of each class's builder part (the back
// reference along the superclass chain), the wrapper by which a child's builder is handed to a
// createInto member, the end of setOrAdd, the creation of an element from its builder with its
// orchestrator, and the layers of which every class's builder is stacked.
//
// A concrete class X's builder X::Builder is X::Impl::BuilderBase<X::Builder>. Each BuilderBase
// derives publicly from its superclass's BuilderBase (the framework's ModelElement::Builder for a
// root class) and privately from its own class's BuilderImpl, whose back reference is the part
// before it. setOrAdd offers a property to the parts from the most derived to the root; the first
// that takes it sets its bit, and what none takes goes to the framework's setOrAdd.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "elements/ElementSupport.h"

namespace dravik::lang::view::elements {

// The builder of a child element, owned by the builder part that holds it pending.
using ChildBuilder = std::unique_ptr<vx::zero::ModelElement::Builder>;

// The base of a class's builder part. `Back` is the framework builder for a root class and the
// superclass's builder part otherwise; the parts read the given-property bits of the framework
// builder through the chain.
template <class Back>
class BuilderPart {
 public:
  explicit BuilderPart(Back& back) noexcept : m_back(back) {}
  BuilderPart(BuilderPart const&) = delete;
  BuilderPart& operator=(BuilderPart const&) = delete;
  virtual ~BuilderPart() = default;

  Back& backPart() const noexcept { return m_back; }
  vx::zero::ModelElement::Builder& frameworkBuilder() const noexcept {
    if constexpr (std::is_same_v<Back, vx::zero::ModelElement::Builder>)
      return m_back;
    else
      return m_back.frameworkBuilder();
  }

 private:
  Back& m_back;
};

// The builder of a child element of class X (or of one of its subclasses), handed by value to a
// createInto member, which uses it and neither deletes nor keeps it.
template <class X>
class BuilderWrapperOf {
 public:
  explicit BuilderWrapperOf(vx::zero::ModelElement::Builder* builder) noexcept : m_builder(builder) {}
  BuilderWrapperOf(vx::zero::ModelElement::Builder& builder) noexcept : m_builder(&builder) {}

  vx::zero::ModelElement::Builder* get() const noexcept { return m_builder; }
  // The wrapped builder; FrameworkError for a wrapper of none.
  vx::zero::ModelElement::Builder& builder() const {
    if (m_builder == nullptr) throw vx::zero::FrameworkError("createInto needs a builder");
    return *m_builder;
  }

 private:
  vx::zero::ModelElement::Builder* m_builder;
};

// The end of every setOrAdd: the bit of the index a part took, or the framework's setOrAdd when
// no part took the property (-1).
template <class Argument>
void finishSetOrAdd(vx::zero::ModelElement::Builder& builder, int taken, vx::zero::meta::Property const& property,
                    Argument& argument) {
  if (taken < 0)
    builder.vx::zero::ModelElement::Builder::setOrAdd(property, argument);
  else
    builder.givenProperties().set(static_cast<std::size_t>(taken), true);
}

// The element of class Impl built from builder part `part`: constructed with the values the
// constructor takes directly, then given the pending sparse values and references through their
// setters, then (unless suppressed) announced and given its children.
//
// The setters run in a bracket of their own: should one of them fail (a reference of another
// model), the bracket rolls back what the earlier ones recorded while the element still exists,
// and the element is then released whole (its destructor erases what it holds in the sparse
// maps), so a failed construction leaves nothing behind.
template <class Impl, class Part>
vx::zero::ModelElement constructFromBuilder(Part& part, bool suppressNotifications, boost::uuids::uuid const& uuid) {
  vx::zero::CountedHandle<Impl> element(new Impl(part, uuid));
  if (Impl::hasBuilderSetters(part)) {
    SetterBracket bracket(*element);
    element->applyBuilderSetters(part);
    bracket.commit();
  }
  if (!suppressNotifications) {
    element->notifyCreated();
    element->cascadeCreation(part);
  }
  return vx::zero::ModelElement(element);
}

// doCreate of every concrete builder. Under an orchestrator that already has a live element from
// this builder, that element; under another orchestrator, a new element; without one, a new
// element inside a local orchestrator, which is committed (also when suppressed) and gives the
// builder its former orchestrator back, so the builder can be used again.
template <class Impl, class Part>
vx::zero::ModelElement createFromBuilder(vx::zero::ModelElement::Builder& builder, Part& part,
                                         bool suppressNotifications, boost::uuids::uuid const& uuid) {
  using Orchestrator = vx::zero::ModelElement::Builder::Orchestrator;
  if (Orchestrator* orchestrator = builder.getOrchestrator()) {
    vx::zero::ModelElement existing = orchestrator->getCreatedElement(&builder);
    if (existing && existing->isAlive()) return existing;
    return constructFromBuilder<Impl>(part, suppressNotifications, uuid);
  }
  Orchestrator local(builder);
  vx::zero::ModelElement created = constructFromBuilder<Impl>(part, suppressNotifications, uuid);
  local.commit();
  return created;
}

// The layers of a builder, one per class of the element's class chain, written once. The builder
// of a concrete class X is X::Builder : X::Impl::BuilderBase<X::Builder>, where each class's
// BuilderBase<B> names one layer:
//   FrameworkBuilderLayer<B>             the framework's builder part, with B's property count
//   BuilderLayer<B, Impl, Below>         Impl's builder part (Impl::BuilderImpl, a private base)
//                                        on the layers of its superclasses
//   CreatingBuilderLayer<B, Impl, Below> the same for a concrete class, which creates the element
// B names the element handle class (B::Element) and the property count (B::propertyCount).

// The framework's builder part at the root of the chain; it takes no property itself.
template <class B>
class FrameworkBuilderLayer : public vx::zero::ModelElement::Builder {
 public:
  explicit FrameworkBuilderLayer(vx::zero::Model const& model) : Builder(model, B::propertyCount) {}
  FrameworkBuilderLayer() : Builder(B::propertyCount) {}

 protected:
  // The part that the next layer's builder part refers back to, for a builder under construction
  // (a conversion, not a member call: no member function may be called before the bases are
  // built).
  static vx::zero::ModelElement::Builder& ownPartOf(FrameworkBuilderLayer& builder) noexcept { return builder; }
  template <class Argument>
  int tryTake(vx::zero::meta::Property const&, Argument&) {
    return -1;
  }
};

// Impl's builder part on the layers below it. setOrAdd offers a property to this layer's part
// first, then to the layers below; the index taken sets its bit, and what no part takes goes to
// the framework's setOrAdd.
template <class B, class Impl, class Below>
class BuilderLayer : public Below, private Impl::BuilderImpl {
  using Part = typename Impl::BuilderImpl;

 public:
  explicit BuilderLayer(vx::zero::Model const& model) : Below(model), Part(Below::ownPartOf(*this)) {}
  BuilderLayer() : Below(), Part(Below::ownPartOf(*this)) {}

  vx::zero::meta::Class const& getMetaClass() const override { return B::Element::metaClass(); }
  void setOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value) override {
    finishSetOrAdd(*this, tryTake(property, value), property, value);
  }
  void setOrAdd(vx::zero::meta::Property const& property,
                std::unique_ptr<vx::zero::ModelElement::Builder>& child) override {
    finishSetOrAdd(*this, tryTake(property, child), property, child);
  }

 protected:
  // This layer's builder part.
  Part& ownPart() noexcept { return *this; }
  static Part& ownPartOf(BuilderLayer& builder) noexcept { return builder; }
  // The index this layer's part or a layer below takes, or -1.
  template <class Argument>
  int tryTake(vx::zero::meta::Property const& property, Argument& argument) {
    int const taken = Part::doSetOrAdd(property, argument);
    return taken >= 0 ? taken : Below::tryTake(property, argument);
  }
};

// The layer of a concrete class: creates its elements from the builder (createFromBuilder).
template <class B, class Impl, class Below>
class CreatingBuilderLayer : public BuilderLayer<B, Impl, Below> {
 public:
  using BuilderLayer<B, Impl, Below>::BuilderLayer;

 protected:
  vx::zero::ModelElement doCreate(bool suppressNotifications, boost::uuids::uuid const& uuid) override {
    return createFromBuilder<Impl>(*this, this->ownPart(), suppressNotifications, uuid);
  }
};

// The superclass's part of the chain members below; nothing for a root class.
template <class Impl>
struct chainBase {
  template <class Part>
  static bool hasBuilderSetters(Part const& part) {
    if constexpr (isRootImpl<Impl>)
      return false;
    else
      return Impl::Base::hasBuilderSetters(part);
  }
  template <class Part>
  static void applyBuilderSetters(Impl& self, Part const& part) {
    if constexpr (!isRootImpl<Impl>) static_cast<typename Impl::Base&>(self).applyBuilderSetters(part);
  }
  template <class Part>
  static void cascadeCreation(Impl& self, Part& part) {
    if constexpr (!isRootImpl<Impl>) static_cast<typename Impl::Base&>(self).cascadeCreation(part);
  }
};

// The builder factory of a concrete class: a new X::Builder for the model.
template <class X>
std::unique_ptr<vx::zero::ModelElement::Builder> makeBuilder(vx::zero::Model const& model) {
  return std::make_unique<typename X::Builder>(model);
}

}  // namespace dravik::lang::view::elements

// The chain members of a class's implementation that construction from a builder uses, with
// their definitions: whether any given property goes through a setter, applying those, and
// creating the children (the superclass's part first, each through the back reference).
#define DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS                 \
  static bool hasBuilderSetters(BuilderImpl const& part); \
  void applyBuilderSetters(BuilderImpl const& part);      \
  void cascadeCreation(BuilderImpl& part);

#define DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(Impl)                                            \
  bool Impl::hasBuilderSetters(BuilderImpl const& part) {                                         \
    return ::dravik::lang::view::elements::chainBase<Impl>::hasBuilderSetters(part.backPart()) || \
           ::dravik::lang::view::elements::hasPendingSetters<Properties::List>(part);             \
  }                                                                                               \
  void Impl::applyBuilderSetters(BuilderImpl const& part) {                                       \
    ::dravik::lang::view::elements::chainBase<Impl>::applyBuilderSetters(*this, part.backPart()); \
    ::dravik::lang::view::elements::applyPendingSetters<Properties::List>(*this, part);           \
  }                                                                                               \
  void Impl::cascadeCreation(BuilderImpl& part) {                                                 \
    ::dravik::lang::view::elements::chainBase<Impl>::cascadeCreation(*this, part.backPart());     \
    ::dravik::lang::view::elements::cascadeCreation<Properties::List>(*this, part);               \
  }
