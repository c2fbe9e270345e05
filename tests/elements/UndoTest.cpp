// Undo storage and change records: their counts, the old values taken at the first notice, the
// bits dropped for properties that ended where they began, old values read back, and undo and
// redo of every property kind.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

// A quiet NaN compares unequal to every number, itself included.
double const NaN = std::numeric_limits<double>::quiet_NaN();

class Undo : public ElementFixture {
 public:
  // The storage of `element` that the newest undo entry kept (null when it kept none).
  ModelElementImpl::Storage const* lastStorageOf(ModelElementImpl const* element) const {
    // The result is null in two cases: the entry has no change of the element, or it has one
    // without a storage. The pointer belongs to the undo entry, so callers use it before the model
    // changes again.
    for (auto const& change : model->getLastUndoableChanges())
      if (change.element.get() == element) return change.storage;
    return nullptr;
  }
  // Runs `edit` in one transaction and tells whether the kept storage of `element` still has the
  // bit of `index` after the commit.
  bool keepsBit(ModelElementImpl const* element, std::uint64_t index, std::function<void()> const& edit) {
    Transaction transaction = model->beginTransaction(false);
    edit();
    transaction.commit();
    ModelElementImpl::Storage const* storage = lastStorageOf(element);
    // A missing storage is a failure and not a plain false. Tests that expect a dropped bit
    // therefore also demand that the storage itself stays in the entry, even when its only bit was
    // cleared.
    if (storage == nullptr) {
      ADD_FAILURE() << "the transaction kept no storage of the element";
      return false;
    }
    return storage->isChanged(index);
  }
  // Every single-valued property of the block view, read reflectively.
  std::vector<Value> state(view::BlockView const& bv) const {
    std::vector<Value> values;
    // Property indexes start at 1 here. Index 5 is PortViews, the collection, which tests compare
    // by its contents. NO_PROXY_RESOLVE keeps the reading itself from exchanging a reference.
    for (std::uint64_t i = 1; i <= view::BlockViewImpl::highestIndex; ++i)
      if (i != 5) values.push_back(bv->getPropertyValue(bv->getPropertyByIndex(i), Tag::NO_PROXY_RESOLVE));
    return values;
  }
  // Compares by position, so both lists must come from state, which reads the properties in index
  // order.
  static bool same(std::vector<Value> const& a, std::vector<Value> const& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!a[i].equals(b[i])) return false;
    return true;
  }
};

TEST_F(Undo, RecordsAndStoragesAreSizedForTheClass) {
  struct Row {
    // A plain pointer: the handles declared below keep the elements alive while the rows are in
    // use.
    ModelElementImpl* element;
    std::size_t changes, storage;
    meta::Class const* metaClass;
  };
  view::BlockView bv = blockView("bv");
  view::PortView pv = portView("pv");
  view::style::Style st = style("st");
  view::JunctionView junction = make<view::JunctionView>("junction");
  view::TerminatorView terminator = make<view::TerminatorView>("terminator");
  view::GraphView gv = make<view::GraphView>("gv");
  view::NetworkView nv = make<view::NetworkView>("nv");
  view::SegmentView segment = make<view::SegmentView>("segment");
  // In each row the storage count is one above the change count. Storage bits are addressed by
  // property index, which starts at 1: the block view's last index is 7, so its storage needs 8
  // places, 0 to 7.
  Row const rows[] = {
      {bv.get(), 7, 8, &pkg.class_BlockView},
      {pv.get(), 4, 5, &pkg.class_PortView},
      {st.get(), 2, 3, &pkg.class_Style},
      {junction.get(), 2, 3, &pkg.class_JunctionView},
      {terminator.get(), 2, 3, &pkg.class_TerminatorView},
      {gv.get(), 3, 4, &pkg.class_GraphView},
      {nv.get(), 4, 5, &pkg.class_NetworkView},
      {segment.get(), 3, 4, &pkg.class_SegmentView},
  };
  for (Row const& row : rows) {
    // The caller owns what createChanges and createStorage return, hence the unique_ptr around
    // each.
    std::unique_ptr<ModelElementImpl::Changes> changes(row.element->createChanges());
    std::unique_ptr<ModelElementImpl::Storage> storage(row.element->createStorage());
    EXPECT_EQ(changes->getPropertyCount(), row.changes);
    EXPECT_EQ(storage->getPropertyCount(), row.storage);
    EXPECT_EQ(changes->getMetaClass(), *row.metaClass);
    EXPECT_EQ(storage->getMetaClass(), *row.metaClass);
    EXPECT_EQ(storage->getUuid(), row.element->getUuid());
  }
}

TEST_F(Undo, PropertiesThatEndWhereTheyBeganLoseTheirBit) {
  view::BlockView bv = blockView("bv");
  view::style::Style s1 = style("s1"), s2 = style("s2");
  view::PortView p1 = portView("p1"), p2 = portView("p2");
  syntax::Block b = block("b");
  // Set before the measured edits, so that going to s2 and back to s1 ends at the value the
  // transaction started from.
  bv->setStyle(s1);
  auto* ports = bv->getPortViewsMutable();
  auto const impl = bv.get();

  EXPECT_FALSE(keepsBit(impl, 3, [&] {
    // The old value is taken at the first change, when the rotation is 0. The second call ends at
    // 0 again, so the commit finds old and current equal and clears bit 3, although 45 was set in
    // between.
    bv->setRotation(45);
    bv->setRotation(0);
  }));
  EXPECT_TRUE(keepsBit(impl, 1, [&] {
    bv->setRect(rect(NaN, 0, 0, 0));
    bv->setRect(rect(NaN, 0, 0, 0));
  })) << "a NaN never equals";
  EXPECT_FALSE(keepsBit(impl, 4, [&] {
    bv->setStyle(s2);
    bv->setStyle(s1);
  }));
  EXPECT_FALSE(keepsBit(impl, 7, [&] {
    // The block starts out unset; the empty handle takes the reference away again, and bit 7 goes.
    bv->setBlock(b);
    bv->setBlock({});
  }));
  EXPECT_FALSE(keepsBit(impl, 5, [&] {
    ports->collectionAddElement(p1);
    ports->eraseRange(0, 1);
  })) << "nothing before, nothing after";
  // Committed outside keepsBit, so that the next edit starts from a list that already holds p1.
  ports->collectionAddElement(p1);
  EXPECT_FALSE(keepsBit(impl, 5, [&] {
    ports->eraseRange(0, 1);
    ports->collectionAddElement(p1);
  })) << "the same one element before and after";
  ports->collectionAddElement(p2);
  EXPECT_TRUE(keepsBit(impl, 5, [&] {
    // The list ends as p1, p2, just as it began. Collections are matched by content only up to one
    // element, so this counts as a change although undo and redo would show the same list.
    ports->eraseRange(0, 2);
    ports->collectionAddElement(p1);
    ports->collectionAddElement(p2);
  })) << "two elements always count as a change";
  EXPECT_TRUE(keepsBit(impl, 5, [&] { ports->eraseRange(0, 2); })) << "emptied with a snapshot stored";

  EXPECT_FALSE(keepsBit(s1.get(), 2, [&] {
    // Foreground is optional. It is unset before and after, which makes the two states equal and
    // drops bit 2.
    s1->setForeground(view::style::Color{1, 0, 0, 1});
    s1->setForeground(boost::none);
  }));
}

// An edit made of nested setter transactions inside one outer transaction: the storages that the
// nested levels share or fold must come out the same whether the event log records or not, with
// the same bits and old values, and undo and redo the same way in both.
TEST(UndoNesting, AnEditKeepsTheSameStoragesWithAndWithoutNestedTransactions) {
  // Performs the whole edit in a model of its own and writes what it finds as text, so that the
  // two runs, which have different elements and identifiers, can be compared as strings.
  auto const run = [](bool logged) {
    Model model = Model::create();
    model->getEventLog().enable(logged);
    // Created before the outer transaction, with a rotation of 90 to go back to. It is the only
    // element here that undo leaves alive.
    view::BlockView kept = view::BlockView::create(model, ElementImpl::generateNewUuid());
    kept->setRotation(90);
    // Elements are named in the text by their place in this list, since addresses differ between
    // runs: 0 is kept, 1 is bv, 2 the style, 3 the block, 4 and 5 the port views.
    std::vector<ModelElementImpl const*> order{kept.get()};
    auto const made = [&](auto element) {
      order.push_back(element.get());
      return element;
    };
    Transaction transaction = model->beginTransaction(false);
    view::BlockView bv = made(view::BlockView::create(model, ElementImpl::generateNewUuid()));
    // Several properties are written twice on purpose: only the first write of a transaction may
    // set the old value, however many nested levels the later ones pass through.
    bv->setRect(rect(1, 2, 3, 4));
    bv->setRect(rect(5, 6, 7, 8));
    bv->setRotation(45);
    bv->setMirror(true);
    bv->setMirror(false);
    // Unlike the elements created in this transaction, kept existed before it, so its change
    // carries a storage with old values, which are read further down.
    kept->setRotation(0);
    kept->setRect(rect(9, 9, 9, 9));
    view::style::Style st = made(view::style::Style::create(model, ElementImpl::generateNewUuid()));
    st->setForeground(view::style::Color{1, 0, 0, 1});
    bv->setStyle(st);
    syntax::Block b = made(view::elements::createElement<syntax::Block>(model, ElementImpl::generateNewUuid()));
    kept->setBlock(b);
    for (double x : {1.0, 2.0}) {
      view::PortView pv = made(view::PortView::create(model, ElementImpl::generateNewUuid()));
      pv->setLocation(geometry::Point2D{x, 0});
      pv->setBlockView(bv);
    }
    transaction.commit();

    std::ostringstream out;
    for (auto const& change : model->getLastUndoableChanges()) {
      auto const at = std::find(order.begin(), order.end(), change.element.get());
      out << change.element->getMetaClass()->getQualifiedNameNarrow() << "#" << (at - order.begin()) << ":";
      // A created element is listed without bits, as undo takes it out whole; its storage is not
      // looked at.
      if (change.created) {
        out << " created\n";
        continue;
      }
      for (std::uint64_t i = 0; i < change.storage->getPropertyCount(); ++i)
        if (change.storage->isChanged(i)) out << " " << i;
      out << "\n";
    }
    // The return type is spelled out because one return gives a storage pointer and the other
    // nullptr, from which no common type would be deduced.
    auto const* keptStorage = [&]() -> ModelElementImpl::Storage const* {
      for (auto const& change : model->getLastUndoableChanges())
        if (change.element.get() == kept.get()) return change.storage;
      return nullptr;
    }();
    // Returning here avoids going on with a null storage; the failure is already noted and the
    // text so far still helps to see why.
    if (keptStorage == nullptr) {
      ADD_FAILURE() << "no storage of the block view changed in the transaction";
      return out.str();
    }
    // The old values are asked for before the undo, while the current rotation of kept is 0 and
    // its rect starts at 9, so an answer taken from the current state would be visible in the
    // text.
    out << "old rotation "
        << keptStorage->getOldValue(package().property_BlockView_Rotation, Tag::PUBLIC_ACCESS).getValue<double>()
        << ", old rect x "
        << keptStorage->getOldValue(package().property_BlockView_Rect, Tag::PUBLIC_ACCESS)
               .getValue<geometry::Rect2D>()
               .Location.X
        << "\n";
    model->undo();
    out << "undone: " << model->liveElementCount() << " elements, rotation " << kept->getRotation() << ", block "
        << kept->hasBlock() << "\n";
    // Brings back the five created elements beside kept: bv, the style, the block and two port
    // views, six in all.
    model->redo();
    out << "redone: " << model->liveElementCount() << " elements, rotation " << kept->getRotation() << ", rect x "
        << kept->getRect().Location.X << ", ports " << bv->getPortViews()->size() << ", mirror " << bv->getMirror()
        << "\n";
    return out.str();
  };
  std::string const unlogged = run(false);
  EXPECT_EQ(unlogged, run(true));
  // Equal texts alone could be equally wrong, so the main numbers are also checked against fixed
  // values.
  EXPECT_NE(unlogged.find("undone: 1 elements, rotation 90, block 0"), std::string::npos) << unlogged;
  EXPECT_NE(unlogged.find("redone: 6 elements, rotation 0, rect x 9, ports 2, mirror 0"), std::string::npos)
      << unlogged;
}

TEST_F(Undo, OldValuesReadBack) {
  view::BlockView bv = blockView("bv");
  view::PortView pv = portView("pv");
  view::style::Style st = style("st");
  view::BlockView fresh = blockView("fresh");
  pv->setBlockView(bv);
  bv->setRect(rect(1, 1, 1, 1));
  Transaction transaction = model->beginTransaction(false);
  // Only the rotation of bv is set directly, while the next line also changes its port view list
  // from the other end. Its rect stays untouched, so its bit is clear when it is asked for below.
  bv->setRotation(10);
  pv->setBlockView({});
  st->setBackground(view::style::Color{1, 1, 1, 1});
  auto* storage = model->getTransactionStorage(*bv);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->getOldValue(pkg.property_BlockView_Rect, Tag::PUBLIC_ACCESS).getValue<geometry::Rect2D>(),
            rect(1, 1, 1, 1))
      << "a property whose bit is clear is answered by the framework: the current value";

  // A collection without snapshot answers an empty one, kept for the next call.
  fresh->setRotation(1);
  auto* freshStorage = model->getTransactionStorage(*fresh);
  // Marks PortViews as changed without any edit. That gives the one state wanted here: the bit is
  // set, but no snapshot was taken.
  freshStorage->setChanged(5);
  Value const first = freshStorage->getOldValue(pkg.property_BlockView_PortViews, Tag::PUBLIC_ACCESS);
  Value const second = freshStorage->getOldValue(pkg.property_BlockView_PortViews, Tag::PUBLIC_ACCESS);
  ASSERT_NE(first.payload, nullptr);
  EXPECT_EQ(first.payload, second.payload);
  EXPECT_TRUE(static_cast<ReferenceCollection*>(first.payload)->empty());

  auto* portStorage = model->getTransactionStorage(*pv);
  // The port view has no block view by now; the storage still answers with the one it had when the
  // transaction began.
  EXPECT_EQ(portStorage->getOldValue(pkg.property_PortView_BlockView, Tag::PUBLIC_ACCESS).getValue<view::BlockView>(),
            bv);
  Value const oldBackground =
      model->getTransactionStorage(*st)->getOldValue(pkg.property_Style_Background, Tag::PUBLIC_ACCESS);
  // The background was unset before, so its old value is empty, yet it still carries the type
  // Color.
  EXPECT_EQ(oldBackground.kind, ValueMeta::KIND_EMPTY);
  EXPECT_EQ(oldBackground.type, meta::Type(pkg.datatype_Color));
  transaction.commit();
}

TEST_F(Undo, UndoAndRedoRestoreEveryKind) {
  view::BlockView bv = blockView("bv");
  view::style::Style st = style("st");
  view::PortView pv = portView("pv");
  syntax::Block b = block("b");
  // Taken before the transaction, so that undo can be judged over all single-valued properties at
  // once.
  std::vector<Value> const before = state(bv);
  {
    Transaction transaction = model->beginTransaction(false);
    bv->setRect(rect(1, 2, 3, 4));
    bv->setMirror(true);
    bv->setRotation(90);
    bv->setStyle(st);
    bv->setBlock(b);
    // Set from the port view's side; the block view's list follows by upkeep, so one call changes
    // the storages of two elements.
    pv->setBlockView(bv);
    pv->setLocation({5, 6});
    st->setForeground(view::style::Color{1, 0, 0, 1});
    transaction.commit();
  }
  std::vector<Value> const after = state(bv);
  model->undo();
  EXPECT_TRUE(same(state(bv), before));
  EXPECT_FALSE(view::BlockViewImpl::sparse_Mirror.contains(bv.get())) << "undo back to the default erases the entry";
  EXPECT_TRUE(bv->getPortViews()->empty());
  // Being put into the block view had given the port view and the style a container, and undo has
  // to take that away along with the references.
  EXPECT_TRUE(pv->isTopLevel());
  EXPECT_TRUE(st->isTopLevel());
  EXPECT_EQ(pv->getLocation(), (geometry::Point2D{0, 0}));
  EXPECT_FALSE(st->getForeground());
  model->redo();
  EXPECT_TRUE(same(state(bv), after));
  EXPECT_EQ(bv->getPortViews()->contents(), std::vector<view::PortView>{pv});
  EXPECT_EQ(pv->getBlockView(), bv);
  EXPECT_EQ(st->container(), bv.get());
  // The redone value has to be in the sparse map as well, since undo had put the rotation back to
  // its default.
  EXPECT_EQ(view::BlockViewImpl::sparse_Rotation.find(bv.get()), 90.0);
  EXPECT_EQ(st->getForeground(), (view::style::Color{1, 0, 0, 1}));
}

// Elements created and then edited in one transaction, with a nested transaction begun after the
// creations rolled back on the way: the rollback restores their values from before it began;
// undo takes them out whole, and each redo brings back the values they had at the commit,
// waypoints and port views included.
TEST_F(Undo, ElementsCreatedAndEditedInOneTransactionComeBackAsCommitted) {
  view::GraphView graph = make<view::GraphView>("graph");
  view::NetworkView network = make<view::NetworkView>("network");
  view::BlockView bv;
  view::style::Style st;
  view::SegmentView segment;
  std::vector<view::PortView> pvs;
  // Dereferences the entry without a check, so it may be called only once segment is set and its
  // waypoints exist.
  auto const points = [&] { return view::SegmentViewImpl::sparse_Waypoints.peek(segment.get())->values(); };
  using Points = std::vector<geometry::Point2D>;
  // The state expected at three moments: after the nested rollback, after the commit and after
  // each redo. Only the rect differs between them, so it is the only parameter.
  auto const expectEdited = [&](geometry::Rect2D const& r) {
    EXPECT_EQ(bv->getRect(), r);
    EXPECT_EQ(bv->getRotation(), 90);
    EXPECT_TRUE(bv->getMirror());
    EXPECT_EQ(bv->getStyle(), st);
    EXPECT_EQ(st->getForeground(), (view::style::Color{1, 0, 0, 1}));
    EXPECT_EQ(bv->getPortViews()->contents(), (std::vector<view::PortView>{pvs[0], pvs[2]}));
    EXPECT_EQ(pvs[0]->getBlockView(), bv);
    EXPECT_FALSE(pvs[1]->hasBlockView());
    EXPECT_EQ(pvs[0]->getLocation(), (geometry::Point2D{0, 0}));
    EXPECT_EQ(pvs[2]->getLocation(), (geometry::Point2D{2, 0}));
    EXPECT_EQ(bv->getGraphView(), graph);
    EXPECT_EQ(graph->getBlockViews()->contents(), std::vector<view::BlockView>{bv});
    EXPECT_EQ(points(), (Points{{1, 2}, {3, 4}}));
    EXPECT_EQ(network->getSegmentViews()->contents(), std::vector<view::SegmentView>{segment});
  };
  {
    Transaction transaction = model->beginTransaction(false);
    bv = view::BlockView::create(model, ElementImpl::generateNewUuid());
    bv->setRect(rect(1, 2, 3, 4));
    bv->setRotation(90);
    bv->setMirror(true);
    st = view::style::Style::create(model, ElementImpl::generateNewUuid());
    st->setForeground(view::style::Color{1, 0, 0, 1});
    bv->setStyle(st);
    for (int i = 0; i < 3; ++i) {
      pvs.push_back(view::PortView::create(model, ElementImpl::generateNewUuid()));
      pvs.back()->setLocation({double(i), 0});
      pvs.back()->setBlockView(bv);
    }
    // Leaves port views 0 and 2 in the list and must also clear the reference that port view 1
    // holds, which expectEdited checks.
    bv->getPortViewsMutable()->removeAtHelper(1);
    bv->setGraphView(graph);
    view::SegmentView::Builder builder(model);
    // One point arrives through the builder and the next through the sequence, so both ways must
    // survive the rollback and each redo.
    builder.setOrAdd(pkg.property_SegmentView_Waypoints,
                     view::values::makeSingleValue(meta::Type(pkg.datatype_Point2D), geometry::Point2D{1, 2}));
    segment = network->createIntoSegmentViews(builder, ElementImpl::generateNewUuid());
    ASSERT_TRUE(segment);
    segment->getWaypointsMutable()->push_back({3, 4});
    {
      Transaction nested = model->beginTransaction(false);
      bv->setRect(rect(9, 9, 9, 9));
      bv->setRotation(0);
      bv->setMirror(false);
      st->setForeground(boost::none);
      pvs[0]->setLocation({7, 7});
      // Removing port view 0 and then adding port view 1 turns the list 0, 2 into 2, 1. The
      // rollback must therefore restore order and membership, and the references on the other end
      // too.
      bv->getPortViewsMutable()->removeAtHelper(0);
      pvs[1]->setBlockView(bv);
      bv->setGraphView({});
      segment->getWaypointsMutable()->clear();
      segment->getWaypointsMutable()->push_back({5, 6});
    }  // rolled back
    expectEdited(rect(1, 2, 3, 4));
    // Written after the rollback, so the outer transaction must still accept changes. The commit
    // then holds {5, 6, 7, 8}, and redo may not return to the earlier {1, 2, 3, 4}.
    bv->setRect(rect(5, 6, 7, 8));
    transaction.commit();
  }
  expectEdited(rect(5, 6, 7, 8));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    model->undo();
    // Port view 1 is in no list by now, but it was created in the transaction, so undo must take
    // it out as well.
    for (ModelElementImpl const* created :
         std::initializer_list<ModelElementImpl const*>{bv.get(), st.get(), segment.get(), pvs[1].get()})
      EXPECT_FALSE(created->isAlive());
    EXPECT_TRUE(graph->getBlockViews()->empty());
    EXPECT_TRUE(network->getSegmentViews()->empty());
    model->redo();
    expectEdited(rect(5, 6, 7, 8));
  }
}

// A function record of the same entry that changes an element from its undo step: the element's
// storage still puts back, at redo, the state the entry committed, not the one the step made.
TEST_F(Undo, AFunctionRecordChangingAnElementDuringUndoLeavesRedoToTheCommittedState) {
  view::PortView pv = portView("pv");
  {
    Transaction transaction = model->beginTransaction(false);
    pv->setLocation({1, 1});
    // The undo step moves the port view to {9, 9} and the redo step does nothing. The step refers
    // to pv by reference, so pv must outlive every undo of this entry.
    model->recordChange(makeFunctionRecord([&] { pv->setLocation({9, 9}); }, [] {}));
    transaction.commit();
  }
  for (int round = 0; round < 2; ++round) {
    model->undo();
    // The entry's storage has the last word: the {9, 9} set by the step is gone once the undo is
    // complete.
    EXPECT_EQ(pv->getLocation(), (geometry::Point2D{0, 0}));
    model->redo();
    EXPECT_EQ(pv->getLocation(), (geometry::Point2D{1, 1}));
  }
}

TEST_F(Undo, AnAddIntoANeverReadCollectionIsUndoneToEmpty) {
  view::BlockView bv = blockView("bv");
  view::PortView pv = portView("pv");
  pv->setBlockView(bv);  // the collection is first created by the upkeep
  // The setter had no transaction around it and made an undo entry of its own, so a single undo
  // clears both ends.
  model->undo();
  EXPECT_TRUE(bv->getPortViews()->empty());
  EXPECT_FALSE(pv->hasBlockView());
  model->redo();
  EXPECT_EQ(bv->getPortViews()->size(), 1u);
}

// The data source holds port views of a block view that nobody read: the old value of PortViews
// is what the data source holds, taken by loading the collection first.
TEST_F(Undo, OldValuesOfAnUnreadCollectionAreLoadedFirst) {
  view::BlockView bv = blockView("bv");
  view::PortView stored = portView("stored"), added = portView("added");
  auto source = useDataSource();
  // Puts the port view into the data source only; nothing has loaded the collection of bv so far.
  source->setContents(ModelElement(bv.get()), pkg.property_BlockView_PortViews, {ModelElement(stored.get())});
  {
    Transaction transaction = model->beginTransaction(false);
    // The upkeep adds to the list of bv. If that happened before loading, the snapshot would be
    // empty and undo would lose the stored port view.
    added->setBlockView(bv);
    Value const old =
        model->getTransactionStorage(*bv)->getOldValue(pkg.property_BlockView_PortViews, Tag::PUBLIC_ACCESS);
    auto const* snapshot = static_cast<view::BlockViewImpl::PortViewSequence const*>(old.payload);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->contents(), std::vector<view::PortView>{stored});
    transaction.commit();
  }
  EXPECT_EQ(bv->getPortViews()->contents(), (std::vector<view::PortView>{stored, added}));
  // The add, the old value and the read above share a single load; loading again could bring back
  // the contents of the data source over the edit.
  EXPECT_EQ(source->loadCount(), 1);
  model->undo();
  EXPECT_EQ(bv->getPortViews()->contents(), std::vector<view::PortView>{stored});
  model->redo();
  EXPECT_EQ(bv->getPortViews()->contents(), (std::vector<view::PortView>{stored, added}));
}

}  // namespace
}  // namespace elements_test
