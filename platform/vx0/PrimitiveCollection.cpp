// Out-of-line members of the primitive collection bases.
#include "platform/vx0/PrimitiveCollection.h"

namespace vx::zero {

GenericPrimitiveInterface::~GenericPrimitiveInterface() = default;

GenericPrimitiveInterface* AbstractPrimitiveCollection::getGenericInterface() const { return nullptr; }

}  // namespace vx::zero
