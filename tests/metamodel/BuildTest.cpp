// The package singleton's build: built once, in one transaction after the syntax package, leaving
// the registry unlocked and frozen; a build that fails at any step leaves nothing registered and
// the registry released, and the next request builds again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <latch>
#include <set>
#include <string>
#include <vector>

#include "metamodel/Messages.h"
#include "tests/metamodel/RegistryHelpers.h"

namespace {

using namespace metamodel_test;
using vx::zero::ModelEvent;
using vx::zero::testing::FailureInjection;

// Objects created by one build: the root package, 5 packages, 10 classes, 4 datatypes and 35
// properties.
constexpr std::size_t kMetaObjectsPerBuild = 55;
// AbstractMetaPackage create calls of one build (everything but the root package).
constexpr int kCreateCallsPerBuild = 54;

void expectEveryMemberAlive(View const& view) {
#define DRAVIK_VIEW_META_MEMBER(handleType, name) EXPECT_TRUE(view.name&& view.name->isAlive()) << #name;
#include "metamodel/ViewMetamodel.def"
}

std::size_t countRootsWithUri(std::u16string const& uri) {
  auto roots = registry().getRootPackages();
  return static_cast<std::size_t>(
      std::count_if(roots.begin(), roots.end(), [&](meta::Package const& p) { return p->getUri() == uri; }));
}

TEST(MetamodelBuild, BuildsOnceInOneTransactionAfterTheSyntaxPackage) {
  vx::zero::EventLog& log = registryModel()->getEventLog();
  log.enable();

  View* const view = View::getInstance();
  EXPECT_EQ(View::getInstance(), view);
  expectEveryMemberAlive(*view);
  expectRegistryIdle();

  // The root package: no name, the root URI, exactly the syntax package imported, registered.
  EXPECT_EQ(view->package_root->getName(), u"");
  EXPECT_EQ(view->package_root->getUri(), viewRootUri());
  EXPECT_EQ(view->package_root->getImportedPackageURIs().values(), std::vector<std::u16string>{syntaxRootUri()});
  EXPECT_EQ(registry().getRootPackage(viewRootUri()), view->package_root);
  EXPECT_EQ(countRootsWithUri(viewRootUri()), 1u);

  // The syntax package was created first; then one transaction created all of this package.
  std::vector<ModelEvent> const& events = log.events();
  auto createdAt = [&](boost::uuids::uuid const& uuid) {
    return std::find_if(events.begin(), events.end(),
                        [&](ModelEvent const& e) { return e.kind == ModelEvent::Kind::Created && e.element == uuid; });
  };
  auto const syntaxRootCreated =
      createdAt(dravik::lang::syntax::MetaPackageDravik_lang_syntax::getInstance()->package_root->getUuid());
  auto const viewRootCreated = createdAt(viewRootUuid());
  ASSERT_NE(syntaxRootCreated, events.end());
  ASSERT_NE(viewRootCreated, events.end());
  EXPECT_LT(syntaxRootCreated, viewRootCreated);

  auto const begin = std::find_if(std::make_reverse_iterator(viewRootCreated), events.rend(),
                                  [](ModelEvent const& e) { return e.kind == ModelEvent::Kind::Begin; });
  ASSERT_NE(begin, events.rend());
  EXPECT_EQ(begin->index, 1) << "the build runs in an outermost transaction";
  auto const commit = std::find_if(viewRootCreated, events.end(),
                                   [](ModelEvent const& e) { return e.kind == ModelEvent::Kind::Commit; });
  ASSERT_NE(commit, events.end());
  EXPECT_EQ(commit->index, 1);
  std::size_t createdInside = 0;
  for (auto it = begin.base(); it != commit; ++it) {
    EXPECT_NE(it->kind, ModelEvent::Kind::Begin) << it->toString();
    EXPECT_NE(it->kind, ModelEvent::Kind::Rollback) << it->toString();
    if (it->kind == ModelEvent::Kind::Created) ++createdInside;
  }
  EXPECT_EQ(createdInside, kMetaObjectsPerBuild);
  // Nothing of this package was created after the build's commit.
  EXPECT_EQ(
      std::count_if(commit, events.end(), [](ModelEvent const& e) { return e.kind == ModelEvent::Kind::Created; }), 0);
}

// A failure injected at one framework call of the build.
struct InjectedFailure {
  char const* name;
  FailureInjection::Point point;
  int nthCall;  // counted from the start of this package's build
};

std::ostream& operator<<(std::ostream& out, InjectedFailure const& f) { return out << f.name; }

class FailedBuild : public testing::TestWithParam<InjectedFailure> {};

TEST_P(FailedBuild, LeavesNothingBehindAndTheNextRequestBuildsAgain) {
  InjectedFailure const failure = GetParam();
  // The syntax package is built beforehand so that the counts start at this package's build.
  dravik::lang::syntax::MetaPackageDravik_lang_syntax::getInstance();
  std::size_t const liveBefore = registryModel()->liveElementCount();
  vx::zero::EventLog& log = registryModel()->getEventLog();
  log.enable();

  FailureInjection::reset();
  FailureInjection::failOnNthCall(failure.point, failure.nthCall);
  EXPECT_THROW(View::getInstance(), std::runtime_error);
  FailureInjection::reset();

  // The lock is released, the thaw ended, no transaction left open, nothing registered.
  expectRegistryIdle();
  EXPECT_FALSE(registry().getRootPackage(viewRootUri()));
  // The build transaction was rolled back: none of the metamodel's objects is alive.
  EXPECT_EQ(registryModel()->liveElementCount(), liveBefore);
  EXPECT_FALSE(registry().getType(u"dravik.lang.view.BlockView"));
  EXPECT_EQ(log.lines(ModelEvent::Kind::Rollback),
            std::vector<std::string>{eventLine(ModelEvent::Kind::Rollback, {}, 1)});

  // No singleton was left behind: the next request runs the whole build again.
  View* const view = View::getInstance();
  EXPECT_EQ(FailureInjection::callCount(FailureInjection::Point::MetaPackageCreate), kCreateCallsPerBuild);
  expectEveryMemberAlive(*view);
  expectRegistryIdle();
  EXPECT_EQ(registry().getRootPackage(viewRootUri()), view->package_root);
  EXPECT_EQ(countRootsWithUri(viewRootUri()), 1u);
  EXPECT_EQ(registry().getType(u"dravik.lang.view.BlockView"), view->class_BlockView);
  EXPECT_EQ(registryModel()->liveElementCount(), liveBefore + kMetaObjectsPerBuild);

  // And it is built once.
  EXPECT_EQ(View::getInstance(), view);
  EXPECT_EQ(FailureInjection::callCount(FailureInjection::Point::MetaPackageCreate), kCreateCallsPerBuild);
}

INSTANTIATE_TEST_SUITE_P(
    AtEachStep, FailedBuild,
    testing::Values(InjectedFailure{"FirstPackage", FailureInjection::Point::MetaPackageCreate, 1},
                    InjectedFailure{"PropertyOfTheViewStep", FailureInjection::Point::MetaPackageCreate, 20},
                    InjectedFailure{"LastProperty", FailureInjection::Point::MetaPackageCreate, kCreateCallsPerBuild},
                    InjectedFailure{"FifthTypeRegistration", FailureInjection::Point::RegisterType, 5},
                    InjectedFailure{"LastTypeNames", FailureInjection::Point::RegisterTypeNames, 14},
                    InjectedFailure{"ColorSerializer", FailureInjection::Point::RegisterDatatypeSerializer, 4},
                    // The root package is registered inside the build transaction, so its failure rolls
                    // back the whole build too.
                    InjectedFailure{"RootRegistration", FailureInjection::Point::RegisterRootPackage, 1}),
    [](testing::TestParamInfo<InjectedFailure> const& info) { return std::string(info.param.name); });

class FailureAtEveryCall : public testing::TestWithParam<FailureInjection::Point> {};

TEST_P(FailureAtEveryCall, OfTheViewBuildLeavesTheRegistryAsItWasAndARetrySucceeds) {
  dravik::lang::syntax::MetaPackageDravik_lang_syntax::getInstance();
  int const calls = failAtEveryCall(GetParam(), [] { View::getInstance(); });
  EXPECT_GT(calls, 0) << "the build never reaches this point";
  expectEveryMemberAlive(*View::getInstance());
  EXPECT_EQ(registry().getRootPackage(viewRootUri()), View::getInstance()->package_root);
  EXPECT_EQ(registry().getType(u"dravik.lang.view.BlockView"), View::getInstance()->class_BlockView);
}

TEST_P(FailureAtEveryCall, OfTheSyntaxBuildLeavesTheRegistryAsItWasAndARetrySucceeds) {
  using Syntax = dravik::lang::syntax::MetaPackageDravik_lang_syntax;
  failAtEveryCall(GetParam(), [] { Syntax::getInstance(); });
  Syntax const* const syntax = Syntax::getInstance();
  EXPECT_EQ(registry().getRootPackage(syntaxRootUri()), syntax->package_root);
  EXPECT_EQ(registry().getType(u"dravik.lang.syntax.Port"), syntax->class_Port);
  // And this package builds on it.
  EXPECT_EQ(View::getInstance()->property_PortView_Port->getType(), syntax->class_Port);
}

INSTANTIATE_TEST_SUITE_P(
    AtEachPoint, FailureAtEveryCall,
    testing::Values(FailureInjection::Point::MetaPackageCreate, FailureInjection::Point::MetaObjectChange,
                    FailureInjection::Point::RegisterType, FailureInjection::Point::RegisterTypeNames,
                    FailureInjection::Point::RegisterDatatypeSerializer, FailureInjection::Point::RegisterRootPackage),
    [](testing::TestParamInfo<FailureInjection::Point> const& info) {
      std::string name = FailureInjection::name(info.param);
      std::erase(name, ' ');
      return name;
    });

TEST(MetamodelBuild, AReferencedTypeMissingFromTheRegistryFailsTheBuildUntilItIsBack) {
  auto* syntax = dravik::lang::syntax::MetaPackageDravik_lang_syntax::getInstance();
  changeRegistryModel([&](vx::zero::Model const&) { syntax->class_Port->destroy(); }, /*undoable=*/true);
  ASSERT_FALSE(registry().getType(u"dravik.lang.syntax.Port"));

  try {
    View::getInstance();
    FAIL() << "the build must not succeed without dravik.lang.syntax.Port";
  } catch (foundation::core::except::Exception<vx0::messages::NoSuchType, std::exception, void> const& e) {
    EXPECT_EQ(e.message(), vx0::messages::NoSuchType(u"dravik.lang.syntax.Port"));
  }
  expectRegistryIdle();
  EXPECT_FALSE(registry().getRootPackage(viewRootUri()));

  {
    std::scoped_lock<std::recursive_mutex> lock(registry().getMutex());
    vx::zero::Model::Thawer thawer = registry().getFreezer().thaw();
    registryModel()->undo();
  }
  ASSERT_EQ(registry().getType(u"dravik.lang.syntax.Port"), syntax->class_Port);

  View* const view = View::getInstance();
  EXPECT_EQ(view->property_PortView_Port->getType(), syntax->class_Port);
  expectRegistryIdle();
}

TEST(MetamodelBuild, RacingRequestsOfBothPackagesBuildEachOnceWithoutDeadlock) {
  // Half the threads ask for the syntax package, half for this one, all at once. The syntax
  // package takes the registry lock under its own guard; this build must never wait for that
  // guard while holding the lock.
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<std::future<void const*>> results;
  for (int i = 0; i < kThreads; ++i) {
    results.push_back(std::async(std::launch::async, [&start, i]() -> void const* {
      start.arrive_and_wait();
      if (i % 2 == 0) return dravik::lang::syntax::MetaPackageDravik_lang_syntax::getInstance();
      return View::getInstance();
    }));
  }
  for (auto& result : results) {
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the package builds deadlocked";
      std::_Exit(1);  // the blocked threads cannot be joined
    }
  }
  std::set<void const*> views, syntaxes;
  for (int i = 0; i < kThreads; ++i) (i % 2 == 0 ? syntaxes : views).insert(results[i].get());
  EXPECT_EQ(views, std::set<void const*>{View::getInstance()});
  EXPECT_EQ(syntaxes.size(), 1u);
  EXPECT_EQ(countRootsWithUri(viewRootUri()), 1u);
  expectRegistryIdle();
}

}  // namespace
