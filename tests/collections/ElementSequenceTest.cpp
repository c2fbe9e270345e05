// The ordered element sequence: adding with its duplicate rules and upkeep, replacement and
// insertion, proxies in slots, removal, basic clear and copy, and the generic interface.
#include <gtest/gtest.h>

#include "TestElements.h"

namespace collection_tests {
namespace {

using Lines = std::vector<std::string>;
// The exception type that carries message M. With its single template argument it can be written
// inside EXPECT_THROW, where the commas of the full type would split the macro's arguments.
template <class M>
using Raised = foundation::core::except::Exception<M, std::exception, void>;
using PortSequence = ElementSequence<Port>;
using ConnectibleSequence = ElementSequence<Connectible>;

// Gives each test one block with three sequences, one per way of linking: through an opposite end,
// through containment alone, and not at all. The members initialise in the order they are
// declared, so the world must precede the block and the block its sequences. The sequence
// arguments are owner, unique flag, property and opposite.
class SequenceTest : public ::testing::Test {
 protected:
  TestWorld world;
  Block b = world.block("b");
  // Block.Ports: unique containment linked through the opposite Port.Block.
  PortSequence* ports = b->own<PortSequence>(b.get(), true, world.meta.blockPorts.get(), world.meta.portBlock.get());
  // Block.Ends: containment without opposite, not unique.
  ConnectibleSequence* ends = b->own<ConnectibleSequence>(b.get(), false, world.meta.blockEnds.get(), nullptr);
  // Block.Links: plain references.
  ConnectibleSequence* links = b->own<ConnectibleSequence>(b.get(), false, world.meta.blockLinks.get(), nullptr);

  // Registers the sequence with the block under its property, so that the block can reach it when
  // a contained element moves elsewhere and has to be dropped from its former container.
  void SetUp() override { b->addCollectionEnd(world.meta.blockEnds, ends); }
};

// Reads the slots as they are stored. Unlike getAllValues it resolves no proxy, so a slot that
// still holds one shows the proxy's own name.
template <class S>
Lines slotNames(S const& sequence) {
  return namesOf(sequence.contents());
}

// An add has two nested change brackets. The inner one covers the append and commits before
// linking starts; the outer one stays open until the opposite end and the container are set.
TEST_F(SequenceTest, AddLinksThroughTheOppositeInsideOneOuterBracket) {
  Port p1 = world.port("p1");
  // Starts a fresh trace, so that the expectations below see nothing of the setup. trace() with an
  // argument returns just the entries of that kind.
  world.record();
  ports->collectionAddElement(p1);
  EXPECT_EQ(world.trace(),
            (Lines{"begin:PortViews(b)", "begin:PortViews(b)", "modifying:PortViews(b)", "commit:PortViews(b)",
                   "link:inverseAddThis:BlockView(p1)", "note:inverseAdd(p1,b,BlockView)", "container(p1,PortViews)",
                   "commit:PortViews(b)"}));
  EXPECT_EQ(p1->container(), b.get());

  // Containment without opposite links through the container; plain references do not link.
  Junction j = world.junction("j");
  world.record();
  // The junction goes into both sequences, but a single link entry results, the one from
  // containment. The plain references must not disturb the container that was set by the first
  // add.
  ends->collectionAddElement(Connectible(j));
  links->collectionAddElement(Connectible(j));
  EXPECT_EQ(world.trace("link"), (Lines{"link:setContainedByThis:SegmentEndViews(j)"}));
  EXPECT_EQ(j->container(), b.get());
}

TEST_F(SequenceTest, DuplicateRulesOfAdd) {
  Port p1 = world.port("p1");
  Junction j = world.junction("j");
  ports->collectionAddElement(p1);
  ends->collectionAddElement(Connectible(j));
  world.record();
  ports->collectionAddElement(p1);  // unique: skipped before any bracket
  EXPECT_EQ(world.trace(), Lines{});
  // Without the unique flag the element gets another slot, although it is contained already. The
  // container is the same block, so the second add does not take it out of the first slot.
  ends->collectionAddElement(Connectible(j));  // not unique: a second slot
  EXPECT_EQ(slotNames(*ports), Lines{"p1"});
  EXPECT_EQ(slotNames(*ends), (Lines{"j", "j"}));
  EXPECT_EQ(j->container(), b.get());

  // The opposite shortcut: an element whose own end names the owner counts as held, in no slot.
  Port p2 = world.port("p2");
  // Sets the port's own end without telling the block's sequence. The following add asks that end
  // instead of searching the slots, finds the owner there and appends nothing.
  p2->inverseAdd(ModelElement(b.get()), world.meta.portBlock);
  ports->collectionAddElement(p2);
  EXPECT_EQ(slotNames(*ports), Lines{"p1"});

  // The same proxy twice: a proxy is never reported as held.
  Port proxy = world.port("proxy");
  world.makeProxyFor(collections::untyped(proxy), collections::untyped(world.port("target")));
  ports->collectionAddElement(proxy);
  ports->collectionAddElement(proxy);
  // The unique flag therefore does not keep a proxy from standing twice in a sequence. Code that
  // counts slots must allow for this.
  EXPECT_EQ(slotNames(*ports), (Lines{"p1", "proxy", "proxy"}));
}

TEST_F(SequenceTest, AnElementGivenFromOneOfTheSlotsSurvivesTheGrowth) {
  Junction j = world.junction("j");
  // Fills the vector, so that the next add or insert makes it grow.
  auto fill = [&] {
    // Adds at least once, then goes on until size equals capacity. The next insertion is then
    // certain to reallocate the vector.
    do ends->collectionAddElement(Connectible(j));
    while (ends->contents().capacity() > ends->size());
  };
  fill();
  // The argument is a reference into the vector that is about to grow. Unless the handle is copied
  // first, reallocation would destroy the element being added while it is still needed.
  ends->collectionAddElement(ends->contents()[0]);
  fill();
  // Inserting at the front also shifts the slots, so the reference to slot 1 would be overwritten
  // even if the storage stayed in place.
  ends->insertAtHelper(0, ends->contents()[1]);
  EXPECT_EQ(slotNames(*ends), Lines(ends->size(), "j"));
  EXPECT_EQ(j->container(), b.get());
}

TEST_F(SequenceTest, DetachedSequenceSkipsTheShortcutAndNeverLinks) {
  // The missing owner and the port's unset end are both null. A bare comparison of the two would
  // count the port as held and lose the first add, so the shortcut must not apply without an
  // owner. The second add is stopped by the search of the slots.
  PortSequence detached(nullptr, true, world.meta.blockPorts.get(), world.meta.portBlock.get());
  Port p1 = world.port("p1");
  detached.collectionAddElement(p1);  // p1's end names nobody, like the missing owner
  detached.collectionAddElement(p1);
  EXPECT_EQ(slotNames(detached), Lines{"p1"});
  EXPECT_EQ(p1->container(), nullptr);
  detached.eraseRange(0, detached.endPosition());
  EXPECT_TRUE(detached.empty());
}

TEST_F(SequenceTest, MovingAnElementTakesItOutOfItsFormerContainer) {
  Block c = world.block("c");
  auto* otherEnds = c->own<ConnectibleSequence>(c.get(), false, world.meta.blockEnds.get(), nullptr);
  // The other block needs the same registration that SetUp makes for the first one.
  c->addCollectionEnd(world.meta.blockEnds, otherEnds);
  Junction j = world.junction("j");
  ends->collectionAddElement(Connectible(j));
  world.record();
  otherEnds->collectionAddElement(Connectible(j));
  // The one notice is the former container's loss of the junction, and that is what empties its
  // sequence. The new container gives no inverseAdd notice, since this property has no opposite.
  EXPECT_EQ(world.trace("note"), Lines{"note:inverseRemove(b,j,SegmentEndViews)"});
  EXPECT_TRUE(ends->empty());
  EXPECT_EQ(slotNames(*otherEnds), Lines{"j"});
  EXPECT_EQ(j->container(), c.get());
}

TEST_F(SequenceTest, ALinkThatRaisesEndsTheOuterBracketWithoutCommit) {
  // A junction has no Block end: the framework's own inverseAdd refuses the property.
  Junction j = world.junction("j");
  // The sequence accepts connectibles but links them through an end that ports have and junctions
  // lack. The append thus succeeds and the link step fails.
  auto* wrongOpposite =
      b->own<ConnectibleSequence>(b.get(), false, world.meta.blockPorts.get(), world.meta.portBlock.get());
  world.record();
  EXPECT_THROW(wrongOpposite->collectionAddElement(Connectible(j)), FrameworkError);
  Lines const trace = world.trace();
  // Asserted, since back() on an empty vector is undefined.
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "rollback:PortViews(b)");
  EXPECT_EQ(slotNames(*wrongOpposite), Lines{"j"});  // the committed inner append stays
}

TEST_F(SequenceTest, SequenceWithoutPropertyWorks) {
  // With no property there is nothing to announce and no containment to set up. Adding, refusing a
  // duplicate and both ways of clearing must work regardless, and the port gets no container even
  // though the sequence has an owner.
  PortSequence bare(b.get(), true, nullptr, nullptr);
  Port p1 = world.port("p1");
  bare.collectionAddElement(p1);
  bare.collectionAddElement(p1);
  bare.getGenericInterface()->genericClear();
  bare.basicClear();
  EXPECT_TRUE(bare.empty());
  EXPECT_EQ(p1->container(), nullptr);
}

TEST_F(SequenceTest, UnusableAndForeignElementsChangeNothing) {
  Port dead = world.port("dead");
  dead->destroy();
  world.record();
  ports->collectionAddElement(Port());
  ports->collectionAddElement(dead);
  // The end position is the answer for an element that was not inserted.
  EXPECT_EQ(ports->insertAtHelper(0, dead), ports->endPosition());
  ports->basicAdd(ModelElement());
  EXPECT_EQ(world.trace(), Lines{});
  EXPECT_TRUE(ports->empty());

  Port foreign = world.foreignPort("foreign");
  // Null and dead elements are ignored silently, but an element of another model is an error. It
  // is raised before a bracket opens, so the trace stays empty and no change has to be rolled
  // back.
  EXPECT_THROW(ports->collectionAddElement(foreign), CrossModelReferenceError);
  EXPECT_THROW(ports->insertAtHelper(0, foreign), CrossModelReferenceError);
  EXPECT_EQ(world.trace(), Lines{});
}

TEST_F(SequenceTest, ReplacementChecksAndLinkOrder) {
  Port p1 = world.port("p1"), p2 = world.port("p2"), p3 = world.port("p3");
  ports->collectionAddElement(p1);
  ports->collectionAddElement(p2);
  world.record();
  // Setting the element that the slot already holds returns before the duplicate check, which
  // would otherwise find it in this very slot.
  ports->setAtChecked(0, p1);
  EXPECT_EQ(world.trace(), Lines{});
  // Replacement is stricter than adding: a null element raises here, where an add ignores it.
  EXPECT_THROW(ports->setAtChecked(0, Port()), Raised<vx0::messages::CannotAddNonExistentObject>);
  EXPECT_THROW(ports->setAtChecked(0, p2), Raised<vx0::messages::CannotAddSecondObject>);
  EXPECT_EQ(world.trace(), Lines{});

  // The new port is linked before the old one is unlinked, which the order of the two notices
  // pins.
  ports->setAtChecked(0, p3);
  EXPECT_EQ(world.trace("note"), (Lines{"note:inverseAdd(p3,b,BlockView)", "note:inverseRemove(p1,b,BlockView)"}));
  EXPECT_EQ(slotNames(*ports), (Lines{"p3", "p2"}));
  EXPECT_EQ(p3->container(), b.get());
  EXPECT_EQ(p1->container(), nullptr);

  // Containment only: the new element gets its container before the old one loses it; a
  // sequence without the unique flag takes an element it holds elsewhere.
  Junction j1 = world.junction("j1"), j2 = world.junction("j2");
  ends->collectionAddElement(Connectible(j1));
  ends->collectionAddElement(Connectible(j2));
  world.record();
  // The slots go from j1, j2 to j2, j2. The first junction has left its last slot and so loses its
  // container, as the final line of this test checks.
  ends->setAtChecked(0, Connectible(j2));
  EXPECT_EQ(slotNames(*ends), (Lines{"j2", "j2"}));
  Junction j3 = world.junction("j3");
  world.record();
  ends->setAtChecked(1, Connectible(j3));
  EXPECT_EQ(world.trace(), (Lines{"begin:SegmentEndViews(b)", "modifying:SegmentEndViews(b)",
                                  "link:setContainedByThis:SegmentEndViews(j3)", "container(j3,SegmentEndViews)",
                                  "commit:SegmentEndViews(b)"}))
      << "j2 is still listed in the other slot and stays contained";
  EXPECT_EQ(j2->container(), b.get());
  EXPECT_EQ(j1->container(), nullptr);
}

TEST_F(SequenceTest, SettingTheElementItsSlotStandsForChangesNothing) {
  // The slot holds a proxy of t; t, once loaded, names the owner already.
  Port t = world.port("t"), proxy = world.port("proxy");
  world.makeProxyFor(collections::untyped(proxy), collections::untyped(t));
  t->inverseAdd(collections::untyped(b), world.meta.portBlock);
  ports->basicAdd(collections::untyped(proxy));
  world.record();
  // Treated as an ordinary replacement, this would link t and then unlink what the old proxy
  // stands for, which is t again. The element would sit in the slot with no owner.
  ports->basicSet(0, collections::untyped(t));
  EXPECT_EQ(slotNames(*ports), Lines{"t"});
  EXPECT_EQ(world.trace("note"), Lines{});
  EXPECT_EQ(t->endValue(world.meta.portBlock), b.get());
  EXPECT_EQ(t->container(), b.get());
}

TEST_F(SequenceTest, InsertionPositionsStayValidAcrossGrowth) {
  Port p1 = world.port("p1"), p2 = world.port("p2");
  EXPECT_EQ(ports->insertAtHelper(0, p1), 0u);
  EXPECT_EQ(ports->insertAtHelper(ports->endPosition(), p2), 1u);
  // Position 0 is requested, but the port is not moved; the return value 1 is where it already
  // stands.
  EXPECT_EQ(ports->insertAtHelper(0, p2), 1u);  // unique and present: where it stands
  EXPECT_EQ(slotNames(*ports), (Lines{"p1", "p2"}));
  // Forty insertions force several reallocations. Positions are indexes, so the one returned must
  // still find the new port after the vector has moved.
  for (int i = 0; i < 40; ++i) {
    Port p = world.port("grow" + std::to_string(i));
    auto const position = ports->insertAtHelper(1, p);
    ASSERT_EQ(ports->contents()[position].get(), p.get());
  }
  EXPECT_EQ(p2->container(), b.get());
}

TEST_F(SequenceTest, ProxiesResolveInPlaceWhenAccepted) {
  Port target = world.port("target"), proxy = world.port("proxy");
  Port lost = world.port("lost"), wrong = world.port("wrong");
  Block notAPort = world.block("notAPort");
  world.makeProxyFor(collections::untyped(proxy), collections::untyped(target));
  world.makeProxyFor(collections::untyped(lost), collections::untyped(world.port("gone")));
  // Overrides where the proxy leads: this one resolves to nothing, and the next one below to a
  // block, which is no Connectible. Both must stay in their slots unresolved.
  world.resolveProxyTo(collections::untyped(lost), ModelElement());
  world.makeProxyFor(collections::untyped(wrong), collections::untyped(world.port("other")));
  world.resolveProxyTo(collections::untyped(wrong), collections::untyped(notAPort));
  for (Port const& p : {proxy, lost, wrong}) links->basicAdd(collections::untyped(p));

  world.record();
  // Read before getAllValues, because that call replaces the resolvable proxy in its slot. Its
  // result leaves out the two that fail, while the slots keep them.
  EXPECT_EQ(namesOf(links->getAllValuesAndProxies()), (Lines{"proxy", "lost", "wrong"}));
  EXPECT_EQ(namesOf(links->getAllValues()), Lines{"target"});
  EXPECT_EQ(slotNames(*links), (Lines{"target", "lost", "wrong"}));  // a wrong class stays a proxy
  EXPECT_FALSE(links->empty());
  EXPECT_EQ(world.trace(), Lines{});  // no bracket, no notice, no link
}

// Where the opposite end does not contain, a resolved element is accepted only if its own end
// names the sequence's owner. Otherwise the proxy stays in the slot.
TEST_F(SequenceTest, ResolutionWithANonCompositeOppositeAsksTheResolvedElement) {
  Block other = world.block("other");
  auto* loose = b->own<PortSequence>(b.get(), true, world.meta.blockLoose.get(), world.meta.portLoose.get());
  PortSequence detached(nullptr, true, world.meta.blockLoose.get(), world.meta.portLoose.get());
  struct Case {
    char const* what;
    PortSequence* sequence;
    Block looseOwner;
    bool resolved;
  } const cases[] = {
      {"end names the owner", loose, b, true},
      {"end names another block", loose, other, false},
      {"no owner", &detached, b, false},
  };
  int n = 0;
  for (Case const& c : cases) {
    Port target = world.port("t" + std::to_string(n)), proxy = world.port("x" + std::to_string(n));
    ++n;
    world.makeProxyFor(collections::untyped(proxy), collections::untyped(target));
    // Sets the end that the resolution will ask. In the third case it names a real block, but the
    // sequence has no owner to match it with.
    target->inverseAdd(collections::untyped(c.looseOwner), world.meta.portLoose);
    c.sequence->basicAdd(collections::untyped(proxy));
    c.sequence->resolveAll();
    // The first two cases share a sequence, so the slot just added is read from the back. Both
    // sides of the comparison are booleans: whether the slot was replaced, and whether it should
    // have been.
    EXPECT_EQ(c.sequence->contents().back().get() == target.get(), c.resolved) << c.what;
  }
}

TEST_F(SequenceTest, ResolveLocalLeavesForeignProxies) {
  Port local = world.port("local"), foreign = world.port("foreign");
  Port localTarget = world.port("localTarget"), foreignTarget = world.port("foreignTarget");
  world.makeProxyFor(collections::untyped(local), collections::untyped(localTarget));
  world.makeProxyFor(collections::untyped(foreign), collections::untyped(foreignTarget),
                     std::u16string(u"other-model"));
  links->basicAdd(collections::untyped(local));
  links->basicAdd(collections::untyped(foreign));
  // The proxy made with a model name is left alone here, and the resolveAll that follows loads it
  // too.
  links->resolveLocal();
  EXPECT_EQ(slotNames(*links), (Lines{"localTarget", "foreign"}));
  links->resolveAll();
  EXPECT_EQ(slotNames(*links), (Lines{"localTarget", "foreignTarget"}));
}

TEST_F(SequenceTest, ReplaceProxyLinksByTheSequencesRule) {
  Port proxy = world.port("proxy"), p = world.port("p");
  Junction j = world.junction("j"), k = world.junction("k");
  ports->basicAdd(collections::untyped(proxy));
  ends->basicAdd(collections::untyped(j));
  links->basicAdd(collections::untyped(j));
  world.record();
  // The slot is overwritten without a change bracket, but the new element is still linked: through
  // the opposite for ports, through the container for ends, and not at all for links. What stood
  // in the slot need not be a proxy, as the junctions show.
  ports->replaceProxy(collections::untyped(p), 0);
  ends->replaceProxy(collections::untyped(k), 0);
  links->replaceProxy(collections::untyped(p), 0);
  EXPECT_EQ(world.trace("link"),
            (Lines{"link:inverseAddThis:BlockView(p)", "link:setContainedByThis:SegmentEndViews(k)"}));
  EXPECT_EQ(world.trace("begin"), Lines{});
  EXPECT_EQ(slotNames(*ports), Lines{"p"});
  EXPECT_THROW(ports->replaceProxy(collections::untyped(p), 5), std::out_of_range);
}

TEST_F(SequenceTest, ContainsProxyToStoresTheTarget) {
  Port target = world.port("target"), proxy = world.port("proxy");
  world.makeProxyFor(collections::untyped(proxy), collections::untyped(target));
  links->basicAdd(collections::untyped(target));
  // The target itself is in the sequence, yet the answer is false, because the question concerns
  // proxies that stand for it.
  EXPECT_FALSE(links->basicContainsProxyTo(collections::untyped(target)));  // loaded slots are skipped
  links->basicAdd(collections::untyped(proxy));
  ConnectibleSequence detached(nullptr, false, world.meta.blockLinks.get(), nullptr);
  detached.basicCopyValues(*links);
  // Without an owner the copy leaves its proxy unresolved and finds no match. The owned sequence
  // with the same two slots does, and its query has a side effect: the matching proxy is replaced
  // by the target.
  EXPECT_FALSE(detached.basicContainsProxyTo(collections::untyped(target)));
  EXPECT_TRUE(links->basicContainsProxyTo(collections::untyped(target)));
  EXPECT_EQ(slotNames(*links), (Lines{"target", "target"}));
}

TEST_F(SequenceTest, RemovalAndEraseKeepUpkeep) {
  Port p1 = world.port("p1"), p2 = world.port("p2"), p3 = world.port("p3");
  for (Port const& p : {p1, p2, p3}) ports->collectionAddElement(p);
  world.record();
  // Removal returns the position of the element that follows, which is the same index once the
  // later slots have moved up. For the last slot that is the end position.
  EXPECT_EQ(ports->removeAtHelper(0), 0u);
  EXPECT_EQ(ports->contents()[0].get(), p2.get());
  EXPECT_EQ(world.trace("note"), Lines{"note:inverseRemove(p1,b,BlockView)"});
  auto const afterLast = ports->removeAtHelper(1);
  EXPECT_EQ(afterLast, ports->endPosition());

  world.record();
  // The whole range is one change. The remaining port is unlinked and loses its container inside a
  // single bracket.
  ports->eraseRange(0, ports->endPosition());
  EXPECT_EQ(world.trace(), (Lines{"begin:PortViews(b)", "modifying:PortViews(b)", "unlink:inverseRemove:BlockView(p2)",
                                  "note:inverseRemove(p2,b,BlockView)", "uncontained(p2)", "commit:PortViews(b)"}));
  world.record();
  ports->eraseRange(0, 0);  // an empty range is still one change
  EXPECT_EQ(world.trace(), (Lines{"begin:PortViews(b)", "modifying:PortViews(b)", "commit:PortViews(b)"}));

  // basicRemove: the first occurrence only, without unlink; an absent element announces nothing.
  Junction j = world.junction("j");
  ends->collectionAddElement(Connectible(j));
  ends->collectionAddElement(Connectible(j));
  world.record();
  // Of the two slots one goes, and the junction keeps its container because basicRemove leaves
  // links alone. The port in the next call is in no slot, so it adds nothing to the trace.
  ends->basicRemove(collections::untyped(j));
  ends->basicRemove(collections::untyped(p1));
  EXPECT_EQ(slotNames(*ends), Lines{"j"});
  EXPECT_EQ(world.trace(),
            (Lines{"begin:SegmentEndViews(b)", "modifying:SegmentEndViews(b)", "commit:SegmentEndViews(b)"}));
  EXPECT_EQ(j->container(), b.get());

  // Plain references: erase resolves and unlinks nothing.
  Port proxy = world.port("proxy");
  world.makeProxyFor(collections::untyped(proxy), collections::untyped(p1));
  links->basicAdd(collections::untyped(proxy));
  world.record();
  links->eraseRange(0, links->endPosition());
  EXPECT_EQ(world.trace(), (Lines{"begin:Connectibles(b)", "modifying:Connectibles(b)", "commit:Connectibles(b)"}));
}

TEST_F(SequenceTest, BasicClearAndCopyForUndo) {
  Junction j1 = world.junction("j1"), j2 = world.junction("j2");
  ends->collectionAddElement(Connectible(j1));
  ends->collectionAddElement(Connectible(j2));
  // The snapshot has no owner, so copying into it links nothing and leaves the junctions contained
  // in the block.
  ConnectibleSequence snapshot(nullptr, false, world.meta.blockEnds.get(), nullptr);
  snapshot.basicCopyValues(*ends);
  world.record();
  ends->basicClear();
  // The basic form announces the modification but opens no bracket of its own. Since the links
  // survive it, copying the snapshot back needs to restore the slots alone.
  EXPECT_EQ(world.trace(), Lines{"modifying:SegmentEndViews(b)"});
  EXPECT_EQ(j1->container(), b.get());  // no unlink

  world.record();
  ends->basicCopyValues(snapshot);
  EXPECT_EQ(slotNames(*ends), (Lines{"j1", "j2"}));
  // A copy that cleared the target first would empty its own source here.
  ends->copyContents(*ends);  // from itself: kept
  EXPECT_EQ(slotNames(*ends), (Lines{"j1", "j2"}));
  EXPECT_EQ(world.trace("link"), Lines{});

  PortSequence otherKind(nullptr, false, world.meta.blockPorts.get(), nullptr);
  UnorderedElementSet<Connectible> unordered(nullptr, world.meta.blockLinks.get());
  U16StringSequence strings(nullptr, meta::Property(), false);
  // A port is a connectible, yet a port sequence is refused: the source must have the same item
  // class as well as the same kind of collection. The slots are intact after all three refusals.
  EXPECT_THROW(ends->copyContents(otherKind), FrameworkError);
  EXPECT_THROW(ends->copyContents(unordered), FrameworkError);
  EXPECT_THROW(ends->copyContents(strings), FrameworkError);
  EXPECT_EQ(slotNames(*ends), (Lines{"j1", "j2"}));
}

TEST_F(SequenceTest, DestroyingTheSequenceLeavesLinks) {
  Port p1 = world.port("p1");
  // Held by the test and not by the block, so that it can be destroyed while its owner and element
  // live on.
  auto sequence =
      std::make_unique<PortSequence>(b.get(), true, world.meta.blockPorts.get(), world.meta.portBlock.get());
  sequence->collectionAddElement(p1);
  auto* adaptor = sequence->getGenericInterface();
  // Asking again returns the same adaptor instead of making another.
  EXPECT_EQ(adaptor, sequence->getGenericInterface());
  world.record();
  // Destruction is no model change: it announces nothing, and the port keeps both its container
  // and its end.
  sequence.reset();
  EXPECT_EQ(world.trace(), Lines{});
  EXPECT_EQ(p1->container(), b.get());
  EXPECT_EQ(p1->endValue(world.meta.portBlock), b.get());
}

// --- the generic interface ---------------------------------------------------------------

using IncompatibleTypes =
    foundation::core::except::Exception<vx0::messages::CannotAddIncompatibleTypes, std::exception, void>;

TEST_F(SequenceTest, GenericInterfaceAdmitsOnlyUsableElementsOfTheClass) {
  auto& generic = static_cast<GenericSequenceInterface&>(*ports->getGenericInterface());
  EXPECT_TRUE(generic.isSequenceInterface());
  EXPECT_FALSE(generic.isMapInterface());
  EXPECT_FALSE(generic.isMultimapInterface());
  Port p1 = world.port("p1");
  ports->collectionAddElement(p1);
  ModelElement const block = collections::untyped(world.block("other"));
  Port dead = world.port("dead");
  dead->destroy();

  // The five changing operations in one table, so that each faces the same three arguments: a null
  // element, a destroyed one and a block. The first two are ignored, the block raises.
  std::vector<std::pair<char const*, std::function<void(ModelElement const&)>>> const changes = {
      {"add", [&](ModelElement const& e) { generic.genericAdd(e); }},
      {"ensureAt", [&](ModelElement const& e) { generic.genericEnsureAt(e, 0); }},
      {"insert", [&](ModelElement const& e) { generic.genericInsert(e, 0); }},
      {"replace", [&](ModelElement const& e) { generic.genericReplace(e, 0); }},
      {"remove", [&](ModelElement const& e) { generic.genericRemove(e); }},
  };
  world.record();
  for (auto const& [name, change] : changes) {
    change(ModelElement());
    change(collections::untyped(dead));
    try {
      change(block);
      ADD_FAILURE() << name << " admitted a block";
    } catch (IncompatibleTypes const& error) {
      auto const& message = error.GetBaseMsgIDObj();
      EXPECT_EQ(message.catalog, "vx0:messages");
      EXPECT_EQ(message.key, "CannotAddIncompatibleTypes");
      EXPECT_EQ(message.arguments,
                (std::vector<resource_core::MessageArgument>{std::u16string(u"dravik.lang.view.BlockView"),
                                                             std::u16string(u"dravik.lang.view.PortView")}))
          << name;
    }
  }
  // Every refusal comes before a bracket opens. The queries below differ from the changes: for an
  // element of the wrong class they answer false or -1 and do not raise.
  EXPECT_EQ(world.trace(), Lines{});
  EXPECT_FALSE(generic.genericContains(block));
  EXPECT_FALSE(generic.genericContains(ModelElement()));
  EXPECT_EQ(generic.genericIndexOf(block), -1);
  EXPECT_EQ(generic.genericIndexOf(collections::untyped(dead)), -1);
  EXPECT_EQ(generic.genericIndexOf(collections::untyped(p1)), 0);

  // Subclasses pass.
  auto& connectibles = *links->getGenericInterface();
  connectibles.genericAdd(collections::untyped(world.port("sub1")));
  connectibles.genericAdd(collections::untyped(world.junction("sub2")));
  EXPECT_EQ(slotNames(*links), (Lines{"sub1", "sub2"}));
}

TEST_F(SequenceTest, GenericIndexesAreChecked) {
  auto& generic = static_cast<GenericSequenceInterface&>(*ports->getGenericInterface());
  Port p1 = world.port("p1"), p2 = world.port("p2");
  generic.genericAdd(collections::untyped(p1));
  world.record();
  EXPECT_THROW(generic.genericAt(1), std::out_of_range);
  EXPECT_THROW(generic.genericRemoveAt(1), std::out_of_range);
  EXPECT_THROW(generic.genericReplace(collections::untyped(p2), 1), std::out_of_range);
  // With one element held, an insertion may go to position 0 or 1, so 2 is the first position
  // refused. Reading, removing and replacing need an existing slot and already refuse 1.
  EXPECT_THROW(generic.genericInsert(collections::untyped(p2), 2), std::out_of_range);
  EXPECT_THROW(generic.genericEnsureAt(collections::untyped(p2), 2), std::out_of_range);
  // Position 1 would suit a new element, which makes the sequence longer. This port is held
  // already, so the size stays 1 and there is no slot 1 to swap with.
  EXPECT_THROW(generic.genericEnsureAt(collections::untyped(p1), 1),
               std::out_of_range);  // held: would swap past the end
  EXPECT_EQ(world.trace(), Lines{});
  EXPECT_EQ(slotNames(*ports), Lines{"p1"});
  EXPECT_EQ(generic.genericAt(0).get(), p1.get());
}

// The sequence's own positional reads check the position as the generic ones do.
TEST_F(SequenceTest, PositionalReadsPastTheEndRaise) {
  Port p1 = world.port("p1");
  ports->collectionAddElement(p1);
  // The first position past the end catches a check that is off by one; the second lies clearly
  // beyond it.
  for (std::size_t const end : {ports->size(), ports->size() + 7}) {
    SCOPED_TRACE(end);
    EXPECT_THROW(ports->resolvedAt(end), std::out_of_range);
    EXPECT_THROW(ports->resolveAtIterator(end), std::out_of_range);
    EXPECT_THROW(ports->resolveProxyInPlace(end), std::out_of_range);
    EXPECT_THROW(ports->removeAtHelper(end), std::out_of_range);
  }
  EXPECT_THROW(links->resolvedAt(0), std::out_of_range) << "an empty sequence has no position 0";
  EXPECT_EQ(ports->resolvedAt(0).get(), p1.get());
}

TEST_F(SequenceTest, GenericEnsureAtInsertsThenSwaps) {
  Junction a = world.junction("a"), e = world.junction("e"), c = world.junction("c");
  auto* unique = b->own<ConnectibleSequence>(b.get(), true, world.meta.blockLinks.get(), nullptr);
  for (auto* sequence : {unique, links})
    for (Junction const& j : {a, e, c}) sequence->collectionAddElement(Connectible(j));
  world.record();
  // The unique sequence holds e at position 1, so it trades places with a at position 0 in one
  // change. The other sequence is not unique and inserts a further e instead of moving the one it
  // has.
  unique->getGenericInterface()->genericEnsureAt(collections::untyped(e), 0);
  EXPECT_EQ(world.trace("begin"), Lines{"begin:Connectibles(b)"});
  links->getGenericInterface()->genericEnsureAt(collections::untyped(e), 0);
  EXPECT_EQ(slotNames(*unique), (Lines{"e", "a", "c"}));
  EXPECT_EQ(slotNames(*links), (Lines{"e", "a", "e", "c"}));

  auto* pair = b->own<ConnectibleSequence>(b.get(), true, world.meta.blockLinks.get(), nullptr);
  pair->collectionAddElement(Connectible(a));
  pair->collectionAddElement(Connectible(c));
  world.record();
  // Here e is new: it is inserted at 1 between a and c, then swapped with position 1, where it
  // already stands.
  pair->getGenericInterface()->genericEnsureAt(collections::untyped(e), 1);
  EXPECT_EQ(slotNames(*pair), (Lines{"a", "e", "c"}));
  EXPECT_EQ(world.trace("commit").size(), 2u);  // the insertion, then the swap that moves nothing
}

TEST_F(SequenceTest, GenericRemoveAndClear) {
  Junction j = world.junction("j"), k = world.junction("k");
  for (Junction const& x : {j, k, j}) links->collectionAddElement(Connectible(x));
  auto& generic = *links->getGenericInterface();
  // Of j, k, j the first occurrence goes, leaving k, j.
  generic.genericRemove(collections::untyped(j));
  EXPECT_EQ(slotNames(*links), (Lines{"k", "j"}));
  world.record();
  generic.genericRemove(collections::untyped(world.junction("absent")));
  EXPECT_EQ(world.trace(), Lines{});
  generic.genericClear();
  EXPECT_TRUE(links->empty());
  world.record();
  // Clearing an empty sequence still counts as a change and is fully bracketed. The basic form
  // adds just the modifying notice, the last entry of the expected trace.
  generic.genericClear();
  generic.genericBasicClear();
  EXPECT_EQ(world.trace(), (Lines{"begin:Connectibles(b)", "modifying:Connectibles(b)", "commit:Connectibles(b)",
                                  "modifying:Connectibles(b)"}));
}

}  // namespace
}  // namespace collection_tests
