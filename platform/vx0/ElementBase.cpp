// The element base's own answers to the virtual operations that element classes pass on, its
// containment bookkeeping and checks, destruction, and the loading of lazy collections.
#include <string>
#include <boost/uuid/uuid_io.hpp>

#include "platform/vx0/ChangeStorage.h"
#include "platform/vx0/DataSource.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/ModelElement.h"
#include "platform/vx0/ReferenceCollection.h"  // CrossModelReferenceError
#include "platform/vx0/Strings.h"
#include "platform/vx0/Value.h"

namespace vx::zero {

namespace {

std::string nameOf(meta::Property const& property) {
  return property ? property->getNameNarrow() : std::string("<none>");
}

std::string classOf(ModelElementImpl const& element) {
  auto const& metaClass = element.getMetaClass();
  return metaClass ? metaClass->getQualifiedNameNarrow() : std::string("<no class>");
}

}  // namespace

// --- virtual operations ----------------------------------------------------------------------

void ModelElementImpl::invalidate() {
  // The model pointer is null once the model has been torn down; invalidating such an element
  // records nothing.
  if (m_model) m_model->getEventLog().record(ModelEvent::Kind::Invalidated, m_uuid);
}

bool ModelElementImpl::hasPropertyValue(meta::Property const&, ReflectionPrivateTag const&) const { return false; }

// The base stores no properties, so a call that reaches it is an error for any property, even an
// empty one. An element class has to handle its own properties before passing the rest on.
void ModelElementImpl::setPropertyValue(meta::Property const& property, Value const&, ReflectionPrivateTag const&) {
  throw FrameworkError("setPropertyValue: " + nameOf(property) + " cannot be set on " + classOf(*this));
}

Value ModelElementImpl::invoke(meta::Operation const& operation, std::vector<Value> const&,
                               ReflectionPrivateTag const&) {
  std::string name = operation ? operation->getNameNarrow() : std::string("<none>");
  throw FrameworkError("invoke: " + classOf(*this) + " has no operation " + name);
}

std::u16string ModelElementImpl::identifier() const { return toUtf16(boost::uuids::to_string(m_uuid)); }

// The order matters: the notice is recorded and incoming links are dropped while the element still
// counts as alive, and only then does the model take over. Without a model there is nobody to hand
// the element to, so the flag is cleared here. A second call returns at the first test.
void ModelElementImpl::doDestroy(bool disassociate, bool notify) {
  if (!isAlive()) return;
  if (notify) notifyDestroying();
  if (disassociate && !isProxy()) disassociateIncoming();
  if (m_model)
    m_model->acceptDestroyed(*this);
  else
    m_alive = false;
}

bool ModelElementImpl::inverseContainsProxyTo(ModelElement const&, meta::Property const&) const { return false; }

void ModelElementImpl::notifyDestroying() {
  if (m_model) m_model->getEventLog().record(ModelEvent::Kind::Destroying, m_uuid);
}

void ModelElementImpl::disassociateIncoming() {}

void ModelElementImpl::convertReferencesToProxies(bool, boost::optional<ProxyId>&) {}

// releaseReferences calls this during teardown and swallows what an override throws, so an
// override that fails halfway leaves its remaining references to be released with the element.
void ModelElementImpl::basicDisassociateAll() {}

// Swaps the element for a proxy at this object's end of the property. The proxy is created first,
// so if that throws the existing link is still untouched. Both inverse calls must be overridden
// for the property, since the base versions throw.
void ModelElementImpl::convertToProxy(meta::Property const& property, ProxyId const& id, ModelElement const& element) {
  if (!element || !m_model) return;
  ModelElement proxy = m_model->createProxy(element->getMetaClass(), id);
  inverseRemove(element, property);
  inverseAdd(proxy, property);
}

meta::Property ModelElementImpl::getPropertyByIndex(std::uint64_t) const { return {}; }

// notifyModifying rejects an index at or above this bound. With the largest 64-bit value, index 7
// passes and only UINT64_MAX itself is refused, so a class that wants a real range check must
// return its own bound.
std::uint64_t ModelElementImpl::propertyIndexBound() const noexcept { return UINT64_MAX; }

// --- destruction -----------------------------------------------------------------------------

void ModelElementImpl::destroy() {
  // An element the model has not yet accepted is not alive either, so destroying it does nothing.
  if (!isAlive()) return;
  Transaction bracket = beginChangeBracket();
  destroyCascade();
  // Without a model the bracket is a default-constructed transaction, hence the test before
  // committing. If the cascade throws, this line is not reached and the bracket ends uncommitted.
  if (bracket.isOpen()) bracket.commit();
}

void ModelElementImpl::destroyCascade() { destroyRecursively(true, true, true); }

Transaction ModelElementImpl::beginChangeBracket() const {
  return m_model != nullptr ? m_model->beginChangeBracket() : Transaction();
}

void ModelElementImpl::destroyRecursively(bool disassociate, bool uncontain, bool notify) {
  if (!isAlive()) return;
  ModelElement const self(this);  // the container's upkeep may drop the last other reference
  // Runs while the container link is still set and the element is still alive, so an override can
  // read both.
  aboutToDestroy();
  if (uncontain && !isTopLevel()) makeUncontained();
  doDestroy(disassociate, notify);
}

void ModelElementImpl::destroyRecursively(ModelElementImpl* element, bool disassociate, bool uncontain, bool notify) {
  if (element) element->destroyRecursively(disassociate, uncontain, notify);
}

// --- containment and checks ------------------------------------------------------------------

void ModelElementImpl::makeUncontained() {
  ModelElementImpl* former = m_container;
  if (former == nullptr) return;
  ModelElement const self(this);
  ModelElement const held(former);
  // Copied because the container's upkeep may clear the member during inverseRemove, which still
  // needs the property.
  meta::Property const feature(m_containmentFeature);
  // A destroyed container is not asked to update its end; only the child's link is cleared below.
  if (former->isAlive()) former->inverseRemove(self, feature);
  // The container's upkeep may have cleared the link already (a collection's unlink step).
  if (m_container != nullptr) basicSetContainer(nullptr, meta::Property(), NO_INDEX);
}

void ModelElementImpl::_basicSetUncontained(ModelElementImpl* child) {
  if (child) child->basicSetContainer(nullptr, meta::Property(), NO_INDEX);
}

void ModelElementImpl::checkCompatibleModel(ModelElementImpl const* other, meta::Property const& property) const {
  // Models are compared by pointer, so two elements that have both lost their model pass as
  // compatible.
  if (other == nullptr || other->getModelImpl() == m_model) return;
  throw CrossModelReferenceError("cannot reference an element of another model through " + nameOf(property) + " of " +
                                 classOf(*this));
}

void ModelElementImpl::checkCompatibleModel(ModelElementImpl const* self, ModelElementImpl const* other,
                                            meta::Property const& property) {
  if (self) self->checkCompatibleModel(other, property);
}

void ModelElementImpl::checkCircularContainment(ModelElement const& newContainer) const {
  checkCircularContainment(newContainer.get());
}

void ModelElementImpl::checkCircularContainment(ModelElementImpl const* newContainer) const {
  // Bounded walk: a corrupt chain must not hang the check.
  std::size_t steps = 0;
  // If A contains B and B contains C, asking A to go into C visits C, then B, then A, and throws.
  // Giving A itself throws on the first step, and a null container passes.
  for (ModelElementImpl const* c = newContainer; c != nullptr && steps < 1'000'000; c = c->m_container, ++steps)
    if (c == this)
      throw CircularContainmentError("a " + classOf(*this) +
                                     " cannot be contained in itself or in an element it contains");
}

void ModelElementImpl::checkCircularContainment(ModelElementImpl const* self, ModelElement const& newContainer) {
  if (self) self->checkCircularContainment(newContainer);
}

// The role completes the message, as in "a destroyed X cannot be given" followed by the role. Null
// passes, because an empty reference is no destroyed element.
void ModelElementImpl::checkAlive(ModelElementImpl const* element, char const* role) {
  if (element == nullptr || element->isAlive()) return;
  throw DestroyedElementError(std::string("a destroyed ") + classOf(*element) + " cannot be given " + role);
}

void ModelElementImpl::_inverseAddThis(ModelElementImpl* self, ModelElementImpl* element,
                                       meta::Property const& opposite, bool fromSetter) {
  if (self) self->_inverseAddThis(element, opposite, fromSetter);
}

void ModelElementImpl::_setContainedByThis(ModelElementImpl* container, ModelElementImpl* element,
                                           meta::Property const& property) {
  if (container) container->_setContainedByThis(element, property);
}

// --- lazy collections ------------------------------------------------------------------------

std::vector<ModelElement> ModelElementImpl::_dataSourceContents(ModelElementImpl const* owner,
                                                                meta::Property const& property) {
  // No owner, no model or no data source all give an empty result, so the caller need not tell
  // these cases apart.
  if (owner == nullptr || owner->m_model == nullptr) return {};
  DataSource* source = owner->m_model->getDataSource();
  if (source == nullptr) return {};
  return source->loadContents(ModelElement(const_cast<ModelElementImpl*>(owner)), property);
}

}  // namespace vx::zero
