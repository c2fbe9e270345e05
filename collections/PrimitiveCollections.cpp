// The primitive collections of the four value types, their collection factories and the position
// error of the sequences.
#include "collections/PrimitiveCollections.h"

#include "metamodel/internal/TypeFactories.h"

#include <stdexcept>
#include <string>

namespace vx::zero::internal {

// Never returns: checkPosition relies on this as its failing path, and erase calls it directly
// before it touches the items, so a bad position leaves the sequence unchanged.
void raisePositionOutOfRange(char const* operation, unsigned long position, std::size_t size) {
  // Reading index 3 of three items through genericAt gives "PrimitiveSequence::genericAt: position
  // 3 is out of range for a sequence of 3 items".
  throw std::out_of_range(std::string("PrimitiveSequence::") + operation + ": position " + std::to_string(position) +
                          " is out of range for a sequence of " + std::to_string(size) + " items");
}

}  // namespace vx::zero::internal

// These instantiations match the header's extern template declarations, which stop including files
// from instantiating the members implicitly; a class missing here would leave its users with
// unresolved symbols.
#define DRAVIK_VIEW_PRIMITIVE_TYPE(QualifiedType, Name, RegistryName)                      \
  template class vx::zero::PrimitiveCollection<QualifiedType, std::vector<QualifiedType>>; \
  template class vx::zero::PrimitiveSequence<QualifiedType>;                               \
  template class vx::zero::PrimitiveCollection<QualifiedType, std::set<QualifiedType>>;    \
  template class vx::zero::PrimitiveSetBase<QualifiedType, std::set<QualifiedType>>;       \
  template class vx::zero::PrimitiveSet<QualifiedType>;
#include "collections/PrimitiveValueTypes.def"

namespace dravik::lang::view {

// The header declares these functions from the same list, so both macros must keep one signature.
#define DRAVIK_VIEW_PRIMITIVE_TYPE(QualifiedType, Name, RegistryName)                                     \
  vx::zero::AbstractOwnedCollection* create##Name##Collection(vx::zero::ModelElement const& owner,        \
                                                              vx::zero::meta::Property const& property) { \
    return vx::zero::createPrimitiveCollection<QualifiedType>(owner, property);                           \
  }
#include "collections/PrimitiveValueTypes.def"

}  // namespace dravik::lang::view
