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

// The UUID texts that the decision tables hand to constructors and createInto methods.
inline char const* const uuidText = "123e4567-e89b-42d3-a456-426614174000";
inline char const* const otherUuidText = "8f6a2c1e-3b4d-4e5f-9a6b-7c8d9e0f1a2b";

// The element behind a host object, or null.
inline vx::zero::ModelElementImpl* elementOf(Var const& object) {
  return static_cast<vx::zero::ModelElementImpl*>(object.query(vx::zero::qi::modelElementHostClass));
}

// The optional arguments that follow the model or owner of a constructor or createInto call.
enum class Input { Struct, TwoElementStruct, Uuid, OtherUuid, Junk };

inline Var input(Input kind) {
  switch (kind) {
    case Input::Struct:
      return script::structure({});
    case Input::TwoElementStruct:
      return script::structure({}, 2);
    case Input::Uuid:
      return script::chars(uuidText);
    case Input::OtherUuid:
      return script::chars(otherUuidText);
    case Input::Junk:
      return script::chars("not-a-uuid");
  }
  return Var();
}

// One row of a decision table over those arguments: whether the call creates an element, and
// whether the element takes the UUID given.
struct DecisionCase {
  char const* name;
  std::vector<Input> inputs;
  bool creates;
  bool withUuid;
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
