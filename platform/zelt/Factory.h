// Stand-in of the host's class factory: method attribute words, signatures, method objects
// (ZeltMethod, MethodImpl, ZeltConstructor), property objects with their getter and setter
// objects, the binding registry that maps outside objects to host objects, and self validation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/zelt/Export.h"
#include "platform/zelt/Zelt.h"

namespace zelt {

// A counted list of host interfaces the host asks getters for.
template <class T>
class Enumeration {
 public:
  std::vector<T> items;
};

namespace factory {

// A method's attribute word, read as the host reads it.
struct VX_ZELT_API MethodAttributes {
  std::uint32_t word = 0;

  constexpr MethodAttributes() noexcept = default;
  constexpr explicit MethodAttributes(std::uint32_t w) noexcept : word(w) {}

  bool isLocked() const noexcept { return (word & 0x1u) == 0; }
  bool isHidden() const noexcept { return (word & 0x2u) != 0; }
  bool isSealed() const noexcept { return (word & 0x4u) != 0; }
  bool isStatic() const noexcept { return (word & 0x8u) != 0; }
  bool isAbstract() const noexcept { return (word & 0x10u) != 0; }
  bool isDestructible() const noexcept { return (word & 0x20u) != 0; }
  int memberAccess() const noexcept {
    if (word & 0x80u) return 1;
    if (word & 0x100u) return 2;
    if (word & 0x40u) return 5;
    return 0;
  }
  bool overridesAllSignatures() const noexcept { return (word & 0x200u) != 0; }
};

// The access of a member with its (here always empty) lists of classes.
struct VX_ZELT_API ExtendedAccess {
  int access = 0;
  std::vector<std::string> classes;
};

// A method's signature: argument names (one space-separated text), output type, input types, and
// how many of the last inputs are optional.
class VX_ZELT_API Signature {
 public:
  std::string argumentNames;
  std::string outputType;
  std::vector<std::string> inputTypes;
  int optionalCount = 0;

  void setOptionalCount(int count) noexcept { optionalCount = count; }
};

// Base of method objects: allocated zero-filled, released with utFree.
class VX_ZELT_API COSMethodInfo : public ZeroFilled {
 public:
  virtual ~COSMethodInfo();
};

// A method object of the host class factory.
class VX_ZELT_API ZeltMethod : public COSMethodInfo {
 public:
  ZeltMethod(char const* name, MethodAttributes attributes, char const* description);
  ~ZeltMethod() override;

  char const* getName() const noexcept { return m_name.c_str(); }
  char const* getDescription() const noexcept { return m_description.c_str(); }
  char const* getDetailedDescription() const noexcept { return nullptr; }
  MethodAttributes getAttributes() const noexcept { return m_attributes; }
  void setAttributes(MethodAttributes attributes) noexcept { m_attributes = attributes; }
  bool isLookupScope() const noexcept { return true; }
  bool isFirstArgDispatch() const noexcept { return true; }
  bool isExplicit() const noexcept { return false; }
  ExtendedAccess getExtendedAccess() const { return {m_attributes.memberAccess(), {}}; }

  void setSignature(std::unique_ptr<Signature> signature) noexcept { m_signature = std::move(signature); }
  Signature const* getSignature() const noexcept { return m_signature.get(); }

  // The host's call: the calling client, the output count (which the method may change), the
  // output slots (null when the caller wants none), the input count and the inputs.
  virtual void invoke(void* client, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs) = 0;

 private:
  std::string m_name;
  std::string m_description;
  MethodAttributes m_attributes;
  std::unique_ptr<Signature> m_signature;
};

namespace impl {

// Makes signatures from texts; an input type that is null or empty is absent.
struct VX_ZELT_API Invoker {
  static std::unique_ptr<Signature> createSignature(char const* argumentNames, char const* outputType,
                                                    char const* input1 = nullptr, char const* input2 = nullptr,
                                                    char const* input3 = nullptr);
};

// A method object holding an invoker and a target; invoke passes the host's arguments and the
// target to the invoker. `flagByte` is the host's (set only for destroy methods).
template <class Target>
class MethodImpl : public ZeltMethod {
 public:
  using InvokerFunction = void (*)(void* client, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs,
                                   Target target);

  MethodImpl(char const* name, MethodAttributes attributes, char const* description, InvokerFunction invoker,
             Target target, std::uint8_t flagByte = 0)
      : ZeltMethod(name, attributes, description), m_invoker(invoker), m_target(target), m_flagByte(flagByte) {}

  void invoke(void* client, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs) override {
    m_invoker(client, nlhs, plhs, nrhs, prhs, m_target);
  }
  std::uint8_t flagByte() const noexcept { return m_flagByte; }

 private:
  InvokerFunction m_invoker;
  Target m_target;
  std::uint8_t m_flagByte;
};

// The constructor object of a value class: invoke calls the stored invoker.
class VX_ZELT_API ZeltConstructor : public ZeltMethod {
 public:
  using InvokerFunction = void (*)(void* client, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs);

  ZeltConstructor(char const* name, MethodAttributes attributes, char const* description, InvokerFunction invoker)
      : ZeltMethod(name, attributes, description), m_invoker(invoker) {}

  void invoke(void* client, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs) override {
    m_invoker(client, nlhs, plhs, nrhs, prhs);
  }

 private:
  InvokerFunction m_invoker;
};

// What a getter hands the host and a setter is given: a host array pointer for object values, 0
// or 1 for a logical, the bits of a double for a double, as the type name announces.
using ValueWord = std::uint64_t;

class VX_ZELT_API Getter {
 public:
  virtual ValueWord get(COSInterface* self) = 0;
  virtual char const* getTypeName() const = 0;
  virtual ~Getter();
  // Releases a value that get returned (after the host copied it).
  virtual void releaseValue(ValueWord value) = 0;
  virtual Enumeration<COSInterface*> getReferencedInterfaces(COSInterface* self) = 0;
  virtual int lastQuery() const { return 0; }
};

class VX_ZELT_API Setter {
 public:
  virtual void set(COSInterface* self, ValueWord value) = 0;
  virtual char const* getTypeName() const = 0;
  virtual ~Setter();
};

// A property object; owns its getter and setter objects.
class VX_ZELT_API PropertyImplBase {
 public:
  PropertyImplBase(char const* name, std::uint32_t flags, char const* description, std::unique_ptr<Getter> getter,
                   std::unique_ptr<Setter> setter);
  virtual ~PropertyImplBase();

  char const* getName() const noexcept { return m_name.c_str(); }
  char const* getDescription() const noexcept { return m_description.c_str(); }
  char const* getDetailedDescription() const noexcept { return m_description.c_str(); }
  std::uint32_t getFlags() const noexcept { return m_flags; }
  int getAccess() const noexcept { return 0; }
  int setAccess() const noexcept { return 0; }
  Getter* getGetter() const noexcept { return m_getter.get(); }
  Setter* getSetter() const noexcept { return m_setter.get(); }
  bool hasInternalDefault() const noexcept { return false; }
  bool isWarnOnCopyError() const noexcept { return false; }
  bool isNeverAmbiguous() const noexcept { return false; }
  double getPartialMatchPriority() const noexcept { return 1.0; }
  bool isWeakReference() const noexcept { return false; }
  bool isDestructible() const noexcept { return true; }
  ExtendedAccess getExtendedGetAccess() const { return {getAccess(), {}}; }
  ExtendedAccess getExtendedSetAccess() const { return {setAccess(), {}}; }

 private:
  std::string m_name;
  std::string m_description;
  std::uint32_t m_flags;
  std::unique_ptr<Getter> m_getter;
  std::unique_ptr<Setter> m_setter;
};

class VX_ZELT_API PropertyImpl : public PropertyImplBase {
 public:
  using PropertyImplBase::PropertyImplBase;
};

// A property object of a name, flag word and description around a getter and an optional setter.
VX_ZELT_API std::unique_ptr<PropertyImpl> makePropertyImpl(char const* name, std::uint32_t flags,
                                                           char const* description, std::unique_ptr<Getter> getter,
                                                           std::unique_ptr<Setter> setter);

// Returns only for a usable self: a non-null pointer, or a handle that is set (and alive, as its
// boolean test says); otherwise raises the host's own error.
template <class T>
void validateSelfPointer(T* self) {
  if (self == nullptr) raiseInvalidSelf();
}
template <class H>
requires(!std::is_pointer_v<H> && std::is_constructible_v<bool, H const&>) void validateSelfPointer(H const& self) {
  if (!static_cast<bool>(self)) raiseInvalidSelf();
}

}  // namespace impl

namespace detail {
// Prepares the host's string types for class definitions; counted for tests.
VX_ZELT_API void initStringDataTypes() noexcept;
VX_ZELT_API std::size_t initStringDataTypesCount() noexcept;
}  // namespace detail

namespace basic {

// The copy function of a value handed to the host: copies the value at `source` over `destination`.
using Copier = void (*)(void* destination, void const* source);

// Maps outside objects (by address) to the host objects bound to them.
class VX_ZELT_API BindingRegistry {
 public:
  // The host object bound to `pointer` in a new array, binding a new object of `className` when
  // there is none (isNew then true). A null pointer gives an empty array of the class, unbound.
  static qzArray_tag* announce(void const* pointer, InternedName className, bool& isNew);
  // Binds `pointer` to the object the host made for a constructor call (element 0 of `object`);
  // `isHandle` binds it as a handle, otherwise the object holds `pointer` as its value instance.
  static void announceForConstructor(void* pointer, InternedName className, qzArray_tag* object, bool isHandle);
  // A new, unbound value object of `className` holding a copy of `value` made by `copier`.
  template <class T>
  static qzArray_tag* announceWithoutStoring(T const& value, InternedName className, Copier copier) {
    return announceCopy(&value, className, copier);
  }
  static qzArray_tag* announceCopy(void const* value, InternedName className, Copier copier);
  // Removes the binding of `pointer`; whether there was one.
  static bool remove(void const* pointer) noexcept;
  // Whether `pointer` is bound, and how many bindings exist.
  static bool isBound(void const* pointer) noexcept;
  static std::size_t count() noexcept;
  // Host internal: forgets every binding naming `object`, which is being destroyed.
  static void forget(HostObject const* object) noexcept;
};

}  // namespace basic
}  // namespace factory
}  // namespace zelt
