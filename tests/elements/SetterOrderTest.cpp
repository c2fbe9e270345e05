// The steps of a public change, per property kind, as the model's event log shows them: proxy
// guard, unchanged test, model or circular-containment check, transaction, notice, store, commit.
#include <cmath>
#include <limits>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

// Unequal to itself, so a setter that compares by value sees a change each time, even when the
// same NaN is stored already.
double const NaN = std::numeric_limits<double>::quiet_NaN();

// The elements a case works on, made fresh for each case.
struct World {
  // Lets the captureless lambdas of the case tables reach the fixture, for instance to make
  // another foreign element.
  ElementFixture* fixture;
  view::BlockView bv, other;
  view::PortView pv;
  view::style::Style st, st2;
  // foreignB lives in otherModel, for the cases that must be refused as cross-model; the other
  // elements belong to the fixture's model.
  syntax::Block b, foreignB;
};

// One row of a table: prepare, act, and compare the whole event log. Rows that expect no message
// leave out the last member, which defaults to "".
struct SetterCase {
  char const* name;
  std::function<void(World&)> arrange;  // before recording
  std::function<void(World&)> act;
  // The complete trace in order, with no filter on the kind, so an extra event fails the case just
  // as a missing one does.
  std::vector<std::string> expected;
  std::string raised = "";  // the key of the message the act raises, or ""
};

class SetterOrder : public ElementFixture {
 protected:
  // The initializers follow the order of World's members. The quoted names are the ones the
  // expected traces use.
  World world() {
    return World{this,        blockView("bv"), blockView("other"), portView("pv"),
                 style("st"), style("st2"),    block("b"),         block("foreign", otherModel)};
  }

  // Runs each row on a new World, so no row sees the values or links that an earlier one left.
  void run(std::vector<SetterCase> const& cases) {
    for (SetterCase const& c : cases) {
      SCOPED_TRACE(c.name);
      World w = world();
      // Done before record(), so the events of the preparation stay out of the trace.
      if (c.arrange) c.arrange(w);
      record();
      EXPECT_EQ(raisedKey([&] { c.act(w); }), c.raised);
      EXPECT_EQ(trace(), c.expected);
      // Also checked for the rows that raise: a refused change must not leave a transaction open.
      EXPECT_FALSE(model->isInTransaction());
    }
  }
};

// The trace of a plain value or reference change. changeOf("bv", 7) gives begin, modifying(bv,7),
// commit, where the number is the property's index.
std::vector<std::string> const changeOf(std::string const& element, int index) {
  return {"begin", "modifying(" + element + "," + std::to_string(index) + ")", "commit"};
}
std::vector<std::string> const nothing{};

// A setter given an equal value logs nothing at all, not even an empty transaction. Equality is
// that of floating point, so -0.0 matches the default 0.0, while NaN matches nothing.
TEST_F(SetterOrder, ValuesNotifyOnlyWhatChanges) {
  auto const color = view::style::Color{1, 0, 0, 1};
  run({
      {"Rect changed", {}, [](World& w) { w.bv->setRect(rect(1, 2, 3, 4)); }, changeOf("bv", 1)},
      {"Rect unchanged", [](World& w) { w.bv->setRect(rect(1, 2, 3, 4)); },
       [](World& w) { w.bv->setRect(rect(1, 2, 3, 4)); }, nothing},
      {"Rect with a NaN, set twice",
       {},
       [](World& w) {
         // Two calls give two full transactions, since the NaN in the stored rectangle makes the
         // second one look like a change.
         w.bv->setRect(rect(NaN, 0, 0, 0));
         w.bv->setRect(rect(NaN, 0, 0, 0));
       },
       {"begin", "modifying(bv,1)", "commit", "begin", "modifying(bv,1)", "commit"}},
      {"Location changed",
       {},
       [](World& w) {
         w.pv->setLocation({3, 4});
       },
       changeOf("pv", 1)},
      {"Location unchanged",
       {},
       [](World& w) {
         // A new port view is already at {0, 0}, so this is an unchanged value without any
         // preparation.
         w.pv->setLocation({0, 0});
       },
       nothing},
      {"Mirror set", {}, [](World& w) { w.bv->setMirror(true); }, changeOf("bv", 2)},
      {"Mirror at its default", {}, [](World& w) { w.bv->setMirror(false); }, nothing},
      {"Rotation -0.0 at the default 0.0", {}, [](World& w) { w.bv->setRotation(-0.0); }, nothing},
      {"Rotation NaN twice",
       {},
       [](World& w) {
         // The first call changes 0.0 to NaN; the second finds NaN unequal to NaN and is notified
         // again.
         w.bv->setRotation(NaN);
         w.bv->setRotation(NaN);
       },
       {"begin", "modifying(bv,3)", "commit", "begin", "modifying(bv,3)", "commit"}},
      {"Foreground set", {}, [color](World& w) { w.st->setForeground(color); }, changeOf("st", 1)},
      {"Foreground equal", [color](World& w) { w.st->setForeground(color); },
       [color](World& w) { w.st->setForeground(color); }, nothing},
      {"Background unset to unset", {}, [](World& w) { w.st->setBackground(boost::none); }, nothing},
      {"Background NaN against the same NaN",
       [](World& w) {
         // Unlike the equal foreground above, storing this colour beforehand doesn't make the
         // later set a no-op.
         w.st->setBackground(view::style::Color{NaN, 0, 0, 0});
       },
       [](World& w) {
         w.st->setBackground(view::style::Color{NaN, 0, 0, 0});
       },
       changeOf("st", 2)},
  });
}

TEST_F(SetterOrder, ReferencesCheckTheModelBeforeTheTransaction) {
  // The cross-model rows expect a message together with an empty trace: the check comes before
  // begin, so there is nothing to roll back. Handles are compared by element, so a second handle
  // to the same block counts as unchanged. Style is contained, not just referred to: after the
  // notice the old style is unlinked and the new one linked, all before the commit.
  run({
      {"Block changed", {}, [](World& w) { w.bv->setBlock(w.b); }, changeOf("bv", 7)},
      {"Block unchanged through another handle", [](World& w) { w.bv->setBlock(w.b); },
       [](World& w) { w.bv->setBlock(syntax::Block(w.b.get())); }, nothing},
      {"Block of another model", [](World& w) { w.bv->setBlock(w.b); }, [](World& w) { w.bv->setBlock(w.foreignB); },
       nothing, "cross-model"},
      {"Block cleared", [](World& w) { w.bv->setBlock(w.b); }, [](World& w) { w.bv->setBlock({}); }, changeOf("bv", 7)},
      {"Port of another model",
       {},
       [](World& w) { w.pv->setPort(w.fixture->make<syntax::Port>("foreignPort", w.fixture->otherModel)); },
       nothing,
       "cross-model"},
      {"Style contained",
       {},
       [](World& w) { w.bv->setStyle(w.st); },
       {"begin", "modifying(bv,4)", "link(st,setContainedByThis:Style)", "link(st,Style)", "commit"}},
      {"Style replaced: the old one leaves, the new one is contained",
       [](World& w) { w.bv->setStyle(w.st); },
       [](World& w) { w.bv->setStyle(w.st2); },
       {"begin", "modifying(bv,4)", "unlink(st)", "link(st2,setContainedByThis:Style)", "link(st2,Style)", "commit"}},
      {"Style it already contains", [](World& w) { w.bv->setStyle(w.st); }, [](World& w) { w.bv->setStyle(w.st); },
       nothing},
  });
}

// A port view's BlockView and a block view's PortViews are two ends of one link. Setting the first
// updates the second in the same transaction.
TEST_F(SetterOrder, ContainerLinksKeepBothEndsInStep) {
  // The port view's end has index 3 and the block view's has index 5. In a move, the old block
  // view's collection is notified and pv unlinked before the new link is made, so pv is at no time
  // in two PortViews lists. Setting the same block view again logs nothing.
  run({
      {"BlockView of a port view",
       {},
       [](World& w) { w.pv->setBlockView(w.bv); },
       {"begin", "modifying(pv,3)", "link(pv,PortViews)", "link(bv,inverseAddThis:PortViews)", "modifying(bv,5)",
        "collection(bv,PortViews)", "commit"}},
      {"BlockView unchanged", [](World& w) { w.pv->setBlockView(w.bv); }, [](World& w) { w.pv->setBlockView(w.bv); },
       nothing},
      {"BlockView moved to another block view: leaves the first one's PortViews",
       [](World& w) { w.pv->setBlockView(w.bv); },
       [](World& w) { w.pv->setBlockView(w.other); },
       {"begin", "modifying(pv,3)", "collection(bv,PortViews)", "unlink(pv)", "link(pv,PortViews)",
        "link(other,inverseAddThis:PortViews)", "modifying(other,5)", "collection(other,PortViews)", "commit"}},
      {"BlockView cleared: uncontained, then the link is cleared again and nobody is told",
       [](World& w) { w.pv->setBlockView(w.bv); },
       [](World& w) { w.pv->setBlockView({}); },
       {"begin", "modifying(pv,3)", "collection(bv,PortViews)", "unlink(pv)", "unlink(pv)", "commit"}},
  });
}

// The rows differ only in the call. Each must raise the same key with an empty trace, so the guard
// comes ahead of all the other steps.
TEST_F(SetterOrder, ProxiesRefuseEveryChangeBeforeAnythingElse) {
  auto const color = view::style::Color{1, 1, 1, 1};
  std::vector<SetterCase> cases;
  // Leaves arrange empty; the loop below fills in the same preparation for each row.
  auto refused = [&](char const* name, std::function<void(World&)> act) {
    cases.push_back({name, {}, std::move(act), nothing, "CannotModifyProxy"});
  };
  // Unchanged values too: the guard comes before the unchanged test.
  refused("Rect", [](World& w) { w.bv->setRect({}); });
  // False is the default, so without the guard this call would be a silent no-op.
  refused("Mirror", [](World& w) { w.bv->setMirror(false); });
  refused("Rotation", [](World& w) { w.bv->setRotation(0.0); });
  refused("Style", [](World& w) { w.bv->setStyle({}); });
  // The block is from another model, yet the key is CannotModifyProxy and not cross-model: the
  // guard precedes the model check as well.
  refused("Block", [](World& w) { w.bv->setBlock(w.foreignB); });
  refused("GraphView", [](World& w) { w.bv->setGraphView({}); });
  // Reading the collection is refused too, not only changing it.
  refused("PortViews read", [](World& w) { (void)w.bv->getPortViews(); });
  refused("PortViews mutable", [](World& w) { (void)w.bv->getPortViewsMutable(); });
  refused("disassociateIncoming", [](World& w) { w.bv->disassociateIncoming(); });
  refused("Location", [](World& w) { w.pv->setLocation({}); });
  refused("Port", [](World& w) { w.pv->setPort({}); });
  refused("SegmentView", [](World& w) { w.pv->setSegmentView({}); });
  refused("BlockView", [](World& w) { w.pv->setBlockView(w.other); });
  refused("Foreground", [color](World& w) { w.st->setForeground(color); });
  for (auto& c : cases) {
    // Makes proxies of the three elements the rows act on. Their targets are ordinary elements of
    // the same model.
    c.arrange = [this](World& w) {
      makeProxyFor(ModelElement(w.bv.get()), ModelElement(w.other.get()));
      makeProxyFor(ModelElement(w.pv.get()), ModelElement(portView("target").get()));
      makeProxyFor(ModelElement(w.st.get()), ModelElement(w.st2.get()));
    };
  }
  run(cases);
}

// The notice comes before the store: the old value the transaction keeps is the value before.
TEST_F(SetterOrder, TheNoticeTakesTheOldValueBeforeTheStore) {
  World w = world();
  // Set outside the transaction below, so each call commits on its own and these become the values
  // "before".
  w.bv->setRect(rect(1, 1, 1, 1));
  w.bv->setBlock(w.b);
  Transaction transaction = model->beginTransaction(false);
  // Four changes of different kinds in one open transaction: a value, a value still at its
  // default, a reference being cleared, and a contained element being set for the first time.
  w.bv->setRect(rect(2, 2, 2, 2));
  w.bv->setRotation(30);
  w.bv->setBlock({});
  w.bv->setStyle(w.st);
  // The storage is read before the commit, while it belongs to the open transaction.
  ModelElementImpl::Storage* storage = model->getTransactionStorage(*w.bv);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->getOldValue(pkg.property_BlockView_Rect, Tag::PUBLIC_ACCESS).getValue<geometry::Rect2D>(),
            rect(1, 1, 1, 1));
  // The default counts as an old value: 0.0, although 30 is stored by now. Had the store come
  // first, the storage would have picked up 30.
  EXPECT_EQ(storage->getOldValue(pkg.property_BlockView_Rotation, Tag::PUBLIC_ACCESS).getValue<double>(), 0.0);
  // The reference is already cleared on bv, but the storage still gives the block it had.
  EXPECT_EQ(storage->getOldValue(pkg.property_BlockView_Block, Tag::PUBLIC_ACCESS).getValue<syntax::Block>(), w.b);
  // There was no style before, so the old value is an empty handle and not st.
  EXPECT_EQ(storage->getOldValue(pkg.property_BlockView_Style, Tag::PUBLIC_ACCESS).getValue<view::style::Style>(),
            view::style::Style());
  transaction.commit();
}

}  // namespace
}  // namespace elements_test
