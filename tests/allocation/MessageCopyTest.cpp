// Allocation failure at every allocation of copying a message record and of raising and copying a
// message exception whose arguments are strings (narrow and UTF-16) and an integer: each call
// either gives an intact copy or raises std::bad_alloc, leaving nothing half built (a failed
// assignment leaves its target as it was). Run under the sanitizers, this also shows that no
// copy destroys an argument that was never built.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CountdownAllocator.h"
#include "platform/foundation/Except.h"
#include "platform/vx0/ReportException.h"

namespace {

using resource_core::BaseMsgID;
namespace fce = foundation::core::except;

// Arguments long enough that each string copy allocates.
struct ThreeArguments : BaseMsgID {
  ThreeArguments() {
    resource_core::makeMessageId(*this, "test:catalog", 12, "ThreeArguments", 14, 3);
    arguments[0] = std::string("a narrow argument too long to be kept in place");
    arguments[1] = std::u16string(u"a UTF-16 argument too long to be kept in place");
    arguments[2] = std::int64_t{42};
  }
};
using Raised = fce::Exception<ThreeArguments, std::exception, void>;

TEST(MessageCopy, EachAllocationThatFailsGivesBadAllocOrAnIntactCopy) {
  ThreeArguments const message;
  std::unique_ptr<Raised> raised;
  try {
    vx::zero::reportException(message);
  } catch (Raised const& caught) {
    raised = std::make_unique<Raised>(caught);
  }
  ASSERT_TRUE(raised);
  struct Case {
    char const* name;
    // Makes the copy and answers whether it is intact; a failure raises std::bad_alloc.
    std::function<bool()> copy;
  };
  std::vector<Case> const cases = {
      {"copy of the record", [&] { return BaseMsgID(message) == message; }},
      {"copy of the message", [&] { return ThreeArguments(message) == message; }},
      {"assignment over another record",
       [&] {
         BaseMsgID target = resource_core::makeMessageId("other:catalog", "Other", 1);
         target.arguments[0] = std::string("an argument that the assignment replaces, also long");
         BaseMsgID const before = target;
         try {
           target = message;
         } catch (std::bad_alloc const&) {
           if (!(target == before)) ADD_FAILURE() << "a failed assignment changed its target";
           throw;
         }
         return target == message;
       }},
      {"raise",
       [&] {
         try {
           vx::zero::reportException(message);
         } catch (Raised const& raised) {
           return raised.message() == message && raised.GetID() == "test:catalog:ThreeArguments";
         }
         return false;
       }},
      {"copy of a raised exception",
       [&] {
         Raised const copy(*raised);
         return copy.message() == message && std::string(copy.what()) == raised->what();
       }},
      {"clone of a raised exception",
       [&] {
         std::unique_ptr<Raised const> const clone(raised->clone());
         return clone->message() == message && clone->GetID() == raised->GetID();
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    int failures = 0;
    for (long n = 1;; ++n) {
      long const outstanding = g_outstanding.load();
      bool intact = false;
      bool failed = false;
      failAllocation(n);
      try {
        intact = c.copy();
      } catch (std::bad_alloc const&) {
        failed = true;
      }
      bool const reached = !failureLeft();
      failAllocation(0);
      EXPECT_EQ(g_outstanding.load(), outstanding) << "allocation " << n << ": nothing stays allocated";
      if (failed) {
        ++failures;
        continue;
      }
      EXPECT_TRUE(intact) << "allocation " << n << " failed and the copy went on";
      if (!reached) break;
    }
    EXPECT_GT(failures, 2) << "the copy allocates for each string";
  }
}

}  // namespace
