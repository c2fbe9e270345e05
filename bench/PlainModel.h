// The benchmarks' baseline: the view elements as plain structs with vectors and back pointers,
// doing the bookkeeping the library must do and nothing more. Each element gets a random version 4
// UUID from the library's generator and an entry in a hash index by UUID; creations, destructions,
// each setter's old value and each append to a list go to an undo log, one entry per committed
// transaction, that undo and redo replay. No reflection, no notices, no checks beyond the unchanged
// test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <boost/uuid/uuid.hpp>

#include "metamodel/values/Color.h"
#include "metamodel/values/Point2D.h"
#include "metamodel/values/Rect2D.h"
#include "platform/vx0/UuidIndex.h"
#include "platform/vx0/Uuids.h"

namespace plain {

using Uuid = boost::uuids::uuid;
using Rect2D = dravik::lang::view::geometry::Rect2D;
using Point2D = dravik::lang::view::geometry::Point2D;
using Color = dravik::lang::view::style::Color;

struct Element {
  Uuid uuid{};
  bool alive = true;
};
struct GraphView;
struct NetworkView;
struct BlockView;
struct Style : Element {
  std::optional<Color> foreground, background;
  BlockView* blockView = nullptr;
};
struct PortView : Element {
  Point2D location;
  BlockView* blockView = nullptr;
};
struct BlockView : Element {
  Rect2D rect;
  bool mirror = false;
  double rotation = 0;
  Style* style = nullptr;
  std::vector<PortView*> portViews;
  GraphView* graphView = nullptr;
};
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

// One undo step: what changed and what to swap back in. Undo swaps the saved value in (the step
// then holds the new one), redo swaps again; an append is taken back and made again.
struct Step {
  void (*replay)(Step& step, bool forward);
  void* target;  // the field, list or element changed
  alignas(8) unsigned char saved[40];
};

class Model {
 public:
  Model() = default;
  Model(Model const&) = delete;
  Model& operator=(Model const&) = delete;

  template <class T>
  T* create() {
    auto& all = std::get<std::vector<std::unique_ptr<T>>>(m_all);
    auto element = std::make_unique<T>();
    element->uuid = vx::zero::newRandomUuid();  // the library's generator
    T* raw = element.get();
    all.push_back(std::move(element));
    m_index.set(raw->uuid, raw);
    log(&replayLife<true>, &raw->alive);
    return raw;
  }
  // The element stops being alive (its links stay, as the library keeps them for undo).
  void destroy(Element& element) {
    if (!element.alive) return;
    log(&replayLife<false>, &element.alive);
    element.alive = false;
  }
  // A field of any trivially copyable type: the unchanged test, the old value into the log, the
  // store.
  template <class T>
  void set(T& field, T const& value) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(Step::saved));
    if (value == field) return;
    Step& step = log(&replaySwap<T>, &field);
    std::memcpy(step.saved, &field, sizeof(T));
    field = value;
  }
  // An item appended to a list.
  template <class T>
  void append(std::vector<T>& list, T const& item) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(Step::saved));
    Step& step = log(&replayAppend<T>, &list);
    std::memcpy(step.saved, &item, sizeof(T));
    list.push_back(item);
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
    for (std::size_t i = end; i-- > begin;) m_steps[i].replay(m_steps[i], false);
    m_undo.pop_back();
    m_redo.push_back(begin);
  }
  void redo() {
    if (m_redo.empty()) return;
    std::size_t const begin = m_redo.back();
    m_redo.pop_back();
    std::size_t const end = m_redo.empty() ? m_steps.size() : m_redo.back();
    for (std::size_t i = begin; i < end; ++i) m_steps[i].replay(m_steps[i], true);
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
  template <class T>
  std::vector<std::unique_ptr<T>> const& all() const {
    return std::get<std::vector<std::unique_ptr<T>>>(m_all);
  }

 private:
  // A new step of the open transaction; the first one after an undo drops the undone entries.
  Step& log(void (*replay)(Step&, bool), void* target) {
    if (!m_redo.empty()) {
      m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_redo.back()), m_steps.end());
      m_redo.clear();
      m_open = m_steps.size();
    }
    Step& step = m_steps.emplace_back();
    step.replay = replay;
    step.target = target;
    return step;
  }
  template <class T>
  static void replaySwap(Step& step, bool) {
    T saved;
    std::memcpy(&saved, step.saved, sizeof(T));
    std::memcpy(step.saved, step.target, sizeof(T));
    *static_cast<T*>(step.target) = saved;
  }
  template <class T>
  static void replayAppend(Step& step, bool forward) {
    auto& list = *static_cast<std::vector<T>*>(step.target);
    if (!forward) return list.pop_back();
    T item;
    std::memcpy(&item, step.saved, sizeof(T));
    list.push_back(item);
  }
  // A creation (`born`) or a destruction: redo does it again, undo takes it back.
  template <bool born>
  static void replayLife(Step& step, bool forward) {
    *static_cast<bool*>(step.target) = forward == born;
  }

  std::tuple<std::vector<std::unique_ptr<BlockView>>, std::vector<std::unique_ptr<Style>>,
             std::vector<std::unique_ptr<PortView>>, std::vector<std::unique_ptr<GraphView>>,
             std::vector<std::unique_ptr<NetworkView>>, std::vector<std::unique_ptr<SegmentView>>>
      m_all;
  vx::zero::UuidIndex<Element> m_index;
  std::vector<Step> m_steps;
  std::size_t m_open = 0;           // first step of the open transaction
  std::vector<std::size_t> m_undo;  // first step of each undo entry, oldest first
  std::vector<std::size_t> m_redo;  // first step of each redo entry, newest undone last
};

}  // namespace plain
