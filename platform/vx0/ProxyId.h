// ElementId and ProxyId: the identity under which a proxy names the element it stands for, with
// the hash and equality that keyed containers of proxies use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <boost/optional.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/Hashers.h"

namespace vx::zero {

// Two UTF-16 strings naming an element (here: its class's qualified name and its UUID text).
struct VX_ZERO_API ElementId {
  std::u16string first;
  std::u16string second;

  friend bool operator==(ElementId const&, ElementId const&) = default;
};

// An ElementId, and the name of the other model when the element lives in another model (a
// foreign proxy); absent for an element of the proxy's own model (a local proxy).
struct VX_ZERO_API ProxyId {
  ElementId elementId;
  boost::optional<std::u16string> otherModel;

  ProxyId() = default;
  ProxyId(ElementId id, boost::optional<std::u16string> model = boost::none)
      : elementId(std::move(id)), otherModel(std::move(model)) {}

  bool isForeign() const noexcept { return otherModel.has_value(); }

  // Equal element ids and equal optional parts (both absent, or both present and equal).
  friend bool operator==(ProxyId const& a, ProxyId const& b) {
    return a.elementId == b.elementId && a.otherModel == b.otherModel;
  }
};

// Hash of a ProxyId: the standard hash of the first string, combined with the fold of the second
// string's code units (from seed 0); the optional part does not enter. Not noexcept on purpose:
// unordered containers then keep each node's hash instead of hashing the key again.
struct VX_ZERO_API ProxyIdHash {
  std::uint64_t operator()(ProxyId const& id) const { return hash(id); }
  static std::uint64_t hash(ProxyId const& id) {
    std::uint64_t const first = std::hash<std::u16string>()(id.elementId.first);
    std::uint64_t second = 0;
    for (char16_t unit : id.elementId.second) second = hashCombine(second, static_cast<std::uint64_t>(unit));
    return hashCombine(first, second);
  }
};

}  // namespace vx::zero
