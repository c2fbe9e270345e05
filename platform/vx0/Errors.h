// Errors raised by the modeling framework itself (misuse of models, transactions and registries).
#pragma once

#include <stdexcept>
#include <string>

#include "platform/vx0/Export.h"

namespace vx::zero {

// Base of every error the framework raises for a misuse it detects.
class VX_ZERO_API FrameworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A change was attempted on a model that is frozen (no Thawer alive).
class VX_ZERO_API ModelFrozenError : public FrameworkError {
 public:
  using FrameworkError::FrameworkError;
};

// An element was created with the UUID of a live element of the same model.
class VX_ZERO_API DuplicateElementError : public FrameworkError {
 public:
  using FrameworkError::FrameworkError;
};

// Transactions were committed out of order, or undo/redo was asked for inside a transaction.
class VX_ZERO_API TransactionError : public FrameworkError {
 public:
  using FrameworkError::FrameworkError;
};

// A container was given that would make the containment circular (the element itself or one of
// the elements it contains).
class VX_ZERO_API CircularContainmentError : public FrameworkError {
 public:
  using FrameworkError::FrameworkError;
};

// An element that is no longer alive was given where only a live one may go: as a container of a
// live element, as a child of a containment, or as the owner of a collection that is loading.
class VX_ZERO_API DestroyedElementError : public FrameworkError {
 public:
  using FrameworkError::FrameworkError;
};

// A builder was given a property (or a child builder) that no class of the builder stores.
class VX_ZERO_API BuilderPropertyError : public FrameworkError {
 public:
  using FrameworkError::FrameworkError;
};

}  // namespace vx::zero
