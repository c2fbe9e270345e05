// The host array API's error path: the host error for a message id, and the fallback to the
// message's own exception when the host call comes back.
#include "platform/zelt/QzError.h"

#include <gtest/gtest.h>

namespace {

struct HostMessage : resource_core::BaseMsgID {
  HostMessage() { resource_core::makeMessageId(*this, "HOST:class", 10, "Broken", 6, 0); }
};

using HostMessageException = foundation::core::except::Exception<HostMessage, std::exception, void>;

}  // namespace

TEST(QzErrMsgId, RaisesTheHostErrorCarryingTheMessageId) {
  bool reachedAfterRaise = false;
  try {
    qzErrMsgId(HostMessage{});
    reachedAfterRaise = true;
  } catch (zelt::HostError const& e) {
    EXPECT_EQ(e.catalog(), "HOST:class");
    EXPECT_EQ(e.key(), "Broken");
    EXPECT_TRUE(e.messageId().arguments.empty());
    EXPECT_STREQ(e.what(), "HOST:class:Broken");
  }
  EXPECT_FALSE(reachedAfterRaise);
}

TEST(QzErrMsgId, ThrowsTheMessageExceptionWhenTheHostCallReturns) {
  matrix::detail::setLegacyQzErrorReturnsForTesting(true);
  try {
    qzErrMsgId(HostMessage{});
  } catch (HostMessageException const& e) {
    EXPECT_EQ(e.GetID(), "HOST:class:Broken");
    EXPECT_EQ(e.GetBaseMsgIDObj(), HostMessage{});
  }
  matrix::detail::setLegacyQzErrorReturnsForTesting(false);
  EXPECT_THROW(qzErrMsgId(HostMessage{}), zelt::HostError);
}
