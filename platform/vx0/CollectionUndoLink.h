// CollectionUndoLink (CollectionSlots::UndoLink): how the undo driver ties an old-value snapshot of an ordered
// collection to the live collection it was taken from, so that taking the snapshot costs nothing
// however long the collection is.
//
// A snapshot that the driver takes for an element's storage starts out empty and derived: its
// contents are the live contents with the edits noted since then taken back. While the
// transaction is open the live collection journals its edits; at the outermost commit the
// snapshot keeps the range of the journal that belongs to it. Undo and redo replay that range on
// the live collection instead of copying contents. A reader that needs the snapshot's contents
// (the storages that the model hands out) gets them filled in first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vx0/Export.h"
#include "platform/vx0/ReferenceCollection.h"

namespace vx::zero {

using CollectionEditLog = std::vector<CollectionEdit>;

class VX_ZERO_API CollectionUndoLink {
 public:
  enum class State : std::uint8_t {
    None,     // a plain collection, or a snapshot whose contents are its own
    Bound,    // a snapshot of an open transaction: the live contents, journal[begin, end of journal) taken back
    Derived,  // a kept snapshot: the live contents with edits[begin, end) taken back (or made again, `forward`)
    Pending,  // a snapshot of the live contents as they stand, taken for the way back of an undo or redo step
  };

  // --- the live side ---
  std::shared_ptr<CollectionEditLog> journal;  // while a bound snapshot depends on it
  std::vector<CollectionSlots*> bound;
  std::vector<CollectionSlots*> pending;
  std::size_t keepers = 0;  // nested transactions' journal marks that need the journal

  // --- the snapshot side ---
  State state = State::None;
  CollectionSlots* live = nullptr;
  ModelElement liveOwner;  // keeps the live collection's owner, and so the collection, allocated
  std::shared_ptr<CollectionEditLog> edits;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool forward = false;
  std::size_t size = 0;                                  // the snapshot's element count
  ModelElementImpl::Storage* holder = nullptr;           // the storage that lists this snapshot
  std::uint64_t index = static_cast<std::uint64_t>(-1);  // the holder's property it is the old value of (or none)
};

}  // namespace vx::zero
