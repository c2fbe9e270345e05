// EventLog: the per-model record of framework calls that tests switch on to check call order.
// Off by default; when off, recording is one test of a flag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"

namespace vx::zero {

struct VX_ZERO_API ModelEvent {
  enum class Kind {
    Begin,                // transaction begun; index = nesting depth after the begin
    Commit,               // transaction committed; index = its depth
    Rollback,             // transaction ended without commit; index = its depth
    Created,              // element accepted by the model
    Destroyed,            // element destroyed
    Modifying,            // element announced a change of property `index`
    CollectionBegin,      // collection operation opened (with enableBrackets); detail = property name
    CollectionModifying,  // collection announced a change; detail = property name
    CollectionCommit,     // collection operation committed (also one that announced nothing)
    CollectionRollback,   // collection operation ended without commit
    Link,                 // container or opposite link set; detail names it
    Unlink,               // container or opposite link cleared
    DataSourceQuery,      // the model's data source was asked; detail names the query
    Undo,                 // one undo step
    Redo,                 // one redo step
    Note,                 // free-form entry; detail holds it
    Destroying,           // element about to be destroyed (notifyDestroying)
    Invalidated,          // the framework's part of an element's invalidate()
  };
  Kind kind;
  boost::uuids::uuid element{};  // nil when no element is concerned
  long index = -1;
  std::string detail;

  // "begin(1)", "created(<uuid>)", "modifying(<uuid>,3)", "collection-modifying(<uuid>,Name)", ...
  std::string toString() const;
};

VX_ZERO_API char const* toString(ModelEvent::Kind kind) noexcept;

class VX_ZERO_API EventLog {
 public:
  bool enabled() const noexcept { return m_enabled; }
  void enable(bool on = true) noexcept { m_enabled = on; }
  // Also record the brackets of collection operations that announce nothing: their begin, and
  // their commit or end without commit (off by default; announced operations are always logged).
  void enableBrackets(bool on = true) noexcept { m_brackets = on; }
  bool bracketsEnabled() const noexcept { return m_enabled && m_brackets; }
  void clear() { m_events.clear(); }
  std::vector<ModelEvent> const& events() const noexcept { return m_events; }
  // The events rendered with ModelEvent::toString, in order.
  std::vector<std::string> lines() const;
  // The events of one kind, rendered.
  std::vector<std::string> lines(ModelEvent::Kind kind) const;

  // The detail is copied only when the log is on; a detail that takes work to compute is built
  // by the caller behind a test of enabled(). The test is inline at every call site (the log is
  // off but in tests); the entry is made out of line.
  void record(ModelEvent::Kind kind, boost::uuids::uuid const& element = {}, long index = -1,
              std::string_view detail = {}) {
    if (m_enabled) [[unlikely]]
      append(kind, element, index, detail);
  }

 private:
  void append(ModelEvent::Kind kind, boost::uuids::uuid const& element, long index, std::string_view detail);

  bool m_enabled = false;
  bool m_brackets = false;
  std::vector<ModelEvent> m_events;
};

}  // namespace vx::zero
