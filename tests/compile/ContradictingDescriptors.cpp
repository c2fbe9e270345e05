// BlockView's property descriptors and query terms written again, with one fact changed on
// purpose per value of CONTRADICTION; tests/compile/CMakeLists.txt compiles this file once per
// value and expects the build to fail with the message of the check that the change breaks.
// Without CONTRADICTION everything agrees with the metamodel's table and the file compiles.
#include <cstdint>

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementQueries.h"

namespace {

namespace elements = dravik::lang::view::elements;
namespace queries = dravik::lang::view::queries;
using Package = elements::Package;

#ifndef CONTRADICTION
#define CONTRADICTION none
#endif
#define none 0
#define wrongIndex 1
#define wrongDefault 2
#define wrongKind 3
#define wrongLaziness 4
#define wrongOrder 5
#define missingProperty 6
#define foreignProperty 7
#define wrongHighestIndex 8
#define wrongTermType 9
#define missingTerm 10
#define wrongValueType 11
#define wrongSuperclass 12

// The old-value and pending slots of the sparse values.
struct Slots {
  bool m_Mirror;
#if CONTRADICTION == wrongValueType
  float m_Rotation;
#else
  double m_Rotation;
#endif
};

struct Rect : elements::ValueProperty<Rect> {
  static constexpr std::uint64_t index = 1;
  static constexpr auto slot = &Package::property_BlockView_Rect;
};
struct Mirror : elements::SparseValueProperty<Mirror> {
  static constexpr std::uint64_t index = 2;
  static constexpr auto slot = &Package::property_BlockView_Mirror;
  static constexpr bool defaultValue = false;
  static constexpr auto old = &Slots::m_Mirror;
  static constexpr auto pending = &Slots::m_Mirror;
};
struct Rotation : elements::SparseValueProperty<Rotation> {
  static constexpr std::uint64_t index = CONTRADICTION == wrongIndex ? 4 : 3;
  static constexpr auto slot = &Package::property_BlockView_Rotation;
  static constexpr double defaultValue = CONTRADICTION == wrongDefault ? 90.0 : 0.0;
  static constexpr auto old = &Slots::m_Rotation;
  static constexpr auto pending = &Slots::m_Rotation;
};
struct Style : elements::SingleContainment<Style> {
  static constexpr std::uint64_t index = 4;
  static constexpr auto slot = &Package::property_BlockView_Style;
};
#if CONTRADICTION == wrongKind
struct PortViews : elements::ManyReference<PortViews> {
#else
struct PortViews : elements::ManyContainment<PortViews> {
#endif
  static constexpr std::uint64_t index = 5;
  static constexpr auto slot = &Package::property_BlockView_PortViews;
  static constexpr auto opposite = &Package::property_PortView_BlockView;
  static constexpr bool lazy = CONTRADICTION != wrongLaziness;
  static constexpr bool containment = true;
};
struct GraphView : elements::ContainerLink<GraphView> {
  static constexpr std::uint64_t index = 6;
  static constexpr auto slot = &Package::property_BlockView_GraphView;
  static constexpr auto opposite = &Package::property_GraphView_BlockViews;
};
struct Block : elements::PlainReference<Block> {
  static constexpr std::uint64_t index = CONTRADICTION == foreignProperty ? 2 : 7;
  static constexpr auto slot =
      CONTRADICTION == foreignProperty ? &Package::property_PortView_Port : &Package::property_BlockView_Block;
};

#if CONTRADICTION == wrongOrder
using List = elements::PropertyList<Rect, Rotation, Mirror, Style, PortViews, GraphView, Block>;
#elif CONTRADICTION == missingProperty
using List = elements::PropertyList<Rect, Mirror, Rotation, Style, PortViews, GraphView>;
#else
using List = elements::PropertyList<Rect, Mirror, Rotation, Style, PortViews, GraphView, Block>;
#endif

// BlockView has no superclass: its implementation derives from the framework's element base.
struct ConnectibleLikeImpl {
  static constexpr std::uint64_t highestIndex = 1;
};
struct Impl {
#if CONTRADICTION == wrongSuperclass
  using Base = ConnectibleLikeImpl;
#else
  using Base = vx::zero::ModelElementImpl;
#endif
  static constexpr std::uint64_t highestIndex = CONTRADICTION == wrongHighestIndex ? 8 : 7;
};

static_assert(elements::checks::agreesWithMetamodel<&Package::class_BlockView, Impl, List>);

// The term table with the getter, property, term kind and value type columns of a class's table.
#if CONTRADICTION == wrongTermType
#define BLOCK_VIEW_ROTATION_TERM(TERM, Owner) TERM(Owner, rotation, property_BlockView_Rotation, AttributeTerm, bool)
#else
#define BLOCK_VIEW_ROTATION_TERM(TERM, Owner) TERM(Owner, rotation, property_BlockView_Rotation, AttributeTerm, double)
#endif
#if CONTRADICTION == missingTerm
#define BLOCK_VIEW_PORT_VIEWS_TERM(TERM, Owner)
#else
#define BLOCK_VIEW_PORT_VIEWS_TERM(TERM, Owner) \
  TERM(Owner, portViews, property_BlockView_PortViews, RelationTerm, ::dravik::lang::view::PortView)
#endif

#define BLOCK_VIEW_TERMS(TERM, Owner)                                                                 \
  TERM(Owner, mirror, property_BlockView_Mirror, AttributeTerm, bool)                                 \
  BLOCK_VIEW_ROTATION_TERM(TERM, Owner)                                                               \
  TERM(Owner, style, property_BlockView_Style, RelationTerm, ::dravik::lang::view::style::Style)      \
  TERM(Owner, graphView, property_BlockView_GraphView, RelationTerm, ::dravik::lang::view::GraphView) \
  TERM(Owner, block, property_BlockView_Block, RelationTerm, ::dravik::lang::syntax::Block)           \
  BLOCK_VIEW_PORT_VIEWS_TERM(TERM, Owner)

static_assert(queries::termsAgree(&Package::class_BlockView, {BLOCK_VIEW_TERMS(DRAVIK_VIEW_TERM_ROW, BlockView)}),
              "the query terms disagree with the metamodel");

}  // namespace
