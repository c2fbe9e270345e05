// RefCounted: the intrusive atomic reference count shared by elements and models.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vx0/Export.h"

namespace vx::zero {

class VX_ZERO_API RefCounted {
 public:
  // Stored into the count while an object is being torn down, so that references taken and
  // dropped by the teardown itself never reach zero again and never free the object twice.
  static constexpr std::int32_t REFCOUNT_DELETING = 0x40000000;

  RefCounted() noexcept = default;
  RefCounted(RefCounted const&) = delete;
  RefCounted& operator=(RefCounted const&) = delete;

  void addRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
  // Frees the object when the last reference goes.
  virtual void removeRef() const noexcept {
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      m_refCount.store(REFCOUNT_DELETING, std::memory_order_seq_cst);
      delete this;
    }
  }
  std::int32_t refCount() const noexcept { return m_refCount.load(std::memory_order_acquire); }
  bool isBeingDeleted() const noexcept { return refCount() >= REFCOUNT_DELETING / 2; }

 protected:
  virtual ~RefCounted() = default;
  // For destructors of derived classes that want the marker set before their own teardown.
  void markDeleting() const noexcept { m_refCount.store(REFCOUNT_DELETING, std::memory_order_seq_cst); }

 private:
  mutable std::atomic<std::int32_t> m_refCount{0};
};

}  // namespace vx::zero
