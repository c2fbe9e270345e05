// Collections handed to a script outlive what happens to their element meanwhile: the element's
// creation undone and then dropped from the redo stack by a new change, or rolled back with its
// transaction. For every collection property of every class, the kept host object releases its
// element reference safely, and while kept it still reads, as the dead element's collection with
// the contents from before the element's changes; the element's own host object refuses reads.
#include "tests/scripting/ScriptingTestSupport.h"

#include "elements/SegmentView.h"
#include "platform/vx0/OwnedCollection.h"
#include "scripting/internal/ElementWrappers.h"
#include "scripting/internal/HostNames.h"

namespace scripting_test {
namespace {

using dravik::lang::view::qi::PropertyEntry;
using dravik::lang::view::qi::PropertyKind;

// How the creation of the collection's element is taken back for good before the script is done
// with the collection.
enum class TakenBack { UndoneThenDropped, RolledBack };

vx::zero::AbstractOwnedCollection const* collectionOf(Var const& object) {
  return static_cast<vx::zero::AbstractOwnedCollection const*>(object.query(object.className()));
}

TEST_F(ScriptingTest, AKeptCollectionOutlivesTheCreationOfItsElementTakenBack) {
  Var const model = modelObject();
  for (TakenBack how : {TakenBack::UndoneThenDropped, TakenBack::RolledBack}) {
    // Whether the script keeps the element's object too and reads through both before letting go.
    for (bool const reads : {false, true}) {
      for (PropertyEntry const& entry : dravik::lang::view::qi::propertyTable()) {
        if (entry.kind != PropertyKind::Collection && entry.kind != PropertyKind::PrimitiveCollection) continue;
        SCOPED_TRACE(qi::hostNameOf(entry.owner()) + "." + entry.name +
                     (how == TakenBack::RolledBack ? ", rolled back" : ", undone then dropped") +
                     (reads ? ", read" : ""));
        Var self;
        Var kept;
        vx::zero::ModelElementImpl* owner = nullptr;
        {
          vx::zero::Transaction transaction = m_model->beginTransaction(false);
          self = script::construct(qi::hostNameOf(entry.owner()), {model.get()});
          kept = script::get(self, entry.name);
          ASSERT_NE(collectionOf(kept), nullptr);
          owner = collectionOf(kept)->getOwner();
          ASSERT_EQ(owner, elementOf(self));
          if (auto* segmentView = dynamic_cast<dravik::lang::view::SegmentViewImpl*>(owner))
            segmentView->getWaypointsMutable()->push_back({1, 2});
          if (!reads) self = Var();  // only the collection's binding holds the element now
          if (how == TakenBack::UndoneThenDropped) transaction.commit(boost::none);
        }
        if (how == TakenBack::UndoneThenDropped) {
          m_model->undo();
          Var const another = script::construct("dravik.lang.view.style.Style", {model.get()});
          ASSERT_FALSE(m_model->canRedo());
        }
        ASSERT_FALSE(owner->isAlive());

        if (reads) {
          vx::zero::AbstractOwnedCollection const* collection = collectionOf(kept);
          ASSERT_NE(collection, nullptr);
          EXPECT_EQ(collection->getOwner(), owner);
          EXPECT_TRUE(collection->empty());
          EXPECT_EQ(collection->size(), 0u);
          EXPECT_EQ(raisedId([&] { script::get(self, entry.name); }), "zelt/InvalidSelf");
          self = Var();
        }
        int const count = owner->refCount();
        kept = Var();
        EXPECT_EQ(owner->refCount(), count - 1) << "the binding gave its element reference back";
        m_model->clearUndoHistory();
      }
    }
  }
}

}  // namespace
}  // namespace scripting_test
