// Stand-in of the foundation exception library: message records, the exception interfaces and the
// allocation-failure exception.
#include "platform/foundation/Except.h"
#include "platform/foundation/Utf.h"

namespace resource_core {

namespace {
// A copy of `argument`: the value first, on its own, then the slot from it by a move that cannot
// fail.
MessageArgument copyArgument(MessageArgument const& argument) {
  return std::visit([](auto const& value) { return MessageArgument(std::decay_t<decltype(value)>(value)); }, argument);
}
}  // namespace

BaseMsgID::BaseMsgID(BaseMsgID const& other) : catalog(other.catalog), key(other.key) {
  arguments.reserve(other.arguments.size());
  for (MessageArgument const& argument : other.arguments) arguments.push_back(copyArgument(argument));
}

BaseMsgID& BaseMsgID::operator=(BaseMsgID const& other) {
  if (this != &other) *this = BaseMsgID(other);
  return *this;
}

// Fills and releases message records, turns them into text, and defines the exception classes'
// out-of-line members. The text is assembled in UTF-16 by messageText: GetUnicodeMessageTxt
// returns it directly, while describeMessage narrows it to UTF-8, which the message exception's
// constructor stores for what(). Allocation failure takes another path: bad_alloc wraps a
// bad_alloc_impl, whose inner exception supplies the text and can itself be cloned and rethrown.
void makeMessageId(BaseMsgID& record, char const* catalog, std::size_t catalogLength, char const* key,
                   std::size_t keyLength, std::uint32_t count) {
  record.arguments.assign(count, MessageArgument{std::int64_t{0}});
  record.catalog.assign(catalog, catalogLength);
  record.key.assign(key, keyLength);
}

BaseMsgID makeMessageId(std::string_view catalog, std::string_view key, std::uint32_t count) {
  BaseMsgID record;
  makeMessageId(record, catalog.data(), catalog.size(), key.data(), key.size(), count);
  return record;
}

void destroyMessage(BaseMsgID& record) noexcept {
  // Swapping with an empty temporary hands the old buffer to that temporary, which frees it at
  // once; clear() would usually keep the capacity.
  std::string().swap(record.key);
  std::string().swap(record.catalog);
  for (MessageArgument& argument : record.arguments) argument = MessageArgument{std::int64_t{0}};
  std::vector<MessageArgument>().swap(record.arguments);
}

}  // namespace resource_core

namespace foundation::core::except {

namespace {

// Message texts are UTF-8 on the narrow side.
std::u16string widen(std::string const& text) { return text::toUtf16(text); }
std::string narrow(std::u16string const& text) { return text::toUtf8(text); }

// "catalog:key" followed by the arguments as " {i}=value".
std::u16string messageText(resource_core::BaseMsgID const& message) {
  // With catalog "vx0:messages", key "InvalidValue" and the arguments 5 and "a", the result is
  // "vx0:messages:InvalidValue {0}=5 {1}=a".
  std::u16string text = widen(message.catalog + ":" + message.key);
  for (std::size_t i = 0; i < message.arguments.size(); ++i) {
    text += u" {" + widen(std::to_string(i)) + u"}=";
    std::visit(
        [&](auto const& value) {
          using V = std::decay_t<decltype(value)>;
          // The branch is picked at compile time for each alternative; the last one is the UTF-16
          // string, which is appended without conversion.
          if constexpr (std::is_same_v<V, std::int64_t>)
            text += widen(std::to_string(value));
          else if constexpr (std::is_same_v<V, std::string>)
            text += widen(value);
          else
            text += value;
        },
        message.arguments[i]);
  }
  return text;
}

}  // namespace

IException::~IException() noexcept = default;

char const* IException::what() const noexcept {
  // Both results are pointers to existing characters, so nothing is allocated and the noexcept
  // holds even when memory has run out.
  return description_.empty() ? "foundation::core::except::IException" : description_.c_str();
}

std::u16string IException::convert_str(std::u16string const& text) const { return text; }

std::u16string IException::convert_str(std::string const& text) const { return widen(text); }

IUserException::~IUserException() noexcept = default;

std::u16string IUserException::ToUstringImpl() const { return convert_str(std::string(what())); }

IMsgIDException::~IMsgIDException() noexcept = default;

std::string IMsgIDException::get_error_id(resource_core::BaseMsgID const& message) const {
  return message.catalog + ":" + message.key;
}

// The record comes from the concrete exception through the virtual GetBaseMsgIDObj.
std::u16string IMsgIDException::GetUnicodeMessageTxt() const { return messageText(GetBaseMsgIDObj()); }

IInternalException::~IInternalException() noexcept = default;

std::string describeMessage(resource_core::BaseMsgID const& message) { return narrow(messageText(message)); }

namespace detail {

bad_alloc_impl::Internal::~Internal() noexcept = default;

// The copy is allocated with new and belongs to the caller.
bad_alloc_impl::Internal const* bad_alloc_impl::Internal::clone() const { return new Internal(*this); }

// Throws a copy with the type Internal, so handlers for std::bad_alloc and for IInternalException
// both match.
void bad_alloc_impl::Internal::rethrow() const { throw Internal(*this); }

bad_alloc_impl::~bad_alloc_impl() noexcept = default;

char const* bad_alloc_impl::what() const noexcept { return internal.what(); }

}  // namespace detail

boost::exception_detail::clone_impl<detail::bad_alloc_impl> bad_alloc() {
  // Returns the exception without throwing it; the caller writes the throw. Boost's clone_impl
  // lets boost::current_exception() copy it with its full type.
  return boost::exception_detail::clone_impl<detail::bad_alloc_impl>(detail::bad_alloc_impl());
}

}  // namespace foundation::core::except
