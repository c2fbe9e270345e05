// The package singleton of the dravik.lang.view metamodel: it builds the metamodel's packages,
// classes, datatypes and properties in the framework's meta registry on first request, wires and
// registers them, and keeps one counted handle to every meta object it created for the life of
// the process. The rest of the library tells meta objects apart by identity with these members.
#pragma once

#include <stdexcept>

#include "metamodel/Export.h"
#include "platform/vx0/AbstractMetaPackage.h"

namespace dravik::lang::view {}  // namespace dravik::lang::view

class DRAVIK_VIEW_API MetaPackageDravik_lang_view : public vx::zero::meta::AbstractMetaPackage {
 public:
  // The process-wide singleton. The first call builds and registers the metamodel (the syntax
  // package first); a failed build propagates its exception, leaves no singleton behind and the
  // next call builds again. Never returns null; the object is never deleted.
  static MetaPackageDravik_lang_view* getInstance();

  MetaPackageDravik_lang_view(MetaPackageDravik_lang_view const&) = delete;
  MetaPackageDravik_lang_view& operator=(MetaPackageDravik_lang_view const&) = delete;

  // Builds the metamodel into the members and registers its root package.
  void initialize();

  // Create the meta objects of one package (names, UUIDs, flags, defaults, indexes).
  void instantiate_dravik(vx::zero::meta::MetaRegistry* registry);
  void instantiate_dravik_lang(vx::zero::meta::MetaRegistry* registry);
  void instantiate_dravik_lang_view(vx::zero::meta::MetaRegistry* registry);
  void instantiate_dravik_lang_view_geometry(vx::zero::meta::MetaRegistry* registry);
  void instantiate_dravik_lang_view_style(vx::zero::meta::MetaRegistry* registry);

  // Wire the meta objects of one package (parents, owners, superclasses, types, opposites) and
  // register its types with their names, factories and serializers.
  void weave_dravik(vx::zero::meta::MetaRegistry* registry, vx::zero::meta::PropertySerializerRegistry* serializers);
  void weave_dravik_lang(vx::zero::meta::MetaRegistry* registry,
                         vx::zero::meta::PropertySerializerRegistry* serializers);
  void weave_dravik_lang_view(vx::zero::meta::MetaRegistry* registry,
                              vx::zero::meta::PropertySerializerRegistry* serializers);
  void weave_dravik_lang_view_geometry(vx::zero::meta::MetaRegistry* registry,
                                       vx::zero::meta::PropertySerializerRegistry* serializers);
  void weave_dravik_lang_view_style(vx::zero::meta::MetaRegistry* registry,
                                    vx::zero::meta::PropertySerializerRegistry* serializers);

  // The 55 meta-object members, in the order of metamodel/ViewMetamodel.def: the root package and
  // the packages dravik, lang and view; each class of view followed by its own properties; the
  // package geometry with its datatypes and their fields; the package style with Color and its
  // fields, then Style and its properties.
#define DRAVIK_VIEW_META_MEMBER(HandleType, member) vx::zero::meta::HandleType member;
#include "metamodel/ViewMetamodel.def"

 private:
  // Leaves every member null, then builds; run only by getInstance().
  MetaPackageDravik_lang_view();
};
