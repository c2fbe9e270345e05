// Build of the syntax metamodel in the meta registry, in one internal transaction.
#include "platform/syntax/MetaPackageDravik_lang_syntax.h"

#include <mutex>

#include "platform/syntax/SyntaxElements.h"
#include "platform/vx0/vx0.h"

namespace dravik::lang::syntax {

using namespace vx::zero;
using namespace vx::zero::meta;

// Builds the syntax metamodel once per process and keeps it in a singleton that is never deleted,
// so references to its packages and classes stay valid. The first request runs the constructor,
// which runs initialize: a chain of four nested packages, then one class for each entry of the
// class list, then the registration of the root and the commit. If the constructor throws, the
// static stays uninitialized.
MetaPackageDravik_lang_syntax* MetaPackageDravik_lang_syntax::getInstance() {
  static MetaPackageDravik_lang_syntax* const instance = new MetaPackageDravik_lang_syntax();
  return instance;
}

std::u16string MetaPackageDravik_lang_syntax::rootUri() {
  return uriSchemaHost() + u"/vx0/dravik_lang_syntax/19700101";
}

MetaPackageDravik_lang_syntax::MetaPackageDravik_lang_syntax() { initialize(); }

void MetaPackageDravik_lang_syntax::initialize() {
  MetaRegistry* registry = MetaRegistry::getInstance();
  std::lock_guard lock(registry->getMutex());
  Model model = registry->getModel();
  // Locals are destroyed in reverse order, so on an exception the open transaction ends while the
  // model is still thawed, and the registry's lock is released last.
  Model::Thawer thawer = registry->getFreezer().thaw();
  Transaction transaction = model->beginTransaction(true);

  std::u16string const root = rootUri();
  auto makePackage = [&](std::u16string const& name, std::u16string const& uri, Package const& parent) {
    // The UUID depends on the URI alone, so changing a URI changes the package's identity.
    Package package = Package::create(model, nameBasedUuid(toUtf8(uri)));
    package->setName(name);
    package->setUri(uri);
    // Only the root package is made with a null parent.
    if (parent) package->setParentPackage(parent);
    return package;
  };
  package_root = makePackage(u"", root, Package());
  package_dravik = makePackage(u"dravik", root + u"/dravik", package_root);
  package_dravik_lang = makePackage(u"lang", root + u"/dravik.lang", package_dravik);
  package_dravik_lang_syntax = makePackage(u"syntax", root + u"/dravik.lang.syntax", package_dravik_lang);

  // For "Block" the UUID and qualified name come from "dravik.lang.syntax.Block", and the
  // registered C++ name is "dravik::lang::syntax::Block".
  auto makeClass = [&](char const* name) {
    std::string const qualified = std::string("dravik.lang.syntax.") + name;
    Class cls = Class::create(model, nameBasedUuid(qualified), toUtf16(name), toUtf16(qualified), false);
    cls->setOwningPackage(package_dravik_lang_syntax);
    cls->setSuperclass(registry->getModelElementClass());
    registry->registerType(cls, nullptr, nullptr);
    registry->registerTypeNames(cls, std::string("dravik::lang::syntax::") + name, qualified, "");
    return cls;
  };
#define DRAVIK_LANG_SYNTAX_MAKE(Name) class_##Name = makeClass(#Name);
  DRAVIK_LANG_SYNTAX_CLASSES(DRAVIK_LANG_SYNTAX_MAKE)
#undef DRAVIK_LANG_SYNTAX_MAKE

  // Registered inside the transaction: a failing registration rolls the whole build back, so that
  // a later request can build it again.
  registry->registerRootPackage(package_root);
  transaction.commit(boost::none);
}

}  // namespace dravik::lang::syntax
