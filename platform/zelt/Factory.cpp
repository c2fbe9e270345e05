// The stand-in host's class factory: method and property objects, signatures and the binding
// registry.
#include "platform/zelt/Factory.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace zelt::factory {

// Implements the out-of-line parts of the method and property objects and, as its main work, a
// process-wide table from outside addresses to the host objects bound to them. announce shares the
// object already bound to a pointer or creates and records a new one; announceForConstructor
// records an object the caller already has. Value instances are attached to a host object without
// entering the table. Entries leave by address through remove or by object through forget, and
// each access to the table holds its one mutex.
COSMethodInfo::~COSMethodInfo() = default;

ZeltMethod::ZeltMethod(char const* name, MethodAttributes attributes, char const* description)
    : m_name(name ? name : ""), m_description(description ? description : ""), m_attributes(attributes) {}

ZeltMethod::~ZeltMethod() = default;

namespace impl {

// Null texts become empty strings. Absent inputs are skipped, not kept as blanks, so later types
// move up: inputs "A", null, "B" give two entries, A and B.
std::unique_ptr<Signature> Invoker::createSignature(char const* argumentNames, char const* outputType,
                                                    char const* input1, char const* input2, char const* input3) {
  auto signature = std::make_unique<Signature>();
  signature->argumentNames = argumentNames ? argumentNames : "";
  signature->outputType = outputType ? outputType : "";
  for (char const* input : {input1, input2, input3})
    if (input && *input) signature->inputTypes.emplace_back(input);
  return signature;
}

Getter::~Getter() = default;
Setter::~Setter() = default;

// A null setter is stored as null, which script::set reports as ReadOnlyProperty.
PropertyImplBase::PropertyImplBase(char const* name, std::uint32_t flags, char const* description,
                                   std::unique_ptr<Getter> getter, std::unique_ptr<Setter> setter)
    : m_name(name ? name : ""),
      m_description(description ? description : ""),
      m_flags(flags),
      m_getter(std::move(getter)),
      m_setter(std::move(setter)) {}

PropertyImplBase::~PropertyImplBase() = default;

std::unique_ptr<PropertyImpl> makePropertyImpl(char const* name, std::uint32_t flags, char const* description,
                                               std::unique_ptr<Getter> getter, std::unique_ptr<Setter> setter) {
  return std::make_unique<PropertyImpl>(name, flags, description, std::move(getter), std::move(setter));
}

}  // namespace impl

namespace detail {
namespace {
std::atomic<std::size_t> stringDataTypeCalls{0};
}
// Relaxed order suffices because the counter guards no other data.
void initStringDataTypes() noexcept { stringDataTypeCalls.fetch_add(1, std::memory_order_relaxed); }
std::size_t initStringDataTypesCount() noexcept { return stringDataTypeCalls.load(std::memory_order_relaxed); }
}  // namespace detail

namespace basic {

namespace {

struct Bindings {
  std::mutex mutex;
  std::unordered_map<void const*, HostObject*> byPointer;
};

// Never destroyed: host objects may be released by exit handlers.
Bindings& bindings() {
  static Bindings* const registry = new Bindings();
  return *registry;
}

}  // namespace

qzArray_tag* BindingRegistry::announce(void const* pointer, InternedName className, bool& isNew) {
  isNew = false;
  if (pointer == nullptr) return omCreateZELTEmpty(className);
  Bindings& registry = bindings();
  {
    // Sharing happens under the lock, so remove and forget cannot drop the entry between lookup
    // and use. The scope ends before newObject, which therefore runs without the mutex.
    std::lock_guard lock(registry.mutex);
    auto const found = registry.byPointer.find(pointer);
    if (found != registry.byPointer.end()) return Host::shareObject(found->second);
  }
  qzArray_tag* array = Host::newObject(className, HostObject::Holding::Bound, const_cast<void*>(pointer));
  try {
    std::lock_guard lock(registry.mutex);
    registry.byPointer.emplace(pointer, array->objects.front());
  } catch (...) {
    // Unbound: destroying the array must not release the pointer's reference.
    Host::attach(array->objects.front(), className, HostObject::Holding::Nothing, nullptr);
    // Unwinding the try block has already released the mutex. That matters because destroying an
    // object may lead to forget, which takes the same non-recursive mutex.
    qzDestroyArray(array);
    throw;
  }
  isNew = true;
  return array;
}

void BindingRegistry::announceForConstructor(void* pointer, InternedName className, qzArray_tag* object,
                                             bool isHandle) {
  if (!object || object->kind != qzArray_tag::Kind::Objects || object->objects.empty()) raiseHostError("NoObject");
  HostObject* target = object->objects.front();
  if (pointer == nullptr) {
    // Without an instance the object gets its class but holds nothing, and the array's own class
    // name stays as it was.
    Host::attach(target, className, HostObject::Holding::Nothing, nullptr);
    return;
  }
  if (!isHandle) {
    Host::attach(target, className, HostObject::Holding::Value, pointer);
    object->className = className;
    return;
  }
  Bindings& registry = bindings();
  std::lock_guard lock(registry.mutex);
  // Checked first because emplace keeps an existing entry silently; the target would then be
  // attached while the table still named another object.
  if (registry.byPointer.count(pointer)) raiseHostError("AlreadyBound");
  registry.byPointer.emplace(pointer, target);
  Host::attach(target, className, HostObject::Holding::Bound, pointer);
  object->className = className;
}

// The copier writes over a fresh default instance, so the class must be registered, be a value
// class and supply such an instance.
qzArray_tag* BindingRegistry::announceCopy(void const* value, InternedName className, Copier copier) {
  COSClass* cls = COSClass::find(className);
  if (!cls || cls->info()->isHandleClass() || !copier) raiseHostError("NotAValueClass");
  void* instance = cls->info()->newDefaultInstance();
  if (!instance) raiseHostError("NoInstance");
  try {
    copier(instance, value);
    return Host::newObject(className, HostObject::Holding::Value, instance);
  } catch (...) {
    // Reached when the copier or newObject throws; the new instance is given back to its class
    // before the error goes on.
    cls->info()->releaseInstance(instance);
    throw;
  }
}

bool BindingRegistry::remove(void const* pointer) noexcept {
  Bindings& registry = bindings();
  std::lock_guard lock(registry.mutex);
  return registry.byPointer.erase(pointer) != 0;
}

bool BindingRegistry::isBound(void const* pointer) noexcept {
  Bindings& registry = bindings();
  std::lock_guard lock(registry.mutex);
  return registry.byPointer.count(pointer) != 0;
}

std::size_t BindingRegistry::count() noexcept {
  Bindings& registry = bindings();
  std::lock_guard lock(registry.mutex);
  return registry.byPointer.size();
}

void BindingRegistry::forget(HostObject const* object) noexcept {
  Bindings& registry = bindings();
  std::lock_guard lock(registry.mutex);
  // The table is keyed by address, so finding entries by object means a scan of the whole table.
  std::erase_if(registry.byPointer, [object](auto const& entry) { return entry.second == object; });
}

}  // namespace basic
}  // namespace zelt::factory
