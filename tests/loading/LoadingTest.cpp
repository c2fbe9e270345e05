// The library loaded the way a host loads it: dlopen builds and registers the metamodel and the
// four value marshalers, the initialisation entry point registers the scripting packages, and the
// exit handlers take the marshalers back in reverse order. This test binary links only the
// platform, never the library.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qi/Qi.h"
#include "platform/vx0/vx0.h"
#include "platform/zelt/Zelt.h"

namespace {

using vx::zero::qi::TypeMarshalerRegistrar;

std::vector<std::string> const loadLog = {
    "register dravik.lang.view.geometry.Point2D",
    "register dravik.lang.view.geometry.Rect2D",
    "register dravik.lang.view.geometry.Size",
    "register dravik.lang.view.style.Color",
};

void* load() {
  void* handle = ::dlopen(VIEW_LIBRARY_PATH, RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) ADD_FAILURE() << ::dlerror();
  return handle;
}

template <class F>
F* entry(void* handle, char const* name) {
  return reinterpret_cast<F*>(::dlsym(handle, name));
}

TEST(Loading, RegistersTheMetamodelAndTheMarshalersAndNothingOfTheHost) {
  auto* registry = vx::zero::meta::MetaRegistry::getInstance();
  ASSERT_FALSE(registry->getType(u"dravik.lang.view.BlockView"));
  ASSERT_EQ(TypeMarshalerRegistrar::count(), 0u);

  void* handle = load();
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(registry->getType(u"dravik.lang.view.BlockView"));
  EXPECT_TRUE(registry->getType(u"dravik.lang.view.style.Color"));
  EXPECT_EQ(TypeMarshalerRegistrar::log(), loadLog);
  EXPECT_TRUE(zelt::Host::callLog().empty());
  EXPECT_EQ(zelt::COSPackage::getPackage(zelt::internal::makeInterned("dravik.lang.view")), nullptr);
}

TEST(Loading, TheEntryPointsRegisterTheScriptingPackages) {
  void* handle = load();
  ASSERT_NE(handle, nullptr);
  auto* initialize = entry<void()>(handle, "NVInitialize_libjxdravik_lang_view");
  auto* terminate = entry<void()>(handle, "NVTerminate_libjxdravik_lang_view");
  ASSERT_NE(initialize, nullptr);
  ASSERT_NE(terminate, nullptr);

  initialize();
  std::vector<std::string> const log = zelt::Host::callLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "getClass dravik.lang.syntax.Block");
  for (char const* name : {"dravik.lang.view", "dravik.lang.view.geometry", "dravik.lang.view.style"})
    EXPECT_NE(zelt::COSPackage::getPackage(zelt::internal::makeInterned(name)), nullptr) << name;
  terminate();
  EXPECT_EQ(zelt::Host::callLog(), log);
  EXPECT_NE(zelt::COSClass::find(zelt::internal::makeInterned("dravik.lang.view.BlockView")), nullptr);
}

// Runs after the library's exit handlers (it was registered before the library was loaded) and
// ends the process with 0 when they took the marshalers back in the expected order.
void checkExitOrder() {
  std::vector<std::string> expected = loadLog;
  for (char const* name : {"dravik.lang.view.style.Color", "dravik.lang.view.geometry.Point2D",
                           "dravik.lang.view.geometry.Rect2D", "dravik.lang.view.geometry.Size"})
    expected.push_back(std::string("unregister ") + name);
  std::vector<std::string> const log = TypeMarshalerRegistrar::log();
  for (auto const& line : log) std::fprintf(stderr, "%s\n", line.c_str());
  std::_Exit(log == expected && TypeMarshalerRegistrar::count() == 0 ? 0 : 3);
}

TEST(Loading, ExitTakesTheMarshalersBackColorFirst) {
  EXPECT_EXIT(
      {
        std::atexit(&checkExitOrder);
        if (::dlopen(VIEW_LIBRARY_PATH, RTLD_NOW | RTLD_GLOBAL) == nullptr) std::_Exit(4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "register dravik.lang.view.style.Color");
}

}  // namespace
