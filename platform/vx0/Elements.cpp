// Element implementation base: creation and change notices to the model, destruction, container
// link; the builder base; the framework's ModelElement metaclass.
#include <boost/uuid/random_generator.hpp>

#include "platform/vx0/Builder.h"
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

void ModelElementImpl::notifyCreated() {
  if (!m_model) throw FrameworkError("element has no model");
  m_model->acceptCreated(*this);
}

void ModelElementImpl::notifyModifying(unsigned long index) {
  if (!m_model) return;
  m_model->ensureEditable("modify an element");
  m_model->getEventLog().record(ModelEvent::Kind::Modifying, m_uuid, static_cast<long>(index));
}

void ModelElementImpl::destroy() {
  if (!m_model) {
    m_alive = false;
    return;
  }
  m_model->acceptDestroyed(*this);
}

meta::Property ModelElementImpl::containmentFeature() const { return meta::Property(m_containmentFeature); }

void ModelElementImpl::basicSetContainer(ModelElementImpl* container, meta::Property const& feature,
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
  m_container = container;
  m_containmentFeature = feature;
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

void ModelElementImpl::recordChange(std::function<void()> undo, std::function<void()> redo) {
  if (m_model && m_model->isInTransaction()) m_model->recordChange(makeFunctionRecord(std::move(undo), std::move(redo)));
}

void ModelElementImpl::releaseReferences() { m_containmentFeature.reset(); }

meta::Class const& ModelElement::metaClass() { return meta::MetaRegistry::getInstance()->getModelElementClass(); }

// --- Builder ---------------------------------------------------------------------------------

ModelElement::Builder::Builder(Model const& model, std::size_t propertyCount)
    : m_model(model), m_given(propertyCount) {}

ModelElement::Builder::Builder(std::size_t propertyCount) : m_given(propertyCount) {}

ModelElement::Builder::~Builder() = default;

ModelElement ModelElement::Builder::create(boost::uuids::uuid const& uuid) {
  return doCreate(false, uuid.is_nil() ? newRandomUuid() : uuid);
}

boost::uuids::uuid newRandomUuid() {
  thread_local boost::uuids::random_generator generator;
  return generator();
}

}  // namespace vx::zero
