// The host array API's error path: raising the host's own error for a message id. The host error
// carries the message id (catalog, key and arguments) so that callers and tests can tell it apart.
#pragma once

#include "platform/zelt/Export.h"
#include "platform/foundation/Except.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace zelt {

// The error the host raises for a message id. what() is the message's error id.
class VX_ZELT_API HostError : public std::runtime_error {
 public:
  explicit HostError(resource_core::BaseMsgID messageId);

  resource_core::BaseMsgID const& messageId() const noexcept { return messageId_; }
  std::string const& catalog() const noexcept { return messageId_.catalog; }
  std::string const& key() const noexcept { return messageId_.key; }

 private:
  resource_core::BaseMsgID messageId_;
};

}  // namespace zelt

namespace matrix::detail {

// Raises the host's error for a user exception: a zelt::HostError carrying the exception's message
// id (an exception without one gives an empty catalog and key). It does not return, except in the
// test mode below.
VX_ZELT_API void do_legacy_qz_error(foundation::core::except::IUserException const& error);

// Test hook: when set, do_legacy_qz_error returns instead of raising, so that the fallback of its
// callers can be reached. Off by default.
VX_ZELT_API void setLegacyQzErrorReturnsForTesting(bool returns) noexcept;

}  // namespace matrix::detail

// Raises the host's error for a message through the host array API; never returns. Should the host
// call come back, the message's own exception is thrown instead, exactly as
// vx::zero::reportException would throw it.
template <class M>
[[noreturn]] VX_ZELT_API void qzErrMsgId(M const& message) {
  using Wrapper = foundation::core::except::Exception<M, std::exception, void>;
  Wrapper const wrapper(message);
  matrix::detail::do_legacy_qz_error(wrapper);
  throw Wrapper(wrapper);
}
