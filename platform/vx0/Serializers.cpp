// The datatype serializer base and the process-wide serializer registry.
#include "platform/vx0/Serializers.h"

#include <algorithm>
#include <stdexcept>

#include "platform/vx0/MetaRegistry.h"

#include "platform/vx0/internal/FailureInjection.h"

namespace vx::zero::meta {

DatatypeSerializer::~DatatypeSerializer() = default;

boost::optional<Value> DatatypeSerializer::fromOptionalValue(Value const&) { return boost::none; }

Value DatatypeSerializer::toOptionalValue(Value const& value) { return value; }

PropertySerializerRegistry* PropertySerializerRegistry::getInstance() {
  // Never destroyed: exit handlers and destructors of statics may still read values.
  static PropertySerializerRegistry* const instance = new PropertySerializerRegistry();
  return instance;
}

PropertySerializerRegistry::~PropertySerializerRegistry() = default;

void PropertySerializerRegistry::registerDatatypeSerializer(DataType const& dataType,
                                                            std::unique_ptr<DatatypeSerializer> serializer) {
  testing::FailureInjection::hit(testing::FailureInjection::Point::RegisterDatatypeSerializer);
  if (!dataType) throw std::invalid_argument("serializer registration for a null datatype");
  if (!serializer) throw std::invalid_argument("registration of a null datatype serializer");
  // Made inside a transaction of the meta registry's model (a package build), the registration is
  // recorded there, so that a build that fails and rolls back leaves no serializer behind. The
  // record keeps the serializer it replaced (or, taken back, the one it removed).
  auto saved = std::make_shared<Entry>(Entry{dataType, std::move(serializer)});
  auto exchange = [this, saved] { exchangeEntry(*saved); };
  {
    std::lock_guard lock(m_mutex);
    m_entries.reserve(m_entries.size() + 1);
  }
  exchange();
  recordExchange(MetaRegistry::getInstance()->getModel(), exchange);
}

// Puts `other` in the place of the entry of its datatype, keeping the former entry's serializer in
// `other` (null when there was none, whose entry is then removed; a null serializer removes).
void PropertySerializerRegistry::exchangeEntry(Entry& other) {
  std::lock_guard lock(m_mutex);
  auto it =
      std::find_if(m_entries.begin(), m_entries.end(), [&](Entry const& e) { return e.dataType == other.dataType; });
  if (it == m_entries.end()) {
    if (other.serializer) m_entries.push_back(Entry{other.dataType, std::move(other.serializer)});
    return;
  }
  std::swap(it->serializer, other.serializer);
  if (!it->serializer) m_entries.erase(it);
}

DatatypeSerializer* PropertySerializerRegistry::getDatatypeSerializer(Type const& dataType) const {
  std::lock_guard lock(m_mutex);
  for (auto const& entry : m_entries)
    if (entry.dataType == dataType) return entry.serializer.get();
  return nullptr;
}

std::size_t PropertySerializerRegistry::size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

}  // namespace vx::zero::meta
