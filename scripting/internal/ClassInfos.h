// The class-description templates the bridge describes its classes with: ZeltFactoryClassInfo
// (the two names), HandleClassInfo (classes whose objects are bindings to elements),
// NonHandleClassInfo (value classes owning one value), and VX0WrapperInfo, the element template
// whose instance release drops the element reference its binding holds.
#pragma once

#include <memory>
#include <string>

#include "platform/vx0/vx0.h"
#include "platform/zelt/Factory.h"
#include "platform/zelt/Zelt.h"

namespace zelt::factory {

class ZeltFactoryClassInfo : public COSClassInfo {
 public:
  char const* getName() const override { return m_name.c_str(); }
  char const* getDescription() const override { return m_description.c_str(); }
  char const* getDetailedDescription() const override { return getDescription(); }

  // Stores the short name and the dotted host name.
  void setNames(char const* name, char const* description) {
    m_name = name;
    m_description = description;
  }

 private:
  std::string m_name;
  std::string m_description;
};

template <class X, bool HasDefaultInstance>
class HandleClassInfo : public ZeltFactoryClassInfo {
 public:
  bool isHandleClass() const override { return true; }
  void* newDefaultInstance() override { return nullptr; }
  // The host's own release of a handle object: the binding goes, nothing else.
  void releaseInstance(void* instance) override { basic::BindingRegistry::remove(instance); }
};

template <class T, class Instance>
class NonHandleClassInfo : public ZeltFactoryClassInfo {
 public:
  bool isHandleClass() const override { return false; }
  void* newDefaultInstance() override { return newDefaultValueInstance(); }
  void releaseInstance(void* instance) override { deleteValueInstance(instance); }

  // A new instance with every field 0.
  virtual Instance* newDefaultValueInstance() { return new Instance{}; }
  virtual void deleteValueInstance(void* instance) { delete static_cast<Instance*>(instance); }
};

// Adds a new description of class Info, named `name` with the dotted host name `description`, to
// the package being initialised. Nothing is looked up first: every call adds a new description.
template <class Info>
void addClassInfo(COSPackage* package, char const* name, char const* description) {
  std::unique_ptr<Info> info(new Info());  // zero-filled; a failed allocation raises bad_alloc
  info->setNames(name, description);
  package->addClass(info.release(), 2);
}

}  // namespace zelt::factory

namespace vx::zero::qi {

// Class description of element class X. Host objects of X are bound to the element's
// implementation (as a ModelElementImpl pointer); the binding holds one element reference, which
// the release of the object drops together with the binding.
template <class X>
class VX0WrapperInfo : public zelt::factory::HandleClassInfo<X, false> {
 public:
  void releaseInstance(void* instance) override { releaseHandleInstance(instance); }

  virtual void releaseHandleInstance(void* instance) {
    bool const removed = zelt::factory::basic::BindingRegistry::remove(instance);
    if (instance != nullptr && removed) static_cast<ModelElementImpl*>(instance)->removeRef();
  }

  // The template's own definition offers only "destroy"; every element wrapper replaces it.
  void defineClassMembers(zelt::ClassBuilder& builder) override { defineDestroyMethod(builder); }

 protected:
  using DestroyTarget = void (*)(X const&);

  void defineDestroyMethod(zelt::ClassBuilder& builder) {
    zelt::factory::detail::initStringDataTypes();
    auto* method = new zelt::factory::impl::MethodImpl<DestroyTarget>(
        "destroy", zelt::factory::MethodAttributes(0x1000), "", &invokeDestroy, &destroyElementHandle, 1);
    std::unique_ptr<zelt::factory::ZeltMethod> owned(method);
    method->setSignature(zelt::factory::impl::Invoker::createSignature(
        "", "void", nullptr, X::metaClass()->getQualifiedNameNarrow().c_str()));
    builder.addMethod(owned.release());
  }

  static void destroyElementHandle(X const& element) {
    if (element && element.get()) element->destroy();
  }

  static void invokeDestroy(void*, int&, qzArray_tag**, int nrhs, qzArray_tag* const* prhs, DestroyTarget target) {
    X self;
    if (nrhs >= 1 && prhs) {
      zelt::COSInterface* object = omGetArrayElement(prhs[0], 0);
      void* pointer =
          object ? object->query(zelt::internal::makeInterned(X::metaClass()->getQualifiedNameNarrow())) : nullptr;
      if (pointer) self = X(dynamic_cast<typename X::Impl*>(static_cast<ModelElementImpl*>(pointer)));
    }
    zelt::factory::impl::validateSelfPointer(self);
    target(self);
  }
};

}  // namespace vx::zero::qi
