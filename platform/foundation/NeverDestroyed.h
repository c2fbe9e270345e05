// NeverDestroyed<T>: a process-wide object that is made once and never destroyed, so that exit
// handlers, destructors of statics and threads still at work while the process exits may use it
// after the statics around it are gone. Its storage stays reachable, so leak checkers see nothing
// lost. A T whose constructor is constexpr (a null handle's) is constant-initialised: there is no
// first-use guard and nothing to run at load time.
#pragma once

#include <utility>

namespace foundation::core {

template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  constexpr explicit NeverDestroyed(Args&&... args) : m_value(std::forward<Args>(args)...) {}
  NeverDestroyed(NeverDestroyed const&) = delete;
  NeverDestroyed& operator=(NeverDestroyed const&) = delete;
  ~NeverDestroyed() {}  // leaves m_value alone on purpose

  constexpr T& get() noexcept { return m_value; }
  constexpr T const& get() const noexcept { return m_value; }

 private:
  union {
    T m_value;
  };
};

}  // namespace foundation::core
