// Message records, the message exception wrapper and the allocation-failure exception of the
// foundation stand-in, and the framework's raise function built on them.
#include "platform/foundation/Except.h"
#include "platform/vx0/ReportException.h"

#include <boost/exception_ptr.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace fce = foundation::core::except;
using resource_core::BaseMsgID;
using resource_core::MessageArgument;

namespace {

// A message class of the usual shape: a record whose constructor fixes catalog, key and arguments.
struct SampleMessage : BaseMsgID {
  // 12 and 6 are the lengths of the catalog and key texts, and 2 is the number of argument slots.
  // The call must come first, because the assignments below index slots that it creates.
  SampleMessage(std::u16string const& first, std::u16string const& second) {
    resource_core::makeMessageId(*this, "test:catalog", 12, "Sample", 6, 2);
    arguments[0] = first;
    arguments[1] = second;
  }
};

using SampleException = fce::Exception<SampleMessage, std::exception, void>;

// The tests share this constant record, both as the message thrown and as the value expected back.
SampleMessage const sample{u"first", u"second"};

[[noreturn]] void raiseSample() { throw SampleException(sample); }

}  // namespace

TEST(MessageRecord, MakeMessageIdFillsSlotsWithIntegerZero) {
  BaseMsgID const none = resource_core::makeMessageId("vx0:messages", "InvalidValue", 0);
  EXPECT_TRUE(none.arguments.empty());
  EXPECT_EQ(none.catalog, "vx0:messages");
  EXPECT_EQ(none.key, "InvalidValue");

  BaseMsgID const two = resource_core::makeMessageId("c", "k", 2);
  ASSERT_EQ(two.arguments.size(), 2u);
  for (MessageArgument const& argument : two.arguments) {
    // Slot 0 of the variant is the 64-bit integer. The fatal check comes first because std::get
    // throws when another alternative is held.
    ASSERT_EQ(argument.index(), 0u);
    EXPECT_EQ(std::get<std::int64_t>(argument), 0);
  }
  // A default-constructed argument must agree with the slots that makeMessageId fills.
  EXPECT_EQ(MessageArgument{}.index(), 0u);
  EXPECT_EQ(std::get<std::int64_t>(MessageArgument{}), 0);
}

TEST(MessageRecord, DestroyMessageLeavesAnEmptyReusableRecord) {
  // A copy is needed because sample is constant. Only the base part is copied, which holds the
  // catalog, key and arguments.
  BaseMsgID record = sample;
  resource_core::destroyMessage(record);
  EXPECT_TRUE(record.arguments.empty());
  EXPECT_TRUE(record.catalog.empty());
  EXPECT_TRUE(record.key.empty());
  record = sample;
  EXPECT_EQ(record, sample);
}

TEST(MessageException, CaughtThroughEveryBaseWithTheSameIdAndRecord) {
  // The id is the catalog and the key joined by a colon.
  std::string const expectedId = "test:catalog:Sample";
  // A failed ASSERT inside this lambda leaves only the lambda, and the remaining catch blocks
  // still run.
  auto const checkRecord = [&](BaseMsgID const& record) {
    EXPECT_EQ(record, sample);
    ASSERT_EQ(record.arguments.size(), 2u);
    EXPECT_EQ(std::get<std::u16string>(record.arguments[0]), u"first");
    EXPECT_EQ(std::get<std::u16string>(record.arguments[1]), u"second");
  };

  try {
    raiseSample();
  } catch (SampleException const& e) {
    EXPECT_EQ(e.GetID(), expectedId);
    checkRecord(e.GetBaseMsgIDObj());
  }
  try {
    raiseSample();
  } catch (fce::IMsgIDException const& e) {
    EXPECT_EQ(e.GetID(), expectedId);
    checkRecord(e.GetBaseMsgIDObj());
  }
  try {
    raiseSample();
  } catch (fce::IUserException const& e) {
    // This interface is not used for the id directly. The dynamic_cast crosses to the sibling base
    // of the same thrown object, which works only while the handler holds it by reference.
    EXPECT_EQ(dynamic_cast<fce::IMsgIDException const&>(e).GetID(), expectedId);
  }
  try {
    raiseSample();
  } catch (fce::IException const& e) {
    EXPECT_EQ(dynamic_cast<fce::IMsgIDException const&>(e).GetID(), expectedId);
  }
  try {
    raiseSample();
  } catch (boost::exception const& e) {
    EXPECT_EQ(dynamic_cast<fce::IMsgIDException const&>(e).GetID(), expectedId);
  }
  // The flag proves that this handler ran. A handler for std::exception matches only if that base
  // is accessible and occurs unambiguously in the thrown type.
  bool caughtAsStandard = false;
  try {
    raiseSample();
  } catch (std::exception const& e) {
    caughtAsStandard = true;
    auto const& asFoundation = dynamic_cast<fce::IException const&>(e);
    // The text must be the same whichever base what() is called through.
    EXPECT_STREQ(e.what(), asFoundation.what());
    EXPECT_EQ(dynamic_cast<fce::IMsgIDException const&>(e).GetID(), expectedId);
  }
  EXPECT_TRUE(caughtAsStandard);
}

TEST(MessageException, TextsNameTheMessageAndItsArguments) {
  SampleException const e(sample);
  EXPECT_STREQ(e.what(), "test:catalog:Sample {0}=first {1}=second");
  EXPECT_EQ(e.GetUnicodeMessageTxt(), u"test:catalog:Sample {0}=first {1}=second");
  EXPECT_EQ(e.ToUstringImpl(), u"test:catalog:Sample {0}=first {1}=second");
  // The input is UTF-8 and the result UTF-16. The two bytes c3 a9 become the single unit 00E9,
  // while the four bytes of the last character become a surrogate pair.
  EXPECT_EQ(e.convert_str(std::string("caf\xc3\xa9 \xf0\x9f\x99\x82")), u"caf\u00e9 \U0001F642");
}

TEST(MessageException, CloneAndRethrowKeepTypeMessageAndId) {
  try {
    raiseSample();
  } catch (fce::IException const& e) {
    // The clone belongs to the caller, so the unique_ptr frees it.
    std::unique_ptr<boost::exception_detail::clone_base const> copy(e.clone());
    // The clone is made through a base reference. If it had been cut down to that base, this cast
    // would give null.
    auto const* typed = dynamic_cast<SampleException const*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetBaseMsgIDObj(), sample);
    EXPECT_EQ(typed->GetID(), "test:catalog:Sample");
    EXPECT_THROW(typed->rethrow(), SampleException);
  }
}

TEST(MessageException, BoostExceptionPtrCopiesTheExactType) {
  boost::exception_ptr captured;
  try {
    raiseSample();
  } catch (...) {
    // The exception can be captured only while it is being handled, so this must stay inside the
    // catch block.
    captured = boost::current_exception();
  }
  ASSERT_TRUE(captured);
  try {
    boost::rethrow_exception(captured);
  } catch (SampleException const& e) {
    EXPECT_EQ(e.GetBaseMsgIDObj(), sample);
    // Success leaves the test here. A rethrow as another type is swallowed by the handler below
    // and reaches the failure at the end.
    return;
  } catch (...) {}
  ADD_FAILURE() << "the captured exception lost its type";
}

TEST(AllocationFailure, CaughtAsStandardBadAllocWithItsText) {
  try {
    throw fce::bad_alloc();
  } catch (std::bad_alloc const& e) {
    EXPECT_STREQ(e.what(), std::bad_alloc().what());
    // The thrown object is a standard bad_alloc that also carries the foundation exception in its
    // member internal, which is reached by casting down.
    auto const* impl = dynamic_cast<fce::detail::bad_alloc_impl const*>(&e);
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->internal.ToUstringImpl(), u"std::bad_alloc");
    return;
  }
  ADD_FAILURE() << "bad_alloc() was not caught as std::bad_alloc";
}

TEST(AllocationFailure, CopiesShareTheErrorInformationAndClone) {
  auto const original = fce::bad_alloc();
  auto const copy = original;
  EXPECT_STREQ(copy.what(), original.what());
  // The clone of the outer object must still be catchable as the standard type.
  std::unique_ptr<boost::exception_detail::clone_base const> cloned(
      static_cast<boost::exception_detail::clone_base const&>(original).clone());
  EXPECT_THROW(cloned->rethrow(), std::bad_alloc);

  std::unique_ptr<boost::exception_detail::clone_base const> inner(original.internal.clone());
  // The inner exception is cloned on its own and answers to both types. Each rethrow throws anew
  // from the same clone, so it can be called twice.
  EXPECT_THROW(inner->rethrow(), fce::IInternalException);
  EXPECT_THROW(inner->rethrow(), std::bad_alloc);
}

TEST(ReportException, ThrowsTheWrapperOfTheMessageAndNeverReturns) {
  bool reachedAfterRaise = false;
  auto const raise = [&] {
    // The argument's static type is SampleMessage, and the handler below expects the wrapper for
    // exactly that type.
    vx::zero::reportException(sample);
    reachedAfterRaise = true;  // not reached: the raise function never returns
  };
  try {
    raise();
  } catch (SampleException const& e) {
    EXPECT_EQ(e.GetBaseMsgIDObj(), sample);
    EXPECT_EQ(e.GetID(), "test:catalog:Sample");
  }
  // If nothing were thrown, the handler and its checks would be skipped silently. The flag would
  // then be true and fail the test here.
  EXPECT_FALSE(reachedAfterRaise);
}
