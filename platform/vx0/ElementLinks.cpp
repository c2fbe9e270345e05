// The element base's upkeep of opposite ends and containment, its reflection defaults, its proxy
// ids. (The element-side entry points into collections, _basicAdd and the others, are defined
// with the collections.)
#include <cstring>
#include <string>
#include <boost/uuid/uuid_io.hpp>

#include "platform/vx0/Errors.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/ModelElement.h"
#include "platform/vx0/Strings.h"
#include "platform/vx0/Value.h"

namespace vx::zero {

// Keeps the two ends of a relation in step: one element asks the other to add it under the
// opposite property, or takes it over as a contained child after its former container has released
// it. Both paths log the link on the element being changed before changing it. The base's own
// inverse and read operations throw, so a property that no element class recognises surfaces as an
// error. Proxy ids come from the model for proxies and are otherwise built from class name and
// UUID.
ModelElementImpl::ReflectionPrivateTag const ModelElementImpl::ReflectionPrivateTag::PUBLIC_ACCESS{};
ModelElementImpl::ReflectionPrivateTag const ModelElementImpl::ReflectionPrivateTag::IN_MEMORY_ONLY{};
ModelElementImpl::ReflectionPrivateTag const ModelElementImpl::ReflectionPrivateTag::NO_PROXY_RESOLVE{};

namespace {

std::string propertyName(meta::Property const& property) {
  return property ? property->getNameNarrow() : std::string("<none>");
}

std::string className(ModelElementImpl const& element) {
  auto const& metaClass = element.getMetaClass();
  return metaClass ? metaClass->getQualifiedNameNarrow() : std::string("<no class>");
}

// Being noreturn, it lets getPropertyValue end without a return statement.
[[noreturn]] void raiseUnknownEnd(ModelElementImpl const& element, char const* operation,
                                  meta::Property const& property) {
  throw FrameworkError(std::string(operation) + ": " + propertyName(property) + " is no property of " +
                       className(element));
}

void recordLink(ModelElementImpl const& element, ModelEvent::Kind kind, char const* call,
                meta::Property const& property) {
  ModelImpl* model = element.getModelImpl();
  // Tested before the detail string is built, so a disabled log costs no string work.
  if (model == nullptr || !model->getEventLog().enabled()) return;
  model->getEventLog().record(kind, element.getUuid(), -1, std::string(call) + ":" + propertyName(property));
}

// The element implementation an element box holds, whichever handle type boxed it; null for a
// payload that is no element handle.
ModelElementImpl const* boxedElement(Value const& value) { return value.payloadElement(); }

}  // namespace

Value ModelElementImpl::getPropertyValue(meta::Property const& property, ReflectionPrivateTag const&) const {
  raiseUnknownEnd(*this, "getPropertyValue", property);
}

void ModelElementImpl::inverseAdd(ModelElement const&, meta::Property const& property) {
  raiseUnknownEnd(*this, "inverseAdd", property);
}

void ModelElementImpl::inverseRemove(ModelElement const&, meta::Property const& property) {
  raiseUnknownEnd(*this, "inverseRemove", property);
}

void ModelElementImpl::_inverseAddThis(ModelElementImpl* element, meta::Property const& opposite, bool) {
  if (element == nullptr) return;
  recordLink(*element, ModelEvent::Kind::Link, "inverseAddThis", opposite);
  // Calls the element's virtual inverseAdd, so its class decides how the opposite end is stored;
  // the base version throws.
  element->inverseAdd(ModelElement(this), opposite);
}

bool ModelElementImpl::makeRoomForInverseAdd(meta::Property const&) { return false; }

// What can fail after the element's notice: the container's notice (when it records outside the
// bracket), loading or growing its collection, the journal of that collection, and the log (when
// it is on, any entry). With none of them left, the bracket's records would never be read.
void ModelElementImpl::_prepareLinkInto(ModelElementImpl& container, meta::Property const& opposite) {
  if (m_model == nullptr || !isTopLevel() || !opposite || opposite->getIndex() <= 0) return;
  if (m_model->getEventLog().enabled()) return;
  if (!m_model->noticeRecordsNothingOutsideBracket(container, static_cast<std::uint64_t>(opposite->getIndex()))) return;
  if (!container.makeRoomForInverseAdd(opposite)) return;
  m_model->bracketCannotFail();
}

// Reads the opposite end through reflection, so it works for any element class that answers the
// property. A single value is compared directly, a sequence or set item by item; any other kind,
// such as an empty value, gives false.
bool ModelElementImpl::_inverseContainsThis(ModelElementImpl* element, meta::Property const& opposite) const {
  if (element == nullptr || !opposite) return false;
  Value const value = element->getPropertyValue(opposite, ReflectionPrivateTag::PUBLIC_ACCESS);
  if (value.kind == ValueMeta::KIND_SINGLE) return boxedElement(value) == this;
  if (value.kind == ValueMeta::KIND_SEQUENCE || value.kind == ValueMeta::KIND_SET) {
    for (Value const& item : value.extract())
      if (boxedElement(item) == this) return true;
  }
  return false;
}

void ModelElementImpl::_setContainedByThis(ModelElementImpl* element, meta::Property const& property) {
  if (element == nullptr) return;
  ModelElementImpl* former = element->m_container;
  // Both container and feature must match. An element moving from one property of this container
  // to another goes on, and is removed from the old property first.
  if (former == this && element->m_containmentFeature == property) return;  // already contained here
  recordLink(*element, ModelEvent::Kind::Link, "setContainedByThis", property);
  if (former != nullptr && former->isAlive()) {
    // Copied before the call, because the former container's upkeep may clear the link that holds
    // it.
    meta::Property const formerFeature(element->m_containmentFeature);
    ModelElement const held(element);
    former->inverseRemove(held, formerFeature);
  }
  // Sets only the child's link, with no position; the entry in this container's own property is
  // not made here.
  element->basicSetContainer(this, property, NO_INDEX);
}

boost::optional<ProxyId> ModelElementImpl::getProxyId() const {
  if (!m_proxy || m_model == nullptr) return boost::none;
  return m_model->proxyIdOf(*this);
}

ProxyId ModelElementImpl::getPersistentProxyId(bool) const {
  if (m_proxy) {
    // A proxy for which the model has no id, or whose model is gone, falls through to an id made
    // from its own class and UUID.
    if (auto id = getProxyId()) return *id;
  }
  auto const& metaClass = getMetaClass();
  std::u16string name = metaClass ? metaClass->getQualifiedName() : std::u16string();
  return ProxyId(ElementId{std::move(name), toUtf16(boost::uuids::to_string(m_uuid))});
}

}  // namespace vx::zero
