// Failure injection points: per point, a call counter and an armed target call number.
#include "platform/vx0/internal/FailureInjection.h"

#include <array>
#include <mutex>
#include <stdexcept>

namespace vx::zero::testing {
namespace {

// Counts calls per injection point and raises std::runtime_error at one chosen call. Code that is
// to fail on demand calls hit(); failOnNthCall() sets the target relative to the calls counted so
// far, and reset() clears counters and targets together. All four work on one shared state under
// its mutex, so they may be called from several threads.
constexpr auto pointCount = static_cast<std::size_t>(FailureInjection::Point::Count);

struct InjectionState {
  std::mutex mutex;
  std::array<int, pointCount> calls{};
  std::array<int, pointCount> failAt{};  // 0: disarmed; else the call number that raises
};

InjectionState& state() {
  // Built at the first call, so a hit during static initialization elsewhere still finds it
  // constructed.
  static InjectionState s;
  return s;
}

}  // namespace

void FailureInjection::failOnNthCall(Point point, int n) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto const i = static_cast<std::size_t>(point);
  // With 5 calls counted, n = 2 stores 7: the second hit from now raises. Zero or a negative n
  // disarms.
  s.failAt.at(i) = n > 0 ? s.calls.at(i) + n : 0;
}

void FailureInjection::reset() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.calls.fill(0);
  s.failAt.fill(0);
}

int FailureInjection::callCount(Point point) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.calls.at(static_cast<std::size_t>(point));
}

void FailureInjection::hit(Point point) {
  auto& s = state();
  int call = 0;
  {
    std::lock_guard lock(s.mutex);
    auto const i = static_cast<std::size_t>(point);
    call = ++s.calls.at(i);
    // The call is counted even when the point is disarmed.
    if (s.failAt[i] == 0 || call != s.failAt[i]) return;
    s.failAt[i] = 0;  // one shot
  }
  // Raised after the lock is released, so the message is built outside it.
  throw std::runtime_error(std::string("injected failure at ") + name(point) + " call " + std::to_string(call));
}

char const* FailureInjection::name(Point point) noexcept {
  switch (point) {
    case Point::RegisterType:
      return "registerType";
    case Point::RegisterTypeNames:
      return "registerTypeNames";
    case Point::MetaPackageCreate:
      return "meta package create";
    case Point::RegisterDatatypeSerializer:
      return "registerDatatypeSerializer";
    case Point::RegisterRootPackage:
      return "registerRootPackage";
    case Point::UnregisterRootPackage:
      return "unregisterRootPackage";
    case Point::MetaObjectChange:
      return "meta object change";
    case Point::Count:
      break;
  }
  return "unknown point";
}

}  // namespace vx::zero::testing
