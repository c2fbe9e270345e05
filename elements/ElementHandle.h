// ElementHandle: the part every element handle class shares. A handle is one counted pointer to
// its class's implementation; copying adds a reference and destruction releases one, and
// handles of a subclass convert to handles of its superclasses and to vx::zero::ModelElement.
#pragma once

#include "platform/vx0/ElementImpl.h"

namespace dravik::lang::view {

template <class ImplT>
class ElementHandle : public vx::zero::CountedHandle<ImplT> {
 public:
  using Impl = ImplT;
  using vx::zero::CountedHandle<ImplT>::CountedHandle;

  // One more reference to the element, to be given back with removeRef(); an empty handle is
  // left alone.
  void addRef() const noexcept {
    if (this->m_impl) this->m_impl->addRef();
  }
  // Gives back one reference taken with addRef(). The handle keeps its pointer (and its own
  // reference, released when the handle goes), so the two calls come in pairs.
  void removeRef() const noexcept {
    if (this->m_impl) this->m_impl->removeRef();
  }
  // True exactly when the handle holds an element that is alive.
  explicit operator bool() const noexcept { return this->m_impl != nullptr && this->m_impl->isAlive(); }
};

}  // namespace dravik::lang::view
