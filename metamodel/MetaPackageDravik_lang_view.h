// The package singleton of the dravik.lang.view metamodel: it builds the metamodel's packages,
// classes, datatypes and properties in the framework's meta registry on first request, wires and
// registers them, and keeps one counted handle to every meta object it created for the life of
// the process. The rest of the library tells meta objects apart by identity with these members.
#pragma once

#include <stdexcept>

#include "metamodel/Export.h"
#include "platform/vx0/AbstractMetaPackage.h"

namespace dravik::lang::view {}  // namespace dravik::lang::view

// The 55 meta-object members, in declaration order: X(handle type, member name).
// The root package and the packages dravik, lang and view; each class of view followed by its own
// properties; the package geometry with its datatypes and their fields; the package style with
// Color and its fields, then Style and its properties.
#define DRAVIK_LANG_VIEW_META_MEMBERS(X)            \
  X(Package, package_root)                          \
  X(Package, package_dravik)                        \
  X(Package, package_dravik_lang)                   \
  X(Package, package_dravik_lang_view)              \
  X(Class, class_BlockView)                         \
  X(Property, property_BlockView_Rect)              \
  X(Property, property_BlockView_Mirror)            \
  X(Property, property_BlockView_Rotation)          \
  X(Property, property_BlockView_Style)             \
  X(Property, property_BlockView_PortViews)         \
  X(Property, property_BlockView_GraphView)         \
  X(Property, property_BlockView_Block)             \
  X(Class, class_Connectible)                       \
  X(Property, property_Connectible_Location)        \
  X(Class, class_GraphView)                         \
  X(Property, property_GraphView_BlockViews)        \
  X(Property, property_GraphView_NetworkViews)      \
  X(Property, property_GraphView_Graph)             \
  X(Class, class_JunctionView)                      \
  X(Property, property_JunctionView_SegmentViews)   \
  X(Class, class_NetworkView)                       \
  X(Property, property_NetworkView_SegmentViews)    \
  X(Property, property_NetworkView_SegmentEndViews) \
  X(Property, property_NetworkView_Network)         \
  X(Property, property_NetworkView_GraphView)       \
  X(Class, class_PortView)                          \
  X(Property, property_PortView_Port)               \
  X(Property, property_PortView_BlockView)          \
  X(Property, property_PortView_SegmentView)        \
  X(Class, class_SegmentEndView)                    \
  X(Class, class_SegmentView)                       \
  X(Property, property_SegmentView_Waypoints)       \
  X(Property, property_SegmentView_NetworkView)     \
  X(Property, property_SegmentView_Connectibles)    \
  X(Class, class_TerminatorView)                    \
  X(Property, property_TerminatorView_SegmentView)  \
  X(Package, package_dravik_lang_view_geometry)     \
  X(DataType, datatype_Point2D)                     \
  X(Property, property_Point2D_X)                   \
  X(Property, property_Point2D_Y)                   \
  X(DataType, datatype_Rect2D)                      \
  X(Property, property_Rect2D_Location)             \
  X(Property, property_Rect2D_Size)                 \
  X(DataType, datatype_Size)                        \
  X(Property, property_Size_Width)                  \
  X(Property, property_Size_Height)                 \
  X(Package, package_dravik_lang_view_style)        \
  X(DataType, datatype_Color)                       \
  X(Property, property_Color_Red)                   \
  X(Property, property_Color_Green)                 \
  X(Property, property_Color_Blue)                  \
  X(Property, property_Color_Alpha)                 \
  X(Class, class_Style)                             \
  X(Property, property_Style_Foreground)            \
  X(Property, property_Style_Background)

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

#define DRAVIK_LANG_VIEW_DECLARE_MEMBER(handleType, name) vx::zero::meta::handleType name;
  DRAVIK_LANG_VIEW_META_MEMBERS(DRAVIK_LANG_VIEW_DECLARE_MEMBER)
#undef DRAVIK_LANG_VIEW_DECLARE_MEMBER

 private:
  // Leaves every member null, then builds; run only by getInstance().
  MetaPackageDravik_lang_view();
};
