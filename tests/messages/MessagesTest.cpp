// The message classes: catalog, key and arguments of each, and raising each through its raise
// function.
#include "metamodel/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace fce = foundation::core::except;
using resource_core::BaseMsgID;

namespace {

// One row pairs a message with the texts expected of it and a way to raise it. The message is held
// as its base type BaseMsgID, so the loops can treat the rows alike; raise and wrapperType keep
// what still depends on the concrete class.
struct MessageCase {
  char const* name;
  BaseMsgID message;
  std::string catalog;
  std::string key;
  std::vector<std::u16string> arguments;
  std::function<void()> raise;        // the class's raise function
  std::type_info const* wrapperType;  // the exception it throws
};

// Fills a row while the concrete type M is still known. The lambda captures its own copy of the
// message, so raise stays valid after the argument is gone, and typeid names the wrapper for
// exactly this M. Catalog, key and arguments are passed in separately so that nothing expected is
// read from the message under test.
template <class M>
MessageCase messageCase(char const* name, M const& message, std::string catalog, std::string key,
                        std::vector<std::u16string> arguments) {
  return {name,
          message,
          std::move(catalog),
          std::move(key),
          std::move(arguments),
          [message] { vx::zero::reportException(message); },
          &typeid(fce::Exception<M, std::exception, void>)};
}

// The InvalidHandle row is written out by hand because it is raised through qzErrMsgId and expects
// zelt::HostError, not the wrapper that messageCase fills in. NoSuchProperty has a second row with
// an empty property name, which must still yield two arguments, the first of them u"".
std::vector<MessageCase> allMessages() {
  using namespace vx0::messages;
  std::string const vx0 = "vx0:messages";
  return {
      messageCase("InvalidValue", InvalidValue(), vx0, "InvalidValue", {}),
      messageCase("CannotCastIncompatibleTypes", CannotCastIncompatibleTypes(u"dravik.lang.view.geometry.Point2D"), vx0,
                  "CannotCastIncompatibleTypes", {u"dravik.lang.view.geometry.Point2D"}),
      messageCase("NoSuchProperty", NoSuchProperty(u"Width", u"dravik.lang.view.geometry.Point2D"), vx0,
                  "NoSuchProperty", {u"Width", u"dravik.lang.view.geometry.Point2D"}),
      messageCase("NoSuchProperty of a null property", NoSuchProperty(u"", u"dravik.lang.view.style.Color"), vx0,
                  "NoSuchProperty", {u"", u"dravik.lang.view.style.Color"}),
      messageCase("NoSuchType", NoSuchType(u"dravik.lang.syntax.Port"), vx0, "NoSuchType",
                  {u"dravik.lang.syntax.Port"}),
      messageCase("CannotCreateWithoutModel", CannotCreateWithoutModel(), vx0, "CannotCreateWithoutModel", {}),
      messageCase("CannotModifyProxy", CannotModifyProxy(), vx0, "CannotModifyProxy", {}),
      messageCase("CannotAddIncompatibleTypes",
                  CannotAddIncompatibleTypes(u"dravik.lang.view.PortView", u"dravik.lang.view.BlockView"), vx0,
                  "CannotAddIncompatibleTypes", {u"dravik.lang.view.PortView", u"dravik.lang.view.BlockView"}),
      messageCase("CannotAddNonExistentObject", CannotAddNonExistentObject(), vx0, "CannotAddNonExistentObject", {}),
      messageCase("CannotAddSecondObject", CannotAddSecondObject(), vx0, "CannotAddSecondObject", {}),
      messageCase("CannotCreateCrossModelAssociation", CannotCreateCrossModelAssociation(), vx0,
                  "CannotCreateCrossModelAssociation", {}),
      {"InvalidHandle",
       component_NAVLET::catalog_class::key_InvalidHandle(),
       "NAVLET:class",
       "InvalidHandle",
       {},
       [] { qzErrMsgId(component_NAVLET::catalog_class::key_InvalidHandle()); },
       &typeid(zelt::HostError)},
  };
}

}  // namespace

TEST(Messages, EachClassCarriesItsCatalogKeyAndUtf16Arguments) {
  for (MessageCase const& c : allMessages()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message.catalog, c.catalog);
    EXPECT_EQ(c.message.key, c.key);
    // Fatal, because the loop below indexes the message's arguments by the expected count.
    ASSERT_EQ(c.message.arguments.size(), c.arguments.size());
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
      // Alternative 2 is the std::u16string one. The check is fatal because std::get on the next
      // line would throw for any other alternative.
      ASSERT_EQ(c.message.arguments[i].index(), 2u) << "argument " << i << " is not UTF-16";
      EXPECT_EQ(std::get<std::u16string>(c.message.arguments[i]), c.arguments[i]);
    }
    if (c.arguments.empty()) {
      EXPECT_EQ(c.message, resource_core::makeMessageId(c.catalog, c.key, 0));
    }
  }
}

TEST(Messages, EachRaiseFunctionThrowsItsOwnExceptionCarryingTheMessage) {
  for (MessageCase const& c : allMessages()) {
    SCOPED_TRACE(c.name);
    // Stays false when raise throws, so the check after the handlers catches a raise function that
    // comes back normally.
    bool returned = false;
    try {
      c.raise();
      returned = true;
    } catch (fce::IMsgIDException const& e) {
      // typeid on the reference gives the dynamic type, so this compares the class actually
      // thrown, not the interface it was caught by.
      EXPECT_EQ(typeid(e), *c.wrapperType);
      EXPECT_EQ(e.GetBaseMsgIDObj(), c.message);
      // The ID joins catalog and key with a colon: "vx0:messages" and "InvalidValue" give
      // "vx0:messages:InvalidValue".
      EXPECT_EQ(e.GetID(), c.catalog + ":" + c.key);
    } catch (zelt::HostError const& e) {
      EXPECT_EQ(typeid(e), *c.wrapperType);
      EXPECT_EQ(e.messageId(), c.message);
    }
    EXPECT_FALSE(returned);
  }
}

TEST(Messages, InvalidHandleFallsBackToItsMessageExceptionWhenTheHostCallReturns) {
  using component_NAVLET::catalog_class::key_InvalidHandle;
  // While this switch is on, the exception expected from qzErrMsgId is the message's own wrapper
  // instead of HostError.
  matrix::detail::setLegacyQzErrorReturnsForTesting(true);
  try {
    qzErrMsgId(key_InvalidHandle());
  } catch (fce::Exception<key_InvalidHandle, std::exception, void> const& e) {
    EXPECT_EQ(e.GetID(), "NAVLET:class:InvalidHandle");
    EXPECT_EQ(e.GetBaseMsgIDObj(), key_InvalidHandle());
  }
  // Switched back because the InvalidHandle row of allMessages relies on HostError being thrown.
  matrix::detail::setLegacyQzErrorReturnsForTesting(false);
}

TEST(Messages, RaisedMessageIsTheSameThroughEveryHandler) {
  vx0::messages::CannotAddIncompatibleTypes const message(u"dravik.lang.view.PortView", u"dravik.lang.view.BlockView");
  using Wrapper = fce::Exception<vx0::messages::CannotAddIncompatibleTypes, std::exception, void>;
  // Raised anew for each try block below, since a throw ends in the first handler that matches it.
  auto const raise = [&] { vx::zero::reportException(message); };
  std::string const id = "vx0:messages:CannotAddIncompatibleTypes";

  try {
    raise();
  } catch (Wrapper const& e) {
    EXPECT_EQ(e.message(), message);
    EXPECT_EQ(e.GetID(), id);
  }
  try {
    raise();
  } catch (fce::IMsgIDException const& e) {
    EXPECT_EQ(e.GetID(), id);
  }
  try {
    raise();
  } catch (std::exception const& e) {
    // Cross-casts from std::exception to the message interface; the reference form throws
    // std::bad_cast if the object does not implement it.
    EXPECT_EQ(dynamic_cast<fce::IMsgIDException const&>(e).GetID(), id);
    // The text is the ID followed by each argument as its index in braces, counted from 0, and its
    // value.
    EXPECT_STREQ(e.what(),
                 "vx0:messages:CannotAddIncompatibleTypes {0}=dravik.lang.view.PortView "
                 "{1}=dravik.lang.view.BlockView");
  }
}
