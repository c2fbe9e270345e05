// Proxies of a model: the ids they stand for, the resolution targets fixed by callers, and the
// resolution by UUID within the model.
#include <unordered_map>
#include <boost/uuid/string_generator.hpp>

#include "platform/vx0/Errors.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/Strings.h"

namespace vx::zero {

class ModelImpl::ProxyTable {
 public:
  std::unordered_map<ModelElementImpl const*, ProxyId> idsOfProxies;
  std::unordered_map<ProxyId, ModelElement, ProxyIdHash> targets;
};

void ModelImpl::ProxyTableDeleter::operator()(ProxyTable* table) const noexcept { delete table; }

void ModelImpl::convertToProxy(ModelElementImpl& element, ProxyId id) {
  if (element.getModelImpl() != this) throw FrameworkError("convertToProxy: the element belongs to another model");
  if (!m_proxies) m_proxies.reset(new ProxyTable());
  m_proxies->idsOfProxies[&element] = std::move(id);
  element.setProxyFlag(true);
}

boost::optional<ProxyId> ModelImpl::proxyIdOf(ModelElementImpl const& element) const {
  if (!m_proxies) return boost::none;
  auto it = m_proxies->idsOfProxies.find(&element);
  if (it == m_proxies->idsOfProxies.end()) return boost::none;
  return it->second;
}

void ModelImpl::setProxyTarget(ProxyId const& id, ModelElement const& target) {
  if (!m_proxies) m_proxies.reset(new ProxyTable());
  m_proxies->targets[id] = target;
}

namespace {
// The live, loaded element of `model` whose UUID the id's second string names, or null.
ModelElement findLocalTarget(ModelImpl const& model, ProxyId const& id) {
  if (id.isForeign()) return {};
  boost::uuids::uuid uuid{};
  try {
    uuid = boost::uuids::string_generator()(toUtf8(id.elementId.second));
  } catch (std::exception const&) {
    return {};
  }
  ModelElement found = model.findElement(uuid, FIND_ALIVE_ONLY);
  if (found && found->isProxy()) return {};
  return found;
}
}  // namespace

ModelElement ModelImpl::peekResolveProxy(ModelElement const& proxy) const {
  if (!proxy) return {};
  // Looking is logged like loading; the log is a record for tests, not state of the model.
  const_cast<EventLog&>(m_log).record(ModelEvent::Kind::DataSourceQuery, proxy->getUuid(), -1, "peekResolveProxy");
  if (!proxy->isProxy()) return proxy;
  auto id = proxyIdOf(*proxy);
  if (!id) return {};
  if (m_proxies) {
    auto it = m_proxies->targets.find(*id);
    if (it != m_proxies->targets.end()) return it->second;
  }
  return findLocalTarget(*this, *id);
}

ModelElement ModelImpl::resolveProxy(ModelElement const& proxy) {
  if (!proxy) return {};
  m_log.record(ModelEvent::Kind::DataSourceQuery, proxy->getUuid(), -1, "resolveProxy");
  if (!proxy->isProxy()) return proxy;
  auto id = proxyIdOf(*proxy);
  if (!id) return {};
  if (m_proxies) {
    auto it = m_proxies->targets.find(*id);
    if (it != m_proxies->targets.end()) return it->second;
  }
  return findLocalTarget(*this, *id);
}

}  // namespace vx::zero
