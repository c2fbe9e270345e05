// Allocation failure at every allocation of one public change made inside an open transaction
// that holds earlier changes: a collection change (add, insert, replace, removeAt, eraseRange of
// the containments, of the plain references and of the waypoints) or a setter of a container
// link or a containment. A call that raises leaves the state from just before it, not only that
// of the transaction's start: both ends of containment and opposites, the former container's
// collection, the order of the slots. The same for the destruction of an element with what it
// contains: the element and its children stay alive, with their references and container links.
// The transaction then commits what it holds, and undo and redo of it restore the states around
// it.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CountdownAllocator.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementOperations.h"
#include "metamodel/MetaPackageDravik_lang_view.h"
#include "platform/vx0/Uuids.h"

namespace {

using namespace vx::zero;
namespace view = dravik::lang::view;
namespace geometry = dravik::lang::view::geometry;

// Two graph views with block views, port views and network views, a network view with segment
// views, segment ends and waypoints, a free port view, and ports that port views show; each
// element named.
struct World {
  Model model = Model::create();
  std::map<ModelElementImpl const*, std::string> names;
  view::GraphView g1, g2;
  view::BlockView b1, b2, b3;
  view::PortView p1, p2, p3, free;
  view::NetworkView n1, n2;
  view::SegmentView s1, s2;
  view::TerminatorView t1;
  view::JunctionView j1;
  view::style::Style style;
  dravik::lang::syntax::Port port1, port2;

  template <class H>
  H make(std::string const& name) {
    H made = view::elements::createElement<H>(model, ElementImpl::generateNewUuid());
    names[made.get()] = name;
    return made;
  }

  // The transaction the world is built in; with `keepOpen` it stays open, so that the calls run
  // in the transaction that created their elements.
  Transaction building;

  explicit World(bool keepOpen = false) {
    building = model->beginTransaction(false);
    g1 = make<view::GraphView>("g1");
    g2 = make<view::GraphView>("g2");
    b1 = make<view::BlockView>("b1");
    b2 = make<view::BlockView>("b2");
    b3 = make<view::BlockView>("b3");
    p1 = make<view::PortView>("p1");
    p2 = make<view::PortView>("p2");
    p3 = make<view::PortView>("p3");
    free = make<view::PortView>("free");
    n1 = make<view::NetworkView>("n1");
    n2 = make<view::NetworkView>("n2");
    s1 = make<view::SegmentView>("s1");
    s2 = make<view::SegmentView>("s2");
    t1 = make<view::TerminatorView>("t1");
    j1 = make<view::JunctionView>("j1");
    style = make<view::style::Style>("style");
    port1 = make<dravik::lang::syntax::Port>("port1");
    port2 = make<dravik::lang::syntax::Port>("port2");
    g1->getBlockViewsMutable()->collectionAddElement(b1);
    g1->getBlockViewsMutable()->collectionAddElement(b2);
    g2->getBlockViewsMutable()->collectionAddElement(b3);
    p1->setBlockView(b1);
    p2->setBlockView(b1);
    p3->setBlockView(b3);
    p1->setPort(port1);
    p3->setPort(port1);
    b1->setStyle(style);
    g1->getNetworkViewsMutable()->collectionAddElement(n1);
    g2->getNetworkViewsMutable()->collectionAddElement(n2);
    s1->setNetworkView(n1);
    s2->setNetworkView(n1);
    n1->getSegmentEndViewsMutable()->collectionAddElement(t1);
    n1->getSegmentEndViewsMutable()->collectionAddElement(j1);
    s1->getWaypointsMutable()->push_back(geometry::Point2D{1, 1});
    s1->getWaypointsMutable()->push_back(geometry::Point2D{2, 2});
    s1->getConnectiblesMutable()->collectionAddElement(p1);
    s1->getConnectiblesMutable()->collectionAddElement(t1);
    j1->getSegmentViewsMutable()->collectionAddElement(s1);
    if (keepOpen) return;
    building.commit();
    model->clearUndoHistory();
  }

  // Changes made in the open transaction before the call, to the elements and collections the
  // calls change, so that the transaction's storages of them hold older values than the call's.
  void earlierChanges() {
    b1->setRotation(45);
    g2->getBlockViewsMutable()->collectionAddElement(b2);  // from g1
    p2->setBlockView(b3);                                  // from b1
    p2->setBlockView(b1);                                  // and back, now the last port of b1
    p1->setPort(port2);
    n2->getSegmentEndViewsMutable()->collectionAddElement(j1);
    s1->getWaypointsMutable()->push_back(geometry::Point2D{3, 3});
    s1->getConnectiblesMutable()->collectionAddElement(p3);
  }

  std::string name(ModelElementImpl const* element) const {
    if (element == nullptr) return "-";
    auto const found = names.find(element);
    return found != names.end() ? found->second : "?";
  }
  template <class Sequence>
  std::string list(Sequence const* sequence) const {
    std::string out = "[";
    for (auto const& element : sequence->contents()) out += " " + name(element.get());
    return out + " ]";
  }

  // Every property of every live element that a call can change, with its container link.
  std::string describe() const {
    std::ostringstream out;
    for (ModelElement const& element : model->getElements()) {
      ModelElementImpl const* e = element.get();
      out << name(e) << " in " << name(e->container());
      if (e->container() != nullptr) out << "." << e->containmentFeature()->getNameNarrow();
      if (auto const* g = dynamic_cast<view::GraphViewImpl const*>(e)) {
        out << " blocks " << list(g->getBlockViews()) << " networks " << list(g->getNetworkViews());
      } else if (auto const* b = dynamic_cast<view::BlockViewImpl const*>(e)) {
        out << " graph " << name(b->getGraphView().get()) << " style " << name(b->getStyle().get()) << " rotation "
            << b->getRotation() << " ports " << list(b->getPortViews());
      } else if (auto const* p = dynamic_cast<view::PortViewImpl const*>(e)) {
        out << " block " << name(p->getBlockView().get()) << " port " << name(p->getPort().get());
      } else if (auto const* n = dynamic_cast<view::NetworkViewImpl const*>(e)) {
        out << " graph " << name(n->getGraphView().get()) << " segments " << list(n->getSegmentViews()) << " ends "
            << list(n->getSegmentEndViews());
      } else if (auto const* s = dynamic_cast<view::SegmentViewImpl const*>(e)) {
        out << " network " << name(s->getNetworkView().get()) << " connectibles " << list(s->getConnectibles())
            << " waypoints";
        for (geometry::Point2D const& point : s->getWaypoints()->values()) out << " " << point.X << "," << point.Y;
      } else if (auto const* j = dynamic_cast<view::JunctionViewImpl const*>(e)) {
        out << " segments " << list(j->getSegmentViews());
      }
      out << "\n";
    }
    return out.str();
  }

  // Containment agrees in both directions: every element that a containment lists names that
  // containment's owner and property as its container, and every element with a container is
  // listed there (the single containment Style included).
  void expectConsistentContainment() const {
    std::set<std::tuple<ModelElementImpl const*, ModelElementImpl const*, std::string>> listed;
    auto const note = [&](auto const* sequence, ModelElementImpl const* owner, char const* feature) {
      for (auto const& child : sequence->contents()) listed.emplace(child.get(), owner, feature);
    };
    for (ModelElement const& element : model->getElements()) {
      ModelElementImpl const* e = element.get();
      if (auto const* g = dynamic_cast<view::GraphViewImpl const*>(e)) {
        note(g->getBlockViews(), e, "BlockViews");
        note(g->getNetworkViews(), e, "NetworkViews");
      } else if (auto const* b = dynamic_cast<view::BlockViewImpl const*>(e)) {
        note(b->getPortViews(), e, "PortViews");
        if (b->getStyle()) listed.emplace(b->getStyle().get(), e, "Style");
      } else if (auto const* n = dynamic_cast<view::NetworkViewImpl const*>(e)) {
        note(n->getSegmentViews(), e, "SegmentViews");
        note(n->getSegmentEndViews(), e, "SegmentEndViews");
      }
    }
    std::set<std::tuple<ModelElementImpl const*, ModelElementImpl const*, std::string>> linked;
    for (ModelElement const& element : model->getElements())
      if (ModelElementImpl const* container = element->container())
        linked.emplace(element.get(), container, element->containmentFeature()->getNameNarrow());
    std::ostringstream listedText, linkedText;
    for (auto const& [child, owner, feature] : listed)
      listedText << name(child) << " in " << name(owner) << "." << feature << "\n";
    for (auto const& [child, owner, feature] : linked)
      linkedText << name(child) << " in " << name(owner) << "." << feature << "\n";
    EXPECT_EQ(listedText.str(), linkedText.str()) << "what the containments list, and the container links";
  }
};

struct Call {
  char const* what;
  std::function<void(World&)> run;
};

std::vector<Call> const& calls() {
  static std::vector<Call> const table = {
      // Containments with a single-valued opposite, ordered and unique.
      {"add moves a block view from another graph view",
       [](World& w) { w.g2->getBlockViewsMutable()->collectionAddElement(w.b1); }},
      {"add of a free port view", [](World& w) { w.b3->getPortViewsMutable()->collectionAddElement(w.free); }},
      {"insert moves a block view to the front of another graph view",
       [](World& w) { w.g2->getBlockViewsMutable()->insertAtHelper(0, w.b1); }},
      {"insert moves a network view", [](World& w) { w.g1->getNetworkViewsMutable()->insertAtHelper(0, w.n2); }},
      {"replace puts a port view of another block view in a slot",
       [](World& w) { w.b1->getPortViewsMutable()->setAtChecked(0, w.p3); }},
      {"removeAt takes a port view out", [](World& w) { w.b1->getPortViewsMutable()->removeAtHelper(0); }},
      {"eraseRange takes every port view out", [](World& w) { w.b1->getPortViewsMutable()->eraseRange(0, 2); }},
      {"add moves a segment view to another network view",
       [](World& w) { w.n2->getSegmentViewsMutable()->collectionAddElement(w.s1); }},
      // A containment without opposite that allows duplicates.
      {"add moves a segment end to another network view",
       [](World& w) { w.n2->getSegmentEndViewsMutable()->collectionAddElement(w.t1); }},
      {"removeAt takes a segment end out", [](World& w) { w.n1->getSegmentEndViewsMutable()->removeAtHelper(0); }},
      // Plain references.
      {"add of a reference to a port view",
       [](World& w) { w.s1->getConnectiblesMutable()->collectionAddElement(w.p2); }},
      {"insert of a reference to a segment view",
       [](World& w) { w.j1->getSegmentViewsMutable()->insertAtHelper(0, w.s2); }},
      {"removeAt of a reference", [](World& w) { w.s1->getConnectiblesMutable()->removeAtHelper(0); }},
      {"eraseRange of the references", [](World& w) { w.s1->getConnectiblesMutable()->eraseRange(0, 2); }},
      // Waypoints, a sequence of values.
      {"add of a waypoint",
       [](World& w) {
         w.s1->getWaypointsMutable()->push_back(geometry::Point2D{9, 9});
       }},
      {"erase of a waypoint",
       [](World& w) { w.s1->getWaypointsMutable()->erase(w.s1->getWaypointsMutable()->begin()); }},
      {"copy of the waypoints", [](World& w) { w.s2->getWaypointsMutable()->copyValues(*w.s1->getWaypoints()); }},
      {"clear of the waypoints", [](World& w) { w.s1->getWaypointsMutable()->clear(); }},
      // Setters of container links and of a single containment.
      {"container setter moves a port view", [](World& w) { w.p1->setBlockView(w.b3); }},
      {"container setter takes a port view out", [](World& w) { w.p1->setBlockView(view::BlockView()); }},
      {"container setter places a free port view", [](World& w) { w.free->setBlockView(w.b3); }},
      {"container setter places a free port view into a block view without port views",
       [](World& w) { w.free->setBlockView(w.b2); }},
      {"container setter moves a block view", [](World& w) { w.b1->setGraphView(w.g2); }},
      {"container setter moves a segment view", [](World& w) { w.s1->setNetworkView(w.n2); }},
      {"containment setter takes the style of another block view", [](World& w) { w.b3->setStyle(w.style); }},
      {"containment setter clears the style", [](World& w) { w.b1->setStyle(view::style::Style()); }},
      // Destruction, with the element's references, its container and what it contains.
      {"destroy of a port view with a port and a container", [](World& w) { w.p1->destroy(); }},
      {"destroy of a block view with port views and a style", [](World& w) { w.b1->destroy(); }},
      {"destroy of a network view with segment views and ends", [](World& w) { w.n1->destroy(); }},
      {"destroy of a graph view with everything", [](World& w) { w.g1->destroy(); }},
  };
  return table;
}

// What the transaction of the call holds before it: nothing, earlier changes of the elements the
// call changes, or the creation of every element (the world is built in it).
enum class Before { Nothing, EarlierChanges, Creation };

// Runs the call with the n-th allocation failing, inside a transaction that holds what `before`
// says, for n = 1, 2, ... until the call no longer reaches the failure. Every run judges the state
// after the call, after the commit, after undo and after redo, and that nothing stays allocated
// once its world is gone. Returns the number of failures that were reached.
long failEveryAllocation(Call const& call, Before before) {
  bool const earlier = before == Before::EarlierChanges;
  bool const creating = before == Before::Creation;
  {
    World warmUp(creating);
    Transaction transaction = creating ? std::move(warmUp.building) : warmUp.model->beginTransaction(false);
    if (earlier) warmUp.earlierChanges();
    call.run(warmUp);
    transaction.commit();
    warmUp.model->undo();
    warmUp.model->redo();
  }
  return failEachAllocationInTurn(
      [&](long k) {
        bool reached = false;
        World w(creating);
        std::string const initial = creating ? std::string() : w.describe();
        Transaction transaction = creating ? std::move(w.building) : w.model->beginTransaction(false);
        if (earlier) w.earlierChanges();
        std::string const beforeCall = w.describe();
        failAllocation(k);
        try {
          call.run(w);
          reached = !failureLeft();
          failAllocation(0);
        } catch (std::bad_alloc const&) {
          failAllocation(0);
          reached = true;
          EXPECT_EQ(w.describe(), beforeCall) << "the call that raised left a change";
        }
        std::string const after = w.describe();
        w.expectConsistentContainment();
        transaction.commit();
        EXPECT_EQ(w.describe(), after) << "the commit keeps what the transaction holds";
        w.model->undo();
        EXPECT_EQ(w.describe(), initial) << "undo";
        w.expectConsistentContainment();
        w.model->redo();
        EXPECT_EQ(w.describe(), after) << "redo";
        w.expectConsistentContainment();
        return reached;
      },
      "call");
}

class CallFailureInTransaction : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

TEST_P(CallFailureInTransaction, LeavesTheStateBeforeTheCall) {
  auto const& [index, earlier] = GetParam();
  Call const& call = calls()[index];
  SCOPED_TRACE(std::string(call.what) + (earlier ? ", after earlier changes" : ", first change"));
  long const reached = failEveryAllocation(call, earlier ? Before::EarlierChanges : Before::Nothing);
  // Made after earlier changes of the same elements, a call may find every storage it needs.
  if (!earlier && !::testing::Test::HasFailure()) {
    EXPECT_GT(reached, 0) << "the call allocates";
  }
}

// A collection whose owner keeps no undo storage records its change itself: when that record
// cannot be made, the change is taken back and the call raises.
TEST(CallFailureInTransactionOfAnOwnerWithoutStorage, LeavesTheContentsBeforeTheCall) {
  Model const model = Model::create();
  Transaction transaction = model->beginTransaction(false);
  meta::Package const package = meta::Package::create(model, nameBasedUuid("p"));
  U16StringSequence& uris = package->getImportedPackageURIsMutable();
  uris.replaceAll({u"urn:kept"});
  std::vector<std::u16string> const before = uris.values();
  for (long n = 1;; ++n) {
    failAllocation(n);
    bool raised = false;
    try {
      uris.add(u"urn:added");
    } catch (std::bad_alloc const&) {
      raised = true;
    }
    bool const failed = !failureLeft();
    failAllocation(0);
    if (!raised) {
      EXPECT_FALSE(failed) << "an allocation failed but the call did not raise, n = " << n;
      break;
    }
    ASSERT_EQ(uris.values(), before) << "n = " << n;
  }
  EXPECT_EQ(uris.values(), (std::vector<std::u16string>{u"urn:kept", u"urn:added"}));
  transaction.rollback();
  EXPECT_TRUE(uris.values().empty());
}

// The same calls in the transaction that created every element they change: such elements keep
// old values only in the call's own transaction, which its failure rolls back.
class CallFailureInTheCreatingTransaction : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CallFailureInTheCreatingTransaction, LeavesTheStateBeforeTheCall) {
  Call const& call = calls()[GetParam()];
  SCOPED_TRACE(call.what);
  failEveryAllocation(call, Before::Creation);
}

std::string callName(std::size_t index) {
  std::string name = calls()[index].what;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryCall, CallFailureInTheCreatingTransaction,
                         ::testing::Range<std::size_t>(0, calls().size()),
                         [](auto const& info) { return callName(info.param); });

INSTANTIATE_TEST_SUITE_P(EveryCall, CallFailureInTransaction,
                         ::testing::Combine(::testing::Range<std::size_t>(0, calls().size()), ::testing::Bool()),
                         [](auto const& info) {
                           return callName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_after_earlier_changes" : "_first_change");
                         });

}  // namespace
