// The datatype serializer base and the process-wide serializer registry.
#include "platform/vx0/Serializers.h"

#include <stdexcept>

#include "platform/vx0/FailureInjection.h"

namespace vx::zero::meta {

DatatypeSerializer::~DatatypeSerializer() = default;

boost::optional<Value> DatatypeSerializer::fromOptionalValue(Value const&) { return boost::none; }

Value DatatypeSerializer::toOptionalValue(Value const& value) { return value; }

PropertySerializerRegistry* PropertySerializerRegistry::getInstance() {
  static PropertySerializerRegistry instance;
  return &instance;
}

PropertySerializerRegistry::~PropertySerializerRegistry() = default;

void PropertySerializerRegistry::registerDatatypeSerializer(DataType const& dataType,
                                                            std::unique_ptr<DatatypeSerializer> serializer) {
  testing::FailureInjection::hit(testing::FailureInjection::Point::RegisterDatatypeSerializer);
  if (!dataType) throw std::invalid_argument("serializer registration for a null datatype");
  if (!serializer) throw std::invalid_argument("registration of a null datatype serializer");
  std::unique_ptr<DatatypeSerializer> replaced;
  std::lock_guard lock(m_mutex);
  for (auto& entry : m_entries) {
    if (entry.dataType == dataType) {
      replaced = std::move(entry.serializer);
      entry.serializer = std::move(serializer);
      return;
    }
  }
  m_entries.push_back(Entry{dataType, std::move(serializer)});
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
