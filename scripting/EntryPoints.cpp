// The initialisation and termination entry points.
#include "scripting/EntryPoints.h"

#include <atomic>
#include <mutex>

#include "platform/zelt/Zelt.h"
#include "scripting/internal/ScriptingPackages.h"

namespace {

// The process-wide once flag of the registration. Unlike a plain once call it stays unset when
// the registration raises, so that a later call registers again; concurrent first callers wait
// for the one that registers.
std::mutex registrationMutex;
std::atomic<bool> registered{false};

void registerOnce() {
  if (registered.load(std::memory_order_acquire)) return;
  std::lock_guard lock(registrationMutex);
  if (registered.load(std::memory_order_relaxed)) return;
  qi::registerScriptingPackages();
  registered.store(true, std::memory_order_release);
}

}  // namespace

extern "C" void NVInitialize_libjxdravik_lang_view() {
  if (omGetZeltUsingUSM()) {
    qi::registerScriptingPackages();
  } else {
    registerOnce();
  }
}

extern "C" void NVTerminate_libjxdravik_lang_view() {}
