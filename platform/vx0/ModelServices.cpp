// Model services that element classes call by the model: proxy resolution on behalf of an
// owning element, and the creation of proxies of a class.
#include <string>

#include "platform/vx0/Builder.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/Model.h"

namespace vx::zero {

// Resolves proxies for callers that may name a model, and builds new proxies of a given class.
// Both lookups ask the given model first and fall back on the proxy's own; an empty proxy, or no
// model either way, yields an empty handle.
ModelElement ModelImpl::resolveProxy(Model const& model, ModelElementImpl const*, ModelElement const& proxy) {
  if (!proxy) return {};
  ModelImpl* asked = model ? model.get() : proxy->getModelImpl();
  return asked ? asked->resolveProxy(proxy) : ModelElement();
}

ModelElement ModelImpl::peekResolveProxy(Model const& model, ModelElementImpl const*, ModelElement const& proxy) {
  if (!proxy) return {};
  ModelImpl const* asked = model ? model.get() : proxy->getModelImpl();
  return asked ? asked->peekResolveProxy(proxy) : ModelElement();
}

ModelElement ModelImpl::createProxy(meta::Class const& metaClass, ProxyId id) {
  if (!metaClass) throw FrameworkError("createProxy: no class given");
  std::unique_ptr<ModelElement::Builder> builder = metaClass->instantiateBuilder(Model(this));
  if (!builder)
    throw FrameworkError("createProxy: no builder is registered for " + metaClass->getQualifiedNameNarrow());
  // Creation and conversion share one transaction, committed only once the element has become a
  // proxy; an exception in between skips the commit.
  Transaction transaction = beginTransaction(false);
  ModelElement proxy = builder->create(boost::uuids::uuid{});
  if (!proxy)
    throw FrameworkError("createProxy: the builder of " + metaClass->getQualifiedNameNarrow() + " created nothing");
  convertToProxy(*proxy, std::move(id));
  transaction.commit();
  return proxy;
}

}  // namespace vx::zero
