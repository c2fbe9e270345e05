// Stand-in of the foundation exception library: the message record of the resource layer
// (resource_core::BaseMsgID with its arguments), the exception interfaces that carry Boost's error
// information, the wrapper template that carries one message record, and the allocation-failure
// exception used where zero-filled memory cannot be obtained.
#pragma once

#include <boost/exception/exception.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/Export.h"

namespace resource_core {

// One argument of a message. Alternative 0 is a signed integer, 1 a narrow string, 2 a UTF-16
// string; a slot nobody has set holds the integer 0.
using MessageArgument = std::variant<std::int64_t, std::string, std::u16string>;

// A message id: the catalog that holds the text, the key inside it, and the arguments that fill
// the text's placeholders, {0} first. A plain value; message classes derive from it without adding
// fields or virtual functions.
//
// A copy builds each argument's value on its own first and then moves it into its slot, so that
// an allocation that fails while a string argument is copied raises std::bad_alloc with nothing
// half built (the variant's own copy is not used: with a throwing alternative it may destroy an
// alternative that was never built). A failed copy leaves nothing behind; a failed assignment
// leaves the target as it was.
struct VX_FOUNDATION_API BaseMsgID {
  std::vector<MessageArgument> arguments;
  std::string catalog;
  std::string key;

  BaseMsgID() = default;
  BaseMsgID(BaseMsgID const& other);
  BaseMsgID(BaseMsgID&&) noexcept = default;
  BaseMsgID& operator=(BaseMsgID const& other);
  BaseMsgID& operator=(BaseMsgID&&) noexcept = default;
  ~BaseMsgID() = default;

  friend bool operator==(BaseMsgID const&, BaseMsgID const&) = default;
};

// Builds a record in place: `count` argument slots holding the integer 0, then the catalog, then
// the key. Raisers that do not go through a message class's constructor use it.
VX_FOUNDATION_API void makeMessageId(BaseMsgID& record, char const* catalog, std::size_t catalogLength, char const* key,
                                     std::size_t keyLength, std::uint32_t count);
VX_FOUNDATION_API BaseMsgID makeMessageId(std::string_view catalog, std::string_view key, std::uint32_t count);

// Releases a record's contents: the key, then the catalog, then each argument in order. The record
// is left empty and may be reused or destroyed.
VX_FOUNDATION_API void destroyMessage(BaseMsgID& record) noexcept;

}  // namespace resource_core

namespace foundation::core::except {

// Root of the library's exceptions. It carries Boost's error information and can be cloned and
// rethrown through Boost's clone_base, so that boost::current_exception() copies it faithfully.
// It deliberately does not derive from std::exception: the concrete exceptions add exactly one
// standard base, so that a handler for the standard class matches unambiguously.
class VX_FOUNDATION_API IException : public virtual boost::exception,
                                     public virtual boost::exception_detail::clone_base {
 public:
  ~IException() noexcept override;

  // A narrow description of the exception. It stays valid as long as the exception lives.
  virtual char const* what() const noexcept;
  // UTF-16 form of a text: a UTF-16 text is returned as it is, a narrow (UTF-8) text is widened.
  virtual std::u16string convert_str(std::u16string const& text) const;
  virtual std::u16string convert_str(std::string const& text) const;
  // The description as UTF-16.
  virtual std::u16string ToUstringImpl() const = 0;

 protected:
  IException() = default;
  IException(IException const&) = default;
  IException& operator=(IException const&) = default;

  // Fixes the text that what() answers; concrete exceptions call it once they are built.
  void setDescription(std::string description) { description_ = std::move(description); }

 private:
  std::string description_;
};

// An exception meant for the user of the application (as opposed to an internal failure).
class VX_FOUNDATION_API IUserException : public IException {
 public:
  ~IUserException() noexcept override;
  std::u16string ToUstringImpl() const override;

 protected:
  IUserException() = default;
  IUserException(IUserException const&) = default;
  IUserException& operator=(IUserException const&) = default;
};

// A user exception that carries a message id.
class VX_FOUNDATION_API IMsgIDException : public IUserException {
 public:
  ~IMsgIDException() noexcept override;

  // The error id of a message: its catalog and key joined by a colon ("vx0:messages:InvalidValue").
  std::string get_error_id(resource_core::BaseMsgID const& message) const;

  virtual std::string GetID() const = 0;
  // The message id as a UTF-16 text: the error id followed by the arguments in order.
  virtual std::u16string GetUnicodeMessageTxt() const;
  virtual resource_core::BaseMsgID const& GetBaseMsgIDObj() const = 0;

 protected:
  IMsgIDException() = default;
  IMsgIDException(IMsgIDException const&) = default;
  IMsgIDException& operator=(IMsgIDException const&) = default;
};

// A failure inside the platform itself (allocation failure and the like).
class VX_FOUNDATION_API IInternalException : public IException {
 public:
  ~IInternalException() noexcept override;

 protected:
  IInternalException() = default;
  IInternalException(IInternalException const&) = default;
  IInternalException& operator=(IInternalException const&) = default;
};

// The text a message exception answers from what(): its error id and arguments, in UTF-8.
VX_FOUNDATION_API std::string describeMessage(resource_core::BaseMsgID const& message);

// The concrete exception template. The first parameter is either a message class (derived from
// resource_core::BaseMsgID), which gives a message exception, or one of the interfaces above,
// which gives the abstract inner exception of a platform failure; the second is the standard
// exception class it also derives from; the third is reserved and always void.
template <class M, class StandardBase, class Reserved>
class VX_FOUNDATION_API Exception;

// A raised message: catchable as its own type, as IMsgIDException, IUserException, IException,
// boost::exception and as the standard base class.
template <class M>
requires std::is_base_of_v<resource_core::BaseMsgID, M>
class VX_FOUNDATION_API Exception<M, std::exception, void> : public IMsgIDException, public std::exception {
 public:
  explicit Exception(M const& message) : message_(message), errorId_(get_error_id(message)) {
    setDescription(describeMessage(message_));
  }
  // Copies the Boost error information (sharing its container), then the message, then the id.
  Exception(Exception const&) = default;
  ~Exception() noexcept override = default;

  Exception const* clone() const override { return new Exception(*this); }
  [[noreturn]] void rethrow() const override { throw Exception(*this); }

  // One override serves both the IException and the std::exception part.
  char const* what() const noexcept override { return IException::what(); }
  std::string GetID() const override { return errorId_; }
  resource_core::BaseMsgID const& GetBaseMsgIDObj() const override { return message_; }

  M const& message() const noexcept { return message_; }

 private:
  M message_;
  std::string errorId_;
};

// The inner exception of a platform failure: the interface plus the standard class, with the
// standard class's text. Cloning and rethrowing stay abstract; the owner of the inner exception
// supplies them.
template <class Interface, class StandardBase>
requires std::is_base_of_v<IException, Interface>
class VX_FOUNDATION_API Exception<Interface, StandardBase, void> : public Interface, public StandardBase {
 public:
  Exception() { this->setDescription(StandardBase().what()); }
  Exception(Exception const&) = default;
  ~Exception() noexcept override = default;

  char const* what() const noexcept override { return IException::what(); }
  std::u16string ToUstringImpl() const override { return this->convert_str(std::string(StandardBase().what())); }
};

namespace detail {

// The allocation-failure exception: a std::bad_alloc whose inner exception carries the platform's
// error information.
class VX_FOUNDATION_API bad_alloc_impl : public std::bad_alloc {
 public:
  class Internal final : public Exception<IInternalException, std::bad_alloc, void> {
   public:
    Internal() = default;
    Internal(Internal const&) = default;
    ~Internal() noexcept override;
    Internal const* clone() const override;
    [[noreturn]] void rethrow() const override;
  };

  bad_alloc_impl() = default;
  bad_alloc_impl(bad_alloc_impl const&) = default;
  ~bad_alloc_impl() noexcept override;

  char const* what() const noexcept override;

  Internal internal;
};

}  // namespace detail

// The exception to throw when a zero-filled allocation fails.
VX_FOUNDATION_API boost::exception_detail::clone_impl<detail::bad_alloc_impl> bad_alloc();

}  // namespace foundation::core::except
