// Shared fixture of the scripting tests: the library is linked as a host loads it (metamodel and
// marshalers registered at load); each test starts from an empty host, initialises the library
// and checks on the way out that every host object and binding it made is gone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metamodel/Messages.h"
#include "platform/qi/Qi.h"
#include "platform/zelt/QzError.h"
#include "platform/zelt/Script.h"
#include "scripting/EntryPoints.h"

namespace scripting_test {

namespace script = zelt::script;
using script::Var;

class ScriptingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zelt::Host::reset();
    zelt::setZeltUsingUSMForTesting(true);
    NVInitialize_libjxdravik_lang_view();
    zelt::Host::clearCallLog();
    m_model = vx::zero::Model::create();
    m_objectsBefore = script::liveObjects();
    m_bindingsBefore = script::bindings();
  }
  void TearDown() override {
    EXPECT_EQ(script::liveObjects(), m_objectsBefore) << "host objects left alive";
    EXPECT_EQ(script::bindings(), m_bindingsBefore) << "bindings left behind";
  }

  // A host object bound to the test's model.
  Var modelObject() const { return Var(vx::zero::qi::bindModel(m_model)); }

  vx::zero::Model m_model;
  std::size_t m_objectsBefore = 0;
  std::size_t m_bindingsBefore = 0;
};

// The message id of what `call` raises: "catalog/key", or "" when it raises nothing.
template <class F>
std::string raisedId(F&& call) {
  try {
    call();
  } catch (zelt::HostError const& e) {
    return e.catalog() + "/" + e.key();
  } catch (foundation::core::except::IMsgIDException const& e) {
    return e.GetBaseMsgIDObj().catalog + "/" + e.GetBaseMsgIDObj().key;
  }
  return "";
}

}  // namespace scripting_test
