// Stand-in of the scripting host's object system: interned names, zero-filled memory released with
// utFree, host arrays and the host objects they hold, packages and class descriptions described
// lazily, the class builder that records a class's members, and the call log tests read.
//
// A host object lives as long as some array refers to it. When its last array is destroyed the
// host releases what it holds: a handle object through its class's instance release, a value
// object through its class's value release, a framework object through the release hook of its
// framework class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NeverDestroyed.h"
#include "platform/zelt/Export.h"

namespace zelt {

class COSPackage;
class COSInterface;
class COSClassInfo;
class COSPackageInfo;
class HostObject;

namespace internal {
struct VX_ZELT_API IdEmptyPolicy {};
}  // namespace internal

// A handle to a narrow text kept by the host for the life of the process. The null handle is the
// empty name. Two names are equal when they are the same interned text.
template <class Policy>
class COSInternedBase {
 public:
  COSInternedBase() noexcept = default;
  explicit COSInternedBase(std::string const* text) noexcept : m_text(text) {}

  bool isEmpty() const noexcept { return m_text == nullptr; }
  // The text; empty for the null handle.
  std::string const& text() const noexcept {
    static foundation::core::NeverDestroyed<std::string const> const none;  // as the texts, never destroyed
    return m_text ? *m_text : none.get();
  }
  friend bool operator==(COSInternedBase a, COSInternedBase b) noexcept { return a.m_text == b.m_text; }

 private:
  std::string const* m_text = nullptr;
};
using InternedName = COSInternedBase<internal::IdEmptyPolicy>;

namespace internal {
// The interned name of `text` (handed over); the same text always gives the same name. An empty
// text gives the null name. Thread-safe.
VX_ZELT_API InternedName makeInterned(std::string text);
// How many times makeInterned was called (tests check that empty names never reach the host).
VX_ZELT_API std::size_t internCallCount() noexcept;
}  // namespace internal

// --- zero-filled memory ---------------------------------------------------------------------

// Zero-filled memory for objects handed to the host; null when the allocation fails. Tests can make
// the n-th later call fail once.
VX_ZELT_API void* zeroAlloc(std::size_t size) noexcept;
VX_ZELT_API void failZeroAllocAfter(std::size_t successfulCalls) noexcept;  // fails call number successfulCalls+1
VX_ZELT_API void clearZeroAllocFailure() noexcept;
VX_ZELT_API std::size_t zeroAllocCount() noexcept;  // successful zero-filled allocations so far

}  // namespace zelt

// The utility library's release of memory that was allocated zero-filled and handed to the host.
VX_ZELT_API void utFree(void* memory) noexcept;
VX_ZELT_API std::size_t utFreeCount() noexcept;

// --- host arrays ------------------------------------------------------------------------------

// One host array: objects of one class, numbers, logicals, characters or a structure array.
struct VX_ZELT_API qzArray_tag {
  enum class Kind { Objects, Double, Logical, Char, Struct };

  Kind kind = Kind::Objects;
  zelt::InternedName className;                             // Objects: the class of the objects
  std::vector<zelt::HostObject*> objects;                   // Objects: each counts this array once
  std::vector<double> numbers;                              // Double and Logical (0 or 1)
  std::string chars;                                        // Char
  std::vector<std::map<std::string, qzArray_tag*>> fields;  // Struct: owned field arrays per element
  bool opaqueDimensions = false;                            // the host left the dimensions open
  int completions = 0;                                      // how often _complete_opaque_dimensions ran

  qzArray_tag() = default;
  qzArray_tag(qzArray_tag const&) = delete;
  qzArray_tag& operator=(qzArray_tag const&) = delete;
  ~qzArray_tag();

  // Fixes dimensions that the host left open; harmless when they are not.
  void _complete_opaque_dimensions() noexcept;
  std::size_t elementCount() const noexcept;
};

// Destroys an array (null ignored): each object it holds loses one reference.
VX_ZELT_API void qzDestroyArray(qzArray_tag* array) noexcept;
// True when the array has no elements.
VX_ZELT_API bool qzIsEmpty(qzArray_tag const* array) noexcept;
// The element count; 0 for null.
VX_ZELT_API std::size_t qzGetNumberOfElements(qzArray_tag const* array) noexcept;
// True for a structure array.
VX_ZELT_API bool qzIsStruct(qzArray_tag const* array) noexcept;
// A new empty array of the class (no object).
VX_ZELT_API qzArray_tag* omCreateZELTEmpty(zelt::InternedName className);
// Element `index` of an object array as a host interface; null when there is none.
VX_ZELT_API zelt::COSInterface* omGetArrayElement(qzArray_tag const* array, std::size_t index) noexcept;
// The same for an output array the host made for a call.
VX_ZELT_API zelt::COSInterface* cosiGetArrayElement(qzArray_tag const* array, std::size_t index) noexcept;
// Whether the host runs in its shared-memory mode: selects how the initialisation entry point
// registers (tests set the answer; the default is true).
VX_ZELT_API bool omGetZeltUsingUSM() noexcept;

namespace zelt {

VX_ZELT_API void setZeltUsingUSMForTesting(bool answer) noexcept;

// The host interface of one host object.
class VX_ZELT_API COSInterface {
 public:
  // The pointer the object holds for class `className` (its own class or an ancestor), or null.
  virtual void* query(InternedName className) const = 0;

 protected:
  ~COSInterface() = default;
};

// One host object: a class, and what it holds for that class. Created by the host only.
class VX_ZELT_API HostObject final : public COSInterface {
 public:
  enum class Holding { Nothing, Bound, Value, Framework };

  void* query(InternedName className) const override;

  InternedName className() const noexcept { return m_class; }
  Holding holding() const noexcept { return m_holding; }
  void* pointer() const noexcept { return m_pointer; }
  int arrayCount() const noexcept { return m_arrays; }

 private:
  friend struct ::qzArray_tag;
  friend class Host;
  HostObject(InternedName className, Holding holding, void* pointer) noexcept
      : m_class(className), m_holding(holding), m_pointer(pointer) {}
  ~HostObject() = default;

  InternedName m_class;
  Holding m_holding;
  void* m_pointer;
  int m_arrays = 0;
};

// --- packages and classes -----------------------------------------------------------------------

// Base of objects the host takes over that are allocated zero-filled and freed with utFree.
struct VX_ZELT_API ZeroFilled {
  // Raises foundation::core::except::bad_alloc() when the memory cannot be had.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory) noexcept;
};

// A package description that the host takes over.
class VX_ZELT_API COSPackageInfo : public ZeroFilled {
 public:
  virtual ~COSPackageInfo();
  virtual char const* getName() const = 0;
  virtual char const* getDescription() const { return nullptr; }
  virtual char const* getDetailedDescription() const { return nullptr; }
  virtual bool attemptToLoadSubPackage(InternedName) { return false; }
  virtual void throwErrorForDefinitionOfExistingName(InternedName) {}
  virtual bool attemptToLoadClass(InternedName) { return false; }
  virtual bool attemptToLoadFunction(InternedName) { return false; }
  virtual bool attemptToLoadType(InternedName) { return false; }
  virtual void* getMethodSelector() const { return nullptr; }
  // The host initialises the package (once) before it first answers for its classes.
  virtual void initializePackage(COSPackage* package) = 0;
  virtual bool isDestructible() const { return true; }
  virtual bool isLocked() const { return true; }
  virtual char const* getH1Line() const { return nullptr; }
  virtual char const* getHelpText() const { return nullptr; }
};

// What a class definition records (ZeltMethod and PropertyImplBase live in the class factory).
namespace factory {
class ZeltMethod;
namespace impl {
class PropertyImplBase;
}
}  // namespace factory

// The builder the host hands to a class description to learn its members; it owns what is added.
class VX_ZELT_API ClassBuilder {
 public:
  struct Superclass {
    InternedName name;
    int a = 0, b = 0, c = 0;
  };

  explicit ClassBuilder(std::string shortName) : m_shortName(std::move(shortName)) {}
  ~ClassBuilder();
  ClassBuilder(ClassBuilder const&) = delete;
  ClassBuilder& operator=(ClassBuilder const&) = delete;

  // The class's short name.
  char const* getName() const noexcept { return m_shortName.c_str(); }
  void setSuperclass(InternedName name, int a, int b, int c);
  void addProperty(factory::impl::PropertyImplBase* property);
  void addMethod(factory::ZeltMethod* method);

  std::vector<Superclass> const& superclasses() const noexcept { return m_superclasses; }
  std::vector<factory::impl::PropertyImplBase*> const& properties() const noexcept { return m_properties; }
  std::vector<factory::ZeltMethod*> const& methods() const noexcept { return m_methods; }
  // Member names in the order they were added: "super:<name>", "property:<name>", "method:<name>".
  std::vector<std::string> const& order() const noexcept { return m_order; }

 private:
  std::string m_shortName;
  std::vector<Superclass> m_superclasses;
  std::vector<factory::impl::PropertyImplBase*> m_properties;
  std::vector<factory::ZeltMethod*> m_methods;
  std::vector<std::string> m_order;
};

// A class description that the host takes over. Defaults are the host's own answers.
class VX_ZELT_API COSClassInfo : public ZeroFilled {
 public:
  virtual ~COSClassInfo();
  virtual char const* getName() const = 0;
  virtual char const* getDescription() const = 0;
  virtual char const* getDetailedDescription() const { return getDescription(); }
  virtual int getAccess() const { return 0; }
  virtual void defineClassMembers(ClassBuilder& builder) = 0;
  // The instance the host makes for a new object of the class, or null.
  virtual void* newDefaultInstance() { return nullptr; }
  // The host releases the instance of an object of the class.
  virtual void releaseInstance(void* instance) = 0;
  virtual void updateInstance(void*) {}
  virtual bool isUpdateInstanceAllowed() const { return true; }
  virtual bool isHidden() const { return false; }
  virtual bool isCompatibleInexactProperties() const { return false; }
  virtual bool isFullNameDisplayed() const { return false; }
  virtual bool isPropertyNameReservedByThisClass(InternedName) const { return false; }
  virtual bool canOtherClassContainThisClass() const { return true; }
  virtual bool canThisClassContainOtherClass() const { return true; }
  // True for classes whose objects are bindings to outside objects.
  virtual bool isHandleClass() const = 0;
  virtual bool isHandleCompatible() const { return false; }
  virtual bool isEnumeration() const { return false; }
  virtual int getConnectAccess() const { return 0; }
  virtual int getConnectivity() const { return 0; }
  virtual bool areChildrenSaved() const { return true; }
  virtual bool isAbstract() const { return false; }
  virtual bool useClassDefaultsOnLoad() const { return false; }
  virtual bool isSealed() const { return false; }
  virtual bool isPropertyTruncationAllowed() const { return false; }
  virtual bool isConstructedOnLoad() const { return true; }
  virtual bool arePropertiesCaseInsensitive() const { return false; }
  virtual bool isInstanceLeaf() const { return getConnectivity() == 0 || getConnectivity() == 2; }
  virtual bool isDestructible() const { return true; }
  virtual bool isLocked() const { return true; }
  virtual bool attemptToLoadProperty(InternedName) { return false; }
  virtual bool attemptToLoadMethod(InternedName) { return false; }
  virtual bool attemptToLoadEvent(InternedName) { return false; }
  virtual void instanceLoaded(void*) {}
  virtual bool customSave(void*) { return false; }
  virtual bool customLoad(void*) { return false; }
  virtual void* getModule() const { return nullptr; }
  virtual bool areClassFunctionsAllowed() const { return false; }
  virtual bool areExtensionMethodsAllowed() const { return false; }
  virtual bool usesRootRecords() const { return false; }
  virtual bool doEventsHaveSeparateNamespace() const { return false; }
  virtual bool doesInexactPropertyNameIssueWarning() const { return false; }
  virtual bool usesCustomChildrenList() const { return false; }
  virtual int getArrayNature() const { return 0; }
  virtual void getChildrenOfInstance(void*) {}
  virtual void classIsAbstract() {}
  virtual bool allowInstanceUpdates() const { return false; }
  virtual bool isIDConsistent() const { return false; }
};

// A package the host holds. Created by the host for each description it is given.
class VX_ZELT_API COSPackage {
 public:
  // Adds a top-level package and takes the description over.
  static void addPackage(COSPackageInfo* info);
  // The package of a dotted name, or null.
  static COSPackage* getPackage(InternedName dottedName);

  // Adds a sub-package and takes the description over.
  void addSubPackage(COSPackageInfo* info);
  // Adds a class description and takes it over; `flag` is recorded as given.
  void addClass(COSClassInfo* info, int flag);

  ~COSPackage();
  COSPackage(COSPackage const&) = delete;
  COSPackage& operator=(COSPackage const&) = delete;

  std::string const& dottedName() const noexcept { return m_dottedName; }
  COSPackageInfo* info() const noexcept { return m_info.get(); }
  struct AddedClass {
    COSClassInfo* info;
    int flag;
  };
  // The classes added so far; initialises the package first when it was not yet.
  std::vector<AddedClass> const& classes();

 private:
  friend class Host;
  struct InfoDeleter {
    void operator()(COSPackageInfo* p) const noexcept { delete p; }
  };
  COSPackage(std::string dottedName, COSPackageInfo* info) : m_dottedName(std::move(dottedName)), m_info(info) {}

  std::string m_dottedName;
  std::unique_ptr<COSPackageInfo, InfoDeleter> m_info;
  std::vector<AddedClass> m_classes;
  bool m_initialized = false;
};

// A class the host knows, found by its dotted name.
class VX_ZELT_API COSClass {
 public:
  // The class of a dotted name (initialising its package first), or null. `function` is a host
  // function handle, unused here.
  static COSClass* getClass(InternedName dottedName, void* function = nullptr);
  // The same without an entry in the call log (the host's own lookups).
  static COSClass* find(InternedName dottedName);

  std::string const& dottedName() const noexcept { return m_dottedName; }
  COSClassInfo* info() const noexcept { return m_info; }
  // The members; the host asks the description to define them on first use.
  ClassBuilder& members();
  // The dotted name of the superclass (empty when none), the class defined first.
  std::string superclassName();

 private:
  friend class Host;
  COSClass(std::string dottedName, COSClassInfo* info) : m_dottedName(std::move(dottedName)), m_info(info) {}

  std::string m_dottedName;
  COSClassInfo* m_info;
  std::unique_ptr<ClassBuilder> m_members;
};

// The host itself: the objects it keeps, the framework classes that the framework's scripting
// layer registers, the call log, and a reset for tests.
class VX_ZELT_API Host {
 public:
  // A class whose objects the framework's scripting layer binds (models, meta classes,
  // collections): its superclass and what releasing one of its objects does with the pointer.
  struct FrameworkClass {
    std::string superclass;
    void (*release)(void* pointer) = nullptr;
  };
  static void registerFrameworkClass(std::string const& dottedName, FrameworkClass frameworkClass);

  // New host objects, each in a new one-element array of the object's class.
  static qzArray_tag* newObject(InternedName className, HostObject::Holding holding, void* pointer);
  // A new array holding the same object again (counted once more).
  static qzArray_tag* shareObject(HostObject* object);
  // Lets an object of the array hold `pointer` (bound) under a class; used by constructors.
  static void attach(HostObject* object, InternedName className, HostObject::Holding holding, void* pointer);

  // True when `ancestor` is the class `className` or one of its superclasses.
  static bool isKindOf(std::string const& className, std::string const& ancestor);

  static std::size_t liveObjectCount() noexcept;
  // Host calls in order: "getClass <name>", "addPackage <name>", "addSubPackage <parent> <name>",
  // "addClass <package> <name> <flag>", "initializePackage <name>", "defineClass <name>".
  static std::vector<std::string> callLog();
  static void clearCallLog();
  // Test hook: the next host call whose log entry starts with `entryPrefix` raises the host
  // error "Injected" (after the host took over what the call hands it).
  static void failNextCall(std::string entryPrefix);

  // Destroys every package, description and class (through their deleting destructors). Objects
  // still alive stay alive; framework classes stay registered.
  static void reset();

  // Internal: called by the array and package code.
  static void releaseObjectReference(HostObject* object) noexcept;
  static void log(std::string entry);
  static COSPackage* findPackage(std::string const& dottedName);
  static COSPackage* createPackage(std::string dottedName, COSPackageInfo* info);
  static COSClass* registerClass(std::string dottedName, COSClassInfo* info);
  static COSClass* findClass(std::string const& dottedName);
};

// Raises the host's own error for an unusable self (catalog "zelt", key "InvalidSelf").
[[noreturn]] VX_ZELT_API void raiseInvalidSelf();
// Raises the host's own error for a call it refuses (catalog "zelt", the key given).
[[noreturn]] VX_ZELT_API void raiseHostError(char const* key);

}  // namespace zelt
