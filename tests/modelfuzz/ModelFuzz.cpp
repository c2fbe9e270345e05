// A seeded randomised model test: from each seed, random sequences of creations (plain, from
// builders with children and waypoints, createInto), setters of every kind, changes of element
// and value collections, reflective sets, destruction, nested transactions that commit or roll
// back, undo and redo, with an allocation failure or a failing data source armed before a call at
// random. After every call the model is read back reflectively (every property of every live
// element, containers, undo and redo depths) and judged against what it should be: the state
// before the call when the call raised; the state at a transaction's start after its rollback;
// the states recorded at each undo depth after undo and redo; containment consistent in both
// directions. A change outside a transaction must be one undoable entry.
//
// The seeds in seeds.txt run first, then seeds derived from them until the time budget
// (MODEL_FUZZ_SECONDS, default 1) is used up. A failure names its seed, its step, the last
// operations and the first difference; MODEL_FUZZ_SEED=n replays one seed (MODEL_FUZZ_STEPS steps,
// default 200; MODEL_FUZZ_NO_ALLOCATION_FAILURES set: without allocation failures), MODEL_FUZZ_TRACE
// prints every operation on standard error. Each seed runs in a child process of its own (a
// debugger follows it with "set follow-fork-mode child").
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>
#include <boost/uuid/uuid.hpp>

#include "allocation/CountdownAllocator.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementOperations.h"
#include "metamodel/MetaPackageDravik_lang_view.h"
#include "platform/vx0/PrimitiveCollection.h"
#include "platform/vx0/ReferenceCollection.h"
#include "platform/vx0/vx0.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
// An undefined-behaviour report ends the run with SIGABRT, so that the signal handler below names
// the seed and the step (the sanitizers' death callback is not called for it).
extern "C" char const* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }
#endif

namespace modelfuzz_test {
namespace {

using namespace vx::zero;
namespace view = dravik::lang::view;
namespace geometry = dravik::lang::view::geometry;
namespace syntax = dravik::lang::syntax;
using Tag = ModelElementImpl::ReflectionPrivateTag;
using BuilderPtr = std::unique_ptr<ModelElement::Builder>;
using Elements = std::map<std::string, std::string>;

// The test calls this once before the first fork, so whatever getInstance sets up on its first
// call is already there in the child processes, and the seeds start alike.
MetaPackageDravik_lang_view& pkg() { return *MetaPackageDravik_lang_view::getInstance(); }

// A data source that holds nothing and can be armed to fail its n-th query from now on.
struct DataSourceFailure : std::runtime_error {
  // The message ends up in the operation's line as "-> raised data source failure". call() accepts
  // an exception of whatever type, so the type itself is not checked anywhere.
  DataSourceFailure() : std::runtime_error("data source failure") {}
};
// Both queries answer "nothing stored", so the source adds no element to the model; its one effect
// is the exception that an armed query raises in the middle of a call.
class FailingDataSource : public DataSource {
 public:
  // 1 fails the next query, 0 disarms. call() disarms after each body, because a countdown left
  // over would otherwise go off while the state is read back.
  void failQuery(int n) { m_countdown = n; }

 protected:
  bool doHasValues(ModelElement const&, meta::Property const&) override {
    query();
    return false;
  }
  std::vector<ModelElement> doLoadContents(ModelElement const&, meta::Property const&) override {
    query();
    return {};
  }

 private:
  void query() {
    // With a countdown of 3 two queries pass (leaving 2, then 1) and the third reaches 0 and
    // raises. The countdown then stays at 0, where the first operand is false, so one arming gives
    // one failure at most.
    if (m_countdown > 0 && --m_countdown == 0) throw DataSourceFailure();
  }
  int m_countdown = 0;
};

// What a reader sees of the model: per live element (by its name in the run) its container and
// the value of every property, one "Name=value" field after another; and the depths of the undo
// and redo stacks.
struct ModelState {
  // A sorted map, because firstDifference walks two of these side by side and relies on both being
  // in key order.
  Elements elements;
  std::size_t undoDepth = 0;
  std::size_t redoDepth = 0;
};

// The first field in which two element lines differ, with the fields before it left out.
std::string fieldDifference(std::string const& expected, std::string const& actual) {
  std::size_t start = 0;
  while (true) {
    std::size_t const endExpected = expected.find("; ", start);
    std::size_t const endActual = actual.find("; ", start);
    // For the last field the end is npos, and npos - start is still a count larger than what is
    // left, so substr takes the rest of the line.
    std::string const a = expected.substr(start, endExpected - start);
    std::string const b = actual.substr(start, endActual - start);
    // Stops at the first unequal pair, or at the last field of either line. "in -; Mirror=true"
    // against "in -; Mirror=false" passes over "in -" and reports Mirror=true and Mirror=false.
    if (a != b || endExpected == std::string::npos || endActual == std::string::npos)
      return "\n      expected " + a + "\n      actual   " + b;
    // Both fields were equal and so equally long, which is why one start, two characters past the
    // "; ", serves both lines.
    start = endExpected + 2;
  }
}

// The first element in which two states differ, readable; empty when they are equal.
std::string firstDifference(Elements const& expected, Elements const& actual) {
  auto e = expected.begin();
  auto a = actual.begin();
  while (e != expected.end() || a != actual.end()) {
    // This test comes first so that the tests below may read `a`: past it `a` is not at its end.
    // The next one does the same for `e`, so the comparison of the two values has both.
    if (a == actual.end() || (e != expected.end() && e->first < a->first))
      return e->first + " is missing (expected " + e->second + ")";
    if (e == expected.end() || a->first < e->first) return a->first + " should not be there (" + a->second + ")";
    if (e->second != a->second) return e->first + " differs:" + fieldDifference(e->second, a->second);
    ++e;
    ++a;
  }
  return "";
}

// Six significant digits, so two values that differ beyond them read as equal. The driver's own
// numbers, such as 1.5 or 67.5, are printed in full. A new source of values with more digits would
// need a longer format for the comparison to see their changes.
std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}
std::string text(geometry::Point2D const& p) { return "(" + number(p.X) + "," + number(p.Y) + ")"; }
// For example "(1,2)+3x0.5" for a rectangle at (1,2), 3 wide and 0.5 high.
std::string text(geometry::Rect2D const& r) {
  return text(r.Location) + "+" + number(r.Size.Width) + "x" + number(r.Size.Height);
}
std::string text(view::style::Color const& c) {
  return "rgba(" + number(c.Red) + "," + number(c.Green) + "," + number(c.Blue) + "," + number(c.Alpha) + ")";
}
std::string text(boost::optional<view::style::Color> const& c) { return c ? text(*c) : "none"; }

// Tags are told apart by address, not by content. Whatever is neither of the first two is printed
// as "no-resolve", which is right for the three tags that someTag hands out.
char const* tagName(Tag const& tag) {
  return &tag == &Tag::PUBLIC_ACCESS ? "public" : &tag == &Tag::IN_MEMORY_ONLY ? "in-memory" : "no-resolve";
}

// The properties of a class, inherited ones first, in index order.
std::vector<meta::Property> const& propertiesOf(meta::Class const& metaClass) {
  // Filled on first use, per class. The returned reference stays valid while other classes are
  // added, since an unordered_map does not move its values when it rehashes; reflectiveSet holds a
  // property out of such a vector across a whole call, during which readBack asks for further
  // classes.
  static std::unordered_map<meta::ClassImpl const*, std::vector<meta::Property>> cache;
  auto [it, added] = cache.try_emplace(metaClass.get());
  if (added) {
    for (meta::ClassImpl const* c = metaClass.get(); c != nullptr; c = c->getSuperclass().get())
      for (meta::Property const& p : c->getOwnedProperties()) it->second.push_back(p);
    // The walk above collects a class's own properties before those of its superclasses, so the
    // order by index has to be made here. The fields of a line in ModelState follow it.
    std::sort(it->second.begin(), it->second.end(),
              [](meta::Property const& a, meta::Property const& b) { return a->getIndex() < b->getIndex(); });
  }
  return it->second;
}

// Boxing of an element (or of none) as the value of a reference, typed by its own class; a handle
// that the boxing refuses (a destroyed element given no property) is boxed unchecked, as a caller
// may hand it in.
template <class H>
Value boxAs(meta::Property const& property, ModelElementImpl* element) {
  // The cast gives an empty handle for a null element. For a given element, elementValue has
  // already chosen the H of the element's own class.
  H const handle(dynamic_cast<typename H::element_type*>(element));
  try {
    return view::elements::makeElementValue(property, handle);
  } catch (std::exception const&) {
    // Built by hand, without the checks of makeElementValue: the type is that of the property, or
    // an empty one when there is no property, and the handle goes in as it is. This way the code
    // under test gets to see the value, instead of the test giving up on it.
    Value box{ValueMeta(property ? property->getType() : meta::Type(), ValueMeta::KIND_SINGLE)};
    box.setPayload(handle);
    return box;
  }
}
// Holds the address of metaClass() and not its result, so that filling the table calls nothing
// while the program's static objects are being initialised.
struct Boxer {
  meta::Class const& (*metaClass)();
  Value (*box)(meta::Property const&, ModelElementImpl*);
};
// Searched by identity of the class, not by conformance: a subclass needs a row of its own, or
// elementValue gives an empty Value for it. The rows for Connectible and SegmentEndView serve
// references declared with these types when no element is given.
Boxer const boxers[] = {
    {&view::BlockView::metaClass, &boxAs<view::BlockView>},
    {&view::PortView::metaClass, &boxAs<view::PortView>},
    {&view::style::Style::metaClass, &boxAs<view::style::Style>},
    {&view::GraphView::metaClass, &boxAs<view::GraphView>},
    {&view::NetworkView::metaClass, &boxAs<view::NetworkView>},
    {&view::SegmentView::metaClass, &boxAs<view::SegmentView>},
    {&view::JunctionView::metaClass, &boxAs<view::JunctionView>},
    {&view::TerminatorView::metaClass, &boxAs<view::TerminatorView>},
    {&view::Connectible::metaClass, &boxAs<view::Connectible>},
    {&view::SegmentEndView::metaClass, &boxAs<view::SegmentEndView>},
    {&syntax::Block::metaClass, &boxAs<syntax::Block>},
    {&syntax::Graph::metaClass, &boxAs<syntax::Graph>},
    {&syntax::Network::metaClass, &boxAs<syntax::Network>},
    {&syntax::Port::metaClass, &boxAs<syntax::Port>},
};
// `element` boxed by its class, or none boxed by the property's class.
Value elementValue(meta::Property const& property, ModelElementImpl* element) {
  // The element's own class wins over the property's type, so a value can be of a class the
  // property does not expect; that is wanted for refused sets. With neither element nor property
  // the type is null, no row matches and the result is an empty Value.
  meta::TypeImpl const* type = element != nullptr ? element->getMetaClass().get()
                               : property         ? property->getType().get()
                                                  : nullptr;
  for (Boxer const& boxer : boxers)
    if (boxer.metaClass().get() == type) return boxer.box(property, element);
  return Value();
}

// The call being judged, for the report of a crash.
struct Running {
  std::uint64_t seed = 0;
  bool allocationFailures = true;
  int step = 0;
  // Points into the running driver, whose destructor resets it before the deque goes away.
  std::deque<std::string> const* operations = nullptr;
  std::string const* current = nullptr;  // the call under way
};
// Global because a signal handler is given nothing but the signal number. runInChild fills in the
// seed after the fork, so each child describes its own run.
Running g_running;

// Reads g_running alone and leaves the model untouched, since it may be entered from the middle of
// a call that has left the model half changed. The replay line repeats the allocation setting,
// without which the seed would run differently.
void reportDeath() {
  std::fprintf(stderr, "\nmodel test died in seed %llu at step %d (replay: MODEL_FUZZ_SEED=%llu%s)\n",
               static_cast<unsigned long long>(g_running.seed), g_running.step,
               static_cast<unsigned long long>(g_running.seed),
               g_running.allocationFailures ? "" : " MODEL_FUZZ_NO_ALLOCATION_FAILURES=1");
  if (g_running.operations)
    for (std::string const& operation : *g_running.operations) std::fprintf(stderr, "  %s\n", operation.c_str());
  // Printed apart from the list above, because call() appends a call to the operations after its
  // body has ended.
  if (g_running.current)
    std::fprintf(stderr, "  %d: %s   <- the call under way\n", g_running.step, g_running.current->c_str());
}
// The default action is put back before raising again, so that the process ends by the signal
// itself and this handler is not entered twice. The parent needs that: runInChild reads the signal
// from the wait status.
void onFatalSignal(int signal) {
  std::fprintf(stderr, "\nsignal %d", signal);
  reportDeath();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Selects the rule by which judge() compares the states before and after. Rollback is also the one
// kind for which call() arms no failure.
enum class Kind { Change, Begin, Commit, Rollback, Undo, Redo };

// Runs one seed. run() draws an operation by weight; the operation draws its target and arguments,
// describes itself and hands its body to call(). That arms a failure now and then, runs the body,
// reads the model back and lets judge() compare the result with m_state and, for undo, redo and
// rollback, with states kept from earlier. The m_open vector mirrors the model's open
// transactions, m_levelStart and m_history hold the states to return to. An operation without a
// fitting target returns without a call, and the step is spent.
class Driver {
 public:
  Driver(std::uint64_t seed, bool allocationFailures) : m_random(seed), m_allocationFailures(allocationFailures) {
    m_model->setDataSource(m_source);
    // begin() appends to this vector inside the judged call. With the room reserved, an armed
    // allocation failure cannot strike the growth of the test's own vector. begin() stops at three
    // open transactions, well below the eight.
    m_open.reserve(8);
    for (int i = 0; i < 2; ++i) {
      // Syntax elements for the views to refer to from the first step on. They are made before the
      // history is cleared and so belong to the starting state.
      syntax::Block::create(m_model, freshUuid());
      syntax::Port::create(m_model, freshUuid());
    }
    syntax::Graph::create(m_model, freshUuid());
    syntax::Network::create(m_model, freshUuid());
    // The second model is there to supply elements that do not belong to the first; pickOf hands
    // them out now and then as targets and arguments.
    view::BlockView::create(m_other, freshUuid());
    view::PortView::create(m_other, freshUuid());
    view::style::Style::create(m_other, freshUuid());
    view::GraphView::create(m_other, freshUuid());
    view::NetworkView::create(m_other, freshUuid());
    view::SegmentView::create(m_other, freshUuid());
    view::JunctionView::create(m_other, freshUuid());
    view::TerminatorView::create(m_other, freshUuid());
    syntax::Block::create(m_other, freshUuid());
    // run() records the starting state as entry 0 of m_history, which is indexed by undo depth, so
    // the undo depth has to be 0 when it starts.
    m_model->clearUndoHistory();
    m_otherElements = m_other->getElements();
  }
  // Ends what a failed run left open, innermost first, by popping from the back; the order in
  // which a vector destroys its elements is not something to rely on for nested transactions. A
  // run that ended without a failure has rolled them back already.
  ~Driver() {
    // Static, so that the pointer put into g_running stays good for as long as a signal handler
    // could read it.
    static std::string const closing = "rolling back the transactions left open";
    g_running.current = &closing;
    while (!m_open.empty()) m_open.pop_back();
    g_running.current = nullptr;
    // Cleared only when it points at this driver's deque, which is about to be destroyed.
    if (g_running.operations == &m_operations) g_running.operations = nullptr;
  }

  // Runs the steps; the first failure found, or "".
  std::string run(int steps);
  long injected() const { return m_injected; }

 private:
  // `weight` is a share of the sum over the table, not a percentage.
  struct Operation {
    char const* name;
    int weight;
    void (Driver::*run)();
  };
  static std::vector<Operation> const& operations();

  // --- random choices ---
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
  // True for the rolls 0 to percent - 1 out of 0 to 99. It goes through pick(), whose argument has
  // to be at least 1, since n - 1 would wrap around at 0.
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }
  // Gives 0, 1, 2 or 3, and in a fifth of the cases half of that. With so few values the same one
  // comes up again often, so setters meet the value already set and a removal by value finds
  // something to remove.
  double coordinate() { return static_cast<double>(pick(4)) * (chance(20) ? 0.5 : 1.0); }
  geometry::Point2D point() { return {coordinate(), coordinate()}; }
  geometry::Rect2D rect() { return {point(), {coordinate(), coordinate()}}; }
  view::style::Color color() { return {coordinate(), coordinate(), coordinate(), 1.0}; }
  boost::optional<view::style::Color> optionalColor() {
    return chance(25) ? boost::optional<view::style::Color>() : boost::optional<view::style::Color>(color());
  }
  // Taken from m_random and not from the system, so that a replay of the seed gives the same
  // UUIDs.
  boost::uuids::uuid freshUuid() {
    boost::uuids::uuid uuid;
    for (auto& byte : uuid.data) byte = static_cast<std::uint8_t>(pick(256));
    return uuid;
  }
  // Mostly a fresh UUID, now and then nil (the builder takes a random one) or one in use.
  boost::uuids::uuid someUuid() {
    // 3 of 100 repeat a UUID from m_all, where destroyed elements are listed too. Of the other 97
    // a fifth is nil, which leaves about 78 fresh ones.
    if (chance(3) && !m_all.empty()) return m_all[pick(m_all.size())]->getUuid();
    return chance(20) ? boost::uuids::uuid{} : freshUuid();
  }
  // Returns the tag objects themselves and no copies, because tagName compares addresses.
  Tag const& someTag() {
    Tag const* const tags[] = {&Tag::PUBLIC_ACCESS, &Tag::IN_MEMORY_ONLY, &Tag::NO_PROXY_RESOLVE};
    return *tags[pick(3)];
  }

  // An element of H's kind: mostly a live one of the model (often one of the newest), now and
  // then a destroyed one, one of the other model or none.
  template <class H>
  H pickOf() {
    using Impl = typename H::element_type;
    // The rolls divide as follows: 0 to 7 none, 8 to 11 an element of the other model, 12 to 19 a
    // destroyed one, 20 to 99 a live one.
    int const roll = static_cast<int>(pick(100));
    if (roll < 8) return H();
    bool const foreign = roll < 12;
    bool const dead = !foreign && roll < 20;
    std::vector<Impl*> candidates;
    // m_all was read at the start of the step, so an element that this step's own body creates is
    // not a candidate yet. For the other model it does not matter whether the element is alive;
    // for this one isAlive() has to differ from `dead`.
    for (ModelElement const& e : foreign ? m_otherElements : m_all)
      if (auto* typed = dynamic_cast<Impl*>(e.get()); typed && (foreign || e->isAlive() != dead))
        candidates.push_back(typed);
    // Even a roll for a live element ends here when there is none of the kind, so callers have to
    // cope with an empty handle.
    if (candidates.empty()) return H();
    // Half of the picks come from the last three candidates: with ten of them, index 9, 8 or 7.
    // The other half is spread over the whole list.
    std::size_t const newest = std::min<std::size_t>(candidates.size(), 3);
    return H(chance(50) ? candidates[candidates.size() - 1 - pick(newest)] : candidates[pick(candidates.size())]);
  }
  ModelElement pickAny() { return pickOf<ModelElement>(); }
  template <class H>
  H as(ModelElement const& element) {
    // An empty handle when the element is of another kind or is itself empty; setter() and
    // elementCollection() use this to find the branch for a target.
    return H(dynamic_cast<typename H::element_type*>(element.get()));
  }

  // --- names and texts ---
  std::string name(ModelElementImpl const* element) {
    if (element == nullptr) return "none";
    // The name is given at the first mention and kept from then on, also after the element's
    // destruction, so lines from different steps can be compared by name. The size is read after
    // the insertion, which makes the first name end in "#001".
    auto [it, added] = m_names.try_emplace(element);
    if (added) {
      char ordinal[16];
      std::snprintf(ordinal, sizeof ordinal, "#%03zu", m_names.size());
      bool const foreign = element->getModelImpl() != m_model.get();
      it->second = (foreign ? "other." : "") + element->getMetaClass()->getNameNarrow() + ordinal;
      // The names are keyed by address. Holding a handle keeps the element's memory from being
      // used again for another element, which would then inherit the name.
      m_keep.emplace_back(const_cast<ModelElementImpl*>(element));
    }
    return it->second;
  }
  // The constraint keeps raw pointers out. Without it a call with a pointer to a derived class
  // would match this template better than the overload above, and then fail to compile at
  // handle.get().
  template <class H>
  requires requires(H const& handle) { handle.get(); }
  std::string name(H const& handle) { return name(static_cast<ModelElementImpl const*>(handle.get())); }
  // The mark makes a reference to a destroyed element read differently from one to the same
  // element alive, so a call that changes nothing but that shows up as a difference.
  std::string reference(ModelElementImpl const* element) {
    return element == nullptr || element->isAlive() ? name(element) : name(element) + "(dead)";
  }
  std::string text(Value const& value);
  std::string propertyText(ModelElementImpl const& element, meta::Property const& property);

  // --- the state read back and the judgement ---
  ModelState readBack();
  void checkContainment(ModelElementImpl const& element);
  void call(Kind kind, std::string what, std::function<void()> const& body);
  void judge(Kind kind, bool raised, ModelState const& after);
  void judgeEntry(ModelState const& before, ModelState const& after);
  void expectElements(Elements const& expected, Elements const& actual, char const* why);
  void fail(std::string const& what);
  void change(std::string what, std::function<void()> const& body) { call(Kind::Change, std::move(what), body); }
  // A reference setter of `element` given a random element of the setter's kind (or none).
  template <class H, class Impl>
  void setReference(Impl* element, char const* setterName, void (Impl::*setter)(H const&)) {
    // Drawn before the call, while no failure is armed, so that the description can name it and
    // the body consists of the setter alone.
    H const referent = pickOf<H>();
    change(name(element) + "." + setterName + "(" + name(referent) + ")", [&] { (element->*setter)(referent); });
  }
  // Runs `body` in the open transaction, or at the top level in a transaction of its own (for
  // the calls that record their change only in an open transaction: the syntax model's
  // creations).
  template <class Body>
  void inTransaction(Body const& body) {
    // Inside an open transaction the body's change belongs to that one, and its end is judged
    // later, with the commit or rollback.
    if (!m_open.empty()) return body();
    // When the body raises, commit() is passed over and the transaction ends uncommitted with this
    // scope, before call() compares its depth with m_open, which does not know of it.
    Transaction transaction = m_model->beginTransaction(false);
    body();
    transaction.commit();
  }

  // --- builders ---
  BuilderPtr someBuilderOf(meta::Class const& metaClass, int depth);
  template <class B>
  std::unique_ptr<B> newBuilder(bool root) {
    // Now and then the builder is made without the model: for 3 of 100 roots, but for 30 of 100
    // children.
    return chance(root ? 3 : 30) ? std::make_unique<B>() : std::make_unique<B>(m_model);
  }
  void give(ModelElement::Builder& builder, meta::Property const& property, Value const& value) {
    builder.setOrAdd(property, value);
  }
  void giveChild(ModelElement::Builder& builder, meta::Property const& property, BuilderPtr child) {
    builder.setOrAdd(property, child);
  }
  Value pointValue() { return view::values::makeSingleValue(meta::Type(pkg().datatype_Point2D), point()); }
  Value colorValue() {
    return chance(25) ? view::values::makeEmptyValue(meta::Type(pkg().datatype_Color))
                      : view::values::makeSingleValue(meta::Type(pkg().datatype_Color), color());
  }
  // A random element of H's kind (or none) given to `builder` for the reference `property`.
  template <class H>
  void giveReference(ModelElement::Builder& builder, meta::Property const& property) {
    // When pickOf finds nothing, elementValue boxes an empty handle by the property's type, so the
    // builder is still given a value for the reference.
    give(builder, property, elementValue(property, pickOf<H>().get()));
  }
  Value valueFor(meta::Property const& property);

  // --- the operations ---
  void createPlain();
  void createFromBuilder();
  void createInto();
  void setter();
  void reflectiveSet();
  void elementCollection();
  template <class T, class Getter>
  void editSequence(std::string const& what, Getter getter);
  void waypoints();
  void destroy();
  void begin();
  void commit();
  void rollback();
  void undo();
  void redo();

  // The one source of random choices. A draw added, removed or moved anywhere shifts those after
  // it, so the seeds in the seeds file then stand for other runs than before.
  std::mt19937_64 m_random;
  bool m_allocationFailures;
  // Declared above the handles and transactions, since members are destroyed in reverse order:
  // those below are gone before the models are.
  Model m_model = Model::create();
  Model m_other = Model::create();
  std::shared_ptr<FailingDataSource> m_source = std::make_shared<FailingDataSource>();
  std::vector<ModelElement> m_all;  // the model's elements, destroyed ones too, at this step
  std::vector<ModelElement> m_otherElements;
  std::unordered_map<ModelElementImpl const*, std::string> m_names;
  std::vector<ModelElement> m_keep;  // the named elements, so that no name outlives its element
  // Outermost first, innermost at the back. After each call its size has to equal the model's
  // transactionDepth().
  std::vector<Transaction> m_open;
  // Runs parallel to m_open. begin() and commit() adjust it after their call, according to whether
  // m_open really grew or shrank, because the call may have raised.
  std::vector<ModelState> m_levelStart;            // the state at each open transaction's start
  // Entry 0 is the state before the first undoable change. Entries above the current undo depth
  // are the states that redo leads to, so the size is undo depth + redo depth + 1.
  std::vector<std::optional<Elements>> m_history;  // the state at each undo depth, when known
  ModelState m_state;                              // the state after the last call
  // Carries the state from rollback(), which has already taken it off m_levelStart, to judge().
  ModelState m_rollbackTarget;
  std::vector<std::string> m_problems;   // containment found inconsistent by readBack
  std::deque<std::string> m_operations;  // the last operations, for the report
  // The first failure; once it is set run() stops after the current step.
  std::string m_failure;
  int m_step = 0;
  long m_injected = 0;
};

std::vector<Driver::Operation> const& Driver::operations() {
  // The weights add up to 87. Rolls 0 to 4 are "create", 5 to 9 "create from a builder", 10 to 16
  // "createInto", 17 to 30 "setter", and so on. Reordering the rows or changing a weight gives
  // existing seeds a different meaning.
  static std::vector<Operation> const table = {
      {"create", 5, &Driver::createPlain},
      {"create from a builder", 5, &Driver::createFromBuilder},
      {"createInto", 7, &Driver::createInto},
      {"setter", 14, &Driver::setter},
      {"reflective set", 9, &Driver::reflectiveSet},
      {"element collection", 12, &Driver::elementCollection},
      {"waypoints", 8, &Driver::waypoints},
      {"destroy", 3, &Driver::destroy},
      {"begin", 7, &Driver::begin},
      {"commit", 5, &Driver::commit},
      {"rollback", 3, &Driver::rollback},
      {"undo", 5, &Driver::undo},
      {"redo", 4, &Driver::redo},
  };
  return table;
}

std::string Driver::run(int steps) {
  g_running.operations = &m_operations;
  m_state = readBack();
  // The starting state is what undoing everything has to lead back to.
  m_history.assign(1, m_state.elements);
  int total = 0;
  for (Operation const& operation : operations()) total += operation.weight;
  for (m_step = 1; m_step <= steps && m_failure.empty(); ++m_step) {
    g_running.step = m_step;
    // Refreshed once a step and left alone during it, so that picks made inside a body see the
    // same list whatever that body has created so far.
    m_all = m_model->getElements(true);
    int roll = static_cast<int>(pick(static_cast<std::size_t>(total)));
    for (Operation const& operation : operations()) {
      // Takes off one weight after the other until the roll turns negative. A roll of 12 becomes 7
      // after "create", 2 after "create from a builder" and -5 at "createInto", which is the one
      // that runs.
      if ((roll -= operation.weight) >= 0) continue;
      (this->*operation.run)();
      break;
    }
  }
  while (m_failure.empty() && !m_open.empty()) rollback();
  // The loop above ends the transactions still open as judged rollbacks, so the states at their
  // starts are checked too. After a failure they stay open, and the destructor ends them once the
  // failure has been reported.
  return m_failure;
}

// --- the state read back ---------------------------------------------------------------------

std::string Driver::text(Value const& value) {
  if (value.kind == ValueMeta::KIND_EMPTY) return "unset";
  if (value.kind == ValueMeta::KIND_SINGLE) {
    // Asked before the plain types, and marks a destroyed referent through reference().
    if (value.holdsElementHandle()) return reference(value.payloadElement());
    if (auto const* b = value.payloadAs<bool>()) return *b ? "true" : "false";
    if (auto const* d = value.payloadAs<double>()) return number(*d);
    // Qualified, because the member function text() hides the functions of the same name at
    // namespace scope.
    if (auto const* p = value.payloadAs<geometry::Point2D>()) return modelfuzz_test::text(*p);
    if (auto const* r = value.payloadAs<geometry::Rect2D>()) return modelfuzz_test::text(*r);
    if (auto const* c = value.payloadAs<view::style::Color>()) return modelfuzz_test::text(*c);
    return "<unreadable single value>";
  }
  // A value that is neither empty nor single is taken for a collection. Its items are listed in
  // order, for example "[(0,1) (2,0.5)]", so a change of order alone counts as a difference. A
  // missing payload fails both casts and ends as "<unreadable collection>".
  auto const* collection = value.payloadAs<AbstractOwnedCollection>();
  std::string out = "[";
  if (auto const* references = dynamic_cast<ReferenceCollection const*>(collection)) {
    for (ModelElement const& element : references->getAllValuesAndProxies())
      out += (out.size() > 1 ? " " : "") + reference(element.get());
  } else if (auto const* values = dynamic_cast<AbstractPrimitiveCollection const*>(collection)) {
    for (Value const& item : values->getAllValues()) out += (out.size() > 1 ? " " : "") + text(item);
  } else {
    return "<unreadable collection>";
  }
  return out + "]";
}

std::string Driver::propertyText(ModelElementImpl const& element, meta::Property const& property) {
  // An exception becomes part of the text. Reading back therefore goes on, and a property that
  // raises is unchanged as long as it raises with the same message, while one that starts or stops
  // raising is reported as a difference.
  try {
    return text(element.getPropertyValue(property, Tag::IN_MEMORY_ONLY));
  } catch (std::exception const& raised) {
    return std::string("<raises ") + raised.what() + ">";
  }
}

ModelState Driver::readBack() {
  // Must run with no failure armed, since it allocates and reads each property. It also replaces
  // m_problems, so these belong to the latest reading.
  ModelState state;
  m_problems.clear();
  for (ModelElement const& element : m_model->getElements()) {
    std::string line = "in ";
    // The container opens the line, as in "in GraphView#012.BlockViews", or "in -" for an element
    // without one, so a move from one container to another is a difference even if no property
    // shows it.
    line += element->container() ? name(element->container()) + "." + element->containmentFeature()->getNameNarrow()
                                 : std::string("-");
    for (meta::Property const& property : propertiesOf(element->getMetaClass()))
      line += "; " + property->getNameNarrow() + "=" + propertyText(*element, property);
    state.elements.emplace(name(element.get()), std::move(line));
    checkContainment(*element);
  }
  state.undoDepth = m_model->undoDepth();
  state.redoDepth = m_model->redoDepth();
  return state;
}

// The elements a containment value lists (one for a single containment that holds one).
std::vector<ModelElementImpl*> listed(Value const& value) {
  std::vector<ModelElementImpl*> out;
  if (value.kind == ValueMeta::KIND_SINGLE && value.holdsElementHandle()) {
    // A single containment may hold an empty handle, which counts as listing nothing. A value that
    // is neither single nor a reference collection gives an empty list as well.
    if (value.payloadElement()) out.push_back(value.payloadElement());
  } else if (auto const* references =
                 dynamic_cast<ReferenceCollection const*>(value.payloadAs<AbstractOwnedCollection>())) {
    for (ModelElement const& element : references->getAllValuesAndProxies()) out.push_back(element.get());
  }
  return out;
}

// Containment in both directions: the container of a contained element is alive, of this model,
// and lists it in its containment property (exactly once when that property is unique); every
// element a containment property lists is alive and names this container and property.
void Driver::checkContainment(ModelElementImpl const& element) {
  // Problems are collected and not raised, so that one reading finds them over the whole model;
  // call() then turns them into one failure. The first half looks from the element up to its
  // container, the second from the element down to its children.
  if (ModelElementImpl const* container = element.container()) {
    meta::Property const feature = element.containmentFeature();
    if (!container->isAlive()) m_problems.push_back(name(&element) + " is contained in destroyed " + name(container));
    if (container->getModelImpl() != m_model.get())
      m_problems.push_back(name(&element) + " is contained in " + name(container) + " of another model");
    if (!feature) {
      m_problems.push_back(name(&element) + " names no containment property");
    } else {
      try {
        std::vector<ModelElementImpl*> const children =
            listed(container->getPropertyValue(feature, Tag::IN_MEMORY_ONLY));
        auto const count = std::count(children.begin(), children.end(), &element);
        // Not being listed at all is wrong for each kind of property; being listed twice is wrong
        // just where the property is unique.
        if (count == 0 || (count > 1 && feature->isUnique()))
          m_problems.push_back(name(container) + "." + feature->getNameNarrow() + " lists " + name(&element) + " " +
                               std::to_string(count) + " times, and it names that container");
      } catch (std::exception const& raised) {
        m_problems.push_back(name(container) + "." + feature->getNameNarrow() + " raises " + raised.what());
      }
    }
  }
  for (meta::Property const& property : propertiesOf(element.getMetaClass())) {
    // Only composite properties contain; the others may list elements that live in another
    // container.
    if (!property->isComposite()) continue;
    try {
      for (ModelElementImpl* child : listed(element.getPropertyValue(property, Tag::IN_MEMORY_ONLY))) {
        // For a destroyed child this is all that is reported, and its container is not looked at.
        if (!child->isAlive())
          m_problems.push_back(name(&element) + "." + property->getNameNarrow() + " lists destroyed " + name(child));
        else if (child->container() != &element || child->containmentFeaturePointer() != property.get())
          m_problems.push_back(name(&element) + "." + property->getNameNarrow() + " lists " + name(child) +
                               ", which names container " + name(child->container()));
      }
    } catch (std::exception const&) {
      // Reported with the element's properties.
    }
  }
}

// --- the judgement ---------------------------------------------------------------------------

void Driver::fail(std::string const& what) {
  // Later checks of the same call often fail as a consequence of the first, so just the first is
  // kept.
  if (!m_failure.empty()) return;
  m_failure = "step " + std::to_string(m_step) + ": " + what + "\n  the last operations:";
  for (std::string const& operation : m_operations) m_failure += "\n    " + operation;
}

void Driver::expectElements(Elements const& expected, Elements const& actual, char const* why) {
  std::string const difference = firstDifference(expected, actual);
  if (!difference.empty()) fail(std::string(why) + ", but " + difference);
}

void Driver::call(Kind kind, std::string what, std::function<void()> const& body) {
  bool armed = false;
  // judge() demands that a rollback does not raise, so it runs without injected failures.
  if (kind != Kind::Rollback) {
    if (chance(12)) {
      // Drawn even when allocation failures are switched off, so that the setting does not shift
      // the other choices. Six in ten strike among the first 8 allocations, the others among the
      // first 60, which reaches into longer calls.
      long const n = chance(60) ? 1 + static_cast<long>(pick(8)) : 1 + static_cast<long>(pick(60));
      if (m_allocationFailures) {
        armed = true;
        what += " [allocation " + std::to_string(n) + " fails]";
        // Armed after the description has been extended, since building that string may allocate
        // as well and would use up the count.
        failAllocation(n);
      }
    } else if (chance(7)) {
      // Reached when the 12 percent above did not come up, so a call has one kind of failure armed
      // at most.
      int const n = 1 + static_cast<int>(pick(3));
      what += " [data source query " + std::to_string(n) + " fails]";
      armed = true;
      m_source->failQuery(n);
    }
  }
  std::exception_ptr raised;
  g_running.current = &what;
  try {
    body();
  } catch (...) {
    raised = std::current_exception();
  }
  // Read before the next line resets the countdown, after which it would say nothing about this
  // call.
  bool const reached = !failureLeft();
  // Both are disarmed before anything else is done: the description, the reading back and the
  // judgement allocate, and a countdown left running would strike the test and not the model.
  failAllocation(0);
  m_source->failQuery(0);
  g_running.current = nullptr;
  if (armed && reached) ++m_injected;
  if (raised) {
    // An exception is not a failure as such. It is rethrown here for its message, and judge() then
    // asks whether the model is as it was before the call.
    try {
      std::rethrow_exception(raised);
    } catch (std::exception const& e) {
      what += std::string(" -> raised ") + e.what();
    } catch (...) {
      what += " -> raised an exception of no standard kind";
    }
  }
  static bool const tracing = std::getenv("MODEL_FUZZ_TRACE") != nullptr;
  // Printed ahead of the reading back, so the trace has the call even if reading the model
  // crashes.
  if (tracing) std::fprintf(stderr, "%d: %s\n", m_step, what.c_str());
  // Appended before the judgement, so that the list in a failure's text ends with the call that
  // failed.
  m_operations.push_back(std::to_string(m_step) + ": " + std::move(what));
  if (m_operations.size() > 14) m_operations.pop_front();
  ModelState const after = readBack();
  if (!m_problems.empty()) {
    std::string all;
    for (std::string const& problem : m_problems) all += "\n    " + problem;
    fail("containment is inconsistent:" + all);
  }
  judge(kind, static_cast<bool>(raised), after);
  // Replaced last: judge() still reads m_state as the state before the call.
  m_state = after;
}

void Driver::judge(Kind kind, bool raised, ModelState const& after) {
  ModelState const& before = m_state;
  // Compared after the body, which has already adjusted m_open. A call that raised has to leave
  // the two depths equal as well.
  if (m_model->transactionDepth() != m_open.size())
    fail("the model has " + std::to_string(m_model->transactionDepth()) + " open transactions, the test " +
         std::to_string(m_open.size()));
  auto const depthsKept = [&](ModelState const& expected, char const* why) {
    if (after.undoDepth != expected.undoDepth || after.redoDepth != expected.redoDepth)
      fail(std::string(why) + ", but undo/redo depths went from " + std::to_string(expected.undoDepth) + "/" +
           std::to_string(expected.redoDepth) + " to " + std::to_string(after.undoDepth) + "/" +
           std::to_string(after.redoDepth));
  };
  // Handled ahead of the others, because a rollback is measured against the start of its
  // transaction and not against the state just before the call.
  if (kind == Kind::Rollback) {
    if (raised) fail("the rollback raised");
    expectElements(m_rollbackTarget.elements, after.elements, "a rollback gives back the state at the start");
    depthsKept(m_rollbackTarget, "a rollback leaves the undo history");
    return;
  }
  // Holds for an exception from an injected failure as much as for a refused argument: neither the
  // elements nor the two depths may have moved.
  if (raised) {
    expectElements(before.elements, after.elements, "the call raised, so the model must be as before it");
    depthsKept(before, "the call raised");
    return;
  }
  switch (kind) {
    case Kind::Change:
      if (m_open.empty())
        judgeEntry(before, after);
      else
        depthsKept(before, "a change inside a transaction records no undo entry");
      break;
    case Kind::Begin:
      expectElements(before.elements, after.elements, "beginning a transaction changes nothing");
      depthsKept(before, "beginning a transaction");
      break;
    // The changes were seen when they were made, so the commit itself shows none. The outermost
    // one turns them into one undo entry, or none if there was nothing to record, which judgeEntry
    // checks.
    case Kind::Commit:
      expectElements(before.elements, after.elements, "a commit changes nothing a reader sees");
      if (m_open.empty())
        judgeEntry(before, after);
      else
        depthsKept(before, "an inner commit folds into the enclosing transaction");
      break;
    case Kind::Undo:
    case Kind::Redo: {
      bool const undoing = kind == Kind::Undo;
      // Undo and redo are also called with nothing to replay; they then have to leave everything
      // as it is.
      if ((undoing ? before.undoDepth : before.redoDepth) == 0) {
        expectElements(before.elements, after.elements, "with nothing to replay, nothing changes");
        depthsKept(before, "with nothing to replay");
        break;
      }
      ModelState expected = before;
      // From 3/1 an undo has to lead to 2/2 and a redo to 4/0. The -1 is added to an unsigned
      // depth and wraps to the right result, because the depth that goes down is known not to be 0
      // here.
      expected.undoDepth += undoing ? -1 : 1;
      expected.redoDepth += undoing ? 1 : -1;
      depthsKept(expected, undoing ? "an undo moves one entry" : "a redo moves one entry");
      // In range, since the depth after the move lies between 0 and undo + redo, the last index of
      // m_history. An entry without a recorded state takes what this replay showed.
      std::optional<Elements>& recorded = m_history[expected.undoDepth];
      if (recorded)
        expectElements(*recorded, after.elements,
                       undoing ? "an undo gives back the state recorded at that depth"
                               : "a redo gives back the state recorded at that depth");
      else
        recorded = after.elements;
      break;
    }
    case Kind::Rollback:
      break;
  }
}

// The end of a change at the top level (a call outside any transaction, or an outermost commit):
// one new undo entry that drops the redo entries, or nothing at all.
void Driver::judgeEntry(ModelState const& before, ModelState const& after) {
  // An unchanged undo depth is accepted for a call that had nothing to do, such as setting the
  // value already there. The model must then be the same and the redo entries must still be there.
  if (after.undoDepth == before.undoDepth) {
    expectElements(before.elements, after.elements, "a change that records no undo entry changes nothing");
    if (after.redoDepth != before.redoDepth) fail("the redo depth changed without a new undo entry");
    return;
  }
  if (after.undoDepth != before.undoDepth + 1 || after.redoDepth != 0) {
    fail("undo/redo depths went from " + std::to_string(before.undoDepth) + "/" + std::to_string(before.redoDepth) +
         " to " + std::to_string(after.undoDepth) + "/" + std::to_string(after.redoDepth) +
         " where one new entry was expected");
    // Brings the size back in line with the depths the model reports, so that an index by undo
    // depth stays inside the vector.
    m_history.resize(after.undoDepth + after.redoDepth + 1);
    m_history[after.undoDepth] = after.elements;
    return;
  }
  // Drops the states that redo led to, then adds the new one. With undo/redo at 2/1 the vector has
  // entries 0 to 3; it is cut to 0 to 2 and the new state becomes entry 3, its undo depth.
  m_history.resize(before.undoDepth + 1);
  m_history.push_back(after.elements);
}

// --- builders --------------------------------------------------------------------------------

// A builder of `metaClass` with random values and, above `depth` 0, random child builders.
BuilderPtr Driver::someBuilderOf(meta::Class const& metaClass, int depth) {
  auto& p = pkg();
  // Depth 2 comes from createFromBuilder alone. The builders of createInto start at 1 or 0 and so
  // get no model as often as child builders do.
  bool const root = depth == 2;
  if (metaClass.get() == view::GraphView::metaClass().get()) {
    auto builder = newBuilder<view::GraphView::Builder>(root);
    if (chance(40)) giveReference<syntax::Graph>(*builder, p.property_GraphView_Graph);
    // The count, 0 to 2, is drawn once, and not at all at depth 0. A GraphView at depth 2 gives
    // its BlockViews depth 1, and these give their PortViews depth 0, where the nesting ends.
    for (std::size_t i = depth > 0 ? pick(3) : 0; i > 0; --i)
      giveChild(*builder, p.property_GraphView_BlockViews, someBuilderOf(view::BlockView::metaClass(), depth - 1));
    for (std::size_t i = depth > 0 ? pick(3) : 0; i > 0; --i)
      giveChild(*builder, p.property_GraphView_NetworkViews, someBuilderOf(view::NetworkView::metaClass(), depth - 1));
    return builder;
  }
  if (metaClass.get() == view::BlockView::metaClass().get()) {
    auto builder = newBuilder<view::BlockView::Builder>(root);
    if (chance(50))
      give(*builder, p.property_BlockView_Rect, view::values::makeSingleValue(meta::Type(p.datatype_Rect2D), rect()));
    if (chance(30))
      give(*builder, p.property_BlockView_Mirror,
           view::values::makeSingleValue(view::values::booleanType(), chance(50)));
    if (chance(30))
      give(*builder, p.property_BlockView_Rotation,
           view::values::makeSingleValue(view::values::realType(), coordinate()));
    if (chance(30)) giveReference<syntax::Block>(*builder, p.property_BlockView_Block);
    // Given whatever the depth; the recursion still ends, because a Style builder takes no
    // children.
    if (chance(40)) giveChild(*builder, p.property_BlockView_Style, someBuilderOf(view::style::Style::metaClass(), 0));
    for (std::size_t i = depth > 0 ? pick(3) : 0; i > 0; --i)
      giveChild(*builder, p.property_BlockView_PortViews, someBuilderOf(view::PortView::metaClass(), 0));
    return builder;
  }
  if (metaClass.get() == view::NetworkView::metaClass().get()) {
    auto builder = newBuilder<view::NetworkView::Builder>(root);
    if (chance(40)) giveReference<syntax::Network>(*builder, p.property_NetworkView_Network);
    for (std::size_t i = depth > 0 ? pick(3) : 0; i > 0; --i)
      giveChild(*builder, p.property_NetworkView_SegmentViews, someBuilderOf(view::SegmentView::metaClass(), 0));
    for (std::size_t i = depth > 0 ? pick(3) : 0; i > 0; --i)
      giveChild(*builder, p.property_NetworkView_SegmentEndViews,
                someBuilderOf(chance(50) ? view::JunctionView::metaClass() : view::TerminatorView::metaClass(), 0));
    return builder;
  }
  if (metaClass.get() == view::SegmentView::metaClass().get()) {
    auto builder = newBuilder<view::SegmentView::Builder>(root);
    for (std::size_t i = pick(4); i > 0; --i) give(*builder, p.property_SegmentView_Waypoints, pointValue());
    // The picks are independent, so the same element may be given twice, or none at all.
    for (std::size_t i = pick(3); i > 0; --i)
      giveReference<view::Connectible>(*builder, p.property_SegmentView_Connectibles);
    return builder;
  }
  if (metaClass.get() == view::PortView::metaClass().get()) {
    auto builder = newBuilder<view::PortView::Builder>(root);
    if (chance(50)) give(*builder, p.property_Connectible_Location, pointValue());
    if (chance(30)) giveReference<syntax::Port>(*builder, p.property_PortView_Port);
    if (chance(30)) giveReference<view::SegmentView>(*builder, p.property_PortView_SegmentView);
    return builder;
  }
  if (metaClass.get() == view::JunctionView::metaClass().get()) {
    auto builder = newBuilder<view::JunctionView::Builder>(root);
    if (chance(50)) give(*builder, p.property_Connectible_Location, pointValue());
    for (std::size_t i = pick(3); i > 0; --i)
      giveReference<view::SegmentView>(*builder, p.property_JunctionView_SegmentViews);
    return builder;
  }
  if (metaClass.get() == view::TerminatorView::metaClass().get()) {
    auto builder = newBuilder<view::TerminatorView::Builder>(root);
    if (chance(50)) give(*builder, p.property_Connectible_Location, pointValue());
    if (chance(40)) giveReference<view::SegmentView>(*builder, p.property_TerminatorView_SegmentView);
    return builder;
  }
  // What is left is taken for a Style, without a test. A class added to the callers' lists needs a
  // branch of its own above this line.
  auto builder = newBuilder<view::style::Style::Builder>(root);
  if (chance(50)) give(*builder, p.property_Style_Foreground, colorValue());
  if (chance(50)) give(*builder, p.property_Style_Background, colorValue());
  return builder;
}

// A value for a reflective set of `property`: mostly one of its type, now and then one of
// another type or kind.
Value Driver::valueFor(meta::Property const& property) {
  auto& p = pkg();
  // In 8 of 100 cases the property's type is disregarded and a value of a random type, an element
  // of whatever class or an empty value is handed in, to be judged like the others: accepted with
  // an undoable change, or refused without a trace.
  meta::TypeImpl const* type = chance(8) ? nullptr : property->getType().get();
  if (type == nullptr) {
    switch (pick(4)) {
      case 0:
        return view::values::makeSingleValue(meta::Type(p.datatype_Point2D), point());
      case 1:
        return view::values::makeSingleValue(view::values::realType(), coordinate());
      case 2:
        return Value();
      default:
        return elementValue(meta::Property(), pickAny().get());
    }
  }
  if (type == p.datatype_Rect2D.get()) return view::values::makeSingleValue(meta::Type(p.datatype_Rect2D), rect());
  if (type == p.datatype_Point2D.get()) return pointValue();
  if (type == p.datatype_Color.get()) return colorValue();
  if (type == view::values::booleanType().get())
    return view::values::makeSingleValue(view::values::booleanType(), chance(50));
  if (type == view::values::realType().get())
    return view::values::makeSingleValue(view::values::realType(), coordinate());
  // A reference: an element that conforms to its class most of the time.
  meta::Type const declared = property->getType();
  std::vector<ModelElementImpl*> conforming;
  for (ModelElement const& element : m_all)
    if (element->getMetaClass()->conformsTo(declared) && element->isAlive() != chance(10))
      conforming.push_back(element.get());
  // Without a conforming element, and in 15 of 100 cases with one, the value is no element (70 of
  // 100) or one of whatever class and model.
  if (conforming.empty() || chance(15)) return elementValue(property, chance(70) ? nullptr : pickAny().get());
  return elementValue(property, conforming[pick(conforming.size())]);
}

// --- the operations --------------------------------------------------------------------------

void Driver::createPlain() {
  // Keeps the model, and with it the cost of reading it back after each call, small. The
  // operations with builders stop at 60, since one builder tree can add up to 19 elements: a
  // GraphView, two BlockViews with a Style and two PortViews each, two NetworkViews with four
  // children each.
  if (m_model->liveElementCount() > 70) return;
  boost::uuids::uuid const uuid = someUuid();
  using Create = std::function<void()>;
  Model const& model = m_model;
  // The closures are built before the call, so an armed failure does not strike them. Block and
  // Port go through inTransaction, as outside a transaction their creation would change the model
  // without an undo entry, which judgeEntry reports.
  std::pair<char const*, Create> const creations[] = {
      {"BlockView", [&] { view::BlockView::create(model, uuid); }},
      {"PortView", [&] { view::PortView::create(model, uuid); }},
      {"Style", [&] { view::style::Style::create(model, uuid); }},
      {"GraphView", [&] { view::GraphView::create(model, uuid); }},
      {"NetworkView", [&] { view::NetworkView::create(model, uuid); }},
      {"SegmentView", [&] { view::SegmentView::create(model, uuid); }},
      {"JunctionView", [&] { view::JunctionView::create(model, uuid); }},
      {"TerminatorView", [&] { view::TerminatorView::create(model, uuid); }},
      {"Block", [&] { inTransaction([&] { syntax::Block::create(model, uuid); }); }},
      {"Port", [&] { inTransaction([&] { syntax::Port::create(model, uuid); }); }},
  };
  auto const& [className, creation] = creations[pick(std::size(creations))];
  change(std::string(className) + "::create", creation);
}

void Driver::createFromBuilder() {
  if (m_model->liveElementCount() > 60) return;
  // GraphView is listed twice, which gives the class with the deepest tree two chances in nine.
  meta::Class const& (*const classes[])() = {
      &view::GraphView::metaClass,    &view::GraphView::metaClass,    &view::BlockView::metaClass,
      &view::NetworkView::metaClass,  &view::SegmentView::metaClass,  &view::PortView::metaClass,
      &view::style::Style::metaClass, &view::JunctionView::metaClass, &view::TerminatorView::metaClass,
  };
  meta::Class const& metaClass = classes[pick(std::size(classes))]();
  boost::uuids::uuid const uuid = someUuid();
  // The builder tree is put together inside the judged call, so a failure can strike there as well
  // as in create(). Its random choices are drawn there too: a body that raises early draws fewer,
  // and the rest of the run differs from then on.
  change(metaClass->getNameNarrow() + " from a builder", [&] { someBuilderOf(metaClass, 2)->create(uuid); });
}

// The createInto members, by the class of their owner, with the class of builder each takes and
// the depth of child builders it is given.
using CreateInto = void (*)(ModelElementImpl& owner, ModelElement::Builder& builder, boost::uuids::uuid const& uuid);
// `owner` is matched by identity of the class; `depth` goes to someBuilderOf as it is.
struct Containment {
  meta::Class const& (*owner)();
  char const* member;
  meta::Class const& (*child)();
  int depth;
  CreateInto create;
};
// Taking the member as a template argument makes a plain function of the same signature out of
// members with different owners and children, so that one table can hold them. The reference cast
// raises for an owner of another class, which createInto rules out by its choice of rows.
template <class Owner, class Child, Child (Owner::*member)(typename Child::BuilderWrapper, boost::uuids::uuid const&)>
void createIntoOf(ModelElementImpl& owner, ModelElement::Builder& builder, boost::uuids::uuid const& uuid) {
  (dynamic_cast<Owner&>(owner).*member)(typename Child::BuilderWrapper(builder), uuid);
}
// The row for createIntoSegmentViews stands twice to balance the two rows for
// createIntoSegmentEndViews: for a NetworkView each of the two members gets two chances in four.
Containment const containments[] = {
    {&view::GraphView::metaClass, "createIntoBlockViews", &view::BlockView::metaClass, 1,
     &createIntoOf<view::GraphViewImpl, view::BlockView, &view::GraphViewImpl::createIntoBlockViews>},
    {&view::GraphView::metaClass, "createIntoNetworkViews", &view::NetworkView::metaClass, 1,
     &createIntoOf<view::GraphViewImpl, view::NetworkView, &view::GraphViewImpl::createIntoNetworkViews>},
    {&view::BlockView::metaClass, "createIntoStyle", &view::style::Style::metaClass, 0,
     &createIntoOf<view::BlockViewImpl, view::style::Style, &view::BlockViewImpl::createIntoStyle>},
    {&view::BlockView::metaClass, "createIntoPortViews", &view::PortView::metaClass, 0,
     &createIntoOf<view::BlockViewImpl, view::PortView, &view::BlockViewImpl::createIntoPortViews>},
    {&view::NetworkView::metaClass, "createIntoSegmentViews", &view::SegmentView::metaClass, 0,
     &createIntoOf<view::NetworkViewImpl, view::SegmentView, &view::NetworkViewImpl::createIntoSegmentViews>},
    {&view::NetworkView::metaClass, "createIntoSegmentViews", &view::SegmentView::metaClass, 0,
     &createIntoOf<view::NetworkViewImpl, view::SegmentView, &view::NetworkViewImpl::createIntoSegmentViews>},
    {&view::NetworkView::metaClass, "createIntoSegmentEndViews", &view::JunctionView::metaClass, 0,
     &createIntoOf<view::NetworkViewImpl, view::SegmentEndView, &view::NetworkViewImpl::createIntoSegmentEndViews>},
    {&view::NetworkView::metaClass, "createIntoSegmentEndViews", &view::TerminatorView::metaClass, 0,
     &createIntoOf<view::NetworkViewImpl, view::SegmentEndView, &view::NetworkViewImpl::createIntoSegmentEndViews>},
};

// A createInto member of a random element with a builder of the right class (now and then of
// another class), or nothing when the element has none.
void Driver::createInto() {
  if (m_model->liveElementCount() > 60) return;
  // May be destroyed or of the other model; the call is made all the same and has to leave this
  // model consistent.
  ModelElement const container = pickAny();
  if (!container) return;
  std::vector<Containment const*> members;
  for (Containment const& containment : containments)
    if (containment.owner().get() == container->getMetaClass().get()) members.push_back(&containment);
  if (members.empty()) return;
  Containment const& into = *members[pick(members.size())];
  // In 5 of 100 cases a class other than the expected one: PortView, or Style where PortView would
  // be right. The wrapper in createIntoOf is then given a builder of the wrong class.
  meta::Class const& child = !chance(5)                                                ? into.child()
                             : into.child().get() == view::PortView::metaClass().get() ? view::style::Style::metaClass()
                                                                                       : view::PortView::metaClass();
  boost::uuids::uuid const uuid = someUuid();
  change(name(container.get()) + "." + into.member + "(" + child->getNameNarrow() + ")", [&] {
    BuilderPtr builder = someBuilderOf(child, into.depth);
    into.create(*container, *builder, uuid);
  });
}

void Driver::setter() {
  // May be empty, or a syntax element; then no branch below fits and the step ends without a call.
  ModelElement const target = pickAny();
  std::string const who = name(target.get());
  if (auto bv = as<view::BlockView>(target); bv.get()) {
    switch (pick(6)) {
      case 0: {
        // Drawn outside the body, here and in the cases below, so that the description shows the
        // value and an armed failure meets the setter alone.
        geometry::Rect2D const r = rect();
        return change(who + ".setRect(" + modelfuzz_test::text(r) + ")", [&] { bv->setRect(r); });
      }
      case 1: {
        bool const mirror = chance(50);
        return change(who + ".setMirror(" + (mirror ? "true" : "false") + ")", [&] { bv->setMirror(mirror); });
      }
      case 2: {
        // From 0 to 135: the coordinate, at most 3, times 45.
        double const rotation = coordinate() * 45;
        return change(who + ".setRotation(" + number(rotation) + ")", [&] { bv->setRotation(rotation); });
      }
      case 3:
        return setReference(bv.get(), "setStyle", &view::BlockViewImpl::setStyle);
      case 4:
        return setReference(bv.get(), "setBlock", &view::BlockViewImpl::setBlock);
      default:
        return setReference(bv.get(), "setGraphView", &view::BlockViewImpl::setGraphView);
    }
  }
  // Asked before the branches for the single kinds, which a PortView or TerminatorView reaches in
  // the other 70 of 100 cases. A JunctionView has no branch further down, so for it the step then
  // ends without a call.
  if (auto connectible = as<view::Connectible>(target); connectible.get() && chance(30)) {
    geometry::Point2D const location = point();
    return change(who + ".setLocation(" + modelfuzz_test::text(location) + ")",
                  [&] { connectible->setLocation(location); });
  }
  if (auto pv = as<view::PortView>(target); pv.get()) {
    switch (pick(3)) {
      case 0:
        return setReference(pv.get(), "setPort", &view::PortViewImpl::setPort);
      case 1:
        return setReference(pv.get(), "setBlockView", &view::PortViewImpl::setBlockView);
      default:
        return setReference(pv.get(), "setSegmentView", &view::PortViewImpl::setSegmentView);
    }
  }
  if (auto tv = as<view::TerminatorView>(target); tv.get()) {
    return setReference(tv.get(), "setSegmentView", &view::TerminatorViewImpl::setSegmentView);
  }
  if (auto sv = as<view::SegmentView>(target); sv.get()) {
    return setReference(sv.get(), "setNetworkView", &view::SegmentViewImpl::setNetworkView);
  }
  if (auto nv = as<view::NetworkView>(target); nv.get()) {
    if (chance(50)) {
      return setReference(nv.get(), "setNetwork", &view::NetworkViewImpl::setNetwork);
    }
    return setReference(nv.get(), "setGraphView", &view::NetworkViewImpl::setGraphView);
  }
  if (auto gv = as<view::GraphView>(target); gv.get()) {
    return setReference(gv.get(), "setGraph", &view::GraphViewImpl::setGraph);
  }
  if (auto st = as<view::style::Style>(target); st.get()) {
    auto const colour = optionalColor();
    if (chance(50))
      return change(who + ".setForeground(" + modelfuzz_test::text(colour) + ")", [&] { st->setForeground(colour); });
    return change(who + ".setBackground(" + modelfuzz_test::text(colour) + ")", [&] { st->setBackground(colour); });
  }
}

void Driver::reflectiveSet() {
  ModelElement const target = pickAny();
  if (!target) return;
  std::vector<meta::Property> const& properties = propertiesOf(target->getMetaClass());
  if (properties.empty()) return;
  meta::Property const& property = properties[pick(properties.size())];
  // Made before the call, so a failure armed for the set cannot strike the boxing of its value.
  Value const value = valueFor(property);
  // The reading back uses one fixed tag, so what is judged is the model's state and not how the
  // value was set.
  Tag const& tag = someTag();
  change(name(target.get()) + ".setPropertyValue(" + property->getNameNarrow() + ", " + text(value) + ", " +
             tagName(tag) + ")",
         [&] { target->setPropertyValue(property, value, tag); });
}

// One edit of an element sequence that `getter` gives: typed adds, inserts, replacements and
// removals, and the generic interface's, at positions inside and now and then outside it.
template <class T, class Getter>
void Driver::editSequence(std::string const& what, Getter getter) {
  // The getter is called afresh for each use. Here it merely sizes the positions; in the edits it
  // runs inside the judged body, so that an owner's refusal counts as the call raising.
  std::size_t size = 0;
  try {
    size = getter()->size();
  } catch (std::exception const&) {
    // A destroyed or otherwise refusing owner: the edit below raises the same.
  }
  // From 0 to size + 1. With three elements 0 to 2 name an element, 3 is the end, where an
  // insertion still fits, and 4 lies outside.
  std::size_t const position = pick(size + 2);
  // The range is 0 to 2 long and is cut at the size, or one past it in a tenth of the cases. With
  // size 3, position 1 gives an end of 1 to 3, where 1 is an empty range; position 4 mostly gives
  // 3, an end before the start.
  std::size_t const last = std::min(size + (chance(10) ? 1 : 0), position + pick(3));
  std::string const at = "(" + std::to_string(position);
  switch (pick(9)) {
    case 0:
    case 1: {
      T const element = pickOf<T>();
      return change(what + ".collectionAddElement(" + name(element) + ")",
                    [&] { getter()->collectionAddElement(element); });
    }
    case 2: {
      T const element = pickOf<T>();
      return change(what + ".insertAtHelper" + at + ", " + name(element) + ")",
                    [&] { getter()->insertAtHelper(position, element); });
    }
    case 3:
      return change(what + ".removeAtHelper" + at + ")", [&] { getter()->removeAtHelper(position); });
    case 4:
      return change(what + ".eraseRange" + at + ", " + std::to_string(last) + ")",
                    [&] { getter()->eraseRange(position, last); });
    case 5: {
      T const element = pickOf<T>();
      return change(what + ".setAtChecked" + at + ", " + name(element) + ")",
                    [&] { getter()->setAtChecked(position, element); });
    }
    case 6: {
      // The generic interface takes an element of whatever class, so unlike the typed edits this
      // can offer one that does not belong into the collection.
      ModelElement const element = pickAny();
      return change(what + ".genericAdd(" + name(element.get()) + ")", [&] { getter()->genericAdd(element); });
    }
    case 7: {
      ModelElement const element = pickAny();
      return change(what + ".genericInsert" + at + ", " + name(element.get()) + ")", [&] {
        // The element comes first and the position second, the reverse of insertAtHelper and of
        // the text in the description.
        dynamic_cast<GenericSequenceInterface&>(*getter()->getGenericInterface()).genericInsert(element, position);
      });
    }
    default:
      if (chance(50))
        return change(what + ".genericRemoveAt" + at + ")", [&] {
          dynamic_cast<GenericSequenceInterface&>(*getter()->getGenericInterface()).genericRemoveAt(position);
        });
      {
        ModelElement const element = pickAny();
        return change(what + ".genericRemove(" + name(element.get()) + ")", [&] { getter()->genericRemove(element); });
      }
  }
}

void Driver::elementCollection() {
  // An owner that is none of the kinds below, or is empty, has no collection to edit and ends the
  // step without a call.
  ModelElement const owner = pickAny();
  std::string const who = name(owner.get());
  if (auto bv = as<view::BlockView>(owner); bv.get())
    return editSequence<view::PortView>(who + ".PortViews", [&] { return bv->getPortViewsMutable(); });
  if (auto gv = as<view::GraphView>(owner); gv.get()) {
    if (chance(50))
      return editSequence<view::BlockView>(who + ".BlockViews", [&] { return gv->getBlockViewsMutable(); });
    return editSequence<view::NetworkView>(who + ".NetworkViews", [&] { return gv->getNetworkViewsMutable(); });
  }
  if (auto nv = as<view::NetworkView>(owner); nv.get()) {
    if (chance(50))
      return editSequence<view::SegmentView>(who + ".SegmentViews", [&] { return nv->getSegmentViewsMutable(); });
    return editSequence<view::SegmentEndView>(who + ".SegmentEndViews",
                                              [&] { return nv->getSegmentEndViewsMutable(); });
  }
  if (auto sv = as<view::SegmentView>(owner); sv.get())
    return editSequence<view::Connectible>(who + ".Connectibles", [&] { return sv->getConnectiblesMutable(); });
  if (auto jv = as<view::JunctionView>(owner); jv.get())
    return editSequence<view::SegmentView>(who + ".SegmentViews", [&] { return jv->getSegmentViewsMutable(); });
}

void Driver::waypoints() {
  auto const sv = pickOf<view::SegmentView>();
  if (!sv.get()) return;
  std::string const what = name(sv) + ".Waypoints";
  std::size_t size = 0;
  try {
    // Fails for a destroyed segment, for instance; the size then stays 0 and the edit is tried
    // regardless, to be judged as a call that may raise.
    size = sv->getWaypoints()->size();
  } catch (std::exception const&) {}
  std::size_t const position = pick(size + 2);
  std::string const at = "(" + std::to_string(position);
  geometry::Point2D const p = point();
  Value const boxed = view::values::makeSingleValue(meta::Type(pkg().datatype_Point2D), p);
  // Called from within the bodies, so fetching the mutable collection and its generic interface is
  // part of the judged call.
  auto generic = [&] {
    return &dynamic_cast<GenericPrimitiveSequenceInterface&>(*sv->getWaypointsMutable()->getGenericInterface());
  };
  switch (pick(8)) {
    case 0:
      return change(what + ".push_back(" + modelfuzz_test::text(p) + ")",
                    [&] { sv->getWaypointsMutable()->push_back(p); });
    case 1:
    case 2:
      return change(what + ".genericAdd(" + modelfuzz_test::text(p) + ")",
                    [&] { sv->getWaypointsMutable()->genericAdd(boxed); });
    case 3:
      return change(what + ".genericInsert" + at + ", " + modelfuzz_test::text(p) + ")",
                    [&] { generic()->genericInsert(boxed, position); });
    case 4:
      return change(what + ".genericReplace" + at + ", " + modelfuzz_test::text(p) + ")",
                    [&] { generic()->genericReplace(boxed, position); });
    case 5:
      return change(what + ".genericRemoveAt" + at + ")", [&] { generic()->genericRemoveAt(position); });
    case 6:
      // Removes by value, not by position. Points come from few coordinates, so the value is at
      // times present, even more than once, and at times absent.
      return change(what + ".genericRemove(" + modelfuzz_test::text(p) + ")",
                    [&] { sv->getWaypointsMutable()->genericRemove(boxed); });
    default:
      return change(what + ".clear()", [&] { sv->getWaypointsMutable()->clear(); });
  }
}

// A destruction is one public change: at the top level it records one undo entry of its own.
void Driver::destroy() {
  // Destroyed elements and those of the other model are picked too. The handle keeps the element
  // itself in existence for the reading back after the call.
  ModelElement const victim = pickAny();
  if (!victim) return;
  change(name(victim.get()) + ".destroy()", [&] { victim->destroy(); });
}

void Driver::begin() {
  if (m_open.size() >= 3) return;
  call(Kind::Begin, "begin (depth " + std::to_string(m_open.size() + 1) + ")",
       [&] { m_open.push_back(m_model->beginTransaction(false)); });
  // m_state is by now the state read after the begin, which is where a rollback has to return.
  // When the begin raised, m_open has not grown and nothing is added.
  if (m_levelStart.size() < m_open.size()) m_levelStart.push_back(m_state);
}

void Driver::commit() {
  if (m_open.empty()) return;
  call(Kind::Commit, "commit (depth " + std::to_string(m_open.size()) + ")", [&] {
    // If this raises, the pop is passed over: the transaction counts as still open, in m_open and,
    // as judge() checks, in the model.
    m_open.back().commit();
    m_open.pop_back();
  });
  // Goes by the size of m_open and not by the call's outcome, so the start state is kept for a
  // transaction whose commit raised.
  if (m_levelStart.size() > m_open.size()) m_levelStart.pop_back();
}

void Driver::rollback() {
  if (m_open.empty()) return;
  // Copied before the call, because judge() runs inside call() and needs it there. It is taken off
  // the stack at once, as the body gives up the transaction in either case.
  m_rollbackTarget = m_levelStart.back();
  m_levelStart.pop_back();
  bool const explicitly = chance(50);
  call(Kind::Rollback,
       (explicitly ? "rollback (depth " : "end without commit (depth ") + std::to_string(m_open.size()) + ")", [&] {
         // Moved out and popped first, so m_open is right even if the rollback raises. Without the
         // explicit rollback it is the destructor, at the end of this body, that has to undo the
         // changes, still within the judged call.
         Transaction transaction = std::move(m_open.back());
         m_open.pop_back();
         if (explicitly) transaction.rollback();
       });
}

void Driver::undo() {
  // m_history holds the states at the top level, so undo and redo are tried there alone.
  if (!m_open.empty()) return;
  call(Kind::Undo, "undo", [&] { m_model->undo(); });
}

void Driver::redo() {
  if (!m_open.empty()) return;
  call(Kind::Redo, "redo", [&] { m_model->redo(); });
}

// --- the test --------------------------------------------------------------------------------

// A seed, and whether allocation failures are injected (the other choices stay those of the seed).
// Without them a run is the same in every build: the builds differ in how many allocations the
// framework's free lists serve without the global allocator.
struct Seed {
  std::uint64_t value;
  bool allocationFailures;
};
constexpr char const* kWithoutAllocationFailures = "no-allocation-failures";

// The seeds of the repository, one a line ("<seed>" or "<seed> no-allocation-failures"; '#'
// starts a comment), or the one of MODEL_FUZZ_SEED (MODEL_FUZZ_NO_ALLOCATION_FAILURES set: without
// allocation failures).
std::vector<Seed> repositorySeeds() {
  // Replaces the seeds file altogether, which is then not read.
  if (char const* one = std::getenv("MODEL_FUZZ_SEED"))
    return {{std::strtoull(one, nullptr, 10), std::getenv("MODEL_FUZZ_NO_ALLOCATION_FAILURES") == nullptr}};
  std::vector<Seed> seeds;
  std::ifstream in(MODEL_FUZZ_SEEDS);
  for (std::string line; std::getline(in, line);) {
    // Without a '#' find gives npos, and the whole line is kept.
    line = line.substr(0, line.find('#'));
    // Lines with no digit, blank ones among them, are passed over. "42 no-allocation-failures #
    // note" gives seed 42 without allocation failures: strtoull stops at the space, and the word
    // is looked for in the rest. A file that cannot be opened gives no seeds, which the test
    // reports.
    if (line.find_first_of("0123456789") != std::string::npos)
      seeds.push_back(
          {std::strtoull(line.c_str(), nullptr, 10), line.find(kWithoutAllocationFailures) == std::string::npos});
  }
  return seeds;
}

// What a seed's run in a process of its own reports: the failures it injected and reached, the
// failure found ("" for none), or that it died (the process's own report is on standard error).
struct SeedOutcome {
  long injected = 0;
  std::string failure;
  bool died = false;
};

// Runs the seed in a child process, so that every seed starts from the same process-wide state
// (the element classes' maps keep their capacity, which changes where an allocation failure
// strikes) and a crash ends only its own seed.
SeedOutcome runInChild(Seed const& seed, int steps) {
  // Output still buffered at the fork would exist in both processes and be printed twice, as the
  // child flushes its copy too.
  std::fflush(nullptr);
  int channel[2];
  if (pipe(channel) != 0) return {0, "no pipe to a child process", false};
  pid_t const child = fork();
  if (child < 0) return {0, "no child process", false};
  if (child == 0) {
    close(channel[0]);
    g_running.seed = seed.value;
    g_running.allocationFailures = seed.allocationFailures;
    {
      // In a block of its own, because _exit below runs no destructors: the rollback of what is
      // left open has to happen here, where a crash still counts against this seed.
      Driver driver(seed.value, seed.allocationFailures);
      std::string failure;
      try {
        failure = driver.run(steps);
      } catch (std::exception const& raised) {
        // An exception that got out of run() comes from the driver's own code, since call()
        // catches those of the bodies.
        failure = std::string("the driver itself raised ") + raised.what();
      }
      // Reported before the driver rolls back what is left open, which a failure may not survive.
      std::string const report = std::to_string(driver.injected()) + "\n" + failure;
      // write may take fewer bytes than offered, so it is repeated from where it stopped; an error
      // gives the report up.
      for (std::size_t written = 0; written < report.size();) {
        ssize_t const n = write(channel[1], report.data() + written, report.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
      }
      close(channel[1]);
    }
    std::fflush(nullptr);
    // Leaves without the exit handlers and static destructors copied from the parent, which belong
    // to the test program and not to this run. Since _exit does not flush either, the line above
    // does.
    _exit(0);
  }
  // The parent's copy of the writing end has to go before the reading starts: as long as one is
  // open, read would wait for more and not see the end.
  close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  // After the reading, not before: a child with a report larger than the pipe holds would block in
  // write while the parent waited for it to end.
  waitpid(child, &status, 0);
  SeedOutcome outcome;
  // The first line is the count, the rest the failure, which has line breaks of its own. A child
  // that died before reporting leaves no newline, and the outcome keeps its defaults until the
  // status is looked at.
  std::size_t const newline = report.find('\n');
  if (newline != std::string::npos) {
    outcome.injected = std::atol(report.substr(0, newline).c_str());
    outcome.failure = report.substr(newline + 1);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    outcome.died = true;
    std::string const death = WIFSIGNALED(status) ? "died of signal " + std::to_string(WTERMSIG(status))
                                                  : "died with exit status " + std::to_string(WEXITSTATUS(status));
    // A failure together with a death means that the child reported first and then died in the
    // driver's destructor, so both are told: the failure, then for instance "then died of signal
    // 11 rolling back".
    outcome.failure = outcome.failure.empty() ? death : outcome.failure + "\n  then " + death + " rolling back";
  }
  return outcome;
}

TEST(ModelFuzz, RandomEditsLeaveTheModelAsItShouldBe) {
  pkg();
  // Installed once in the parent; the children inherit the handlers through fork.
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, onFatalSignal);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  __sanitizer_set_death_callback(reportDeath);
#endif
  std::vector<Seed> const seeds = repositorySeeds();
  ASSERT_FALSE(seeds.empty()) << "no seeds in " << MODEL_FUZZ_SEEDS;
  char const* const budgetText = std::getenv("MODEL_FUZZ_SECONDS");
  // A budget of 0, which is also what atof makes of a text that is no number, leaves just the
  // seeds of the file.
  auto const budget = std::chrono::duration<double>(budgetText ? std::atof(budgetText) : 1.0);
  char const* const stepsText = std::getenv("MODEL_FUZZ_STEPS");
  int const steps = stepsText ? std::atoi(stepsText) : 200;
  bool const replay = std::getenv("MODEL_FUZZ_SEED") != nullptr;
  auto const start = std::chrono::steady_clock::now();
  std::size_t runs = 0;
  int derivedFailures = 0;
  long injected = 0;
  // The file's seeds are run to the last, whatever the time. The budget and the limit of five
  // failures concern the derived seeds, and a replay has none of those.
  for (Seed seed = seeds.front();
       runs < seeds.size() || (!replay && derivedFailures < 5 && std::chrono::steady_clock::now() - start < budget);
       ++runs) {
    // A derived seed is the first number drawn from its predecessor, starting from the last seed
    // of the file, so the chain is the same in each run and just its length depends on the time.
    // Derived seeds have allocation failures on.
    seed = runs < seeds.size() ? seeds[runs] : Seed{std::mt19937_64(seed.value)(), true};
    SeedOutcome const outcome = runInChild(seed, steps);
    injected += outcome.injected;
    if (!outcome.failure.empty()) {
      if (runs >= seeds.size()) ++derivedFailures;
      // Does not end the test, so the seeds that follow still run.
      ADD_FAILURE() << "seed " << seed.value
                    << (seed.allocationFailures ? "" : " " + std::string(kWithoutAllocationFailures))
                    << " (replay: MODEL_FUZZ_SEED=" << seed.value
                    << (seed.allocationFailures ? "" : " MODEL_FUZZ_NO_ALLOCATION_FAILURES=1") << "), "
                    << outcome.failure << (outcome.died ? " (the process's report is above)" : "");
    }
  }
  std::printf("[ model    ] %zu seeds of %d steps, %ld failures injected and reached\n", runs, steps, injected);
}

}  // namespace
}  // namespace modelfuzz_test
