// ValueMeta and Value: the boxed value record that carries every property value, with its
// payload functions; and ReflectiveDataType, a datatype value held field by field.
//
// The member templates of Value are primary templates. The payload functions have generic
// definitions here:
//   cloner     heap copy (new T(*p)), null gives null
//   deleter    delete, null ignored
//   comparator both null: equal; one null: unequal; else T's operator==
//   hasher     vx0Hash(T const&) when found by argument-dependent lookup, else std::hash<T>, else
//              for a range the hashCombine of the element hashes from seed 0
// A payload carries the C++ type it was stored as (setPayload or the unowned constructor); typed
// reads go through payloadAs and payloadElement, which refuse a payload of another type, one put
// in by hand without its type, or none at all, so that no read runs past the end of a payload.
//
// checkCompatible, getValue, createElementValue and typeMapperBasedExtractor are only declared:
// each payload type supplies explicit specialisations, declared in the header of the type right
// after the type, so that no unit can use one before it is declared. A payload type may also
// specialise the payload functions in the same way.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <ranges>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/vx0/Export.h"
#include "platform/vx0/Hashers.h"
#include "platform/vx0/Meta.h"

namespace vx::zero {

class VX_ZERO_API ValueMeta {
 public:
  static constexpr std::uint32_t KIND_EMPTY = 0;
  static constexpr std::uint32_t KIND_SINGLE = 1;
  static constexpr std::uint32_t KIND_SEQUENCE = 2;
  static constexpr std::uint32_t KIND_SET = 3;

  meta::Type type;
  meta::Type secondType;
  meta::Property property;
  std::uint32_t kind = KIND_EMPTY;
  std::uint8_t reflective = 0;
  std::uint8_t managed = 1;

  ValueMeta() noexcept = default;
  ValueMeta(meta::Type valueType, std::uint32_t valueKind) noexcept;
  // The head of the value of a many-valued property: the property's declared type, the property
  // itself, and the sequence kind for an ordered property, the set kind otherwise.
  explicit ValueMeta(meta::Property const& collectionProperty);

  void setUnmanaged() noexcept { managed = 0; }
  bool isManaged() const noexcept { return managed != 0; }
  bool isReflective() const noexcept { return reflective != 0; }
};

namespace detail {
// A handle payload: one counted handle whose get() gives an element implementation.
template <class T>
concept ElementHandlePayload = requires(T const& handle) {
  { handle.get() } -> std::convertible_to<ModelElementImpl*>;
};
}  // namespace detail

class VX_ZERO_API Value : public ValueMeta {
 public:
  using Deleter = void (*)(void*);
  using Cloner = void* (*)(void const*);
  using Comparator = bool (*)(void const*, void const*);
  using Extractor = std::vector<Value> (*)(Value const&);
  using Hasher = std::uint64_t (*)(void const*);

  void* payload = nullptr;  // owned when a deleter is set; null when the value has none
  Deleter deleter = nullptr;
  Cloner cloner = nullptr;          // null: copies share the payload
  Comparator comparator = nullptr;  // null: payloads compare by address
  Extractor extractor = nullptr;    // only for sequence and set payloads
  Hasher hasher = nullptr;          // null: hash 0

  Value() noexcept = default;
  // A value with the given head and no payload.
  explicit Value(ValueMeta head) noexcept;
  // A value with the given head around a payload that it does not own (no payload functions); the
  // payload is typed as T.
  template <class T>
  requires(!std::is_void_v<T>) Value(ValueMeta head, T* unownedPayload)
  noexcept : ValueMeta(std::move(head)), payload(unownedPayload) {
    if (unownedPayload) recordPayloadType<T>();
  }
  Value(ValueMeta head, std::nullptr_t) noexcept : Value(std::move(head)) {}
  Value(Value const& other);
  Value(Value&& other) noexcept;
  Value& operator=(Value const& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  // Gives the value an owned heap copy of `v` with the payload functions of T (the explicit
  // specialisations of T when declared, else the generic ones); the old payload is freed.
  template <class T>
  void setPayload(T v);
  // Frees the payload (through the deleter) and clears the payload functions.
  void clearPayload() noexcept;
  bool hasPayload() const noexcept { return payload != nullptr; }

  // The payload when it was stored as a T and is still the one stored; null otherwise (no payload,
  // another type, or a pointer put into `payload` by hand).
  template <class T>
  T const* payloadAs() const noexcept {
    return payloadTyped() && *m_payloadType == typeid(T) ? static_cast<T const*>(payload) : nullptr;
  }
  // The element that a handle payload names, whatever its handle type; null without payload, for a
  // null handle, and for a payload that is no element handle.
  ModelElementImpl* payloadElement() const noexcept {
    return payloadTyped() && m_payloadElement ? m_payloadElement(payload) : nullptr;
  }
  // Whether the payload is a typed element handle (a null handle included).
  bool holdsElementHandle() const noexcept { return payloadTyped() && m_payloadElement != nullptr; }
  // Whether the payload is present and carries its type.
  bool payloadTyped() const noexcept { return payload != nullptr && payload == m_typedPayload; }
  // The C++ type of the payload; null when it is absent or untyped.
  std::type_info const* payloadType() const noexcept { return payloadTyped() ? m_payloadType : nullptr; }

  // Same type object, kind, flags and equal payloads (by the comparator).
  bool equals(Value const& other) const;
  // The payload's hash; 0 without payload or hasher.
  std::uint64_t hash() const;
  // One single value per element of a sequence or set payload; empty without extractor.
  std::vector<Value> extract() const;

  // Payload functions.
  template <class T>
  static void* genericCloner(void const* p);
  template <class T>
  static void genericDeleter(void* p);
  template <class T>
  static bool genericComparator(void const* a, void const* b);
  template <class T>
  static std::uint64_t genericHasher(void const* p);
  template <class T>
  static std::vector<Value> typeMapperBasedExtractor(Value const& value);

  // Type checks and typed reads (specialised per payload type).
  template <class T>
  void checkCompatible() const;
  template <class T>
  T getValue() const;
  // Boxes an element handle as a single value (specialised per handle type).
  template <class T>
  static Value createElementValue(meta::Property const& property, T const& element);

 private:
  void copyPayloadFrom(Value const& other);
  void movePayloadTypeFrom(Value& other) noexcept;
  template <class T>
  void recordPayloadType() noexcept;

  // What the payload was stored as, and the payload it was recorded for: a pointer written into
  // `payload` afterwards is untyped.
  std::type_info const* m_payloadType = nullptr;
  ModelElementImpl* (*m_payloadElement)(void const*) = nullptr;
  void const* m_typedPayload = nullptr;
};

// A datatype value held as a map from field property to field value.
class VX_ZERO_API ReflectiveDataType {
 public:
  meta::DataType dataType;
  std::map<meta::Property, Value> values;

  ReflectiveDataType() = default;
  explicit ReflectiveDataType(meta::DataType type) : dataType(std::move(type)) {}

  // The native value of the datatype: the registered serializer's default value with each field
  // set through the serializer. Raises FrameworkError when no serializer is registered.
  Value toNonReflectiveDataTypeValue() const;

  friend VX_ZERO_API bool operator==(ReflectiveDataType const& a, ReflectiveDataType const& b);
};
VX_ZERO_API std::uint64_t vx0Hash(ReflectiveDataType const& value);

// Hash of an element handle payload: 0 for a null handle, else VX0Hasher of the element's UUID
// (a reference is held while it is read).
template <class ImplT>
requires std::derived_from<ImplT, ModelElementImpl> std::uint64_t vx0Hash(CountedHandle<ImplT> const& handle) {
  if (!handle) return 0;
  CountedHandle<ImplT> held(handle);
  return services::hashers::VX0Hasher::hash(held->getUuid());
}

namespace detail {
void vx0Hash() = delete;  // lookup anchor: the real overloads are found by argument-dependent lookup

template <class T>
concept HasVx0Hash = requires(T const& v) {
  { vx0Hash(v) } -> std::convertible_to<std::uint64_t>;
};
template <class T>
concept HasStdHash = requires(T const& v) {
  { std::hash<T>{}(v) } -> std::convertible_to<std::size_t>;
};

template <class T>
std::uint64_t payloadHash(T const& v) {
  if constexpr (HasVx0Hash<T>) {
    return vx0Hash(v);
  } else if constexpr (HasStdHash<T>) {
    return static_cast<std::uint64_t>(std::hash<T>{}(v));
  } else if constexpr (std::ranges::input_range<T const>) {
    std::uint64_t seed = 0;
    for (auto const& element : v) seed = hashCombine(seed, payloadHash(element));
    return seed;
  } else {
    static_assert(sizeof(T) == 0, "payload type has no vx0Hash, std::hash or element hashes");
    return 0;
  }
}
}  // namespace detail

// --- template definitions --------------------------------------------------------------------

template <class T>
void* Value::genericCloner(void const* p) {
  return p ? new T(*static_cast<T const*>(p)) : nullptr;
}

template <class T>
void Value::genericDeleter(void* p) {
  delete static_cast<T*>(p);
}

template <class T>
bool Value::genericComparator(void const* a, void const* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *static_cast<T const*>(a) == *static_cast<T const*>(b);
}

template <class T>
std::uint64_t Value::genericHasher(void const* p) {
  return detail::payloadHash(*static_cast<T const*>(p));
}

template <class T>
void Value::recordPayloadType() noexcept {
  m_payloadType = &typeid(T);
  m_typedPayload = payload;
  if constexpr (detail::ElementHandlePayload<T>) {
    m_payloadElement = [](void const* p) -> ModelElementImpl* { return static_cast<T const*>(p)->get(); };
  } else {
    m_payloadElement = nullptr;
  }
}

template <class T>
void Value::setPayload(T v) {
  void* fresh = new T(std::move(v));
  clearPayload();
  payload = fresh;
  deleter = &Value::genericDeleter<T>;
  cloner = &Value::genericCloner<T>;
  comparator = &Value::genericComparator<T>;
  hasher = &Value::genericHasher<T>;
  recordPayloadType<T>();
}

}  // namespace vx::zero
