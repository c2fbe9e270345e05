// The script facade over the stand-in host.
#include "platform/zelt/Script.h"

#include <bit>
#include <cstring>
#include <memory>

namespace zelt::script {

namespace {

// Lets C++ code act as a script would: build host arrays, construct objects, call methods and
// access properties. Builders fill an array held by unique_ptr and release it into a Var only once
// it is complete. Calls and property access find their target by name, climbing the superclasses,
// and then hand over raw array pointers that the caller's Vars still own. Results come back as
// Vars, and failed lookups raise host errors.
std::unique_ptr<qzArray_tag> newArray(qzArray_tag::Kind kind) {
  auto array = std::make_unique<qzArray_tag>();
  array->kind = kind;
  return array;
}

// Numbers, text and struct fields are copied in depth, but objects are shared: the copy refers to
// the same HostObject with a reference of its own.
qzArray_tag* copyArray(qzArray_tag const* source) {
  auto copy = newArray(source->kind);
  copy->className = source->className;
  copy->numbers = source->numbers;
  copy->chars = source->chars;
  copy->opaqueDimensions = source->opaqueDimensions;
  for (auto const& element : source->fields) {
    copy->fields.emplace_back();
    for (auto const& [name, value] : element) copy->fields.back()[name] = copyArray(value);
  }
  for (HostObject* object : source->objects) {
    Var shared(Host::shareObject(object));
    // Pushing comes before clearing, so if the push throws, the temporary Var still holds the
    // reference and drops it.
    copy->objects.push_back(object);
    shared.get()->objects.clear();  // the reference moves to the copy
  }
  return copy.release();
}

// The result refers to thread-local storage that the next call on this thread overwrites, so
// callers copy it at once. An unknown class gives the same empty name as a class without a
// superclass, which ends their loops.
std::string const& superclassOf(std::string const& dottedClass) {
  static thread_local std::string name;
  COSClass* cls = COSClass::find(internal::makeInterned(dottedClass));
  name = cls ? cls->superclassName() : std::string();
  return name;
}

// Self becomes input 0 and the extras follow in order, so two extras make nrhs 3.
std::vector<qzArray_tag*> withSelf(Var const& self, std::vector<qzArray_tag*> const& extra) {
  std::vector<qzArray_tag*> inputs{self.get()};
  inputs.insert(inputs.end(), extra.begin(), extra.end());
  return inputs;
}

CallResult invoke(factory::ZeltMethod& method, std::vector<qzArray_tag*> const& inputs, int outputs) {
  CallResult result;
  // Slots start null, so one the method leaves unfilled comes back as a Var around null. With
  // outputs of 2 there are two slots; with 0 or less there are none and the method receives a null
  // plhs.
  std::vector<qzArray_tag*> slots(static_cast<std::size_t>(outputs > 0 ? outputs : 0), nullptr);
  result.nlhs = outputs;
  struct SlotGuard {
    std::vector<qzArray_tag*>& slots;
    // Frees outputs the method had already stored if it throws.
    ~SlotGuard() {
      for (auto* slot : slots) qzDestroyArray(slot);
    }
  } guard{slots};
  method.invoke(nullptr, result.nlhs, outputs > 0 ? slots.data() : nullptr, static_cast<int>(inputs.size()),
                inputs.data());
  // Each slot is nulled as its array moves into a Var; otherwise the guard would destroy the same
  // array again on return.
  for (auto*& slot : slots) result.outputs.emplace_back(std::exchange(slot, nullptr));
  // nlhs may differ from the number of outputs, since the method can change it while the slot
  // count stays fixed.
  return result;
}

}  // namespace

void* Var::query(std::string const& className) const {
  COSInterface* element = omGetArrayElement(m_array, 0);
  return element ? element->query(internal::makeInterned(className)) : nullptr;
}

HostObject* Var::object() const noexcept {
  return m_array && !m_array->objects.empty() ? m_array->objects.front() : nullptr;
}

Var number(double value) {
  auto array = newArray(qzArray_tag::Kind::Double);
  array->numbers.push_back(value);
  return Var(array.release());
}

Var logical(bool value) {
  auto array = newArray(qzArray_tag::Kind::Logical);
  array->numbers.push_back(value ? 1.0 : 0.0);
  return Var(array.release());
}

Var chars(std::string text) {
  auto array = newArray(qzArray_tag::Kind::Char);
  array->chars = std::move(text);
  return Var(array.release());
}

Var emptyArray() { return Var(newArray(qzArray_tag::Kind::Double).release()); }

Var structure(std::vector<Field> fields, std::size_t elements) {
  auto array = newArray(qzArray_tag::Kind::Struct);
  // Each element gets its own copies of the field values: two fields and three elements make six
  // copies. Zero elements give a struct array without any.
  for (std::size_t i = 0; i < elements; ++i) {
    array->fields.emplace_back();
    for (Field const& field : fields) {
      // A repeated field name keeps the last value; the earlier copy goes.
      qzArray_tag*& slot = array->fields.back()[field.name];
      qzDestroyArray(std::exchange(slot, nullptr));
      slot = copyArray(field.value);
    }
  }
  return Var(array.release());
}

// Takes only the first object of each source and raises NoObject if there is none. The first one
// names the class of the whole array; later classes are not compared with it.
Var objects(std::vector<Var const*> arrays) {
  auto array = newArray(qzArray_tag::Kind::Objects);
  for (Var const* source : arrays) {
    HostObject* object = source->object();
    if (!object) raiseHostError("NoObject");
    if (array->objects.empty()) array->className = object->className();
    Var shared(Host::shareObject(object));
    array->objects.push_back(object);
    shared.get()->objects.clear();
  }
  return Var(array.release());
}

Var share(Var const& object) { return Var(copyArray(object.get())); }

Var withOpenDimensions(Var source) {
  source.get()->opaqueDimensions = true;
  return source;
}

COSClass& classNamed(std::string const& dottedName) {
  COSClass* cls = COSClass::find(internal::makeInterned(dottedName));
  if (!cls) raiseHostError("UnknownClass");
  return *cls;
}

// Starts at the class itself, so its own method hides one of the same name higher up. The result
// points at the class's member and is not the caller's to delete.
factory::ZeltMethod* findMethod(std::string const& dottedClass, std::string const& name) {
  for (std::string current = dottedClass; !current.empty(); current = superclassOf(current)) {
    COSClass* cls = COSClass::find(internal::makeInterned(current));
    if (!cls) return nullptr;
    for (auto* method : cls->members().methods())
      if (name == method->getName()) return method;
  }
  return nullptr;
}

factory::impl::PropertyImplBase* findProperty(std::string const& dottedClass, std::string const& name) {
  for (std::string current = dottedClass; !current.empty(); current = superclassOf(current)) {
    COSClass* cls = COSClass::find(internal::makeInterned(current));
    if (!cls) return nullptr;
    for (auto* property : cls->members().properties())
      if (name == property->getName()) return property;
  }
  return nullptr;
}

Var construct(std::string const& dottedClass, std::vector<qzArray_tag*> const& inputs, bool withDefaultInstance) {
  COSClass& cls = classNamed(dottedClass);
  if (cls.info()->isAbstract()) raiseHostError("AbstractClass");
  factory::ZeltMethod* constructor = nullptr;
  // The constructor is the method that bears the class's own member name.
  for (auto* method : cls.members().methods())
    if (std::strcmp(method->getName(), cls.members().getName()) == 0) constructor = method;
  if (!constructor) raiseHostError("NoConstructor");
  InternedName const name = internal::makeInterned(dottedClass);
  Var object;
  // Handle classes start with nothing held, as their constructor is to bind the instance. Value
  // classes start with a default instance unless the caller opts out.
  if (cls.info()->isHandleClass() || !withDefaultInstance) {
    object = Var(Host::newObject(name, HostObject::Holding::Nothing, nullptr));
  } else {
    void* instance = cls.info()->newDefaultInstance();
    try {
      object = Var(Host::newObject(name, HostObject::Holding::Value, instance));
    } catch (...) {
      cls.info()->releaseInstance(instance);
      throw;
    }
  }
  int nlhs = 1;
  // The constructor receives the prepared object in output slot 0 and works on it in place. The
  // Var keeps ownership, so the object is released if the constructor throws.
  qzArray_tag* slots[1] = {object.get()};
  constructor->invoke(nullptr, nlhs, slots, static_cast<int>(inputs.size()), inputs.data());
  return object;
}

CallResult call(Var const& self, std::string const& method, std::vector<qzArray_tag*> const& extra, int outputs) {
  factory::ZeltMethod* found = findMethod(self.className(), method);
  if (!found) raiseHostError("UnknownMethod");
  return invoke(*found, withSelf(self, extra), outputs);
}

CallResult callStatic(std::string const& dottedClass, std::string const& method, int outputs) {
  return callRaw(dottedClass, method, {}, outputs);
}

CallResult callRaw(std::string const& dottedClass, std::string const& method, std::vector<qzArray_tag*> const& inputs,
                   int outputs) {
  factory::ZeltMethod* found = findMethod(dottedClass, method);
  if (!found) raiseHostError("UnknownMethod");
  return invoke(*found, inputs, outputs);
}

Var get(Var const& self, std::string const& property) {
  auto* found = findProperty(self.className(), property);
  if (!found) raiseHostError("UnknownProperty");
  factory::impl::Getter* getter = found->getGetter();
  COSInterface* element = omGetArrayElement(self.get(), 0);
  if (!element) raiseHostError("NoObject");
  factory::impl::ValueWord const word = getter->get(element);
  // The type name decides how to read the word: nonzero means true for a logical, a double travels
  // as its bit pattern, and anything else is an array pointer.
  std::string const type = getter->getTypeName();
  if (type == "logical scalar") return logical(word != 0);
  if (type == "double scalar") return number(std::bit_cast<double>(word));
  auto* returned = reinterpret_cast<qzArray_tag*>(static_cast<std::uintptr_t>(word));
  Var copy(returned ? copyArray(returned) : nullptr);
  // Released only after copying, because the getter's array may not outlive this call.
  getter->releaseValue(word);
  return copy;
}

void set(Var const& self, std::string const& property, Var const& value) {
  auto* found = findProperty(self.className(), property);
  if (!found) raiseHostError("UnknownProperty");
  factory::impl::Setter* setter = found->getSetter();
  if (!setter) raiseHostError("ReadOnlyProperty");
  COSInterface* element = omGetArrayElement(self.get(), 0);
  if (!element) raiseHostError("NoObject");
  std::string const type = setter->getTypeName();
  factory::impl::ValueWord word = 0;
  if (type == "logical scalar") {
    word = value.logical() ? 1 : 0;
  } else if (type == "double scalar") {
    // Passes the bits, not a converted integer: 2.5 travels as 0x4004000000000000.
    word = std::bit_cast<factory::impl::ValueWord>(value.number());
  } else {
    // The setter sees the caller's own array, which value still owns.
    word = static_cast<factory::impl::ValueWord>(reinterpret_cast<std::uintptr_t>(value.get()));
  }
  setter->set(element, word);
}

std::size_t liveObjects() noexcept { return Host::liveObjectCount(); }
std::size_t bindings() noexcept { return factory::basic::BindingRegistry::count(); }

}  // namespace zelt::script
