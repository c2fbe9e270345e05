// The primitive sequence of points: the duplicate rule of every adding path, replacement, removal,
// lookup, refused boxes and positions, change announcements, boxes handed out, undo.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/primitives/PrimitiveTestSupport.h"

namespace primitive_tests {
namespace {

using Points = std::vector<Point2D>;
using Sequence = PrimitiveSequence<Point2D>;
using Interface = Sequence::SequenceInterface;

// Drives PrimitiveSequence<Point2D> both through its own methods and through the generic
// interface, which takes boxed values and positions. A typical test fills a sequence with
// makeSequence, calls startLog so that the setup is not counted, acts, and then compares values()
// with the expected points and changes() with the expected announcements. Refusals are checked
// twice, for the exception and for the untouched items. The undo tests wrap their changes in
// transactions of the fixture's model. Since NaN equals nothing, sequences that hold it are
// compared by size or by place.
double const nan = std::numeric_limits<double>::quiet_NaN();

// The downcast relies on a sequence answering its own SequenceInterface, and the pointer is
// dereferenced without a null check.
Interface& interfaceOf(Sequence& sequence) { return static_cast<Interface&>(*sequence.getGenericInterface()); }

using PointSequence = PrimitiveTest;

TEST_F(PointSequence, EveryAddingPathIgnoresAnEqualItemOnlyWhenUnique) {
  // One way of adding an item; the table lets each way face the same offers.
  struct Path {
    char const* name;
    std::function<void(Sequence&, Point2D const&)> add;
  };
  // The last path passes size() as the position, which is the largest one genericInsert accepts.
  std::vector<Path> const paths = {
      {"push_back", [](Sequence& s, Point2D const& p) { s.push_back(p); }},
      {"genericAdd", [](Sequence& s, Point2D const& p) { s.genericAdd(box(p)); }},
      {"genericInsert at 0", [](Sequence& s, Point2D const& p) { interfaceOf(s).genericInsert(box(p), 0); }},
      {"genericInsert at the end",
       [](Sequence& s, Point2D const& p) { interfaceOf(s).genericInsert(box(p), s.size()); }},
  };
  // held is already in the sequence when offered is tried.
  struct Offer {
    char const* name;
    Point2D held;
    Point2D offered;
    bool equal;  // under IEEE equality, field by field
  };
  // Equality is that of the double fields: -0.0 equals 0.0 and counts as a duplicate, while a
  // point with a NaN field is no duplicate even of itself.
  std::vector<Offer> const offers = {
      {"the same point", {1, 2}, {1, 2}, true},
      {"a negative zero", {0.0, 2}, {-0.0, 2}, true},
      {"a NaN field", {nan, 2}, {nan, 2}, false},
      {"another point", {1, 2}, {2, 1}, false},
  };
  // Four paths, four offers and both settings of the flag make 32 cases, each on a fresh sequence.
  for (Path const& path : paths)
    for (Offer const& offer : offers)
      for (bool unique : {false, true}) {
        SCOPED_TRACE(std::string(path.name) + ", " + offer.name + (unique ? ", unique" : ", not unique"));
        auto sequence = makeSequence<Point2D>(unique, {offer.held});
        startLog();
        path.add(*sequence, offer.offered);
        // The item is dropped only when both conditions hold. On a unique sequence, the negative
        // zero leaves size 1 and no change, while the NaN point gives size 2 and one change.
        bool const taken = !(unique && offer.equal);
        EXPECT_EQ(sequence->size(), taken ? 2u : 1u);
        EXPECT_EQ(changes(), taken ? oneChange() : std::vector<std::string>{});
      }
}

TEST_F(PointSequence, InsertPlacesTheItemBeforeThePosition) {
  auto sequence = makeSequence<Point2D>(false, {{1, 1}, {3, 3}});
  // From 1, 3 the steps lead to 1, 2, 3, then 0, 1, 2, 3; position 4 then equals the size, so the
  // last insert appends.
  interfaceOf(*sequence).genericInsert(box(Point2D{2, 2}), 1);
  interfaceOf(*sequence).genericInsert(box(Point2D{0, 0}), 0);
  interfaceOf(*sequence).genericInsert(box(Point2D{4, 4}), 4);
  EXPECT_EQ(sequence->values(), (Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
}

TEST_F(PointSequence, ReplaceOnAUniqueSequenceIgnoresAnyEqualItemItsOwnPlaceIncluded) {
  auto unique = makeSequence<Point2D>(true, {{1, 1}, {2, 2}});
  startLog();
  // (2, 2) would repeat the item at position 1, and (1, 1) equals the very item it would replace;
  // both calls are ignored without an announcement.
  interfaceOf(*unique).genericReplace(box(Point2D{2, 2}), 0);
  interfaceOf(*unique).genericReplace(box(Point2D{1, 1}), 0);
  EXPECT_EQ(unique->values(), (Points{{1, 1}, {2, 2}}));
  EXPECT_TRUE(changes().empty());
  interfaceOf(*unique).genericReplace(box(Point2D{5, 5}), 1);
  EXPECT_EQ(unique->values(), (Points{{1, 1}, {5, 5}}));
  EXPECT_EQ(changes(), oneChange());

  // Without the unique flag an equal replacement is still one change.
  auto plain = makeSequence<Point2D>(false, {{1, 1}, {2, 2}});
  startLog();
  // The first call writes an equal item over itself and the second creates a duplicate; each is
  // announced, hence two changes.
  interfaceOf(*plain).genericReplace(box(Point2D{1, 1}), 0);
  interfaceOf(*plain).genericReplace(box(Point2D{2, 2}), 0);
  EXPECT_EQ(plain->values(), (Points{{2, 2}, {2, 2}}));
  EXPECT_EQ(changes(), repeated(oneChange(), 2));
}

TEST_F(PointSequence, RemovalTakesTheFirstEqualItemOnly) {
  // (1, 2) is held at positions 0 and 2, so what remains after the removal shows which of them was
  // taken.
  auto sequence = makeSequence<Point2D>(false, {{1, 2}, {3, 4}, {1, 2}, {nan, 0}});
  startLog();
  sequence->genericRemove(box(Point2D{1, 2}));
  EXPECT_EQ(changes(), oneChange());
  ASSERT_EQ(sequence->size(), 3u);
  // The places are compared one by one because a comparison of all values would fail on the NaN
  // item, which never equals its expected counterpart.
  EXPECT_EQ(sequence->at(0), (Point2D{3, 4}));
  EXPECT_EQ(sequence->at(1), (Point2D{1, 2}));

  startLog();
  sequence->genericRemove(box(Point2D{9, 9}));
  sequence->genericRemove(box(Point2D{nan, 0}));  // a NaN field equals nothing, itself included
  EXPECT_EQ(sequence->size(), 3u);
  EXPECT_TRUE(changes().empty()) << "an absent item announces nothing";

  // erase answers the place it emptied, which now holds the next item.
  Sequence::iterator const next = sequence->erase(sequence->begin());
  EXPECT_EQ(next, sequence->begin());
  EXPECT_EQ(*next, (Point2D{1, 2}));
  // The sequence is now (1, 2), (NaN, 0). The NaN item could not be removed by value, but a
  // position reaches it.
  interfaceOf(*sequence).genericRemoveAt(1);
  EXPECT_EQ(sequence->values(), (Points{{1, 2}}));
}

TEST_F(PointSequence, IndexOfFindsTheFirstItemEqualUnderIeeeEquality) {
  // (5, 5) is held at positions 2 and 3 and the lookup must answer 2; the NaN point at position 1
  // is not found and gives -1, just like an absent one.
  auto sequence = makeSequence<Point2D>(false, {{0.0, 1.0}, {nan, 1.0}, {5, 5}, {5, 5}});
  Interface const& generic = interfaceOf(*sequence);
  struct Lookup {
    Point2D point;
    std::int32_t place;
  };
  for (Lookup const& lookup : {Lookup{{-0.0, 1.0}, 0}, Lookup{{nan, 1.0}, -1}, Lookup{{5, 5}, 2}, Lookup{{7, 7}, -1}}) {
    SCOPED_TRACE(::testing::PrintToString(lookup.point));
    EXPECT_EQ(generic.genericIndexOf(box(lookup.point)), lookup.place);
  }
}

TEST_F(PointSequence, BoxesOfAnotherTypeOrKindAreRefusedBeforeAnyChange) {
  auto sequence = makeSequence<Point2D>(false, {{1, 2}});
  Interface& generic = interfaceOf(*sequence);
  // Carries the same two numbers as the held point, so only its type can cause the refusal.
  Value const size = box(Size{1, 2});
  // The reverse case: the type is right and the kind is wrong.
  Value const emptyPoint{ValueMeta(registryDataType<Point2D>(), ValueMeta::KIND_EMPTY)};
  // offered is a reference, so the boxes must outlive the table; both are locals of the test.
  // typeName is the type of the offered box, which the error is expected to name.
  struct Refusal {
    char const* name;
    Value const& offered;
    std::u16string typeName;
  };
  // genericIndexOf changes nothing, yet it has to unbox its argument and so refuses the same
  // boxes.
  std::vector<std::pair<char const*, std::function<void(Value const&)>>> const operations = {
      {"genericAdd", [&](Value const& v) { sequence->genericAdd(v); }},
      {"genericRemove", [&](Value const& v) { sequence->genericRemove(v); }},
      {"genericInsert", [&](Value const& v) { generic.genericInsert(v, 0); }},
      {"genericReplace", [&](Value const& v) { generic.genericReplace(v, 0); }},
      {"genericIndexOf", [&](Value const& v) { generic.genericIndexOf(v); }},
  };
  for (Refusal const& refusal : {Refusal{"a size", size, u"dravik.lang.view.geometry.Size"},
                                 Refusal{"an empty point", emptyPoint, u"dravik.lang.view.geometry.Point2D"}})
    for (auto const& [name, operation] : operations) {
      SCOPED_TRACE(std::string(name) + " of " + refusal.name);
      startLog();
      expectCannotCast([&] { operation(refusal.offered); }, refusal.typeName);
      EXPECT_EQ(sequence->values(), (Points{{1, 2}}));
      EXPECT_TRUE(changes().empty());
    }
}

TEST_F(PointSequence, ABoxWithoutPayloadIsRefusedAndAddsNothing) {
  auto sequence = makeSequence<Point2D>(false);
  // Type and kind both fit here, so only the absent payload can cause the refusal.
  Value const bare{ValueMeta(registryDataType<Point2D>(), ValueMeta::KIND_SINGLE)};
  expectCannotCast([&] { sequence->genericAdd(bare); }, u"dravik.lang.view.geometry.Point2D");
  EXPECT_TRUE(sequence->values().empty());
}

TEST_F(PointSequence, PositionsOutsideTheSequenceRaiseAndTouchNothing) {
  auto sequence = makeSequence<Point2D>(false, {{1, 1}, {2, 2}, {3, 3}});
  Interface& generic = interfaceOf(*sequence);
  Value const point = box(Point2D{9, 9});
  // firstInvalid is the lowest position the operation refuses. With three items that is 3, except
  // for genericInsert, where 3 still means appending and 4 is the first refused.
  struct Call {
    char const* operation;
    std::function<void(unsigned long)> call;
    unsigned long firstInvalid;
  };
  std::vector<Call> const calls = {
      {"genericAt", [&](unsigned long i) { generic.genericAt(i); }, 3},
      {"genericInsert", [&](unsigned long i) { generic.genericInsert(point, i); }, 4},
      {"genericReplace", [&](unsigned long i) { generic.genericReplace(point, i); }, 3},
      {"genericRemoveAt", [&](unsigned long i) { generic.genericRemoveAt(i); }, 3},
      {"at", [&](unsigned long i) { sequence->at(i); }, 3},
  };
  // Besides the two positions just past the limit, two huge ones are tried: cut down to 32 bits,
  // 1ul << 32 would become 0 and pass as valid. The shift needs an unsigned long of 64 bits.
  for (Call const& call : calls)
    for (unsigned long index : {call.firstInvalid, call.firstInvalid + 1, 1ul << 32, ~0ul}) {
      SCOPED_TRACE(std::string(call.operation) + " at " + std::to_string(index));
      startLog();
      // A plain try block is used because the message is compared too; an exception of another
      // type is not caught here and fails the test.
      try {
        call.call(index);
        ADD_FAILURE() << "expected std::out_of_range";
      } catch (std::out_of_range const& e) {
        // The message must carry the position exactly as passed, which also shows that it was not
        // narrowed on the way.
        EXPECT_EQ(std::string(e.what()), std::string("PrimitiveSequence::") + call.operation + ": position " +
                                             std::to_string(index) + " is out of range for a sequence of 3 items");
      }
      EXPECT_EQ(sequence->values(), (Points{{1, 1}, {2, 2}, {3, 3}}));
      EXPECT_TRUE(changes().empty());
    }
  // end() is a valid iterator but names no item, so it is refused like a position equal to the
  // size.
  EXPECT_THROW(sequence->erase(sequence->end()), std::out_of_range);
  auto other = makeSequence<Point2D>(false, {{1, 1}});
  EXPECT_THROW(sequence->erase(other->begin()), std::out_of_range) << "a place of another sequence";
  EXPECT_EQ(sequence->size(), 3u);
}

TEST_F(PointSequence, ClearAndCopyAreOneChangeEvenWithoutEffect) {
  auto empty = makeSequence<Point2D>(false);
  startLog();
  empty->clear();
  EXPECT_EQ(changes(), oneChange());

  auto source = makeSequence<Point2D>(false, {{1, 1}, {1, 1}, {2, 2}});
  auto same = makeSequence<Point2D>(false, {{1, 1}, {1, 1}, {2, 2}});
  startLog();
  // The items are the same before and after, yet the copy is announced: it does not compare first.
  same->copyValues(*source);
  EXPECT_EQ(changes(), oneChange());

  // The unique rule is not applied to copied items.
  auto unique = makeSequence<Point2D>(true, {{7, 7}});
  // Copying replaces what was held: (7, 7) is gone, and the unique sequence now holds (1, 1)
  // twice.
  unique->copyContents(*source);
  EXPECT_EQ(unique->values(), source->values());
}

TEST_F(PointSequence, CopyContentsRefusesAnotherKindOfCollection) {
  auto sequence = makeSequence<Point2D>(false, {{1, 1}});
  // Holds the same item type as the sequence, so it is refused for being a set; the sequence of
  // sizes below is the right kind with the wrong item type.
  PrimitiveSet<Point2D> points(ModelElement::CollectionPrivateTag{}, nullptr, nullptr);
  auto sizes = makeSequence<Size>(false, {{1, 1}});
  startLog();
  expectCannotCast([&] { sequence->copyContents(points); }, u"dravik.lang.view.geometry.Point2D");
  expectCannotCast([&] { sequence->copyContents(*sizes); }, u"dravik.lang.view.geometry.Size");
  EXPECT_EQ(sequence->values(), (Points{{1, 1}}));
  EXPECT_TRUE(changes().empty());
}

TEST_F(PointSequence, ItemsLeaveAsIndependentSingleBoxes) {
  meta::Type const pointType = registryDataType<Point2D>();
  auto sequence = makeSequence<Point2D>(false, {{1, 2}, {3, 4}});
  std::vector<Value> const all = sequence->getAllValues();
  Value const second = interfaceOf(*sequence).genericAt(1);
  // Clearing before the checks means that the boxes can pass only if they carry their own copies
  // of the points.
  sequence->clear();

  ASSERT_EQ(all.size(), 2u);
  // Boxes from getAllValues and from genericAt go through the same checks, so both ways out must
  // build them alike.
  for (Value const* value : {&all[0], &all[1], &second}) {
    EXPECT_EQ(value->kind, ValueMeta::KIND_SINGLE);
    EXPECT_TRUE(value->isManaged());
    EXPECT_FALSE(value->isReflective());
    EXPECT_EQ(value->type, pointType);
    EXPECT_FALSE(value->secondType);
    EXPECT_FALSE(value->property);
    EXPECT_EQ(value->extractor, nullptr);
    // These four function pointers must be the Point2D instances, since they work on the payload
    // of the box, whose type they have to match.
    EXPECT_EQ(value->deleter, &Value::genericDeleter<Point2D>);
    EXPECT_EQ(value->cloner, &Value::genericCloner<Point2D>);
    EXPECT_EQ(value->comparator, &Value::genericComparator<Point2D>);
    EXPECT_EQ(value->hasher, &Value::genericHasher<Point2D>);
  }
  EXPECT_EQ(all[0].getValue<Point2D>(), (Point2D{1, 2}));
  EXPECT_EQ(all[1].getValue<Point2D>(), (Point2D{3, 4}));
  EXPECT_EQ(second.getValue<Point2D>(), (Point2D{3, 4}));
  EXPECT_TRUE(sequence->getAllValues().empty());
}

TEST_F(PointSequence, ItemsAreBoxedWithTheCollectionPropertysDeclaredType) {
  // A property typed with another datatype: its items cannot be handed out as points.
  meta::Property const sizes = makeProperty(registryDataType<Size>(), true, false);
  // Built directly with raw pointers to the owner and the property; the local handle is declared
  // first and so outlives the sequence.
  Sequence sequence(ModelElement::CollectionPrivateTag{}, owner.get(), sizes.get());
  sequence.push_back({1, 2});
  // push_back took the point although the property is typed with Size; the mismatch surfaces only
  // when genericAt boxes the item with the property's type. getAllValues below succeeds on the
  // same item.
  expectCannotCast([&] { interfaceOf(sequence).genericAt(0); }, u"dravik.lang.view.geometry.Size");
  EXPECT_EQ(sequence.getAllValues().at(0).type, registryDataType<Point2D>()) << "the registry's type";
}

TEST_F(PointSequence, ASequenceWithoutOwnerOrPropertyIsNotUniqueAndBoxesWithTheRegistryType) {
  // With no property there is no unique flag to read, so both equal points are kept.
  Sequence free(ModelElement::CollectionPrivateTag{}, nullptr, nullptr);
  EXPECT_FALSE(free.isUnique());
  free.push_back({1, 1});
  free.push_back({1, 1});
  // Reserving room must not alter the items, which the comparison below confirms.
  free.reserve(10);
  EXPECT_EQ(free.values(), (Points{{1, 1}, {1, 1}}));
  Value const first = interfaceOf(free).genericAt(0);
  EXPECT_EQ(first.type, registryDataType<Point2D>());
  EXPECT_EQ(first.getValue<Point2D>(), (Point2D{1, 1}));
}

TEST_F(PointSequence, DescribesItselfAsASequenceOfPoints) {
  auto sequence = makeSequence<Point2D>(true);
  EXPECT_EQ(sequence->getKind(), AbstractPrimitiveCollection::KIND_SEQUENCE);
  ASSERT_NE(sequence->getGenericInterface(), nullptr);
  // Compares addresses: the interface must lead back to this very sequence, not to an equal one.
  EXPECT_EQ(&interfaceOf(*sequence).getSequence(), sequence.get());
  EXPECT_EQ(sequence->getCollectionType(), registryDataType<Point2D>());
  EXPECT_TRUE(sequence->isUnique());
  EXPECT_TRUE(sequence->empty());
  sequence->push_back({1, 1});
  EXPECT_FALSE(sequence->empty());
  EXPECT_EQ(sequence->size(), 1u);
}

TEST_F(PointSequence, RollbackAndUndoRestoreTheItems) {
  auto sequence = makeSequence<Point2D>(false, {{1, 1}});
  {
    // Never committed, so leaving the block rolls back both the added and the replaced item.
    Transaction rolledBack = model->beginTransaction(false);
    sequence->push_back({2, 2});
    interfaceOf(*sequence).genericReplace(box(Point2D{5, 5}), 0);
  }
  EXPECT_EQ(sequence->values(), (Points{{1, 1}}));
  {
    // Committed, so the two changes form a single undo step: (1, 1) grows to (1, 1), (2, 2) and
    // shrinks to (2, 2), and one undo returns to (1, 1).
    Transaction committed = model->beginTransaction(false);
    sequence->push_back({2, 2});
    sequence->erase(sequence->begin());
    committed.commit(boost::none);
  }
  EXPECT_EQ(sequence->values(), (Points{{2, 2}}));
  model->undo();
  EXPECT_EQ(sequence->values(), (Points{{1, 1}}));
  model->redo();
  EXPECT_EQ(sequence->values(), (Points{{2, 2}}));
}

TEST_F(PointSequence, EachKindOfChangeIsUndoneAndRedoneOnItsOwn) {
  auto sequence = makeSequence<Point2D>(false, {{1, 1}, {2, 2}, {3, 3}});
  // This local hides the fixture's changes() for the rest of the test. The entries run in order,
  // each on the result of the one before, so their positions depend on that order.
  std::vector<std::pair<char const*, std::function<void()>>> const changes = {
      {"push_back",
       [&] {
         sequence->push_back({4, 4});
       }},
      {"insert in the middle",
       [&] {
         interfaceOf(*sequence).genericInsert(box(Point2D{5, 5}), 1);
       }},
      {"replace",
       [&] {
         interfaceOf(*sequence).genericReplace(box(Point2D{6, 6}), 2);
       }},
      {"remove in the middle", [&] { interfaceOf(*sequence).genericRemoveAt(1); }},
      {"erase the first", [&] { sequence->erase(sequence->begin()); }},
      {"clear", [&] { sequence->clear(); }},
  };
  // states[0] is the start and states[n] the items after n changes, one more entry than there are
  // changes.
  std::vector<Points> states{sequence->values()};
  for (auto const& [name, change] : changes) {
    // A transaction of its own for each change makes one undo take back exactly one of them.
    Transaction transaction = model->beginTransaction(false);
    change();
    transaction.commit(boost::none);
    states.push_back(sequence->values());
  }
  // By first coordinate: 1 2 3, then 1 2 3 4, 1 5 2 3 4, 1 5 6 3 4, and after the removal at
  // position 1, 1 6 3 4.
  EXPECT_EQ(states[4], (Points{{1, 1}, {6, 6}, {3, 3}, {4, 4}}));
  // step is unsigned, so it counts down to 1 and is used less one: undoing change step - 1 must
  // give the state recorded before it.
  for (std::size_t step = changes.size(); step > 0; --step) {
    model->undo();
    EXPECT_EQ(sequence->values(), states[step - 1]) << "undo of " << changes[step - 1].first;
  }
  for (std::size_t step = 1; step <= changes.size(); ++step) {
    model->redo();
    EXPECT_EQ(sequence->values(), states[step]) << "redo of " << changes[step - 1].first;
  }
  // Several changes in one transaction, undone together.
  {
    // The last redo was the clear, so this starts from an empty sequence. The pushes give 0 1 2 by
    // first coordinate, the insert 0 9 1 2, and the erase 9 1 2.
    Transaction transaction = model->beginTransaction(false);
    for (int i = 0; i < 3; ++i) sequence->push_back({double(i), 0});
    interfaceOf(*sequence).genericInsert(box(Point2D{9, 9}), 1);
    sequence->erase(sequence->begin());
    transaction.commit(boost::none);
  }
  EXPECT_EQ(sequence->values(), (Points{{9, 9}, {1, 0}, {2, 0}}));
  // A single undo takes back all five changes of the transaction.
  model->undo();
  EXPECT_TRUE(sequence->empty());
  model->redo();
  EXPECT_EQ(sequence->values(), (Points{{9, 9}, {1, 0}, {2, 0}}));
}

TEST_F(PointSequence, AChangeRefusedByTheFrameworkLeavesTheItems) {
  auto sequence = makeSequence<Point2D>(false, {{1, 1}});
  // Created after the sequence has been filled, because adding that first item would be refused as
  // well; it stays in force until the test ends.
  Model::Freezer freezer(model);
  EXPECT_THROW(sequence->push_back({2, 2}), ModelFrozenError);
  EXPECT_THROW(sequence->clear(), ModelFrozenError);
  // Reading still works while the model is frozen, and shows that neither refused call had touched
  // the items before it threw.
  EXPECT_EQ(sequence->values(), (Points{{1, 1}}));
}

}  // namespace
}  // namespace primitive_tests
