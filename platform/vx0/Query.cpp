// Out-of-line members of the query vocabulary.
#include "platform/vx0/Query.h"

namespace vx::zero {

query::AbstractQuery::~AbstractQuery() = default;

ModelElement::Constrainables::~Constrainables() = default;

}  // namespace vx::zero
