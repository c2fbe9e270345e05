// Element implementation base: creation and change notices to the model, the container link and
// the framework's ModelElement metaclass.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/foundation/NeverDestroyed.h"
#include "platform/vx0/Builder.h"
#include "platform/vx0/ChangeStorage.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/MetaRegistry.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/ModelElement.h"

namespace vx::zero {

ElementImpl::~ElementImpl() = default;

namespace {
ModelImpl* requireModel(Model const& model) {
  if (!model) throw FrameworkError("an element needs a model");
  return model.get();
}
}  // namespace

ModelElementImpl::ModelElementImpl(Model const& model, boost::uuids::uuid const& uuid)
    : ElementImpl(requireModel(model), uuid) {}

ModelElementImpl::ModelElementImpl(ModelElement::Builder& builder, boost::uuids::uuid const& uuid)
    : ElementImpl(requireModel(builder.getModel()), uuid) {}

ModelElementImpl::~ModelElementImpl() = default;

meta::Class const& ModelElementImpl::getMetaClass() const { return ModelElement::metaClass(); }

Model ModelElementImpl::getModel() const { return Model(m_model); }

namespace {
// Never destroyed, as are the other statics that elements read: threads still at work while the
// process exits use them after the library's statics are gone.
constinit foundation::core::NeverDestroyed<Model const> const noModel;
constinit foundation::core::NeverDestroyed<meta::Property const> const noFeature;
}  // namespace

Model const& ModelElementImpl::modelHandle() const noexcept {
  return m_model != nullptr ? m_model->m_uncounted : noModel.get();
}

void ModelElementImpl::notifyCreated() {
  if (!m_model) throw FrameworkError("element has no model");
  m_model->acceptCreated(*this);
  didCreate();
}

void ModelElementImpl::notifyModifying(unsigned long index) {
  if (index >= propertyIndexBound()) [[unlikely]] {
    meta::Class const& metaClass = getMetaClass();
    throw FrameworkError("notifyModifying: " + std::to_string(index) + " is no property index of " +
                         (metaClass ? metaClass->getQualifiedNameNarrow() : std::string("the element's class")));
  }
  announceModifying(index);
}

void ModelElementImpl::notifyModifyingOwnProperty(unsigned long index) { announceModifying(index); }

void ModelElementImpl::notifyModifyingBeforeFinalStore(unsigned long index) {
  if (m_model != nullptr) m_model->bracketCannotFail();
  announceModifying(index);
}

inline void ModelElementImpl::announceModifying(unsigned long index) {
  if (!m_model) return;
  m_model->ensureEditable("modify an element");
  m_model->getEventLog().record(ModelEvent::Kind::Modifying, m_uuid, static_cast<long>(index));
  m_model->noteModifying(*this, index);
}

meta::Property ModelElementImpl::containmentFeature() const { return meta::Property(m_containmentFeature); }

void ModelElementImpl::basicSetContainer(ModelElementImpl* container, meta::Property const& givenFeature,
                                         unsigned long givenIndex) {
  // Without container there is no containment: the feature and index are cleared too, so that a
  // cleared link never still names a containment property. The feature is shared by every element
  // of the class: it is counted only when it changes.
  meta::Property const& feature = container ? givenFeature : noFeature.get();
  unsigned long const index = container ? givenIndex : NO_INDEX;
  if (m_model == nullptr || !m_model->noteContainerChange(*this)) recordContainerChange(container, feature, index);
  m_container = container;
  if (m_containmentFeature.get() != feature.get()) m_containmentFeature = feature;
  m_containmentIndex = index;
  if (m_model) {
    auto& log = m_model->getEventLog();
    if (log.enabled()) {
      std::string detail = feature ? feature->getNameNarrow() : std::string();
      if (container)
        log.record(ModelEvent::Kind::Link, m_uuid, static_cast<long>(index), std::move(detail));
      else
        log.record(ModelEvent::Kind::Unlink, m_uuid, -1, std::move(detail));
    }
  }
}

// An element without storage records its container-link change as a pair of functions.
void ModelElementImpl::recordContainerChange(ModelElementImpl* container, meta::Property const& feature,
                                             unsigned long index) {
  ModelElement oldContainer(m_container);
  CountedHandle<meta::PropertyImpl> oldFeature = m_containmentFeature;
  unsigned long const oldIndex = m_containmentIndex;
  ModelElement newContainer(container);
  CountedHandle<meta::PropertyImpl> newFeature = feature;
  ModelElement self(this);
  recordChange(
      [self, oldContainer, oldFeature, oldIndex]() {
        self->m_container = oldContainer.get();
        self->m_containmentFeature = oldFeature;
        self->m_containmentIndex = oldIndex;
      },
      [self, newContainer, newFeature, index]() {
        self->m_container = newContainer.get();
        self->m_containmentFeature = newFeature;
        self->m_containmentIndex = index;
      });
}

void ModelElementImpl::recordChange(std::function<void()> undo, std::function<void()> redo) {
  if (m_model && m_model->isInTransaction() && !m_model->isRecordingSuppressed())
    m_model->recordChange(makeFunctionRecord(std::move(undo), std::move(redo)));
}

void ModelElementImpl::releaseReferences() {
  try {
    basicDisassociateAll();
  } catch (...) {
    // Teardown goes on: what could not be cleared is released with the element.
  }
  m_containmentFeature.reset();
}

meta::Class const& ModelElement::metaClass() { return meta::MetaRegistry::getInstance()->getModelElementClass(); }

boost::uuids::uuid ElementImpl::generateNewUuid() { return newRandomUuid(); }

}  // namespace vx::zero
