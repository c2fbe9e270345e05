// The collection and builder factories that the metamodel build registers with each of its types.
// The metamodel declares them here and the layers above define them: the element classes their
// collection and builder factories, the value types' collections theirs; the linker joins them in
// the library. A definition that disagrees with its declaration here fails to compile, since each
// defining source sees this header.
#pragma once

#include <memory>
#include <string_view>

#include "metamodel/Export.h"
#include "platform/vx0/Builder.h"
#include "platform/vx0/MetaRegistry.h"

// The factories' signatures.
#define DRAVIK_VIEW_COLLECTION_FACTORY(factory)                                   \
  vx::zero::AbstractOwnedCollection* factory(vx::zero::ModelElement const& owner, \
                                             vx::zero::meta::Property const& property)
#define DRAVIK_VIEW_BUILDER_FACTORY(factory) \
  std::unique_ptr<vx::zero::ModelElement::Builder> factory(vx::zero::Model const& model)

// One row per type: BUILT(namespace, qualified name, collection factory, builder factory) for a
// concrete class, UNBUILT(namespace, qualified name, collection factory) for an abstract class or a
// datatype, which have no builder.
#define DRAVIK_VIEW_TYPE_FACTORIES(BUILT, UNBUILT)                                                                    \
  BUILT(dravik::lang::view, "dravik.lang.view.BlockView", createBlockViewCollection, createBlockViewBuilder)          \
  UNBUILT(dravik::lang::view, "dravik.lang.view.Connectible", createConnectibleCollection)                            \
  BUILT(dravik::lang::view, "dravik.lang.view.GraphView", createGraphViewCollection, createGraphViewBuilder)          \
  BUILT(dravik::lang::view, "dravik.lang.view.JunctionView", createJunctionViewCollection, createJunctionViewBuilder) \
  BUILT(dravik::lang::view, "dravik.lang.view.NetworkView", createNetworkViewCollection, createNetworkViewBuilder)    \
  BUILT(dravik::lang::view, "dravik.lang.view.PortView", createPortViewCollection, createPortViewBuilder)             \
  UNBUILT(dravik::lang::view, "dravik.lang.view.SegmentEndView", createSegmentEndViewCollection)                      \
  BUILT(dravik::lang::view, "dravik.lang.view.SegmentView", createSegmentViewCollection, createSegmentViewBuilder)    \
  BUILT(dravik::lang::view, "dravik.lang.view.TerminatorView", createTerminatorViewCollection,                        \
        createTerminatorViewBuilder)                                                                                  \
  UNBUILT(dravik::lang::view, "dravik.lang.view.geometry.Point2D", createPoint2DCollection)                           \
  UNBUILT(dravik::lang::view, "dravik.lang.view.geometry.Rect2D", createRect2DCollection)                             \
  UNBUILT(dravik::lang::view, "dravik.lang.view.geometry.Size", createSizeCollection)                                 \
  UNBUILT(dravik::lang::view, "dravik.lang.view.style.Color", createColorCollection)                                  \
  BUILT(dravik::lang::view::style, "dravik.lang.view.style.Style", createStyleCollection, createStyleBuilder)

#define DRAVIK_VIEW_DECLARE_UNBUILT(Namespace, qualifiedName, collection) \
  namespace Namespace {                                                   \
  DRAVIK_VIEW_COLLECTION_FACTORY(collection);                             \
  }
#define DRAVIK_VIEW_DECLARE_BUILT(Namespace, qualifiedName, collection, builder) \
  DRAVIK_VIEW_DECLARE_UNBUILT(Namespace, qualifiedName, collection)              \
  namespace Namespace {                                                          \
  DRAVIK_VIEW_BUILDER_FACTORY(builder);                                          \
  }
DRAVIK_VIEW_TYPE_FACTORIES(DRAVIK_VIEW_DECLARE_BUILT, DRAVIK_VIEW_DECLARE_UNBUILT)
#undef DRAVIK_VIEW_DECLARE_BUILT
#undef DRAVIK_VIEW_DECLARE_UNBUILT

namespace dravik::lang::view {

struct DRAVIK_VIEW_API TypeFactories {
  vx::zero::meta::CollectionFactory collection = nullptr;
  vx::zero::meta::BuilderFactory builder = nullptr;  // null for abstract classes and datatypes
};

// The factories of the type with this narrow qualified name ("dravik.lang.view.BlockView").
// Raises std::out_of_range for a name that is not a type of this metamodel.
DRAVIK_VIEW_API TypeFactories typeFactoriesOf(std::string_view qualifiedName);

}  // namespace dravik::lang::view
