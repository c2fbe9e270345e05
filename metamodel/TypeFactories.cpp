// The factories registered per type of the metamodel: one row per class and datatype. This is the
// one place where the element collections and the element builders are plugged into the build.
#include "metamodel/TypeFactories.h"

#include "collections/ElementCollections.h"
#include "collections/PrimitiveCollections.h"

#include <stdexcept>
#include <string>

namespace dravik::lang::view {
namespace {

struct TypeFactoryRow {
  std::string_view qualifiedName;
  TypeFactories factories;
};

// A null builder factory stands for a type that has no builder: the abstract classes and the
// datatypes.
constexpr TypeFactoryRow kTypeFactories[] = {
    {"dravik.lang.view.BlockView", {&createBlockViewCollection, &createBlockViewBuilder}},
    {"dravik.lang.view.Connectible", {&createConnectibleCollection, nullptr}},
    {"dravik.lang.view.GraphView", {&createGraphViewCollection, &createGraphViewBuilder}},
    {"dravik.lang.view.JunctionView", {&createJunctionViewCollection, &createJunctionViewBuilder}},
    {"dravik.lang.view.NetworkView", {&createNetworkViewCollection, &createNetworkViewBuilder}},
    {"dravik.lang.view.PortView", {&createPortViewCollection, &createPortViewBuilder}},
    {"dravik.lang.view.SegmentEndView", {&createSegmentEndViewCollection, nullptr}},
    {"dravik.lang.view.SegmentView", {&createSegmentViewCollection, &createSegmentViewBuilder}},
    {"dravik.lang.view.TerminatorView", {&createTerminatorViewCollection, &createTerminatorViewBuilder}},
    {"dravik.lang.view.geometry.Point2D", {&createPoint2DCollection, nullptr}},
    {"dravik.lang.view.geometry.Rect2D", {&createRect2DCollection, nullptr}},
    {"dravik.lang.view.geometry.Size", {&createSizeCollection, nullptr}},
    {"dravik.lang.view.style.Color", {&createColorCollection, nullptr}},
    {"dravik.lang.view.style.Style", {&style::createStyleCollection, &style::createStyleBuilder}},
};

}  // namespace

TypeFactories typeFactoriesOf(std::string_view qualifiedName) {
  for (TypeFactoryRow const& row : kTypeFactories) {
    if (row.qualifiedName == qualifiedName) return row.factories;
  }
  throw std::out_of_range("no factories for type " + std::string(qualifiedName));
}

}  // namespace dravik::lang::view
