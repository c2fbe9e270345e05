// The message classes' constructors and the one instance of each class's raise function.
#include "metamodel/Messages.h"

namespace vx0::messages {

namespace {

// Fills a record as every message class does: `count` argument slots holding the integer 0, the
// catalog, the key, and then each UTF-16 argument in order.
template <class... Arguments>
void buildMessage(resource_core::BaseMsgID& record, std::string_view key, Arguments const&... arguments) {
  resource_core::makeMessageId(record, catalog.data(), catalog.size(), key.data(), key.size(), sizeof...(Arguments));
  std::size_t slot = 0;
  ((record.arguments[slot++] = arguments), ...);
}

}  // namespace

#define VX0_MESSAGE_0(Name) \
  Name::Name() { buildMessage(*this, #Name); }
#define VX0_MESSAGE_1(Name, arg0) \
  Name::Name(std::u16string const& arg0) { buildMessage(*this, #Name, arg0); }
#define VX0_MESSAGE_2(Name, arg0, arg1) \
  Name::Name(std::u16string const& arg0, std::u16string const& arg1) { buildMessage(*this, #Name, arg0, arg1); }
#include "metamodel/Messages.def"

}  // namespace vx0::messages

namespace component_NAVLET::catalog_class {

key_InvalidHandle::key_InvalidHandle() {
  resource_core::makeMessageId(*this, "NAVLET:class", 12, "InvalidHandle", 13, 0);
}

}  // namespace component_NAVLET::catalog_class

#define VX0_MESSAGE_0(Name) template void vx::zero::reportException<vx0::messages::Name>(vx0::messages::Name const&);
#define VX0_MESSAGE_1(Name, arg0) VX0_MESSAGE_0(Name)
#define VX0_MESSAGE_2(Name, arg0, arg1) VX0_MESSAGE_0(Name)
#include "metamodel/Messages.def"

template void qzErrMsgId<component_NAVLET::catalog_class::key_InvalidHandle>(
    component_NAVLET::catalog_class::key_InvalidHandle const&);
