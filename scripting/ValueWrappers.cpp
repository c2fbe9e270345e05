// The value-class descriptions: registration, class definition and constructor.
#include "scripting/ValueWrappers.h"

#include <cstring>
#include <memory>

#include "scripting/HostNames.h"

namespace vx::zero::qi {

namespace {

template <class T>
struct ValueClassNames;

#define DRAVIK_VIEW_VALUE_WRAPPER(Namespace, Type, Description) \
  template <>                                                   \
  struct ValueClassNames<Namespace::Type> {                     \
    static constexpr char const* name = #Type;                  \
    static constexpr char const* description = Description;     \
    using Wrapper = Namespace::qi::Type##Wrapper;               \
  };
#include "scripting/ValueWrappers.def"

}  // namespace

template <class T>
void ValueWrapper<T>::defineClassMembers(zelt::ClassBuilder& builder) {
  zelt::factory::detail::initStringDataTypes();
  auto constructor = std::make_unique<zelt::factory::impl::ZeltConstructor>(
      builder.getName(), zelt::factory::MethodAttributes(0), "", &invokeValueConstruct);
  constructor->setSignature(zelt::factory::impl::Invoker::createSignature("", ValueClassNames<T>::description));
  builder.addMethod(constructor.release());
}

template <class T>
void ValueWrapper<T>::invokeValueConstruct(void*, int& nlhs, qzArray_tag** plhs, int, qzArray_tag* const*) {
  if (plhs == nullptr || plhs[0] == nullptr) zelt::raiseHostError("NoOutput");
  zelt::InternedName const name = ::qi::makeInternedName(ValueClassNames<T>::description);
  zelt::COSInterface* object = cosiGetArrayElement(plhs[0], 0);
  T* existing = object ? static_cast<T*>(object->query(name)) : nullptr;
  if (existing) {
    *existing = T{};
    zelt::factory::basic::BindingRegistry::announceForConstructor(existing, name, plhs[0], false);
  } else {
    // Owned here until the host object holds it, so that a refused announcement leaks nothing.
    auto fresh = std::make_unique<T>();
    zelt::factory::basic::BindingRegistry::announceForConstructor(fresh.get(), name, plhs[0], false);
    fresh.release();
  }
  if (nlhs == 0) nlhs = 1;
}

template <class T>
void ValueWrapper<T>::registerWrapperClass(zelt::COSPackage* package) {
  zelt::factory::addClassInfo<typename ValueClassNames<T>::Wrapper>(package, ValueClassNames<T>::name,
                                                                  ValueClassNames<T>::description);
}

#define DRAVIK_VIEW_VALUE_WRAPPER(Namespace, Type, Description) template class ValueWrapper<Namespace::Type>;
#include "scripting/ValueWrappers.def"

}  // namespace vx::zero::qi
