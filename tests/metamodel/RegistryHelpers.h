// Helpers of the metamodel tests: the metamodel's URIs and root UUID as stored models know them,
// and checks of the meta registry's state between builds (unlocked, frozen, no open transaction).
#pragma once

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "metamodel/MetaPackageDravik_lang_view.h"
#include "platform/syntax/syntax.h"
#include "platform/vx0/internal/FailureInjection.h"
#include "platform/vx0/vx0.h"

namespace metamodel_test {

namespace meta = vx::zero::meta;
using View = MetaPackageDravik_lang_view;

inline std::u16string viewRootUri() { return meta::uriSchemaHost() + u"/vx0/dravik_lang_view/19700101"; }
inline std::u16string syntaxRootUri() { return meta::uriSchemaHost() + u"/vx0/dravik_lang_syntax/19700101"; }
inline boost::uuids::uuid viewRootUuid() {
  return boost::uuids::string_generator()("35b9c87a-5d65-3f1a-a459-f84821263f52");
}

inline meta::MetaRegistry& registry() { return *meta::MetaRegistry::getInstance(); }
inline vx::zero::Model const& registryModel() { return registry().getModel(); }

// True when another thread can take the registry's lock right now.
inline bool registryLockIsFree() {
  return std::async(std::launch::async,
                    [] {
                      std::unique_lock<std::recursive_mutex> lock(registry().getMutex(), std::try_to_lock);
                      return lock.owns_lock();
                    })
      .get();
}

// Between builds the registry is unlocked, its model frozen with no thaw alive and no
// transaction open.
inline void expectRegistryIdle() {
  EXPECT_TRUE(registryLockIsFree());
  EXPECT_TRUE(registryModel()->isFrozen());
  EXPECT_EQ(registryModel()->thawerCount(), 0);
  EXPECT_FALSE(registryModel()->isInTransaction());
}

// Runs `change` on the registry's model under its lock, thawed, in one committed transaction.
// `undoable` puts the transaction on the model's undo stack.
template <class Change>
void changeRegistryModel(Change&& change, bool undoable = false) {
  std::scoped_lock<std::recursive_mutex> lock(registry().getMutex());
  vx::zero::Model::Thawer thawer = registry().getFreezer().thaw();
  vx::zero::Transaction transaction = registryModel()->beginTransaction(!undoable);
  change(registryModel());
  transaction.commit(boost::none);
}

// What the registry holds, for comparing it before and after a failed build: the live meta
// objects, every type registration with its factories and names, the root packages and the
// number of datatype serializers.
struct RegistryContents {
  std::vector<vx::zero::ModelElementImpl const*> metaObjects;
  std::vector<std::string> registrations;
  std::vector<std::u16string> rootUris;
  std::size_t serializers = 0;

  static RegistryContents take() {
    RegistryContents contents;
    for (vx::zero::ModelElement const& element : registry().getMetaObjects())
      contents.metaObjects.push_back(element.get());
    for (meta::TypeRegistration const& r : registry().getRegistrations()) {
      contents.registrations.push_back(r.qualifiedName + "|" + r.nativeName + "|" +
                                       std::to_string(r.factoriesRegistered) + std::to_string(r.namesRegistered) +
                                       (r.type && r.type->isAlive() ? "|alive" : "|dead"));
    }
    for (meta::Package const& root : registry().getRootPackages()) contents.rootUris.push_back(root->getUri());
    contents.serializers = meta::PropertySerializerRegistry::getInstance()->size();
    return contents;
  }
  friend bool operator==(RegistryContents const&, RegistryContents const&) = default;
};

// Fails a build at call k of one framework injection point, for k = 1, 2, ... until the build
// gets through: after each failure the registry holds exactly what it held before (no meta object,
// registration, type name, serializer or root package of the failed build), and each retry gets
// past the call that failed before, until one succeeds. Returns the calls of the point that the
// successful build made.
template <class Build>
inline int failAtEveryCall(vx::zero::testing::FailureInjection::Point point, Build&& build) {
  RegistryContents const before = RegistryContents::take();
  for (int k = 1;; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " of " + vx::zero::testing::FailureInjection::name(point));
    vx::zero::testing::FailureInjection::reset();
    vx::zero::testing::FailureInjection::failOnNthCall(point, k);
    bool failed = false;
    try {
      build();
    } catch (std::exception const&) {
      failed = true;
    }
    vx::zero::testing::FailureInjection::failOnNthCall(point, 0);
    int const calls = vx::zero::testing::FailureInjection::callCount(point);
    expectRegistryIdle();
    if (!failed) {
      EXPECT_EQ(calls, k - 1) << "the build succeeded although call " << k << " was armed";
      return calls;
    }
    EXPECT_EQ(calls, k) << "the failure came from elsewhere";
    EXPECT_TRUE(RegistryContents::take() == before) << "the failed build left something in the registry";
    if (calls != k || k > 500) return -1;
  }
}

inline std::string eventLine(vx::zero::ModelEvent::Kind kind, boost::uuids::uuid const& element = {}, long index = -1) {
  return vx::zero::ModelEvent{kind, element, index, {}}.toString();
}

}  // namespace metamodel_test
