// The message classes the library raises: the messages of the catalog "vx0:messages" (listed in
// Messages.def) and the host's "NAVLET:class" / "InvalidHandle". A message class is a message
// record whose constructor fixes its catalog, key and arguments; it adds no field and no virtual
// function. Each class has one raise function: vx::zero::reportException of the class, or
// qzErrMsgId for the host's message. Both are instantiated once, in the library.
#pragma once

#include "metamodel/Export.h"
#include "platform/foundation/Except.h"
#include "platform/vx0/ReportException.h"
#include "platform/zelt/QzError.h"

#include <string>
#include <string_view>

namespace vx0::messages {

// The catalog of the framework's messages.
inline constexpr std::string_view catalog = "vx0:messages";

#define VX0_MESSAGE_0(Name)                                \
  struct DRAVIK_VIEW_API Name : resource_core::BaseMsgID { \
    Name();                                                \
  };
#define VX0_MESSAGE_1(Name, arg0)                          \
  struct DRAVIK_VIEW_API Name : resource_core::BaseMsgID { \
    explicit Name(std::u16string const& arg0);             \
  };
#define VX0_MESSAGE_2(Name, arg0, arg1)                           \
  struct DRAVIK_VIEW_API Name : resource_core::BaseMsgID {        \
    Name(std::u16string const& arg0, std::u16string const& arg1); \
  };
#include "metamodel/Messages.def"

}  // namespace vx0::messages

namespace component_NAVLET::catalog_class {

// The host's message for an object handle that is no valid host object; raised with qzErrMsgId.
struct DRAVIK_VIEW_API key_InvalidHandle : resource_core::BaseMsgID {
  key_InvalidHandle();
};

}  // namespace component_NAVLET::catalog_class

// The raise functions, instantiated once in the library.
#define VX0_MESSAGE_0(Name) \
  extern template void vx::zero::reportException<vx0::messages::Name>(vx0::messages::Name const&);
#define VX0_MESSAGE_1(Name, arg0) VX0_MESSAGE_0(Name)
#define VX0_MESSAGE_2(Name, arg0, arg1) VX0_MESSAGE_0(Name)
#include "metamodel/Messages.def"

extern template void qzErrMsgId<component_NAVLET::catalog_class::key_InvalidHandle>(
    component_NAVLET::catalog_class::key_InvalidHandle const&);
