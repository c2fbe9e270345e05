// The element class SegmentView: one segment of a drawn wire network, the polyline of its bend
// points, contained by a network view and joining connectibles (port views, junctions,
// terminators). Its handle, implementation with the process-wide map of the waypoints, builder,
// undo storage and query terms.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "metamodel/Export.h"
#include "collections/ElementSequence.h"
#include "collections/PrimitiveCollections.h"
#include "elements/Connectible.h"
#include "elements/ElementDeclarations.h"
#include "elements/ElementBuilders.h"
#include "elements/ElementHandle.h"
#include "metamodel/values/Point2D.h"
#include "elements/ElementQueries.h"
#include "platform/vx0/Query.h"

namespace dravik::lang::view {

class NetworkView;
class SegmentViewImpl;

class DRAVIK_VIEW_API SegmentView : public ElementHandle<SegmentViewImpl> {
 public:
  using Impl = SegmentViewImpl;
  class Builder;
  // The builder of a segment view for NetworkView's createIntoSegmentViews.
  using BuilderWrapper = elements::BuilderWrapperOf<SegmentView>;
  using ElementHandle::ElementHandle;

  // The package singleton's class_SegmentView.
  static vx::zero::meta::Class const& metaClass();
  // A new segment view in `model`, created in a transaction of its own; no property is set.
  static SegmentView create(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables and the class-wide term getters networkView(), connectibles() (Waypoints, of
  // a value type, has none).
  DRAVIK_VIEW_QUERY_MEMBERS(SegmentView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::SegmentView)

namespace dravik::lang::view {

class DRAVIK_VIEW_API SegmentViewImpl : public vx::zero::ModelElement::Impl {
 public:
  using Base = vx::zero::ModelElement::Impl;
  using WaypointSequence = vx::zero::PrimitiveSequence<geometry::Point2D>;
  using ConnectibleSequence = vx::zero::ElementSequence<Connectible>;
  static constexpr std::uint64_t highestIndex = 3;
  class Storage;
  class BuilderImpl;
  // The builder layer of a segment view (elements::CreatingBuilderLayer).
  template <class B>
  using BuilderBase = elements::CreatingBuilderLayer<B, SegmentViewImpl, elements::FrameworkBuilderLayer<B>>;
  struct Properties;

  // Both constructors make the Connectibles collection; neither makes a waypoint entry.
  SegmentViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // The given waypoints and connectibles are added while the element is built (see
  // elements::constructFromBuilder); should that fail, the element goes with its entry.
  SegmentViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~SegmentViewImpl() override;

  // Waypoints (index 1): the element's sequence in sparse_Waypoints, made on the first read. No
  // proxy guard and no data source.
  WaypointSequence* getWaypoints() const;
  WaypointSequence* getWaypointsMutable();
  // Whether the element has waypoints; makes no entry.
  bool hasWaypoints() const;

  // NetworkView (index 2): container link, the opposite of NetworkView's SegmentViews.
  NetworkView getNetworkView() const;
  bool hasNetworkView() const;
  void basicSetNetworkView(NetworkView const& networkView);
  void setNetworkView(NetworkView const& networkView);

  // Connectibles (index 3): many reference made with the element, not unique, without opposite.
  // The getters raise "CannotModifyProxy" on a proxy.
  ConnectibleSequence* getConnectibles() const;
  ConnectibleSequence* getConnectiblesMutable();
  bool hasConnectibles() const;

  SegmentView This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS

  // The waypoints of all segment views that have read theirs, keyed by implementation; each
  // entry owns its sequence.
  static elements::SparseOwningMap<SegmentViewImpl const*, WaypointSequence> sparse_Waypoints;

 private:
  std::unique_ptr<ConnectibleSequence> m_Connectibles;
};

// The old waypoints and connectibles; null unless copied (or asked for by getOldValue). The
// connectibles go first.
class SegmentViewImpl::Storage : public vx::zero::ModelElement::Impl::Storage {
 public:
  using Base = vx::zero::ModelElement::Impl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS

  mutable std::unique_ptr<WaypointSequence> m_Waypoints;
  mutable std::unique_ptr<ConnectibleSequence> m_Connectibles;
};

// SegmentView's part of a builder: the pending waypoints and connectibles, in the order given
// (NetworkView comes from the container that adds the segment view).
class DRAVIK_VIEW_API SegmentViewImpl::BuilderImpl : public elements::BuilderPart<vx::zero::ModelElement::Builder> {
 public:
  using BuilderPart::BuilderPart;

  void doAddWaypoints(geometry::Point2D const& point) { m_Waypoints.push_back(point); }
  void doAddWaypoints(std::initializer_list<geometry::Point2D> points) {
    m_Waypoints.reserve(m_Waypoints.size() + points.size());
    m_Waypoints.insert(m_Waypoints.end(), points.begin(), points.end());
  }
  void doClearWaypoints() { m_Waypoints.clear(); }
  // An empty handle too; it is skipped when the element is built.
  void doAddConnectibles(Connectible const& connectible) { m_Connectibles.push_back(connectible); }
  void doClearConnectibles() { m_Connectibles.clear(); }

  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);

  std::vector<geometry::Point2D> m_Waypoints;
  std::vector<Connectible> m_Connectibles;
};

class DRAVIK_VIEW_API SegmentView::Builder : public SegmentViewImpl::BuilderBase<SegmentView::Builder> {
 public:
  using Element = SegmentView;
  static constexpr std::size_t propertyCount = SegmentViewImpl::highestIndex + 1;

  explicit Builder(vx::zero::Model const& model);
  Builder();
};

// The query terms of SegmentView bound to one query: NetworkView, Connectibles.
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(SegmentView)

// The builder factory registered for SegmentView.
DRAVIK_VIEW_API std::unique_ptr<vx::zero::ModelElement::Builder> createSegmentViewBuilder(vx::zero::Model const& model);

}  // namespace dravik::lang::view
