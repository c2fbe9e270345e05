// A seeded randomised driver of the scripting bridge: from each seed it makes random host values
// (numbers, texts, structures, empty and open-dimension arrays, objects of every class, destroyed
// elements) and calls every constructor, method, getter and setter of every class through the
// host with random inputs, foreign selves and random argument counts. Raised errors are expected;
// a crash, a sanitizer report or a host object or binding left behind is the fault. The seeds in
// seeds.txt run first, then further seeds derived from them until the time budget
// (SCRIPT_FUZZ_SECONDS, default 1) is used up; a failure names its seed.
#include "tests/scripting/ScriptingTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <bit>
#include <iostream>
#include <limits>
#include <random>

#include "platform/vx0/vx0.h"

namespace scripting_test {
namespace {

char const* const classes[] = {
    "dravik.lang.view.BlockView",      "dravik.lang.view.Connectible",      "dravik.lang.view.GraphView",
    "dravik.lang.view.JunctionView",   "dravik.lang.view.NetworkView",      "dravik.lang.view.PortView",
    "dravik.lang.view.SegmentEndView", "dravik.lang.view.SegmentView",      "dravik.lang.view.TerminatorView",
    "dravik.lang.view.style.Style",    "dravik.lang.view.geometry.Point2D", "dravik.lang.view.geometry.Rect2D",
    "dravik.lang.view.geometry.Size",  "dravik.lang.view.style.Color",
};

char const* const fieldNames[] = {"Rect", "Mirror", "Rotation", "Location", "Foreground", "Waypoints", "Nope", "X"};

class Driver {
 public:
  Driver(std::uint64_t seed, Var const& model) : m_random(seed) { m_pool.push_back(script::share(model)); }

  void run(int steps) {
    for (int i = 0; i < steps; ++i) {
      try {
        step();
      } catch (std::exception const&) {
        // Refusals of the bridge, the host and the framework are expected answers.
      }
      if (m_pool.size() > 48) m_pool.erase(m_pool.begin() + 1 + static_cast<long>(pick(m_pool.size() - 1)));
    }
  }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }
  char const* someClass() { return classes[pick(std::size(classes))]; }
  Var const& pooled() { return m_pool[pick(m_pool.size())]; }

  double someNumber() {
    double const specials[] = {
        0.0, -1.0, 1e308, -0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    return chance(50) ? specials[pick(std::size(specials))]
                      : std::uniform_real_distribution<double>(-1e3, 1e3)(m_random);
  }

  // A fresh random host value, or one of the pool.
  Var someValue(int depth = 0) {
    switch (pick(9)) {
      case 0:
        return script::number(someNumber());
      case 1:
        return script::logical(chance(50));
      case 2:
        return script::chars(chance(50) ? "123e4567-e89b-42d3-a456-426614174000" : "\xC0\x80junk");
      case 3:
        return script::emptyArray();
      case 4: {
        if (depth > 1) return script::emptyArray();
        std::vector<Var> values;
        std::vector<script::Field> fields;
        for (std::size_t i = pick(3); i > 0; --i) {
          values.push_back(someValue(depth + 1));
          fields.push_back({fieldNames[pick(std::size(fieldNames))], values.back().get()});
        }
        return script::structure(fields, pick(3));
      }
      case 5:
        return script::withOpenDimensions(script::share(pooled()));
      case 6:
        return script::objects({&pooled(), &pooled()});
      default:
        return script::share(pooled());
    }
  }

  std::vector<Var> someInputs(std::size_t count) {
    std::vector<Var> inputs;
    for (std::size_t i = 0; i < count; ++i) inputs.push_back(chance(30) ? script::share(m_pool[0]) : someValue());
    return inputs;
  }

  static std::vector<qzArray_tag*> arrays(std::vector<Var> const& vars) {
    std::vector<qzArray_tag*> out;
    for (Var const& v : vars) out.push_back(v.get());
    return out;
  }

  void keep(script::CallResult result) {
    for (Var& output : result.outputs)
      if (output && output.count() > 0) m_pool.push_back(std::move(output));
  }

  // SCRIPT_FUZZ_TRACE set: each step's class and member, and what is alive before it, on
  // standard error.
  static void trace(char const* cls, char const* what) {
    static bool const on = std::getenv("SCRIPT_FUZZ_TRACE") != nullptr;
    if (on)
      std::cerr << cls << " " << what << " live " << script::liveObjects() << " bound " << script::bindings() << "\n";
  }

  void step() {
    char const* const cls = someClass();
    zelt::COSClass& hostClass = script::classNamed(cls);
    auto const& members = hostClass.members();
    switch (pick(5)) {
      case 0: {  // construct, with the model first most of the time
        std::vector<Var> inputs = someInputs(pick(4));
        if (chance(70)) inputs.insert(inputs.begin(), script::share(m_pool[0]));
        trace(cls, "construct");
        m_pool.push_back(script::construct(cls, arrays(inputs), chance(80)));
        break;
      }
      case 1: {  // any method, any inputs, with or without an output slot
        if (members.methods().empty()) break;
        zelt::factory::ZeltMethod* method = members.methods()[pick(members.methods().size())];
        trace(cls, method->getName());
        std::vector<Var> inputs = someInputs(pick(4));
        if (chance(60) && !m_pool.empty()) inputs.insert(inputs.begin(), script::share(pooled()));
        int const outputs = static_cast<int>(pick(2));
        keep(script::callRaw(cls, method->getName(), arrays(inputs), outputs));
        break;
      }
      case 2:
      case 3: {  // a getter or setter of the class on any object's interface
        if (members.properties().empty()) break;
        auto* property = members.properties()[pick(members.properties().size())];
        Var const& self = pooled();
        zelt::COSInterface* interface = chance(90) ? omGetArrayElement(self.get(), 0) : nullptr;
        trace(cls, property->getName());
        if (chance(50) || property->getSetter() == nullptr) {
          auto* getter = property->getGetter();
          if (chance(20)) {
            (void)getter->getReferencedInterfaces(interface);
            break;
          }
          zelt::factory::impl::ValueWord const word = getter->get(interface);
          std::string const type = getter->getTypeName();
          if (type != "logical scalar" && type != "double scalar") {
            // The host copies what the getter returned, then has the getter release its own.
            Var returned(reinterpret_cast<qzArray_tag*>(static_cast<std::uintptr_t>(word)));
            if (returned) m_pool.push_back(script::share(returned));
            returned.release();
            getter->releaseValue(word);
          }
        } else {
          auto* setter = property->getSetter();
          std::string const type = setter->getTypeName();
          Var const value = someValue();
          zelt::factory::impl::ValueWord word = 0;
          if (type == "logical scalar")
            word = chance(50) ? 1 : 0;
          else if (type == "double scalar")
            word = std::bit_cast<zelt::factory::impl::ValueWord>(someNumber());
          else
            word = chance(95) ? reinterpret_cast<std::uintptr_t>(value.get()) : 0;
          setter->set(interface, word);
        }
        break;
      }
      default: {  // the session destroys an element a script still holds
        Var const& victim = pooled();
        auto* element = static_cast<vx::zero::ModelElementImpl*>(victim.query(vx::zero::qi::modelElementHostClass));
        if (element && chance(30)) element->destroy();
        break;
      }
    }
  }

  std::mt19937_64 m_random;
  std::vector<Var> m_pool;
};

// SCRIPT_FUZZ_SEED replays one seed alone (SCRIPT_FUZZ_STEPS steps of it, default 300).
std::vector<std::uint64_t> repositorySeeds() {
  std::vector<std::uint64_t> seeds;
  if (char const* one = std::getenv("SCRIPT_FUZZ_SEED")) return {std::strtoull(one, nullptr, 10)};
  std::ifstream in(SCRIPT_FUZZ_SEEDS);
  for (std::uint64_t seed; in >> seed;) seeds.push_back(seed);
  return seeds;
}

TEST_F(ScriptingTest, RandomCallsThroughTheHostNeitherCrashNorLeak) {
  std::vector<std::uint64_t> const seeds = repositorySeeds();
  ASSERT_FALSE(seeds.empty()) << "no seeds in " << SCRIPT_FUZZ_SEEDS;
  char const* const budgetText = std::getenv("SCRIPT_FUZZ_SECONDS");
  auto const budget = std::chrono::duration<double>(budgetText ? std::atof(budgetText) : 1.0);
  auto const start = std::chrono::steady_clock::now();
  std::size_t runs = 0;
  bool const replay = std::getenv("SCRIPT_FUZZ_SEED") != nullptr;
  for (std::uint64_t seed = seeds.front();
       runs < seeds.size() || (!replay && std::chrono::steady_clock::now() - start < budget); ++runs) {
    seed = runs < seeds.size() ? seeds[runs] : std::mt19937_64(seed)();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::size_t const objects = script::liveObjects();
    std::size_t const bindings = script::bindings();
    {
      vx::zero::Model const model = vx::zero::Model::create();
      Var const modelObject(vx::zero::qi::bindModel(model));
      char const* const steps = std::getenv("SCRIPT_FUZZ_STEPS");
      Driver(seed, modelObject).run(steps ? std::atoi(steps) : 300);
    }
    ASSERT_EQ(script::liveObjects(), objects) << "host objects left alive";
    ASSERT_EQ(script::bindings(), bindings) << "bindings left behind";
  }
  std::cout << "[ fuzz     ] " << runs << " seeds\n";
}

}  // namespace
}  // namespace scripting_test
