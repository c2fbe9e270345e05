// The non-template parts of the element classes' shared helpers.
#include "elements/ElementSupport.h"
#include "platform/vx0/vx0.h"

namespace dravik::lang::view::elements {

vx::zero::Transaction SetterBracket::beginOn(ElementImplBase const& self) {
  vx::zero::ModelImpl* const model = self.getModelImpl();
  if (model == nullptr) throw vx::zero::FrameworkError("the element's model is gone");
  return model->beginChangeBracket();
}

bool dataSourceHasValues(ElementImplBase const& self, vx::zero::meta::Property const& property) {
  vx::zero::ModelImpl* model = self.getModelImpl();
  vx::zero::DataSource* source = model ? model->getDataSource() : nullptr;
  if (source == nullptr) return false;
  // The handle needs a non-const element, so the cast lets a const one be asked about.
  return source->hasValues(vx::zero::ModelElement(const_cast<ElementImplBase*>(&self)), property);
}

bool builderConforms(vx::zero::meta::Class const& builderClass, vx::zero::meta::Property const& property) {
  if (!builderClass || !property) return false;
  vx::zero::meta::Type const& type = property->getType();
  return type && builderClass->conformsTo(type);
}

}  // namespace dravik::lang::view::elements
