// The benchmarks' baseline: graph views, block views, styles, port views, network views and
// segment views as plain structs with vectors and back pointers, doing the bookkeeping the
// library must do and nothing more. Each element gets a
// random version 4 UUID from a buffered generator and an entry in a hash index by UUID; creations
// and each setter's old value go to an undo log, one entry per committed transaction, that undo
// and redo replay. No reflection, no notices, no checks beyond the unchanged test.
#pragma once

#include <sys/random.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>
#include <boost/uuid/uuid.hpp>

#include "metamodel/values/Color.h"
#include "metamodel/values/Point2D.h"
#include "metamodel/values/Rect2D.h"
#include "platform/vx0/UuidIndex.h"

namespace plain {

using Uuid = boost::uuids::uuid;
using Rect2D = dravik::lang::view::geometry::Rect2D;
using Point2D = dravik::lang::view::geometry::Point2D;
using Color = dravik::lang::view::style::Color;

// Random UUIDs from system entropy read 4 KiB at a time.
class UuidSource {
 public:
  Uuid next() {
    if (m_used + 16 > m_bytes.size()) refill();
    Uuid uuid;
    std::memcpy(uuid.data, m_bytes.data() + m_used, 16);
    m_used += 16;
    uuid.data[6] = static_cast<std::uint8_t>((uuid.data[6] & 0x0f) | 0x40);
    uuid.data[8] = static_cast<std::uint8_t>((uuid.data[8] & 0x3f) | 0x80);
    return uuid;
  }

 private:
  void refill() {
    for (std::size_t filled = 0; filled < m_bytes.size();) {
      ssize_t const got = getrandom(m_bytes.data() + filled, m_bytes.size() - filled, 0);
      if (got < 0) throw std::runtime_error("no entropy");
      filled += static_cast<std::size_t>(got);
    }
    m_used = 0;
  }
  std::array<std::uint8_t, 4096> m_bytes{};
  std::size_t m_used = m_bytes.size();
};

struct Element {
  Uuid uuid{};
  bool alive = true;
};
struct BlockView;
struct Style : Element {
  std::optional<Color> foreground, background;
  BlockView* blockView = nullptr;
};
struct PortView : Element {
  Point2D location;
  BlockView* blockView = nullptr;
};
struct GraphView;
struct BlockView : Element {
  Rect2D rect;
  bool mirror = false;
  double rotation = 0;
  Style* style = nullptr;
  std::vector<PortView*> portViews;
  GraphView* graphView = nullptr;
};
struct NetworkView;
struct SegmentView : Element {
  std::vector<Point2D> waypoints;
  NetworkView* networkView = nullptr;
};
struct NetworkView : Element {
  std::vector<SegmentView*> segmentViews;
  GraphView* graphView = nullptr;
};
struct GraphView : Element {
  std::vector<BlockView*> blockViews;
  std::vector<NetworkView*> networkViews;
};

// One undo step: what changed and the value to swap back in. Undo swaps the old value in (the
// step then holds the new one), redo swaps again.
struct Step {
  enum class Kind : std::uint8_t {
    Create, Destroy, Rect, Rotation, Foreground, StyleOf, OwnerOfStyle, Location,
    OwnerOfPort, AddPort, OwnerOfBlock, AddBlock, OwnerOfNetwork, AddNetwork, OwnerOfSegment, AddSegment, AddWaypoint
  };
  union Old {
    Old() : number(0) {}
    Rect2D rect;
    Point2D point;
    double number;
    Color color;
    void* link;
  };
  Kind kind;
  bool set = false;  // Foreground: whether the value held is set
  Element* element;
  Old old;
};

class Model {
 public:
  Model() = default;
  Model(Model const&) = delete;
  Model& operator=(Model const&) = delete;

  BlockView* createBlockView() { return create(m_blockViews); }
  Style* createStyle() { return create(m_styles); }
  PortView* createPortView() { return create(m_portViews); }
  GraphView* createGraphView() { return create(m_graphViews); }
  NetworkView* createNetworkView() { return create(m_networkViews); }
  SegmentView* createSegmentView() { return create(m_segmentViews); }

  void setRect(BlockView& bv, Rect2D const& rect) {
    if (rect == bv.rect) return;
    Step& step = log(Step::Kind::Rect, bv);
    step.old.rect = bv.rect;
    bv.rect = rect;
  }
  void setRotation(BlockView& bv, double rotation) {
    if (rotation == bv.rotation) return;
    log(Step::Kind::Rotation, bv).old.number = bv.rotation;
    bv.rotation = rotation;
  }
  void setForeground(Style& st, std::optional<Color> const& color) {
    if (color == st.foreground) return;
    Step& step = log(Step::Kind::Foreground, st);
    step.set = st.foreground.has_value();
    if (step.set) step.old.color = *st.foreground;
    st.foreground = color;
  }
  // The style becomes the block view's, with its back pointer.
  void setStyle(BlockView& bv, Style* st) {
    if (st == bv.style) return;
    log(Step::Kind::StyleOf, bv).old.link = bv.style;
    if (st) {
      log(Step::Kind::OwnerOfStyle, *st).old.link = st->blockView;
      st->blockView = &bv;
    }
    bv.style = st;
  }
  void setLocation(PortView& pv, Point2D const& location) {
    if (location == pv.location) return;
    log(Step::Kind::Location, pv).old.point = pv.location;
    pv.location = location;
  }
  // The port view joins the end of the block view's port views (it has no block view before).
  void setBlockView(PortView& pv, BlockView& bv) {
    if (pv.blockView == &bv) return;
    log(Step::Kind::OwnerOfPort, pv).old.link = pv.blockView;
    log(Step::Kind::AddPort, bv).old.link = &pv;
    pv.blockView = &bv;
    bv.portViews.push_back(&pv);
  }

  // The child joins the end of its container's list (it has no container before).
  void setGraphView(BlockView& bv, GraphView& gv) {
    contain(bv, bv.graphView, gv, gv.blockViews, Step::Kind::OwnerOfBlock, Step::Kind::AddBlock);
  }
  void setGraphView(NetworkView& nv, GraphView& gv) {
    contain(nv, nv.graphView, gv, gv.networkViews, Step::Kind::OwnerOfNetwork, Step::Kind::AddNetwork);
  }
  void setNetworkView(SegmentView& sv, NetworkView& nv) {
    contain(sv, sv.networkView, nv, nv.segmentViews, Step::Kind::OwnerOfSegment, Step::Kind::AddSegment);
  }
  void addWaypoint(SegmentView& sv, Point2D const& point) {
    log(Step::Kind::AddWaypoint, sv).old.point = point;
    sv.waypoints.push_back(point);
  }
  // The graph view and everything it contains, children before their containers.
  void destroy(GraphView& gv) {
    for (BlockView* bv : gv.blockViews) {
      if (bv->style) destroyOne(*bv->style);
      for (PortView* pv : bv->portViews) destroyOne(*pv);
      destroyOne(*bv);
    }
    for (NetworkView* nv : gv.networkViews) {
      for (SegmentView* sv : nv->segmentViews) destroyOne(*sv);
      destroyOne(*nv);
    }
    destroyOne(gv);
  }

  // The steps since the last commit become one undo entry.
  void commit() {
    if (m_steps.size() == m_open) return;
    m_undo.push_back(m_open);
    m_open = m_steps.size();
  }
  void undo() {
    if (m_undo.empty()) return;
    std::size_t const begin = m_undo.back();
    std::size_t const end = m_redo.empty() ? m_steps.size() : m_redo.back();
    for (std::size_t i = end; i-- > begin;) replay(m_steps[i], false);
    m_undo.pop_back();
    m_redo.push_back(begin);
  }
  void redo() {
    if (m_redo.empty()) return;
    std::size_t const begin = m_redo.back();
    m_redo.pop_back();
    std::size_t const end = m_redo.empty() ? m_steps.size() : m_redo.back();
    for (std::size_t i = begin; i < end; ++i) replay(m_steps[i], true);
    m_undo.push_back(begin);
  }
  void clearUndoHistory() {
    m_steps.clear();
    m_undo.clear();
    m_redo.clear();
    m_open = 0;
  }

  // The live element of this UUID, or null.
  Element* find(Uuid const& uuid) const {
    Element* element = m_index.find(uuid);
    return element && element->alive ? element : nullptr;
  }
  std::vector<std::unique_ptr<BlockView>> const& blockViews() const { return m_blockViews; }

 private:
  template <class T>
  T* create(std::vector<std::unique_ptr<T>>& all) {
    auto element = std::make_unique<T>();
    element->uuid = m_uuids.next();
    T* raw = element.get();
    all.push_back(std::move(element));
    m_index.set(raw->uuid, raw);
    log(Step::Kind::Create, *raw);
    return raw;
  }
  template <class Child, class Container>
  void contain(Child& child, Container*& link, Container& container, std::vector<Child*>& children, Step::Kind owner,
               Step::Kind add) {
    if (link == &container) return;
    log(owner, child).old.link = link;
    log(add, container).old.link = &child;
    link = &container;
    children.push_back(&child);
  }
  void destroyOne(Element& element) {
    log(Step::Kind::Destroy, element);
    element.alive = false;
  }
  // Undoes or redoes an owner step (the link swapped) or an add step (the list's last entry).
  template <class Field>
  static void swapLink(Field*& field, Step& step) {
    step.old.link = std::exchange(field, static_cast<Field*>(step.old.link));
  }
  template <class Child>
  static void replayAdd(std::vector<Child*>& children, Step const& step, bool forward) {
    if (forward)
      children.push_back(static_cast<Child*>(step.old.link));
    else
      children.pop_back();
  }

  // A new step of the open transaction; the first one after an undo drops the undone entries.
  Step& log(Step::Kind kind, Element& element) {
    if (!m_redo.empty()) {
      m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_redo.back()), m_steps.end());
      m_redo.clear();
      m_open = m_steps.size();
    }
    Step& step = m_steps.emplace_back();
    step.kind = kind;
    step.element = &element;
    return step;
  }
  // Undoes (`forward` false) or redoes one step.
  static void replay(Step& step, bool forward) {
    Element& e = *step.element;
    switch (step.kind) {
      case Step::Kind::Create:
        e.alive = forward;
        break;
      case Step::Kind::Destroy:
        e.alive = !forward;
        break;
      case Step::Kind::Rect:
        std::swap(static_cast<BlockView&>(e).rect, step.old.rect);
        break;
      case Step::Kind::Rotation:
        std::swap(static_cast<BlockView&>(e).rotation, step.old.number);
        break;
      case Step::Kind::Foreground: {
        auto& field = static_cast<Style&>(e).foreground;
        std::optional<Color> const current = field;
        field = step.set ? std::optional<Color>(step.old.color) : std::nullopt;
        step.set = current.has_value();
        if (current) step.old.color = *current;
        break;
      }
      case Step::Kind::StyleOf: {
        auto& field = static_cast<BlockView&>(e).style;
        step.old.link = std::exchange(field, static_cast<Style*>(step.old.link));
        break;
      }
      case Step::Kind::OwnerOfStyle: {
        auto& field = static_cast<Style&>(e).blockView;
        step.old.link = std::exchange(field, static_cast<BlockView*>(step.old.link));
        break;
      }
      case Step::Kind::Location:
        std::swap(static_cast<PortView&>(e).location, step.old.point);
        break;
      case Step::Kind::OwnerOfPort: {
        auto& field = static_cast<PortView&>(e).blockView;
        step.old.link = std::exchange(field, static_cast<BlockView*>(step.old.link));
        break;
      }
      case Step::Kind::AddPort:
        replayAdd(static_cast<BlockView&>(e).portViews, step, forward);
        break;
      case Step::Kind::OwnerOfBlock:
        swapLink(static_cast<BlockView&>(e).graphView, step);
        break;
      case Step::Kind::AddBlock:
        replayAdd(static_cast<GraphView&>(e).blockViews, step, forward);
        break;
      case Step::Kind::OwnerOfNetwork:
        swapLink(static_cast<NetworkView&>(e).graphView, step);
        break;
      case Step::Kind::AddNetwork:
        replayAdd(static_cast<GraphView&>(e).networkViews, step, forward);
        break;
      case Step::Kind::OwnerOfSegment:
        swapLink(static_cast<SegmentView&>(e).networkView, step);
        break;
      case Step::Kind::AddSegment:
        replayAdd(static_cast<NetworkView&>(e).segmentViews, step, forward);
        break;
      case Step::Kind::AddWaypoint: {
        auto& points = static_cast<SegmentView&>(e).waypoints;
        if (forward)
          points.push_back(step.old.point);
        else
          points.pop_back();
        break;
      }
    }
  }

  UuidSource m_uuids;
  std::vector<std::unique_ptr<BlockView>> m_blockViews;
  std::vector<std::unique_ptr<Style>> m_styles;
  std::vector<std::unique_ptr<PortView>> m_portViews;
  std::vector<std::unique_ptr<GraphView>> m_graphViews;
  std::vector<std::unique_ptr<NetworkView>> m_networkViews;
  std::vector<std::unique_ptr<SegmentView>> m_segmentViews;
  vx::zero::UuidIndex<Element> m_index;
  std::vector<Step> m_steps;
  std::size_t m_open = 0;          // first step of the open transaction
  std::vector<std::size_t> m_undo;  // first step of each undo entry, oldest first
  std::vector<std::size_t> m_redo;  // first step of each redo entry, newest undone last
};

}  // namespace plain
