// The stand-in host's object system: interned names, zero-filled memory, arrays and objects,
// packages and classes, and the host's process-wide state.
#include "platform/zelt/Zelt.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/Except.h"
#include "platform/zelt/Factory.h"
#include "platform/zelt/QzError.h"

namespace zelt {

namespace {

// Everything the host keeps. Never destroyed: exit handlers of other libraries may still release
// host objects.
struct HostState {
  // Recursive because locked code calls back into functions that lock again: isKindOf holds it
  // while COSClass::find runs, which calls findClass and may log.
  std::recursive_mutex mutex;
  // Objects that some array still refers to. The set doesn't own them; releaseObjectReference
  // takes an object out and deletes it when its last array goes.
  std::unordered_set<HostObject*> objects;
  std::map<std::string, std::unique_ptr<COSPackage>> packages;
  // Each class borrows its description by raw pointer from the package that added it, so classes
  // must not outlive their packages.
  std::map<std::string, std::unique_ptr<COSClass>> classes;
  std::map<std::string, Host::FrameworkClass> frameworkClasses;
  std::vector<std::string> log;
  std::string failingCall;  // the next call whose log entry starts with this text raises
};

HostState& state() {
  static HostState* const host = new HostState();
  return *host;
}

struct InternTable {
  std::mutex mutex;
  std::unordered_set<std::string> texts;
  std::atomic<std::size_t> calls{0};
};

// The table is never destroyed because an InternedName is a bare pointer to a text inside it and
// may be read until the process ends.
InternTable& interns() {
  static InternTable* const table = new InternTable();
  return *table;
}

std::atomic<std::size_t> zeroAllocs{0};
std::atomic<std::size_t> zeroAllocFailAt{0};  // 0: never fail; else the call number that fails
std::atomic<std::size_t> utFrees{0};
std::atomic<bool> usingUsm{true};

}  // namespace

namespace internal {

// The call is counted before the empty test, so internCallCount also shows calls made with an
// empty text.
InternedName makeInterned(std::string text) {
  InternTable& table = interns();
  table.calls.fetch_add(1, std::memory_order_relaxed);
  if (text.empty()) return InternedName();
  std::lock_guard lock(table.mutex);
  // insert returns the existing element for a known text, so equal texts give equal pointers.
  // Elements of an unordered_set stay in place when it rehashes, which keeps earlier handles
  // valid.
  return InternedName(&*table.texts.insert(std::move(text)).first);
}

std::size_t internCallCount() noexcept { return interns().calls.load(std::memory_order_relaxed); }

}  // namespace internal

// Only successful calls are counted. The armed call returns null once and disarms itself, so the
// next call allocates normally.
void* zeroAlloc(std::size_t size) noexcept {
  std::size_t const failAt = zeroAllocFailAt.load();
  if (failAt != 0 && zeroAllocs.load() + 1 == failAt) {
    zeroAllocFailAt.store(0);
    return nullptr;
  }
  // A size of 0 asks for one byte, so that a null result can only mean failure.
  void* memory = std::calloc(1, size == 0 ? 1 : size);
  if (memory) zeroAllocs.fetch_add(1);
  return memory;
}

void failZeroAllocAfter(std::size_t successfulCalls) noexcept {
  // Stores the absolute number of the call to fail. With 10 successes so far and an argument of 2
  // it stores 13: two calls bring the count to 12, and the third sees 12 + 1 == 13 and returns
  // null.
  zeroAllocFailAt.store(zeroAllocs.load() + successfulCalls + 1);
}
void clearZeroAllocFailure() noexcept { zeroAllocFailAt.store(0); }
std::size_t zeroAllocCount() noexcept { return zeroAllocs.load(); }

void* ZeroFilled::operator new(std::size_t size) {
  void* memory = zeroAlloc(size);
  // A throwing operator new must not return null, because the new expression would go on to
  // construct the object there.
  if (!memory) throw foundation::core::except::bad_alloc();
  return memory;
}

// Deleting a description through its virtual destructor ends here, so utFreeCount also counts
// descriptions the host drops.
void ZeroFilled::operator delete(void* memory) noexcept { utFree(memory); }

void setZeltUsingUSMForTesting(bool answer) noexcept { usingUsm.store(answer); }

// --- objects --------------------------------------------------------------------------------

void* HostObject::query(InternedName className) const {
  if (className.isEmpty() || m_pointer == nullptr) return nullptr;
  switch (m_holding) {
    case Holding::Nothing:
      return nullptr;
    case Holding::Value:
      // A value answers only for its exact class; bound and framework objects also answer for
      // every ancestor that isKindOf finds.
      return className == m_class ? m_pointer : nullptr;
    case Holding::Bound:
    case Holding::Framework:
      return Host::isKindOf(m_class.text(), className.text()) ? m_pointer : nullptr;
  }
  return nullptr;
}

// Returns an array the caller must destroy, holding a new object with a count of one. If this
// raises, the host has not taken over `pointer`, and its release is left to the caller.
qzArray_tag* Host::newObject(InternedName className, HostObject::Holding holding, void* pointer) {
  // The host knows the class of every object it holds, loading its package on first use, so that
  // the class releases the object in the end.
  if (!className.isEmpty()) COSClass::find(className);
  auto array = std::make_unique<qzArray_tag>();
  array->className = className;
  // Room is made first, so that the push_back below cannot raise once the object is registered.
  array->objects.reserve(1);
  auto* object = new HostObject(className, holding, pointer);
  {
    std::lock_guard lock(state().mutex);
    try {
      state().objects.insert(object);
    } catch (...) {
      // HostObject's destructor is private, so a plain unique_ptr cannot guard the object; it is
      // deleted by hand when the insert raises.
      delete object;
      throw;
    }
  }
  object->m_arrays = 1;
  array->objects.push_back(object);
  return array.release();
}

qzArray_tag* Host::shareObject(HostObject* object) {
  auto array = std::make_unique<qzArray_tag>();
  array->className = object->className();
  // Reserving before the count goes up means nothing can raise between the increment and the
  // push_back, so the count always matches the arrays.
  array->objects.reserve(1);
  std::lock_guard lock(state().mutex);
  ++object->m_arrays;
  array->objects.push_back(object);
  return array.release();
}

// Changes the object in place, so every array sharing it sees the new pointer. The old pointer is
// overwritten without being released, and an array's own className stays as it was.
void Host::attach(HostObject* object, InternedName className, HostObject::Holding holding, void* pointer) {
  std::lock_guard lock(state().mutex);
  object->m_class = className;
  object->m_holding = holding;
  object->m_pointer = pointer;
}

void Host::registerFrameworkClass(std::string const& dottedName, FrameworkClass frameworkClass) {
  std::lock_guard lock(state().mutex);
  state().frameworkClasses[dottedName] = frameworkClass;
}

// Walks up the superclass chain by name, starting with the class itself. Host classes are tried
// before framework classes, so a chain may pass from one kind to the other. Asking for a
// superclass can define the class's members on the way.
bool Host::isKindOf(std::string const& className, std::string const& ancestor) {
  std::lock_guard lock(state().mutex);
  std::string current = className;
  // The limit of 64 steps ends the walk even if the superclass names form a circle.
  for (int depth = 0; depth < 64 && !current.empty(); ++depth) {
    if (current == ancestor) return true;
    // A class whose package was not yet initialised is looked up as a script would name it.
    if (COSClass* cls = COSClass::find(internal::makeInterned(current))) {
      current = cls->superclassName();
      continue;
    }
    auto const framework = state().frameworkClasses.find(current);
    if (framework == state().frameworkClasses.end()) return false;
    current = framework->second.superclass;
  }
  return false;
}

std::size_t Host::liveObjectCount() noexcept {
  std::lock_guard lock(state().mutex);
  return state().objects.size();
}

std::vector<std::string> Host::callLog() {
  std::lock_guard lock(state().mutex);
  return state().log;
}

void Host::clearCallLog() {
  std::lock_guard lock(state().mutex);
  state().log.clear();
}

void Host::log(std::string entry) {
  std::lock_guard lock(state().mutex);
  // rfind with position 0 is a starts-with test: the prefix "addClass" matches any entry that
  // begins with it. The prefix is cleared before raising, so it fires once, and the refused entry
  // is not recorded.
  if (!state().failingCall.empty() && entry.rfind(state().failingCall, 0) == 0) {
    state().failingCall.clear();
    raiseHostError("Injected");
  }
  state().log.push_back(std::move(entry));
}

void Host::failNextCall(std::string entryPrefix) {
  std::lock_guard lock(state().mutex);
  state().failingCall = std::move(entryPrefix);
}

// Classes go first because they point to descriptions that the packages delete. Pointers from
// findClass or findPackage are no longer valid afterwards.
void Host::reset() {
  std::lock_guard lock(state().mutex);
  state().classes.clear();
  state().packages.clear();
  state().log.clear();
}

void Host::releaseObjectReference(HostObject* object) noexcept {
  HostObject::Holding holding;
  void* pointer;
  std::string className;
  {
    std::lock_guard lock(state().mutex);
    // Only the call that drops the last reference goes on. What is needed later is copied under
    // the lock, and the lock is let go before any release code runs.
    if (--object->m_arrays > 0) return;
    state().objects.erase(object);
    holding = object->m_holding;
    pointer = object->m_pointer;
    className = object->m_class.text();
  }
  // The object has left the host; its class releases what it held (dropping the binding), then
  // any binding still naming the object is forgotten.
  if (holding != HostObject::Holding::Nothing && pointer != nullptr) {
    try {
      COSClass* cls = nullptr;
      Host::FrameworkClass framework;
      {
        std::lock_guard lock(state().mutex);
        // findClass does not initialise a package, so destroying an array never loads one;
        // newObject has already looked the class up.
        cls = findClass(className);
        if (!cls) {
          auto const found = state().frameworkClasses.find(className);
          if (found != state().frameworkClasses.end()) framework = found->second;
        }
      }
      // A host class comes first, then a framework class's hook. With neither, for example after a
      // reset, only the binding of the pointer is removed.
      if (cls) {
        cls->info()->releaseInstance(pointer);
      } else if (framework.release) {
        framework.release(pointer);
      } else {
        factory::basic::BindingRegistry::remove(pointer);
      }
    } catch (...) {
      // A release that raises cannot be reported from the destruction of an array.
    }
  }
  factory::basic::BindingRegistry::forget(object);
  delete object;
}

// --- packages and classes ------------------------------------------------------------------

COSPackageInfo::~COSPackageInfo() = default;
COSClassInfo::~COSClassInfo() = default;

ClassBuilder::~ClassBuilder() {
  for (auto* property : m_properties) delete property;
  for (auto* method : m_methods) delete method;
}

void ClassBuilder::setSuperclass(InternedName name, int a, int b, int c) {
  m_superclasses.push_back({name, a, b, c});
  m_order.push_back("super:" + name.text());
}

void ClassBuilder::addProperty(factory::impl::PropertyImplBase* property) {
  // Takes ownership at once, so the property is freed if making room or storing it raises. It is
  // let go only after m_properties holds it, since the destructor deletes what is in there.
  std::unique_ptr<factory::impl::PropertyImplBase> owned(property);
  if (!property) raiseHostError("NullMember");
  m_order.reserve(m_order.size() + 1);
  m_properties.push_back(property);
  owned.release();
  m_order.push_back("property:" + std::string(property->getName()));
}

void ClassBuilder::addMethod(factory::ZeltMethod* method) {
  // Same ownership steps as in addProperty: the method belongs to the local pointer until
  // m_methods holds it.
  std::unique_ptr<factory::ZeltMethod> owned(method);
  if (!method) raiseHostError("NullMember");
  m_order.reserve(m_order.size() + 1);
  m_methods.push_back(method);
  owned.release();
  m_order.push_back("method:" + std::string(method->getName()));
}

COSPackage* Host::findPackage(std::string const& dottedName) {
  std::lock_guard lock(state().mutex);
  auto const found = state().packages.find(dottedName);
  return found == state().packages.end() ? nullptr : found->second.get();
}

// Returns the package that is kept under the name, which may describe something other than `info`.
// A duplicate is destroyed on return, after the lock is released, because `package` is declared
// before the lock.
COSPackage* Host::createPackage(std::string dottedName, COSPackageInfo* info) {
  std::unique_ptr<COSPackageInfo> owned(info);
  std::unique_ptr<COSPackage> package(new COSPackage(dottedName, owned.release()));
  std::lock_guard lock(state().mutex);
  // The host keeps the first description of a name; a later one is taken over and dropped.
  auto [slot, inserted] = state().packages.try_emplace(dottedName);
  if (inserted) slot->second = std::move(package);
  return slot->second.get();
}

// Only borrows `info`; addClass keeps ownership. Registering a name again replaces the earlier
// class and its recorded members, so older pointers to that class become invalid.
COSClass* Host::registerClass(std::string dottedName, COSClassInfo* info) {
  std::unique_ptr<COSClass> cls(new COSClass(dottedName, info));
  std::lock_guard lock(state().mutex);
  auto& slot = state().classes[dottedName];
  slot = std::move(cls);
  return slot.get();
}

COSClass* Host::findClass(std::string const& dottedName) {
  std::lock_guard lock(state().mutex);
  auto const found = state().classes.find(dottedName);
  return found == state().classes.end() ? nullptr : found->second.get();
}

void COSPackage::addPackage(COSPackageInfo* info) {
  // Ownership is taken before the log call, which may raise an injected error; the description is
  // then freed here.
  std::unique_ptr<COSPackageInfo> owned(info);  // the host owns the description from here on
  if (!info) raiseHostError("NullPackage");
  std::string name = info->getName() ? info->getName() : "";
  Host::log("addPackage " + name);
  Host::createPackage(std::move(name), owned.release());
}

COSPackage* COSPackage::getPackage(InternedName dottedName) { return Host::findPackage(dottedName.text()); }

void COSPackage::addSubPackage(COSPackageInfo* info) {
  std::unique_ptr<COSPackageInfo> owned(info);  // the host owns the description from here on
  if (!info) raiseHostError("NullPackage");
  std::string const name = info->getName() ? info->getName() : "";
  Host::log("addSubPackage " + m_dottedName + " " + name);
  // The name is joined to the parent's: "c" added to package "a.b" becomes "a.b.c", the form that
  // find later splits.
  Host::createPackage(m_dottedName + "." + name, owned.release());
}

void COSPackage::addClass(COSClassInfo* info, int flag) {
  if (!info) raiseHostError("NullClass");
  std::unique_ptr<COSClassInfo> owned(info);  // the host owns the description from here on
  std::string const name = info->getName() ? info->getName() : "";
  Host::log("addClass " + m_dottedName + " " + name + " " + std::to_string(flag));
  // Room is made before the class is registered, so that storing the description afterwards cannot
  // raise and leave a registered class pointing to a freed one.
  m_classes.reserve(m_classes.size() + 1);
  Host::registerClass(m_dottedName + "." + name, info);
  m_classes.push_back({owned.release(), flag});
}

std::vector<COSPackage::AddedClass> const& COSPackage::classes() {
  if (!m_initialized) {
    // Set before the description runs, because initializePackage may look up a class of this same
    // package, and that lookup comes back here.
    m_initialized = true;
    Host::log("initializePackage " + m_dottedName);
    try {
      m_info->initializePackage(this);
    } catch (...) {
      // A description that raised is run again by the next call.
      m_initialized = false;
      throw;
    }
  }
  return m_classes;
}

COSClass* COSClass::getClass(InternedName dottedName, void*) {
  Host::log("getClass " + dottedName.text());
  return find(dottedName);
}

// Tries the registered classes first. Otherwise it cuts the name at the last dot: "a.b.C" gives
// package "a.b", whose initialisation may register the class, and then looks again. A name without
// a dot, or with an unknown package, gives null.
COSClass* COSClass::find(InternedName dottedName) {
  std::string const& name = dottedName.text();
  if (COSClass* found = Host::findClass(name)) return found;
  auto const dot = name.rfind('.');
  if (dot == std::string::npos) return nullptr;
  COSPackage* package = Host::findPackage(name.substr(0, dot));
  if (!package) return nullptr;
  package->classes();
  return Host::findClass(name);
}

ClassBuilder& COSClass::members() {
  if (!m_members) {
    // The builder is kept only once the description has finished. If defineClassMembers raises,
    // the partial builder and its members are destroyed, and the next call starts afresh.
    auto builder = std::make_unique<ClassBuilder>(m_info->getName() ? m_info->getName() : "");
    Host::log("defineClass " + m_dottedName);
    m_info->defineClassMembers(*builder);
    m_members = std::move(builder);
  }
  return *m_members;
}

// Only the first recorded superclass counts, so isKindOf follows a single line of ancestors.
std::string COSClass::superclassName() {
  auto const& supers = members().superclasses();
  return supers.empty() ? std::string() : supers.front().name.text();
}

COSPackage::~COSPackage() {
  // Descriptions are owned here, not by COSClass; the package's own description follows when
  // m_info is destroyed.
  for (AddedClass const& added : m_classes) delete added.info;
}

[[noreturn]] void raiseHostError(char const* key) { throw HostError(resource_core::makeMessageId("zelt", key, 0)); }

[[noreturn]] void raiseInvalidSelf() { raiseHostError("InvalidSelf"); }

}  // namespace zelt

using zelt::Host;
using zelt::HostObject;

void utFree(void* memory) noexcept {
  // Null is left out so that utFreeCount counts only real releases.
  if (!memory) return;
  zelt::utFrees.fetch_add(1);
  std::free(memory);
}

std::size_t utFreeCount() noexcept { return zelt::utFrees.load(); }

// Drops one reference per held object, which may run class release code, then deletes the field
// arrays, whose own destructors do the same for nested contents.
qzArray_tag::~qzArray_tag() {
  for (HostObject* object : objects) Host::releaseObjectReference(object);
  for (auto& element : fields)
    for (auto& [name, value] : element) delete value;
}

void qzArray_tag::_complete_opaque_dimensions() noexcept {
  // Counts every call, even when the dimensions were already fixed.
  ++completions;
  opaqueDimensions = false;
}

std::size_t qzArray_tag::elementCount() const noexcept {
  switch (kind) {
    case Kind::Objects:
      return objects.size();
    case Kind::Double:
    case Kind::Logical:
      return numbers.size();
    case Kind::Char:
      // A text counts as one element whatever its length: "abc" gives 1 and an empty text 0, so
      // qzIsEmpty is true for the latter.
      return chars.empty() ? 0 : 1;
    case Kind::Struct:
      return fields.size();
  }
  return 0;
}

void qzDestroyArray(qzArray_tag* array) noexcept { delete array; }
bool qzIsEmpty(qzArray_tag const* array) noexcept { return qzGetNumberOfElements(array) == 0; }
std::size_t qzGetNumberOfElements(qzArray_tag const* array) noexcept { return array ? array->elementCount() : 0; }
bool qzIsStruct(qzArray_tag const* array) noexcept { return array && array->kind == qzArray_tag::Kind::Struct; }

// The default kind is Objects, so the result is an object array with a class name and no elements.
// The caller owns it.
qzArray_tag* omCreateZELTEmpty(zelt::InternedName className) {
  auto* array = new qzArray_tag();
  array->className = className;
  return array;
}

// The element is borrowed: no reference is added, so it may be used only while some array still
// holds the object.
zelt::COSInterface* omGetArrayElement(qzArray_tag const* array, std::size_t index) noexcept {
  if (!array || array->kind != qzArray_tag::Kind::Objects || index >= array->objects.size()) return nullptr;
  return array->objects[index];
}

zelt::COSInterface* cosiGetArrayElement(qzArray_tag const* array, std::size_t index) noexcept {
  return omGetArrayElement(array, index);
}

bool omGetZeltUsingUSM() noexcept { return zelt::usingUsm.load(); }
