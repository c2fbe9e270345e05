// DatatypeSerializer, the framework's interface to datatype values worked on field by field, and
// the process-wide PropertySerializerRegistry that owns one serializer per datatype.
#pragma once

#include <memory>
#include <mutex>
#include <vector>
#include <boost/optional.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/Value.h"

namespace vx::zero::meta {

class VX_ZERO_API DatatypeSerializer {
 public:
  virtual ~DatatypeSerializer();

  // The base's own: an empty optional, whatever it is given.
  virtual boost::optional<Value> fromOptionalValue(Value const& value);
  // The base's own: a copy of the given box.
  virtual Value toOptionalValue(Value const& value);
  virtual Value getPropertyValue(Value const& dataTypeValue, Property const& property) = 0;
  virtual Value setPropertyValue(Value const& dataTypeValue, Property const& property, Value const& fieldValue) = 0;
  virtual Value createEmptyOptionalValue() = 0;
  virtual Value createDefaultValue() = 0;
  virtual Value combineAsUnmanagedSequenceValue(Type const& type, std::vector<Value> const& values) = 0;
  virtual Value combineAsUnmanagedSetValue(Type const& type, std::vector<Value> const& values) = 0;
};

class VX_ZERO_API PropertySerializerRegistry {
 public:
  static PropertySerializerRegistry* getInstance();

  // Takes ownership; a serializer registered earlier for the same datatype is destroyed.
  void registerDatatypeSerializer(DataType const& dataType, std::unique_ptr<DatatypeSerializer> serializer);
  // The serializer of the datatype, or null.
  DatatypeSerializer* getDatatypeSerializer(Type const& dataType) const;
  std::size_t size() const;

 private:
  PropertySerializerRegistry() = default;
  ~PropertySerializerRegistry();

  struct Entry {
    DataType dataType;
    std::unique_ptr<DatatypeSerializer> serializer;
  };
  void exchangeEntry(Entry& other);

  mutable std::mutex m_mutex;
  std::vector<Entry> m_entries;
};

}  // namespace vx::zero::meta
