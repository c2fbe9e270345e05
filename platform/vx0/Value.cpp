// Value records: copying and destruction through the payload functions, equality, hashing, and
// the reflective datatype conversion.
#include "platform/vx0/Value.h"

#include "platform/vx0/Errors.h"
#include "platform/vx0/Serializers.h"

namespace vx::zero {

// Carries out the life cycle of a type-erased payload: a raw pointer travels with the functions
// that free, clone, compare and hash it. Copying goes through the cloner, moving hands over the
// pointer and empties the source, and destruction and move assignment both free through
// clearPayload. A payload counts as typed while m_typedPayload equals payload, so each transfer
// keeps the two in step; equality and hashing rely on it. Reflective datatypes build on this by
// working through their field values one by one.
ValueMeta::ValueMeta(meta::Type valueType, std::uint32_t valueKind) noexcept
    : type(std::move(valueType)), kind(valueKind) {}

// A null property is accepted: the type stays empty and the kind falls to KIND_SET.
ValueMeta::ValueMeta(meta::Property const& collectionProperty)
    : type(collectionProperty ? collectionProperty->getType() : meta::Type()),
      property(collectionProperty),
      kind(collectionProperty && collectionProperty->isOrdered() ? KIND_SEQUENCE : KIND_SET) {}

Value::Value(ValueMeta head) noexcept : ValueMeta(std::move(head)) {}

Value::Value(Value const& other) : ValueMeta(other) { copyPayloadFrom(other); }

Value::Value(Value&& other) noexcept
    : ValueMeta(std::move(other)),
      payload(std::exchange(other.payload, nullptr)),
      deleter(std::exchange(other.deleter, nullptr)),
      cloner(std::exchange(other.cloner, nullptr)),
      comparator(std::exchange(other.comparator, nullptr)),
      extractor(std::exchange(other.extractor, nullptr)),
      hasher(std::exchange(other.hasher, nullptr)) {
  movePayloadTypeFrom(other);
}

Value& Value::operator=(Value const& other) {
  if (this != &other) {
    // The copy is made first, so a cloner that throws leaves this value as it was.
    Value copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // Must precede the transfer, since it needs the old payload together with its own deleter.
    clearPayload();
    static_cast<ValueMeta&>(*this) = std::move(static_cast<ValueMeta&>(other));
    payload = std::exchange(other.payload, nullptr);
    deleter = std::exchange(other.deleter, nullptr);
    cloner = std::exchange(other.cloner, nullptr);
    comparator = std::exchange(other.comparator, nullptr);
    extractor = std::exchange(other.extractor, nullptr);
    hasher = std::exchange(other.hasher, nullptr);
    movePayloadTypeFrom(other);
  }
  return *this;
}

void Value::movePayloadTypeFrom(Value& other) noexcept {
  m_payloadType = std::exchange(other.m_payloadType, nullptr);
  m_payloadElement = std::exchange(other.m_payloadElement, nullptr);
  m_typedPayload = std::exchange(other.m_typedPayload, nullptr);
}

Value::~Value() { clearPayload(); }

void Value::copyPayloadFrom(Value const& other) {
  if (other.payload) {
    if (other.cloner) {
      payload = other.cloner(other.payload);
    } else if (other.deleter) {
      // An owned payload without a cloner cannot be shared: both copies would free it.
      throw FrameworkError("value payload has a deleter but no cloner and cannot be copied");
    } else {
      payload = other.payload;  // not owned: the copy refers to the same object
    }
  }
  deleter = other.deleter;
  cloner = other.cloner;
  comparator = other.comparator;
  extractor = other.extractor;
  hasher = other.hasher;
  // The marker takes the address of the new payload, not the source's; otherwise a clone would
  // count as untyped. An untyped source gives an untyped copy.
  if (other.payloadTyped()) {
    m_payloadType = other.m_payloadType;
    m_payloadElement = other.m_payloadElement;
    m_typedPayload = payload;
  }
}

void Value::clearPayload() noexcept {
  if (payload && deleter) deleter(payload);
  payload = nullptr;
  deleter = nullptr;
  cloner = nullptr;
  comparator = nullptr;
  extractor = nullptr;
  hasher = nullptr;
  m_payloadType = nullptr;
  m_payloadElement = nullptr;
  m_typedPayload = nullptr;
}

// Neither property nor managed takes part in the comparison.
bool Value::equals(Value const& other) const {
  if (!(type == other.type) || !(secondType == other.secondType) || kind != other.kind ||
      reflective != other.reflective)
    return false;
  // Also settles two absent payloads as equal, with or without a comparator.
  if (payload == other.payload) return true;
  // A comparator reads both payloads as its own type: it runs only on two payloads of one type (or
  // on an absent one, which it does not read).
  if (payload && other.payload) {
    std::type_info const* mine = payloadType();
    std::type_info const* theirs = other.payloadType();
    if (mine == nullptr || theirs == nullptr || *mine != *theirs) return false;
  }
  // Either side's comparator will do, as a value without payload may have none. It can receive one
  // null here, which genericComparator answers with false.
  Comparator compare = comparator ? comparator : other.comparator;
  if (compare) return compare(payload, other.payload);
  return false;
}

// The typed check also keeps null from the hasher, and genericHasher dereferences without testing.
std::uint64_t Value::hash() const { return payloadTyped() && hasher ? hasher(payload) : 0; }

std::vector<Value> Value::extract() const { return extractor ? extractor(*this) : std::vector<Value>(); }

// --- ReflectiveDataType ----------------------------------------------------------------------

Value ReflectiveDataType::toNonReflectiveDataTypeValue() const {
  auto* serializer = meta::PropertySerializerRegistry::getInstance()->getDatatypeSerializer(dataType);
  if (!serializer) throw FrameworkError("no datatype serializer registered for the reflective value's datatype");
  Value result = serializer->createDefaultValue();
  // Fields missing from the map keep the serializer's default.
  for (auto const& [property, fieldValue] : values) result = serializer->setPropertyValue(result, property, fieldValue);
  return result;
}

bool operator==(ReflectiveDataType const& a, ReflectiveDataType const& b) {
  if (!(a.dataType == b.dataType) || a.values.size() != b.values.size()) return false;
  // Both maps iterate in the same key order and have equal sizes, so one pass in step suffices and
  // ib cannot run past the end.
  auto ib = b.values.begin();
  for (auto const& [property, value] : a.values) {
    if (!(property == ib->first) || !value.equals(ib->second)) return false;
    ++ib;
  }
  return true;
}

std::uint64_t vx0Hash(ReflectiveDataType const& value) {
  std::uint64_t seed = 0;
  // Only field values are mixed in, in map order, not their properties; an empty map hashes to 0.
  for (auto const& [property, fieldValue] : value.values) seed = hashCombine(seed, fieldValue.hash());
  return seed;
}

}  // namespace vx::zero
