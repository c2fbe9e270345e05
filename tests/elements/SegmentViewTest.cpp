// SegmentView: the waypoints kept per element in the process-wide map (made on the first read,
// gone with the element or with a failed construction, safe across threads and still in use
// while the process exits), their undo rules, the Connectibles reference list, and the builder
// (its points in the rollback, undo and redo of the creating transaction).
#include <thread>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

using Impl = view::SegmentViewImpl;

class SegmentViews : public ElementFixture {
 public:
  view::SegmentView segmentView(std::string const& name) { return make<view::SegmentView>(name); }
  // Reads through peek, which gives null where the element has no entry, so that checking the
  // points does not make the sequence. A missing entry and an empty sequence both come back as an
  // empty vector; a test that must tell them apart asks contains as well.
  static std::vector<geometry::Point2D> points(view::SegmentView const& s) {
    auto const* sequence = Impl::sparse_Waypoints.peek(s.get());
    if (sequence == nullptr) return {};
    return sequence->values();
  }
  // Wraps a point in the typed form that the reflective calls take: setOrAdd of the builder and
  // genericAdd of the sequence.
  static Value point(double x, double y) {
    return view::values::makeSingleValue(meta::Type(package().datatype_Point2D), geometry::Point2D{x, y});
  }
  template <class H>
  static Value element(H const& handle) {
    // The property is left default-constructed; the first argument of setOrAdd tells which one the
    // element is meant for.
    return view::elements::makeElementValue(meta::Property(), handle);
  }
};

TEST_F(SegmentViews, WaypointsAreMadeOnTheFirstReadAndGoWithTheElement) {
  // The map belongs to the whole process, so the tests compare its size with the size at their
  // start and never with zero.
  std::size_t const entries = Impl::sparse_Waypoints.size();
  {
    view::SegmentView s = segmentView("s");
    EXPECT_FALSE(s->hasWaypoints());
    EXPECT_FALSE(s->hasPropertyValue(pkg.property_SegmentView_Waypoints, Tag::PUBLIC_ACCESS));
    EXPECT_FALSE(Impl::sparse_Waypoints.contains(s.get())) << "asking makes nothing";
    // IN_MEMORY_ONLY does not stop a read from making the sequence. The payload is the element's
    // own sequence, not a copy, which the comparison with getWaypoints below relies on.
    Value const read = s->getPropertyValue(pkg.property_SegmentView_Waypoints, Tag::IN_MEMORY_ONLY);
    ASSERT_TRUE(Impl::sparse_Waypoints.contains(s.get()));
    EXPECT_EQ(read.payload, s->getWaypoints());
    EXPECT_EQ(s->getWaypoints()->getOwner(), s.get());
    EXPECT_FALSE(s->hasWaypoints()) << "made, but empty";
    // This read gives the second view an entry too, so the final count covers both elements.
    EXPECT_NE(segmentView("t")->getWaypoints(), s->getWaypoints()) << "no two elements share one";

    s->getWaypointsMutable()->push_back({1, 2});
    EXPECT_TRUE(s->hasWaypoints());
    s->getWaypointsMutable()->clear();
    EXPECT_FALSE(s->hasWaypoints());
    EXPECT_TRUE(Impl::sparse_Waypoints.contains(s.get())) << "the entry stays while the element lives";

    // No proxy guard for waypoints; the connectibles refuse a proxy.
    makeProxyFor(ModelElement(s.get()), ModelElement(segmentView("elsewhere").get()));
    EXPECT_EQ(raisedKey([&] { s->getWaypoints(); }), "");
    EXPECT_EQ(raisedKey([&] { s->getConnectibles(); }), "CannotModifyProxy");
    // The model lets go first, while s still refers to its element. The element can be freed only
    // when s goes at the closing brace, so the map is counted after it.
    model = Model();
  }
  EXPECT_EQ(Impl::sparse_Waypoints.size(), entries) << "every element went, and its entry with it";
}

TEST_F(SegmentViews, UndoRestoresWaypointsAndJudgesThemBySnapshot) {
  view::SegmentView s = segmentView("s");
  // Commits the edit as one undo entry, then asks the storage kept for s whether bit 1, that of
  // the waypoints, survived the commit. An entry without any change of s is reported as a failure,
  // so an expected false cannot pass just because nothing was recorded.
  auto keepsBit = [&](std::function<void()> const& edit) {
    Transaction transaction = model->beginTransaction(false);
    edit();
    transaction.commit();
    for (auto const& change : model->getLastUndoableChanges())
      if (change.element.get() == s.get()) return change.storage && change.storage->isChanged(1);
    ADD_FAILURE() << "no storage kept";
    return false;
  };
  // Added to none: no snapshot; the change stays because there are points now.
  EXPECT_TRUE(keepsBit([&] {
    s->getWaypointsMutable()->push_back({1, 2});
    s->getWaypointsMutable()->push_back({3, 4});
  }));
  // No snapshot was taken, as the sequence was empty before the edit; undo has to treat the
  // missing snapshot as "no points".
  model->undo();
  EXPECT_TRUE(points(s).empty());
  model->redo();
  EXPECT_EQ(points(s), (std::vector<geometry::Point2D>{{1, 2}, {3, 4}}));
  // Replaced by equal points: a snapshot was taken, so it counts as a change.
  EXPECT_TRUE(keepsBit([&] {
    // Clearing two points is what takes the snapshot. The commit goes by its presence and does not
    // compare contents, so ending with the same {1, 2}, {3, 4} still keeps the bit.
    s->getWaypointsMutable()->clear();
    s->getWaypointsMutable()->push_back({1, 2});
    s->getWaypointsMutable()->push_back({3, 4});
  }));
  EXPECT_TRUE(keepsBit([&] { s->getWaypointsMutable()->push_back({5, 6}); }));
  // Takes back only the newest entry, the one that added {5, 6}; the two points of the entries
  // before it stay.
  model->undo();
  EXPECT_EQ(points(s), (std::vector<geometry::Point2D>{{1, 2}, {3, 4}}));
  model->redo();
  EXPECT_EQ(points(s).size(), 3u);

  view::SegmentView fresh = segmentView("fresh");
  {
    Transaction transaction = model->beginTransaction(false);
    // The sequence is empty when this point arrives, so there is nothing to snapshot, and it is
    // empty again at the commit. With neither a snapshot nor points, bit 1 is dropped.
    fresh->getWaypointsMutable()->push_back({7, 8});
    fresh->getWaypointsMutable()->clear();
    transaction.commit();
  }
  for (auto const& change : model->getLastUndoableChanges()) {
    // The check holds both when the entry has no change of this view and when it has one whose bit
    // 1 is clear.
    if (change.element.get() != fresh.get()) continue;
    EXPECT_FALSE(change.storage && change.storage->isChanged(1)) << "no snapshot and no points left";
  }
  {
    Transaction transaction = model->beginTransaction(false);
    fresh->getWaypointsMutable()->push_back({7, 8});
    // The storage is asked while the transaction is open. Without a snapshot the first call has to
    // make an empty one, and the second must return that same object, or a pointer handed out
    // earlier would no longer be the old value.
    auto* storage = model->getTransactionStorage(*fresh);
    Value const first = storage->getOldValue(pkg.property_SegmentView_Waypoints, Tag::PUBLIC_ACCESS);
    Value const second = storage->getOldValue(pkg.property_SegmentView_Waypoints, Tag::PUBLIC_ACCESS);
    ASSERT_NE(first.payload, nullptr);
    EXPECT_EQ(first.payload, second.payload) << "one empty snapshot, kept";
    EXPECT_TRUE(static_cast<Impl::WaypointSequence const*>(first.payload)->empty());
    transaction.commit();
  }
}

// Point edits in a nested bracket that rolls back, between edits of the enclosing transaction:
// the rollback, undo and redo each give the points of their own moment, and the undo entry holds
// one change of the segment view whatever the number of edits.
TEST_F(SegmentViews, PointEditsRollBackInANestedBracketAndUndoAndRedoAsOneChange) {
  using Points = std::vector<geometry::Point2D>;
  view::SegmentView s = segmentView("s");
  {
    Transaction transaction = model->beginTransaction(false);
    s->getWaypointsMutable()->push_back({1, 1});
    s->getWaypointsMutable()->push_back({2, 2});
    {
      // This bracket is never committed, so its destructor rolls it back. The clear inside it also
      // removes the two outer points, hence the rollback must restore the points from when the
      // bracket began, not the empty list from before the outer transaction.
      Transaction nested = model->beginTransaction(false);
      s->getWaypointsMutable()->push_back({3, 3});
      s->getWaypointsMutable()->clear();
      s->getWaypointsMutable()->push_back({4, 4});
    }  // rolled back
    EXPECT_EQ(points(s), (Points{{1, 1}, {2, 2}}));
    // Edits after the rollback go on in the enclosing transaction, so the commit holds {1, 1}, {2,
    // 2}, {5, 5} and nothing of the bracket.
    s->getWaypointsMutable()->push_back({5, 5});
    transaction.commit();
  }
  EXPECT_EQ(model->getLastUndoableChanges().size(), 1u);
  model->undo();
  EXPECT_TRUE(points(s).empty());
  model->redo();
  EXPECT_EQ(points(s), (Points{{1, 1}, {2, 2}, {5, 5}}));
  // A second undo shows that the redo left the entry able to go back again.
  model->undo();
  EXPECT_TRUE(points(s).empty());
}

TEST_F(SegmentViews, ConnectiblesAreAReferenceListThatUndoRestores) {
  view::SegmentView s = segmentView("s");
  view::PortView pv = portView("pv");
  view::TerminatorView end = make<view::TerminatorView>("end");
  // Each call commits its own transaction and so makes one undo entry; the two undos below take
  // back the two adds of pv one at a time.
  auto add = [&](view::Connectible const& c) {
    Transaction transaction = model->beginTransaction(false);
    s->getConnectiblesMutable()->collectionAddElement(c);
    transaction.commit();
  };
  add(pv);
  add(pv);
  EXPECT_EQ(s->getConnectibles()->size(), 2u) << "not unique";
  EXPECT_TRUE(pv->isTopLevel()) << "referred to, not contained";
  model->undo();
  model->undo();
  EXPECT_FALSE(s->hasConnectibles()) << "the first add undone to empty";
  // Brings back only the first add, so the list holds pv once before end is appended.
  model->redo();
  add(end);
  // Recording starts after the adds, so the trace below holds just what disassociateIncoming
  // causes.
  record();
  {
    Transaction transaction = model->beginTransaction(false);
    s->disassociateIncoming();
    transaction.commit();
  }
  EXPECT_EQ(trace({Kind::CollectionModifying}), (std::vector<std::string>{"collection(s,Connectibles)"}))
      << "one change for all";
  EXPECT_FALSE(s->hasConnectibles());
  EXPECT_TRUE(pv && end);
  model->undo();
  EXPECT_EQ(s->getConnectibles()->contents(), (std::vector<view::Connectible>{pv, end}));

  // A reflective read resolves the proxies it holds, unless the tag stays in memory.
  view::PortView target = portView("target");
  makeProxyFor(ModelElement(pv.get()), ModelElement(target.get()));
  // Both of these reads must leave pv in the list. They come before the public read because that
  // one replaces the proxy in the list itself: afterwards contents()[0] is target, and pv could no
  // longer be found there.
  s->getPropertyValue(pkg.property_SegmentView_Connectibles, Tag::NO_PROXY_RESOLVE);
  s->getPropertyValue(pkg.property_SegmentView_Connectibles, Tag::IN_MEMORY_ONLY);
  EXPECT_EQ(s->getConnectibles()->contents()[0], view::Connectible(pv));
  Value const read = s->getPropertyValue(pkg.property_SegmentView_Connectibles, Tag::PUBLIC_ACCESS);
  EXPECT_EQ(read.payload, s->getConnectibles());
  EXPECT_EQ(s->getConnectibles()->contents()[0], view::Connectible(target));
}

TEST_F(SegmentViews, ABuilderAddsItsPointsInOrderAndAFailedOneLeavesNoEntry) {
  view::PortView pv = portView("pv");
  view::SegmentView::Builder builder(model);
  builder.setOrAdd(pkg.property_SegmentView_Waypoints, point(1, 2));
  // The repeated point is meant: waypoints are a sequence, and the builder must keep duplicates as
  // well as order.
  builder.setOrAdd(pkg.property_SegmentView_Waypoints, point(1, 2));
  builder.setOrAdd(pkg.property_SegmentView_Waypoints, point(3, 4));
  builder.setOrAdd(pkg.property_SegmentView_Connectibles, element(pv));
  builder.setOrAdd(pkg.property_SegmentView_Connectibles, view::values::makeEmptyValue(meta::Type(pkg.class_PortView)));
  // A value of the wrong type is refused when it is given, not at create, and the builder stays
  // usable with what it already holds.
  EXPECT_EQ(raisedKey([&] { builder.setOrAdd(pkg.property_SegmentView_Waypoints, element(pv)); }),
            "CannotCastIncompatibleTypes");
  view::SegmentView s = as<view::SegmentView>(builder.create({}));
  ASSERT_TRUE(s);
  EXPECT_EQ(points(s), (std::vector<geometry::Point2D>{{1, 2}, {1, 2}, {3, 4}}));
  EXPECT_EQ(s->getConnectibles()->contents(), std::vector<view::Connectible>{pv}) << "the empty handle skipped";

  std::size_t const entries = Impl::sparse_Waypoints.size();
  std::size_t const live = model->liveElementCount();
  view::PortView foreign = make<view::PortView>("foreign", otherModel);
  // Counted after the handle is made, so any reference that the failed construction kept would
  // show up as a difference.
  int const foreignReferences = foreign->refCount();
  {
    view::SegmentView::Builder failing(model);
    failing.setOrAdd(pkg.property_SegmentView_Waypoints, point(5, 6));
    // The foreign element is accepted here and refused only by create. By then the builder also
    // holds a point, so the failure has to take the waypoints away together with the half-made
    // element.
    failing.setOrAdd(pkg.property_SegmentView_Connectibles, element(foreign));
    EXPECT_EQ(raisedKey([&] { failing.create({}); }), "cross-model");
  }
  EXPECT_EQ(Impl::sparse_Waypoints.size(), entries) << "the sequence went with the element";
  EXPECT_EQ(model->liveElementCount(), live);
  EXPECT_EQ(foreign->refCount(), foreignReferences);
}

TEST_F(SegmentViews, InvalidationReportsTheWaypointsOnlyWhenTheyExist) {
  // Static because the callback is a lambda without captures and can reach only variables of
  // static storage duration. It is cleared at once, since its contents would outlast a single run
  // of the test.
  static std::vector<AbstractOwnedCollection*> calls;
  calls.clear();
  ElementImpl::m_callback = [](ModelElementImpl*, AbstractOwnedCollection* c) { calls.push_back(c); };
  view::SegmentView s = segmentView("s");
  s->invalidate();
  EXPECT_EQ(calls, std::vector<AbstractOwnedCollection*>{s->getConnectiblesMutable()});
  calls.clear();
  // The read alone makes the sequence. It is still empty, yet invalidation now reports it, ahead
  // of the connectibles: existence counts, not content.
  s->getWaypoints();
  s->invalidate();
  EXPECT_EQ(calls, (std::vector<AbstractOwnedCollection*>{s->getWaypoints(), s->getConnectiblesMutable()}));
  // The callback is a static member, so leaving it set would let later tests call into this one's
  // lambda.
  ElementImpl::m_callback = nullptr;
}

TEST_F(SegmentViews, ThreadsOnDifferentModelsShareTheMapSafely) {
  std::size_t const before = Impl::sparse_Waypoints.size();
  // Each thread has a model of its own, so the map is the only thing they share here. A point
  // encodes its thread and index: segment 17 of thread 3 holds {3, 17}, and a mixed-up entry shows
  // at once.
  auto work = [](int seed) {
    Model own = Model::create();
    std::vector<view::SegmentView> segments;
    for (int i = 0; i < 200; ++i) {
      segments.push_back(view::SegmentView::create(own, ElementImpl::generateNewUuid()));
      segments.back()->getWaypointsMutable()->push_back({double(seed), double(i)});
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
      auto const& items = segments[i]->getWaypoints()->values();
      if (items.size() != 1 || items[0].X != seed || items[0].Y != double(i)) ADD_FAILURE() << "another's points";
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t <= 4; ++t) threads.emplace_back(work, t);
  for (auto& thread : threads) thread.join();
  // The handles and the model of a thread are locals of the lambda, so after the joins every entry
  // made there must be gone.
  EXPECT_EQ(Impl::sparse_Waypoints.size(), before);
}

// The waypoints are not torn down at exit: a segment view of a model that a static holds still
// reads and edits its waypoints while the process exits, and frees them when it goes.
struct SegmentViewHeldUntilExit {
  // Declared first so that it is initialised before the segment view exists and counts none of its
  // entries.
  std::size_t const entriesBefore = Impl::sparse_Waypoints.size();
  Model model = Model::create();
  view::SegmentView s = view::SegmentView::create(model, ElementImpl::generateNewUuid());

  ~SegmentViewHeldUntilExit() {
    // Evaluated before the next push, because it expects exactly the one point that the test body
    // added.
    bool const reads = s->hasWaypoints() && s->getWaypoints()->size() == 1 &&
                       s->getPropertyValue(package().property_SegmentView_Waypoints, Tag::PUBLIC_ACCESS).payload;
    s->getWaypointsMutable()->push_back({2, 2});
    bool const edits = s->getWaypoints()->size() == 2;
    // The handles are dropped by hand: members are destroyed only after the destructor's body, and
    // _Exit never gets that far, so the count would still include the entry.
    s = view::SegmentView();
    model = Model();
    std::_Exit(reads && edits && Impl::sparse_Waypoints.size() == entriesBefore ? 0 : 1);
  }
};

TEST_F(SegmentViews, ElementsReleasedWhileTheProcessExitsKeepTheirWaypointsToTheEnd) {
  // The statement runs in a child process. exit(2) starts the destruction of statics, and the
  // destructor of held ends the process with its own code: 0 if the checks held, 1 if not. A 2
  // would mean that the destructor never ran.
  EXPECT_EXIT(
      {
        static SegmentViewHeldUntilExit held;
        held.s->getWaypointsMutable()->push_back({1, 1});
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}

// A builder's points meet the waypoints' own change records in the creating transaction: a
// rollback takes the new segment view out whole, and undo and redo of the commit put back every
// point, those of the builder and those added after the creation.
class BuiltSegmentViews : public SegmentViews {
 public:
  void givePoint(view::SegmentView::Builder& builder) {
    builder.setOrAdd(pkg.property_SegmentView_Waypoints, point(1, 2));
  }
};

TEST_F(BuiltSegmentViews, ARollbackTakesOutASegmentViewBuiltWithPoints) {
  view::NetworkView network = make<view::NetworkView>("network");
  std::size_t const entries = Impl::sparse_Waypoints.size();
  std::size_t const live = model->liveElementCount();
  for (bool intoNetwork : {false, true}) {
    {
      // Declared before the builder and the handle, so it is destroyed after them: when the
      // rollback runs, no handle of this block refers to the segment view any more.
      Transaction transaction = model->beginTransaction(false);
      view::SegmentView::Builder builder(model);
      givePoint(builder);
      view::SegmentView s = intoNetwork ? network->createIntoSegmentViews(builder, ElementImpl::generateNewUuid())
                                        : as<view::SegmentView>(builder.create({}));
      ASSERT_TRUE(s);
      s->getWaypointsMutable()->push_back({3, 4});
      EXPECT_EQ(points(s), (std::vector<geometry::Point2D>{{1, 2}, {3, 4}}));
    }
    EXPECT_EQ(model->liveElementCount(), live);
    EXPECT_FALSE(network->hasSegmentViews());
  }
  // A rolled-back element may stay allocated while its model lives, so the entries are compared
  // only after the model is released.
  model = Model();
  EXPECT_EQ(Impl::sparse_Waypoints.size(), entries) << "nothing of the rolled-back views is left";
}

TEST_F(BuiltSegmentViews, UndoAndRedoKeepTheBuildersPointsAndThoseAddedLater) {
  view::NetworkView network = make<view::NetworkView>("network");
  Transaction transaction = model->beginTransaction(false);
  view::SegmentView::Builder builder(model);
  givePoint(builder);
  view::SegmentView s = network->createIntoSegmentViews(builder, ElementImpl::generateNewUuid());
  ASSERT_TRUE(s);
  s->getWaypointsMutable()->genericAdd(point(3, 4));
  transaction.commit();
  std::vector<geometry::Point2D> const both{{1, 2}, {3, 4}};
  EXPECT_EQ(points(s), both);
  // The handle s refers to the same element throughout: undo only makes it not alive, and redo
  // revives it. The second round shows that redo did not use up the recorded points.
  for (int round = 0; round < 2; ++round) {
    model->undo();
    EXPECT_FALSE(s->isAlive());
    model->redo();
    ASSERT_TRUE(s->isAlive());
    EXPECT_EQ(points(s), both) << "round " << round;
  }
}

}  // namespace
}  // namespace elements_test
