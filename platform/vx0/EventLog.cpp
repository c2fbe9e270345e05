// Recording model events, and rendering them as short lines for tests.
#include "platform/vx0/EventLog.h"

#include <boost/uuid/uuid_io.hpp>

namespace vx::zero {

// Turns recorded events into text that can be compared line by line. Events are kept in the order
// they were appended, and both listings render them in that order through the event's own
// toString, which takes the kind's name from the switch here.
char const* toString(ModelEvent::Kind kind) noexcept {
  using K = ModelEvent::Kind;
  switch (kind) {
    case K::Begin:
      return "begin";
    case K::Commit:
      return "commit";
    case K::Rollback:
      return "rollback";
    case K::Created:
      return "created";
    case K::Destroyed:
      return "destroyed";
    case K::Modifying:
      return "modifying";
    case K::CollectionBegin:
      return "collection-begin";
    case K::CollectionModifying:
      return "collection-modifying";
    case K::CollectionCommit:
      return "collection-commit";
    case K::CollectionRollback:
      return "collection-rollback";
    case K::Link:
      return "link";
    case K::Unlink:
      return "unlink";
    case K::DataSourceQuery:
      return "data-source-query";
    case K::Undo:
      return "undo";
    case K::Redo:
      return "redo";
    case K::Note:
      return "note";
    case K::Destroying:
      return "destroying";
    case K::Invalidated:
      return "invalidated";
  }
  // Reached only for a value outside the listed kinds, so the result is never null.
  return "unknown";
}

// Absent parts are left out along with their comma: a nil UUID, a negative index and an empty
// detail. An event of kind Modifying with index 2 gives "modifying(<uuid>,2)", and one with no
// parts gives "begin()".
std::string ModelEvent::toString() const {
  std::string out = vx::zero::toString(kind);
  out += '(';
  bool first = true;
  auto part = [&](std::string const& text) {
    if (!first) out += ',';
    out += text;
    first = false;
  };
  if (!element.is_nil()) part(boost::uuids::to_string(element));
  if (index >= 0) part(std::to_string(index));
  if (!detail.empty()) part(detail);
  out += ')';
  return out;
}

void EventLog::append(ModelEvent::Kind kind, boost::uuids::uuid const& element, long index, std::string_view detail) {
  // The detail is copied into the event, so the caller's text need not outlive the call.
  m_events.push_back(ModelEvent{kind, element, index, std::string(detail)});
}

std::vector<std::string> EventLog::lines() const {
  std::vector<std::string> out;
  out.reserve(m_events.size());
  for (auto const& e : m_events) out.push_back(e.toString());
  return out;
}

std::vector<std::string> EventLog::lines(ModelEvent::Kind kind) const {
  std::vector<std::string> out;
  for (auto const& e : m_events)
    if (e.kind == kind) out.push_back(e.toString());
  return out;
}

}  // namespace vx::zero
