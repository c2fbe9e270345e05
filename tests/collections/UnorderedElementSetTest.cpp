// The unordered element set: insertion with its checks and upkeep, the proxy map and the
// resolutions that empty it, removal, basic clear and copy, the generic interface, and the
// hash and equality of proxy ids.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestElements.h"

namespace collection_tests {
namespace {

using Lines = std::vector<std::string>;
using PortSet = UnorderedElementSet<Port>;
using ConnectibleSet = UnorderedElementSet<Connectible>;
// The message class M is part of the exception's type, so a test that expects Raised<M> tells one
// message from another without reading any text.
template <class M>
using Raised = foundation::core::except::Exception<M, std::exception, void>;

// Takes its argument by value and sorts that copy. Needed wherever names or trace lines follow the
// iteration order of an unordered container, which a test must not rely on.
Lines sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

class SetTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order: the world first, then the block made from it,
  // then the sets that take the block as owner. Moving a line up would use a member before it
  // exists.
  TestWorld world;
  Block b = world.block("b");
  // Containment with an opposite (sets from factories have none, but the element classes may give one).
  PortSet* ports = b->own<PortSet>(b.get(), world.meta.blockPorts.get(), world.meta.portBlock.get());
  // Containment without opposite.
  ConnectibleSet* ends = b->own<ConnectibleSet>(b.get(), world.meta.blockEnds.get());
  ConnectibleSet* links = b->own<ConnectibleSet>(b.get(), world.meta.blockLinks.get());

  void SetUp() override { b->addCollectionEnd(world.meta.blockEnds, ends); }

  // Makes a port and turns it into a proxy that carries the target's id, so two calls with one
  // target give two proxies with equal ids. With otherModel the proxy also names a foreign model;
  // without it the proxy counts as local.
  Port proxyFor(std::string const& name, ModelElement const& target,
                boost::optional<std::u16string> otherModel = boost::none) {
    Port proxy = world.port(name);
    world.makeProxyFor(collections::untyped(proxy), target, std::move(otherModel));
    return proxy;
  }
};

TEST_F(SetTest, InsertElementChecksThenInsertsAndLinks) {
  Port p1 = world.port("p1"), dead = world.port("dead");
  dead->destroy();
  // Starts a fresh trace, so later checks see just the lines that follow this call.
  world.record();
  // A null handle and a destroyed element are both turned away with the pair (end, false). Nothing
  // is thrown, and the empty trace shows that the check comes before any transaction begins.
  EXPECT_FALSE(ports->insertElement(Port()).second);
  EXPECT_EQ(ports->insertElement(dead).first, ports->end());
  EXPECT_EQ(world.trace(), Lines{});

  auto [position, inserted] = ports->insertElement(p1);
  EXPECT_TRUE(inserted);
  EXPECT_EQ(position->get(), p1.get());
  // The order matters: the change is announced first, then the port's end of the link is set, then
  // its container, all inside one transaction. Undo and listeners see one change for the whole
  // insertion.
  EXPECT_EQ(world.trace(),
            (Lines{"begin:PortViews(b)", "modifying:PortViews(b)", "link:inverseAddThis:BlockView(p1)",
                   "note:inverseAdd(p1,b,BlockView)", "container(p1,PortViews)", "commit:PortViews(b)"}));
  world.record();
  // A duplicate yields the position of the element already held. The lookup comes before the
  // transaction, so not even an empty change is recorded.
  auto again = ports->insertElement(p1);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(again.first->get(), p1.get());
  EXPECT_EQ(world.trace(), Lines{});

  // An element of another model is an error, not a quiet refusal like the null and dead handles
  // above.
  EXPECT_THROW(ports->insertElement(world.foreignPort("foreign")), CrossModelReferenceError);
  Junction j = world.junction("j");
  ends->insertElement(Connectible(j));
  EXPECT_EQ(j->container(), b.get());
  // This set is no containment, so inserting into it must leave the container that the insertion
  // into ends has set.
  links->insertElement(Connectible(j));
  EXPECT_EQ(j->container(), b.get());
}

TEST_F(SetTest, ProxiesWaitInTheProxyMap) {
  Port target = world.port("target");
  Port proxy = proxyFor("proxy", collections::untyped(target));
  Port twin = proxyFor("twin", collections::untyped(target));  // the same id
  EXPECT_EQ(ports->getProxyMap(), nullptr);
  world.record();
  // The generic add looks at whether the element is a proxy and sends it to the proxy map instead
  // of the set. The map is made on the first such call, which is why it was null above.
  ports->getGenericInterface()->genericAdd(collections::untyped(proxy));
  ports->getGenericInterface()->genericAdd(collections::untyped(twin));
  EXPECT_EQ(world.trace("commit").size(), 2u);  // the second add still commits
  ASSERT_NE(ports->getProxyMap(), nullptr);
  EXPECT_EQ(ports->getProxyMap()->size(), 1u);
  // Entries are keyed by proxy id, and the first one wins: twin has the same id as proxy, so it is
  // not stored and does not replace it.
  EXPECT_EQ(ports->getProxyMap()->begin()->second.get(), proxy.get());
  // Pending proxies are not members. They count neither for empty() nor for the generic size and
  // lookup, and since they are not linked, no link line appears in the trace.
  EXPECT_TRUE(ports->empty());
  EXPECT_EQ(ports->getGenericInterface()->genericSize(), 0u);
  EXPECT_FALSE(ports->getGenericInterface()->genericContains(collections::untyped(proxy)));
  EXPECT_EQ(world.trace("link"), Lines{});

  Port p1 = world.port("p1");
  ports->insertElement(p1);
  // The names are compared unsorted: with one element and one proxy the order is fixed, as
  // elements are listed before pending proxies.
  EXPECT_EQ(namesOf(ports->getAllValuesAndProxies()), (Lines{"p1", "proxy"}));
  EXPECT_EQ(namesOf(ports->getAllValues()), Lines{"p1"});
}

TEST_F(SetTest, CrossModelRestrictionRefusesForeignProxies) {
  // A proxy is refused when both hold: the property refuses cross-model proxies and the proxy
  // names another model. The four rows are the whole truth table.
  struct Case {
    bool refuses;
    bool foreign;
    bool accepted;
  } const cases[] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};
  int n = 0;
  for (Case const& c : cases) {
    // Each case gets a property of its own, with a UUID derived from n, so the flag set for one
    // case cannot reach the next. The counter is advanced further down, so the first case uses
    // restricted0, proxy0 and t0 together.
    meta::Property property = meta::Property::create(world.meta.model, nameBasedUuid("restricted" + std::to_string(n)),
                                                     u"Restricted", VALUE_MANY, false);
    property->setRefusesCrossModelProxies(c.refuses);
    PortSet set(b.get(), property.get());
    std::string const suffix = std::to_string(n++);
    Port proxy = proxyFor("proxy" + suffix, collections::untyped(world.port("t" + suffix)),
                          c.foreign ? boost::optional<std::u16string>(u"elsewhere") : boost::none);
    world.record();
    if (c.accepted) {
      set.basicAddWithProxy(collections::untyped(proxy));
      EXPECT_EQ(set.getProxyMap()->size(), 1u);
    } else {
      // The refusal comes before the map is made and before any transaction, so a throw leaves the
      // set exactly as it was: still no map, and no trace.
      EXPECT_THROW(set.basicAddWithProxy(collections::untyped(proxy)),
                   Raised<vx0::messages::CannotCreateCrossModelAssociation>);
      EXPECT_EQ(set.getProxyMap(), nullptr);
      EXPECT_EQ(world.trace(), Lines{});
    }
  }
}

TEST_F(SetTest, GenericRemoveAndClear) {
  Port p1 = world.port("p1"), p2 = world.port("p2");
  Port proxy = proxyFor("proxy", collections::untyped(world.port("target")));
  auto& generic = *ports->getGenericInterface();
  for (Port const& p : {p1, p2, proxy}) generic.genericAdd(collections::untyped(p));

  world.record();
  // The generic removal of an element that is not held does nothing at all, unlike basicRemove,
  // which records a change even then.
  generic.genericRemove(collections::untyped(world.port("absent")));
  EXPECT_EQ(world.trace(), Lines{});
  // The map is emptied but stays allocated, so the pointer is still valid here. A proxy was not
  // linked when it was added, so its removal has no inverse end to notify.
  generic.genericRemove(collections::untyped(proxy));
  EXPECT_TRUE(ports->getProxyMap()->empty());
  EXPECT_EQ(world.trace("note"), Lines{});
  // Removing a real member undoes what insertion did: the inverse end is told and the container is
  // cleared.
  generic.genericRemove(collections::untyped(p1));
  EXPECT_EQ(world.trace("note"), Lines{"note:inverseRemove(p1,b,BlockView)"});
  EXPECT_EQ(p1->container(), nullptr);

  Port p3 = world.port("p3");
  generic.genericAdd(collections::untyped(p3));
  generic.genericAdd(collections::untyped(proxy));
  world.record();
  generic.genericClear();
  // Every element is unlinked before any leaves; the proxies are dropped afterwards, silently.
  Lines const trace = world.trace();
  // With p2 and p3 held, that is 2 + 2 * 3 + 1 = 9 lines. The pending proxy is dropped as well but
  // adds none, so a tenth line would mean it had been treated as a member.
  ASSERT_EQ(trace.size(), 9u);  // begin, modifying, three lines per element, commit
  EXPECT_EQ(trace.front(), "begin:PortViews(b)");
  EXPECT_EQ(trace.back(), "commit:PortViews(b)");
  EXPECT_EQ(sorted(world.trace("note")),
            (Lines{"note:inverseRemove(p2,b,BlockView)", "note:inverseRemove(p3,b,BlockView)"}));
  EXPECT_TRUE(ports->empty());
  ASSERT_NE(ports->getProxyMap(), nullptr);
  EXPECT_TRUE(ports->getProxyMap()->empty());

  world.record();
  // Clearing an empty set still opens a transaction and announces a change; there is no early
  // return as there is for removing an absent element.
  generic.genericClear();
  EXPECT_EQ(world.trace(), (Lines{"begin:PortViews(b)", "modifying:PortViews(b)", "commit:PortViews(b)"}));

  // Containment without opposite: containers cleared.
  Junction j = world.junction("j");
  ends->insertElement(Connectible(j));
  ends->getGenericInterface()->genericClear();
  EXPECT_EQ(j->container(), nullptr);
}

TEST_F(SetTest, BasicOperationsChangeOnlyTheSet) {
  Port p1 = world.port("p1");
  Port proxy = proxyFor("proxy", collections::untyped(world.port("target")));
  ports->insertElement(p1);
  ports->basicAddWithProxy(collections::untyped(proxy));
  world.record();
  ports->basicRemove(collections::untyped(world.port("absent")));  // still one change
  // basicRemove looks among the elements only. To take a pending entry out, use genericRemove or
  // removeProxy.
  ports->basicRemove(collections::untyped(proxy));                 // the map is not searched
  EXPECT_EQ(world.trace("commit").size(), 2u);
  EXPECT_EQ(ports->getProxyMap()->size(), 1u);

  world.record();
  ports->basicAdd(collections::untyped(p1));  // present: still one change, no link
  ports->basicClear();
  ports->basicAdd(ModelElement());  // nothing to insert, no change
  // The first three lines come from basicAdd, which opens its own transaction. The fourth comes
  // from basicClear, which announces the change but opens none. The null add contributes nothing.
  EXPECT_EQ(world.trace(),
            (Lines{"begin:PortViews(b)", "modifying:PortViews(b)", "commit:PortViews(b)", "modifying:PortViews(b)"}));
  EXPECT_TRUE(ports->empty());
  EXPECT_EQ(namesOf(ports->getAllValuesAndProxies()), Lines{"proxy"});
  // basicClear takes the elements out without unlinking them, so p1 still names b as its
  // container. The proxy map is left alone too.
  EXPECT_EQ(p1->container(), b.get());
}

TEST_F(SetTest, BasicCopyValuesReplacesTheProxyMapAfterTheCommit) {
  Port p1 = world.port("p1");
  Port proxy = proxyFor("proxy", collections::untyped(world.port("target")));
  // The sets here have neither owner nor opposite, so filling them leaves the elements' links and
  // containers out of the picture.
  PortSet source(nullptr, world.meta.blockPorts.get());
  source.basicAdd(collections::untyped(p1));
  source.basicAddWithProxy(collections::untyped(proxy));

  PortSet copy(nullptr, world.meta.blockPorts.get());
  copy.basicCopyValues(source);
  EXPECT_EQ(namesOf(copy.getAllValuesAndProxies()), (Lines{"p1", "proxy"}));
  source.removeProxy(proxy);
  EXPECT_EQ(copy.getProxyMap()->size(), 1u);  // independent maps

  // A copy that emptied the target before reading the source would lose everything here, so
  // copying a set onto itself has to keep both elements and proxies.
  copy.copyContents(copy);  // from itself: kept
  EXPECT_EQ(namesOf(copy.getAllValuesAndProxies()), (Lines{"p1", "proxy"}));

  PortSet withoutMap(nullptr, world.meta.blockPorts.get());
  // The proxy map is replaced, not merged: a source without a map leaves the target without one,
  // where removals would leave an empty map behind.
  copy.basicCopyValues(withoutMap);
  EXPECT_EQ(copy.getProxyMap(), nullptr);
  EXPECT_TRUE(copy.empty());

  ElementSequence<Port> sequence(nullptr, false, world.meta.blockPorts.get(), nullptr);
  // The source has to be a set of the same element type. A sequence of ports fails on the kind of
  // collection, and a set of Connectible fails on the element type.
  EXPECT_THROW(copy.copyContents(sequence), FrameworkError);
  EXPECT_THROW(copy.basicCopyValues(*links), FrameworkError);
}

TEST_F(SetTest, ResolutionsMoveEntriesIntoTheSet) {
  Port target = world.port("target"), held = world.port("held");
  Port proxy = proxyFor("proxy", collections::untyped(target));
  Port heldProxy = proxyFor("heldProxy", collections::untyped(held));
  ports->basicAddWithProxy(collections::untyped(proxy));
  ports->basicAddWithProxy(collections::untyped(heldProxy));
  ports->basicAdd(collections::untyped(held));

  world.record();
  // The entry is found by the id of the element passed in, so callers need not know the proxy
  // itself. The second argument makes no difference for a set: 99 works below although one element
  // is held.
  ports->replaceProxy(collections::untyped(world.port("unknown")), 7);  // no entry under its id
  ports->replaceProxy(collections::untyped(held), 0);                   // held already: entry stays
  EXPECT_EQ(world.trace(), Lines{});
  ports->replaceProxy(collections::untyped(target), 99);
  // The element is linked and contained as in an insertion, but there are no begin, modifying or
  // commit lines: resolving a proxy is not recorded as a change to the model.
  EXPECT_EQ(world.trace(), (Lines{"link:inverseAddThis:BlockView(target)", "note:inverseAdd(target,b,BlockView)",
                                  "container(target,PortViews)"}));
  EXPECT_EQ(sorted(namesOf(ports->getAllValuesAndProxies())), (Lines{"held", "heldProxy", "target"}));

  // basicContainsProxyTo: true once (the element takes the proxy's place), then false.
  Port other = world.port("other");
  Port otherProxy = proxyFor("otherProxy", collections::untyped(other));
  links->basicAddWithProxy(collections::untyped(otherProxy));
  EXPECT_TRUE(links->basicContainsProxyTo(collections::untyped(other)));
  // The answer is about pending entries, not membership. The first call moved other into the set
  // and dropped its entry, so the second returns false although other is now held. Calling this
  // has a side effect.
  EXPECT_FALSE(links->basicContainsProxyTo(collections::untyped(other)));
  EXPECT_EQ(namesOf(links->getAllValuesAndProxies()), Lines{"other"});
}

TEST_F(SetTest, ResolveAllAndResolveLocal) {
  Port local = world.port("local"), foreign = world.port("foreign"), wrong = world.port("wrong");
  Port localProxy = proxyFor("localProxy", collections::untyped(local));
  Port foreignProxy = proxyFor("foreignProxy", collections::untyped(foreign), std::u16string(u"elsewhere"));
  Port wrongProxy = proxyFor("wrongProxy", collections::untyped(wrong));
  // Makes this proxy resolve to a block, which is no Connectible, so the resolved element cannot
  // enter the set.
  world.resolveProxyTo(collections::untyped(wrongProxy), collections::untyped(world.block("notAPort")));
  for (Port const& p : {localProxy, foreignProxy, wrongProxy}) links->basicAddWithProxy(collections::untyped(p));

  ConnectibleSet detached(nullptr, world.meta.blockLinks.get());
  detached.basicCopyValues(*links);
  // The copy has the same three pending entries as links, so it is the null owner alone that keeps
  // them from being resolved.
  detached.resolveAll();  // no owner: nothing
  EXPECT_TRUE(detached.empty());

  world.record();
  // Takes just the proxies that name no other model. The foreign one waits for resolveAll, and the
  // trace stays empty through both calls.
  links->resolveLocal();
  EXPECT_EQ(sorted(namesOf(links->getAllValues())), Lines{"local"});
  links->resolveAll();
  EXPECT_EQ(sorted(namesOf(links->getAllValues())), (Lines{"foreign", "local"}));
  EXPECT_EQ(namesOf(links->getAllValuesAndProxies()).back(), "wrongProxy");  // a wrong class stays pending
  EXPECT_EQ(world.trace(), Lines{});

  // With an opposite end, only elements that refer back to the owner are taken.
  Port mutual = world.port("mutual"), stranger = world.port("stranger");
  // Sets the port's end of the link before the resolution runs. The stranger gets no such link, so
  // its entry stays in the map while mutual moves into the set.
  mutual->inverseAdd(collections::untyped(b), world.meta.portLoose);
  auto* loose = b->own<PortSet>(b.get(), world.meta.blockLoose.get(), world.meta.portLoose.get());
  loose->basicAddWithProxy(collections::untyped(proxyFor("mutualProxy", collections::untyped(mutual))));
  loose->basicAddWithProxy(collections::untyped(proxyFor("strangerProxy", collections::untyped(stranger))));
  loose->resolveAll();
  EXPECT_EQ(namesOf(loose->getAllValues()), Lines{"mutual"});
  EXPECT_EQ(loose->getProxyMap()->size(), 1u);
}

// A set whose insertions change its proxy map, as a resolution that loads more elements might.
class ReentrantSet : public ConnectibleSet {
 public:
  using ConnectibleSet::ConnectibleSet;
  // std::exchange empties each field as it is read, so the map changes on the first insertion
  // alone. The base class then does the real insertion, with the map already altered under the
  // running loop.
  bool basicInsertResolved(Connectible const& element) override {
    if (Connectible victim = std::exchange(dropOnInsert, Connectible())) removeProxy(victim);
    if (Connectible extra = std::exchange(addOnInsert, Connectible())) addProxy(extra);
    return ConnectibleSet::basicInsertResolved(element);
  }
  // A null handle means that there is nothing to do; the test fills both just before it starts the
  // resolution.
  Connectible dropOnInsert, addOnInsert;
};

TEST_F(SetTest, ResolutionLoopsSurviveAMapThatChangesUnderThem) {
  auto* set = b->own<ReentrantSet>(b.get(), world.meta.blockLinks.get());
  std::vector<Port> targets, proxies;
  for (int i = 0; i < 6; ++i) {
    targets.push_back(world.port("t" + std::to_string(i)));
    proxies.push_back(proxyFor("x" + std::to_string(i), collections::untyped(targets.back())));
    set->basicAddWithProxy(collections::untyped(proxies.back()));
  }
  Port late = proxyFor("late", collections::untyped(world.port("lateTarget")));
  // The first insertion removes another pending entry and adds a new one.
  auto const first = set->getProxyMap()->begin()->second;
  // Picks a victim other than the map's first entry: if that is x0, x1 is dropped, otherwise x0.
  set->dropOnInsert = Connectible(proxies[first.get() == proxies[0].get() ? 1 : 0].get());
  set->addOnInsert = Connectible(late.get());
  set->resolveAll();
  // Six entries were pending and one was dropped before its turn, which leaves five. The late
  // proxy, added during the loop, is not resolved by this call, so elements and proxies together
  // come to 5 + 1 = 6.
  EXPECT_EQ(set->size(), 5u);  // every entry still there when its turn came
  EXPECT_EQ(namesOf(set->getAllValuesAndProxies()).size(), 6u);
}

TEST_F(SetTest, GenericInterfaceTypeTests) {
  auto& generic = *ports->getGenericInterface();
  EXPECT_FALSE(generic.isSequenceInterface());
  EXPECT_FALSE(generic.isMapInterface());
  EXPECT_FALSE(generic.isMultimapInterface());
  ModelElement const block = collections::untyped(world.block("g"));
  // Caught by hand instead of with EXPECT_THROW because the message's arguments are checked too:
  // first the class that was given, then the class the set wants.
  try {
    generic.genericAdd(block);
    ADD_FAILURE() << "a block was admitted";
  } catch (Raised<vx0::messages::CannotAddIncompatibleTypes> const& error) {
    EXPECT_EQ(error.GetBaseMsgIDObj().arguments,
              (std::vector<resource_core::MessageArgument>{std::u16string(u"dravik.lang.view.BlockView"),
                                                           std::u16string(u"dravik.lang.view.PortView")}));
  }
  EXPECT_THROW(generic.genericRemove(block), Raised<vx0::messages::CannotAddIncompatibleTypes>);
  // Asking for an element of the wrong class is a plain no, while adding or removing one raises.
  // Null handles are ignored by both add and remove.
  EXPECT_FALSE(generic.genericContains(block));
  generic.genericAdd(ModelElement());
  generic.genericRemove(ModelElement());
  EXPECT_TRUE(ports->empty());

  // A set has no positions, so the index 1000 is ignored and the port is simply added. Ports and
  // junctions may share this set because both are Connectibles.
  links->getGenericInterface()->genericEnsureAt(collections::untyped(world.port("sub1")), 1000);
  links->getGenericInterface()->genericAdd(collections::untyped(world.junction("sub2")));
  EXPECT_EQ(links->getGenericInterface()->genericSize(), 2u);
  EXPECT_EQ(links->getCollectionType(), meta::Type(world.meta.connectible));
}

TEST_F(SetTest, DestroyingTheSetUnlinksNothing) {
  Port p1 = world.port("p1");
  // Held by a unique_ptr instead of being given to the block, so that the test can end the set's
  // life while its owner and element live on.
  auto set = std::make_unique<PortSet>(b.get(), world.meta.blockPorts.get(), world.meta.portBlock.get());
  set->insertElement(p1);
  set->basicAddWithProxy(collections::untyped(proxyFor("proxy", collections::untyped(world.port("target")))));
  world.record();
  // The destructor frees the set and its map without touching the model: p1 keeps its container,
  // and no removal is announced.
  set.reset();
  EXPECT_EQ(world.trace(), Lines{});
  EXPECT_EQ(p1->container(), b.get());
}

TEST(ProxyIdTest, HashAndEquality) {
  struct Case {
    std::u16string first, second;
    // Fixed expected values: a change to the hash function, even one that still spreads well,
    // fails here.
    std::uint64_t hash;
  } const cases[] = {
      {u"", u"", 0xaf95d5f81f973b6aULL},
      {u"abc", u"", 0x07c28e389626b90dULL},
      {u"abc", u"xy", 0x8f69a0e9dab3f164ULL},
      {u"model-1", u"a1b2", 0x502976b6d6a647ceULL},
  };
  for (Case const& c : cases) EXPECT_EQ(ProxyIdHash::hash(ProxyId(ElementId{c.first, c.second})), c.hash);
  ProxyId const local(ElementId{u"a", u"b"});
  ProxyId const foreign(ElementId{u"a", u"b"}, std::u16string(u"m"));
  // The model name takes part in equality but not in the hash. Equal ids still hash alike, as a
  // hash table requires; ids that differ just in the model share a hash and are told apart by
  // operator==.
  EXPECT_EQ(ProxyIdHash::hash(local), ProxyIdHash::hash(foreign));
  EXPECT_FALSE(local == foreign);
  EXPECT_TRUE(foreign == ProxyId(ElementId{u"a", u"b"}, std::u16string(u"m")));
  EXPECT_FALSE(foreign == ProxyId(ElementId{u"a", u"b"}, std::u16string(u"n")));
}

}  // namespace
}  // namespace collection_tests
