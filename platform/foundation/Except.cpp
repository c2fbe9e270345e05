// Stand-in of the foundation exception library: message records, the exception interfaces and the
// allocation-failure exception.
#include "platform/foundation/Except.h"

namespace resource_core {

void makeMessageId(BaseMsgID& record, char const* catalog, std::size_t catalogLength,
                   char const* key, std::size_t keyLength, std::uint32_t count)
{
    record.arguments.assign(count, MessageArgument{std::int64_t{0}});
    record.catalog.assign(catalog, catalogLength);
    record.key.assign(key, keyLength);
}

BaseMsgID makeMessageId(std::string_view catalog, std::string_view key, std::uint32_t count)
{
    BaseMsgID record;
    makeMessageId(record, catalog.data(), catalog.size(), key.data(), key.size(), count);
    return record;
}

void destroyMessage(BaseMsgID& record) noexcept
{
    std::string().swap(record.key);
    std::string().swap(record.catalog);
    for (MessageArgument& argument : record.arguments)
        argument = MessageArgument{std::int64_t{0}};
    std::vector<MessageArgument>().swap(record.arguments);
}

}  // namespace resource_core

namespace foundation::core::except {

namespace {

// UTF-8 to UTF-16. Malformed bytes are taken one by one as code points of their own value, so no
// input is lost or rejected.
std::u16string widen(std::string const& text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    auto const byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    while (i < text.size()) {
        unsigned char const lead = byte(i);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3
                           : (lead >> 3) == 0x1e ? 4 : 0;
        bool wellFormed = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k)
            wellFormed = (byte(i + k) & 0xc0) == 0x80;
        if (!wellFormed) {
            out.push_back(lead);
            ++i;
            continue;
        }
        char32_t code = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (byte(i + k) & 0x3f);
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

// UTF-16 to UTF-8; an unpaired surrogate is encoded as it stands.
std::string narrow(std::u16string const& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
            text[i + 1] < 0xe000) {
            code = 0x10000 + ((code - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        }
    }
    return out;
}

// "catalog:key" followed by the arguments as " {i}=value".
std::u16string messageText(resource_core::BaseMsgID const& message)
{
    std::u16string text = widen(message.catalog + ":" + message.key);
    for (std::size_t i = 0; i < message.arguments.size(); ++i) {
        text += u" {" + widen(std::to_string(i)) + u"}=";
        std::visit(
            [&](auto const& value) {
                using V = std::decay_t<decltype(value)>;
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

char const* IException::what() const noexcept
{
    return description_.empty() ? "foundation::core::except::IException" : description_.c_str();
}

std::u16string IException::convert_str(std::u16string const& text) const { return text; }

std::u16string IException::convert_str(std::string const& text) const { return widen(text); }

IUserException::~IUserException() noexcept = default;

std::u16string IUserException::ToUstringImpl() const { return convert_str(std::string(what())); }

IMsgIDException::~IMsgIDException() noexcept = default;

std::string IMsgIDException::get_error_id(resource_core::BaseMsgID const& message) const
{
    return message.catalog + ":" + message.key;
}

std::u16string IMsgIDException::GetUnicodeMessageTxt() const { return messageText(GetBaseMsgIDObj()); }

IInternalException::~IInternalException() noexcept = default;

std::string describeMessage(resource_core::BaseMsgID const& message) { return narrow(messageText(message)); }

namespace detail {

bad_alloc_impl::Internal::~Internal() noexcept = default;

bad_alloc_impl::Internal const* bad_alloc_impl::Internal::clone() const { return new Internal(*this); }

void bad_alloc_impl::Internal::rethrow() const { throw Internal(*this); }

bad_alloc_impl::~bad_alloc_impl() noexcept = default;

char const* bad_alloc_impl::what() const noexcept { return internal.what(); }

}  // namespace detail

boost::exception_detail::clone_impl<detail::bad_alloc_impl> bad_alloc()
{
    return boost::exception_detail::clone_impl<detail::bad_alloc_impl>(detail::bad_alloc_impl());
}

}  // namespace foundation::core::except
