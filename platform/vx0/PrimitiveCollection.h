// Framework bases of the collections of plain values: AbstractPrimitiveCollection, the untyped
// interface that reflection, persistence and the scripting layer use, and the generic interfaces
// GenericPrimitiveInterface and GenericPrimitiveSequenceInterface (access by position).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vx0/Export.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/OwnedCollection.h"
#include "platform/vx0/Value.h"

namespace vx::zero {

// Base of the generic interfaces of primitive collections.
class VX_ZERO_API GenericPrimitiveInterface {
 public:
  GenericPrimitiveInterface() = default;
  GenericPrimitiveInterface(GenericPrimitiveInterface const&) = delete;
  GenericPrimitiveInterface& operator=(GenericPrimitiveInterface const&) = delete;
  virtual ~GenericPrimitiveInterface();
};

// Access by position to a primitive sequence, through boxed values. Positions count from the
// first item.
class VX_ZERO_API GenericPrimitiveSequenceInterface : public GenericPrimitiveInterface {
 public:
  // The item at `index`, boxed.
  virtual Value genericAt(unsigned long index) = 0;
  // Inserts the boxed item before `index` (at the end when `index` equals the size).
  virtual void genericInsert(Value const& value, unsigned long index) = 0;
  // The item at `index` becomes the boxed item.
  virtual void genericReplace(Value const& value, unsigned long index) = 0;
  virtual void genericRemoveAt(unsigned long index) = 0;
  // Position of the first item equal to the boxed one, -1 when none is.
  virtual std::int32_t genericIndexOf(Value const& value) const = 0;
};

// A collection of plain values (no reference counts, proxies or opposite ends) owned by an
// element property. Items travel in and out as boxed values.
class VX_ZERO_API AbstractPrimitiveCollection : public AbstractOwnedCollection {
 public:
  // Kinds of primitive collections, as getKind() answers them.
  static constexpr int KIND_SET = 0;
  static constexpr int KIND_SEQUENCE = 1;
  static constexpr int KIND_ASSOCIATIVE = 2;

  using AbstractOwnedCollection::AbstractOwnedCollection;

  // The datatype of the items.
  meta::Type getCollectionType() const override = 0;
  bool empty() const override = 0;
  // Replaces the items by those of `other`, a collection of the same kind and item type.
  void copyContents(AbstractOwnedCollection const& other) override = 0;
  virtual void clear() = 0;
  std::size_t size() const override = 0;
  // Every item, boxed, in the collection's order.
  virtual std::vector<Value> getAllValues() const = 0;
  virtual void genericAdd(Value const& value) = 0;
  virtual void genericRemove(Value const& value) = 0;
  // The index-based interface, or null for a collection without positions.
  virtual GenericPrimitiveInterface* getGenericInterface() const;
  virtual int getKind() const = 0;
};

}  // namespace vx::zero
