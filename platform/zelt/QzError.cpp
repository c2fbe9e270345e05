// The host array API's error path: host errors raised for message ids.
#include "platform/zelt/QzError.h"

#include <atomic>
#include <utility>

namespace zelt {

// Turns user exceptions into HostError, whose what() joins catalog and key as "catalog:key"; the
// base reads the id before the member takes it by move.
HostError::HostError(resource_core::BaseMsgID messageId)
    : std::runtime_error(messageId.catalog + ":" + messageId.key), messageId_(std::move(messageId)) {}

}  // namespace zelt

namespace matrix::detail {

namespace {
std::atomic<bool> legacyErrorReturns{false};
}

void do_legacy_qz_error(foundation::core::except::IUserException const& error) {
  if (legacyErrorReturns.load(std::memory_order_relaxed)) return;
  // The pointer form yields null for an exception without an id, which then raises an empty one.
  auto const* withId = dynamic_cast<foundation::core::except::IMsgIDException const*>(&error);
  throw zelt::HostError(withId ? withId->GetBaseMsgIDObj() : resource_core::BaseMsgID{});
}

void setLegacyQzErrorReturnsForTesting(bool returns) noexcept {
  legacyErrorReturns.store(returns, std::memory_order_relaxed);
}

}  // namespace matrix::detail
