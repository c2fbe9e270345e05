// What the build does with an element that the registry's model already holds under the root
// package's UUID: an alive package is unregistered and destroyed with everything under it, in a
// committed transaction of its own, before the new root is created; an alive element of another
// kind is destroyed without being read as a package; a destroyed one is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/metamodel/RegistryHelpers.h"

namespace {

using namespace metamodel_test;
using vx::zero::ModelEvent;

enum class Leftover { AlivePackage, DestroyedPackage, AliveElementOfAnotherKind };

struct StaleRootCase {
  char const* name;
  Leftover leftover;
  bool removedByTheBuild;  // destroyed in its own transaction before the new root is created
};

std::ostream& operator<<(std::ostream& out, StaleRootCase const& c) { return out << c.name; }

constexpr char16_t kStaleUri[] = u"urn:test:stale-root";

// A root package under the root UUID with a subpackage, registered under its own URI, left in the
// registry's model by a committed transaction.
meta::Package makeStaleRootPackage(meta::Package& child) {
  meta::Package package;
  changeRegistryModel([&](vx::zero::Model const& model) {
    package = meta::Package::create(model, viewRootUuid());
    package->setUri(kStaleUri);
    child = meta::Package::create(model, vx::zero::newRandomUuid());
    child->setName(u"child");
    child->setParentPackage(package);
    registry().registerRootPackage(package);
  });
  return package;
}

class StaleRoot : public testing::TestWithParam<StaleRootCase> {};

TEST_P(StaleRoot, IsHandledBeforeTheNewRootIsCreated) {
  StaleRootCase const scenario = GetParam();
  dravik::lang::syntax::MetaPackageDravik_lang_syntax::getInstance();

  // The leftover: a root package with a subpackage, registered under its own URI, or another
  // element under the root UUID.
  vx::zero::ModelElement stale;
  meta::Package staleChild;
  if (scenario.leftover == Leftover::AliveElementOfAnotherKind) {
    changeRegistryModel([&](vx::zero::Model const& model) {
      stale = meta::PrimitiveType::create(model, viewRootUuid(), u"Stale", u"test.Stale");
    });
  } else {
    stale = makeStaleRootPackage(staleChild);
  }
  if (scenario.leftover == Leftover::DestroyedPackage) {
    changeRegistryModel([&](vx::zero::Model const&) { stale->destroy(); });
  }
  ASSERT_EQ(stale->isAlive(), scenario.leftover != Leftover::DestroyedPackage);

  vx::zero::EventLog& log = registryModel()->getEventLog();
  log.clear();
  log.enable();
  View* const view = View::getInstance();

  // The build's own transactions (the outermost ones; a destruction's parts run in brackets
  // nested in them) and the fate of the root UUID, in order.
  std::vector<std::string> sequence;
  for (ModelEvent const& e : log.events()) {
    bool const transactionEvent = (e.kind == ModelEvent::Kind::Begin || e.kind == ModelEvent::Kind::Commit ||
                                   e.kind == ModelEvent::Kind::Rollback) &&
                                  e.index == 1;
    bool const rootEvent =
        (e.kind == ModelEvent::Kind::Created || e.kind == ModelEvent::Kind::Destroyed) && e.element == viewRootUuid();
    if (transactionEvent || rootEvent) sequence.push_back(e.toString());
  }
  std::vector<std::string> expected;
  if (scenario.removedByTheBuild) {
    expected = {eventLine(ModelEvent::Kind::Begin, {}, 1), eventLine(ModelEvent::Kind::Destroyed, viewRootUuid()),
                eventLine(ModelEvent::Kind::Commit, {}, 1)};
  }
  for (std::string line :
       {eventLine(ModelEvent::Kind::Begin, {}, 1), eventLine(ModelEvent::Kind::Created, viewRootUuid()),
        eventLine(ModelEvent::Kind::Commit, {}, 1)}) {
    expected.push_back(line);
  }
  EXPECT_EQ(sequence, expected);

  EXPECT_FALSE(stale->isAlive());
  EXPECT_NE(view->package_root, stale);
  EXPECT_TRUE(view->package_root->isAlive());
  EXPECT_EQ(registry().getRootPackage(viewRootUri()), view->package_root);
  expectRegistryIdle();

  switch (scenario.leftover) {
    case Leftover::AlivePackage:
      EXPECT_FALSE(registry().getRootPackage(kStaleUri)) << "the stale root is unregistered by its URI";
      EXPECT_FALSE(staleChild->isAlive()) << "what the stale root held goes with it";
      break;
    case Leftover::DestroyedPackage:
      EXPECT_EQ(registry().getRootPackage(kStaleUri), stale) << "a destroyed leftover is not unregistered";
      break;
    case Leftover::AliveElementOfAnotherKind:
      EXPECT_FALSE(registry().getType(u"test.Stale"));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, StaleRoot,
    testing::Values(StaleRootCase{"AlivePackage", Leftover::AlivePackage, true},
                    StaleRootCase{"DestroyedPackage", Leftover::DestroyedPackage, false},
                    StaleRootCase{"AliveElementOfAnotherKind", Leftover::AliveElementOfAnotherKind, true}),
    [](testing::TestParamInfo<StaleRootCase> const& info) { return std::string(info.param.name); });

// A removal that fails at any of its framework calls is rolled back whole: the stale root stays
// registered and alive with what it holds, and the next request removes it and builds.
TEST(StaleRootRemoval, FailingAtEveryCallLeavesTheStaleRootAndTheRetryRemovesIt) {
  dravik::lang::syntax::MetaPackageDravik_lang_syntax::getInstance();
  meta::Package child;
  meta::Package const stale = makeStaleRootPackage(child);
  EXPECT_EQ(
      failAtEveryCall(vx::zero::testing::FailureInjection::Point::UnregisterRootPackage, [] { View::getInstance(); }),
      1);
  EXPECT_FALSE(stale->isAlive());
  EXPECT_FALSE(child->isAlive());
  EXPECT_FALSE(registry().getRootPackage(kStaleUri));
  EXPECT_EQ(registry().getRootPackage(viewRootUri()), View::getInstance()->package_root);
}

}  // namespace
