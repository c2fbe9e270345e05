// The syntax metamodel's package singleton: builds and registers the packages dravik, lang,
// syntax and the classes Block, Graph, Network and Port once per process.
#pragma once

#include <string>

#include "platform/syntax/Export.h"
#include "platform/vx0/AbstractMetaPackage.h"

namespace dravik::lang::syntax {

class VX_SYNTAX_API MetaPackageDravik_lang_syntax : public vx::zero::meta::AbstractMetaPackage {
 public:
  // Builds on the first call (thread-safe; a failed build leaves nothing and is retried on the
  // next call). Locks the registry's recursive mutex for the build; never reaches into other
  // metamodels.
  static MetaPackageDravik_lang_syntax* getInstance();

  // The root URI: uriSchemaHost() + "/vx0/dravik_lang_syntax/19700101".
  static std::u16string rootUri();

  vx::zero::meta::Package package_root;
  vx::zero::meta::Package package_dravik;
  vx::zero::meta::Package package_dravik_lang;
  vx::zero::meta::Package package_dravik_lang_syntax;
  vx::zero::meta::Class class_Block;
  vx::zero::meta::Class class_Graph;
  vx::zero::meta::Class class_Network;
  vx::zero::meta::Class class_Port;

 private:
  MetaPackageDravik_lang_syntax();
  void initialize();
};

}  // namespace dravik::lang::syntax
