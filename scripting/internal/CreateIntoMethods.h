// The createInto methods of the element classes: one method template, instantiated per
// containment row of the member table. A script names the owner, optionally an init structure
// and a UUID; the child is created in the owner's model and placed in the containment property.
#pragma once

#include <memory>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "platform/qi/Qi.h"
#include "platform/zelt/QzError.h"
#include "scripting/internal/ElementWrappers.h"
#include "scripting/internal/HostNames.h"
#include "scripting/internal/PropertyAdaptors.h"

namespace dravik::lang::view::qi::adaptors {

// The owner named by the first input; an empty input, an object of another class and an element
// that is set but destroyed are refused with the host's "InvalidHandle".
template <class O>
O ownerFromInputs(int nrhs, qzArray_tag* const* prhs) {
  O owner;
  if (nrhs >= 1 && prhs != nullptr) {
    zelt::COSInterface* object = firstObject(prhs[0]);
    void* pointer = object ? object->query(::qi::makeInternedName(::qi::hostNameOf(O::metaClass()))) : nullptr;
    if (pointer) owner = O(dynamic_cast<typename O::Impl*>(static_cast<vx::zero::ModelElementImpl*>(pointer)));
  }
  if (!owner) qzErrMsgId(component_NAVLET::catalog_class::key_InvalidHandle());
  return owner;
}

// The builder and UUID the inputs after the owner ask for: (struct, uuid), (struct), (uuid) or
// nothing; the class's own builder when no structure is given, a fresh UUID when none is.
inline std::pair<std::unique_ptr<vx::zero::ModelElement::Builder>, boost::optional<boost::uuids::uuid>> builderAndUuid(
    int nrhs, qzArray_tag* const* prhs, vx::zero::Model const& model, vx::zero::meta::Class const& cls) {
  namespace detail = vx::zero::qi::detail;
  std::unique_ptr<vx::zero::ModelElement::Builder> builder;
  boost::optional<boost::uuids::uuid> uuid;
  if (nrhs >= 3) {
    if (!qzIsStruct(prhs[1])) raiseInvalidValue();
    builder = detail::createBuilderFromStructFirst(prhs[1], 0, model, cls);
    uuid = detail::extractUuid(prhs[2]);
  } else if (nrhs == 2 && qzIsStruct(prhs[1])) {
    builder = detail::createBuilderFromStructFirst(prhs[1], 0, model, cls);
    uuid = vx::zero::ElementImpl::generateNewUuid();
  } else {
    builder = cls->instantiateBuilder(model);
    uuid = nrhs == 2 ? detail::extractUuid(prhs[1]) : boost::make_optional(vx::zero::ElementImpl::generateNewUuid());
  }
  if (!builder || !uuid) raiseInvalidValue();
  return {std::move(builder), uuid};
}

// "createInto<Property>" of owner class O with child class C; Create calls the owner's own
// createInto, which makes the child and places it in one transaction.
template <class O, class C, class Create>
class CreateIntoMethod final : public zelt::factory::ZeltMethod {
 public:
  using ZeltMethod::ZeltMethod;

  void invoke(void*, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs) override {
    O const owner = ownerFromInputs<O>(nrhs, prhs);
    vx::zero::meta::Class const& cls = C::metaClass();
    auto const [builder, uuid] = builderAndUuid(nrhs, prhs, owner->getModel(), cls);
    // Refused before anything is created: a builder of another class and a proxy owner, so that
    // no child is left in the model outside its owner.
    vx::zero::meta::Class const& made = builder->getMetaClass();
    if (!made || !made->isSubclassOf(cls)) raiseInvalidValue();
    if (owner->isProxy()) vx::zero::reportException(vx0::messages::CannotModifyProxy());

    C const child = Create{}(*owner, typename C::BuilderWrapper(builder.get()), *uuid);
    nlhs = 1;
    if (plhs == nullptr) return;
    vx::zero::ModelElementImpl* const impl = child.get();
    std::string const name = ::qi::hostNameOf(impl ? impl->getMetaClass() : cls);
    bool isNew = false;
    qzArray_tag* object = factory::basic::BindingRegistry::announce(impl, ::qi::makeInternedName(name), isNew);
    if (isNew && impl) impl->addRef();
    qzDestroyArray(plhs[0]);
    plhs[0] = object;
  }
};

template <class O, class C, class Create>
CreateIntoEntry makeCreateIntoEntry(char const* property, Create) {
  return {&O::metaClass, property, &C::metaClass, [](char const* name) -> std::unique_ptr<zelt::factory::ZeltMethod> {
            return std::unique_ptr<zelt::factory::ZeltMethod>(
                new CreateIntoMethod<O, C, Create>(name, zelt::factory::MethodAttributes(0), ""));
          }};
}

}  // namespace dravik::lang::view::qi::adaptors
