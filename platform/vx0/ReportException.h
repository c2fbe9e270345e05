// The framework's one way of raising a message: the foundation wrapper of the message's class,
// carrying a copy of the message and its error id, thrown and never returned from.
#pragma once

#include "platform/foundation/Except.h"
#include "platform/vx0/Export.h"

#include <exception>

namespace vx::zero {

// Throws foundation::core::except::Exception<M, std::exception, void> built from `message`. The
// wrapper is built directly in the exception storage; should copying the message or computing its
// error id fail, that failure leaves instead and nothing built stays behind.
template <class M>
[[noreturn]] VX_ZERO_API void reportException(M const& message) {
  throw foundation::core::except::Exception<M, std::exception, void>(message);
}

}  // namespace vx::zero
