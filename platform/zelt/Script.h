// A small script-like facade over the stand-in host, for tests and demos: values a script would
// write (numbers, logicals, texts, structures, objects), constructing a class, calling a method or
// a static method, reading and writing a property, and counting what is still alive. Every array
// the facade hands out is held by a Var, which destroys it when it goes, as a script variable that
// goes out of scope would.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/zelt/Export.h"
#include "platform/zelt/Factory.h"
#include "platform/zelt/Zelt.h"

namespace zelt::script {

// Owns one host array.
class VX_ZELT_API Var {
 public:
  Var() noexcept = default;
  explicit Var(qzArray_tag* array) noexcept : m_array(array) {}
  Var(Var&& other) noexcept : m_array(std::exchange(other.m_array, nullptr)) {}
  Var& operator=(Var&& other) noexcept {
    if (this != &other) {
      qzDestroyArray(m_array);
      m_array = std::exchange(other.m_array, nullptr);
    }
    return *this;
  }
  Var(Var const&) = delete;
  Var& operator=(Var const&) = delete;
  ~Var() { qzDestroyArray(m_array); }

  qzArray_tag* get() const noexcept { return m_array; }
  qzArray_tag* release() noexcept { return std::exchange(m_array, nullptr); }
  explicit operator bool() const noexcept { return m_array != nullptr; }

  std::size_t count() const noexcept { return qzGetNumberOfElements(m_array); }
  // The class of an object array ("" otherwise).
  std::string className() const { return m_array ? m_array->className.text() : std::string(); }
  // What element 0 holds for `className` (the host interface's query), or null.
  void* query(std::string const& className) const;
  // Element 0's host object, or null.
  HostObject* object() const noexcept;
  double number() const noexcept { return m_array && !m_array->numbers.empty() ? m_array->numbers.front() : 0.0; }
  bool logical() const noexcept { return number() != 0.0; }

 private:
  qzArray_tag* m_array = nullptr;
};

// Values a script writes.
VX_ZELT_API Var number(double value);
VX_ZELT_API Var logical(bool value);
VX_ZELT_API Var chars(std::string text);
VX_ZELT_API Var emptyArray();
// A structure array of `elements` elements, each with the given fields (the arrays are copied
// into every element).
struct VX_ZELT_API Field {
  std::string name;
  qzArray_tag const* value;
};
VX_ZELT_API Var structure(std::vector<Field> fields, std::size_t elements = 1);
// A new array holding element 0 of each given array, in order (the objects are shared).
VX_ZELT_API Var objects(std::vector<Var const*> arrays);
// A new array holding the same object again.
VX_ZELT_API Var share(Var const& object);
// A copy of the array with its dimensions left open.
VX_ZELT_API Var withOpenDimensions(Var source);

// The class, refusing unknown ones (host error "UnknownClass").
VX_ZELT_API COSClass& classNamed(std::string const& dottedName);
// A method of a class or its ancestors, or null.
VX_ZELT_API factory::ZeltMethod* findMethod(std::string const& dottedClass, std::string const& name);
// A property of a class or its ancestors, or null.
VX_ZELT_API factory::impl::PropertyImplBase* findProperty(std::string const& dottedClass, std::string const& name);

// Constructs an object of the class: the host makes the object (with the class's default
// instance unless `withDefaultInstance` is false), then calls the class's constructor with the
// inputs. Abstract classes and classes without a constructor are refused (host errors).
VX_ZELT_API Var construct(std::string const& dottedClass, std::vector<qzArray_tag*> const& inputs,
                          bool withDefaultInstance = true);
// Calls a method of the object's class with the object as first input and the extra inputs.
// `outputs` 0 passes no output slots. Returns the outputs the method set.
struct VX_ZELT_API CallResult {
  int nlhs = 0;
  std::vector<Var> outputs;
};
VX_ZELT_API CallResult call(Var const& self, std::string const& method, std::vector<qzArray_tag*> const& extra = {},
                            int outputs = 1);
// Calls a static method of a class (no inputs).
VX_ZELT_API CallResult callStatic(std::string const& dottedClass, std::string const& method, int outputs = 1);
// Calls a method with exactly the given inputs (the first is not necessarily an object).
VX_ZELT_API CallResult callRaw(std::string const& dottedClass, std::string const& method,
                               std::vector<qzArray_tag*> const& inputs, int outputs = 1);

// Reads a property: a logical or a double as a one-element array, anything else as the array the
// getter returned (copied, after which the getter releases its own).
VX_ZELT_API Var get(Var const& self, std::string const& property);
// Writes a property; a property without a setter is refused (host error "ReadOnlyProperty").
VX_ZELT_API void set(Var const& self, std::string const& property, Var const& value);

VX_ZELT_API std::size_t liveObjects() noexcept;
VX_ZELT_API std::size_t bindings() noexcept;

}  // namespace zelt::script
