// The stand-in host's bindings of elements and collections: a binding is new once per live
// binding, it keeps its object alive through the host's arrays and releases it through its class,
// and it answers queries for its class and its ancestors. A collection's binding holds its owner,
// which keeps the collection allocated while the binding lives.
#include <gtest/gtest.h>

#include "elements/BlockView.h"
#include "platform/qi/Qi.h"
#include "platform/zelt/Script.h"

namespace {

using zelt::Host;
using zelt::script::Var;
using Bindings = zelt::factory::basic::BindingRegistry;

TEST(Host, ABindingIsNewOncePerLiveBindingAndHoldsOneReference) {
  vx::zero::qi::registerElementHostClass("test.Base", "");
  vx::zero::qi::registerElementHostClass("test.Derived", "test.Base");
  vx::zero::Model const model = vx::zero::Model::create();
  dravik::lang::view::BlockView const element = dravik::lang::view::BlockView::create(model, boost::uuids::uuid{});
  vx::zero::ModelElementImpl* impl = element.get();
  int const count = impl->refCount();

  Var first(vx::zero::qi::bindElement(impl, "test.Derived"));
  Var second(vx::zero::qi::bindElement(impl, "test.Derived"));
  EXPECT_EQ(first.object(), second.object());
  EXPECT_EQ(impl->refCount(), count + 1);
  EXPECT_TRUE(Bindings::isBound(impl));
  // The object answers for its class and its ancestors only.
  EXPECT_EQ(first.query("test.Derived"), impl);
  EXPECT_EQ(first.query("test.Base"), impl);
  EXPECT_EQ(first.query("test.Other"), nullptr);

  first = Var();
  EXPECT_EQ(impl->refCount(), count + 1);  // the second array still holds the object
  second = Var();
  EXPECT_EQ(impl->refCount(), count);
  EXPECT_FALSE(Bindings::isBound(impl));
  Var again(vx::zero::qi::bindElement(impl, "test.Derived"));
  EXPECT_EQ(impl->refCount(), count + 1);
}

TEST(Host, ACollectionBindingHoldsItsOwner) {
  vx::zero::Model const model = vx::zero::Model::create();
  dravik::lang::view::BlockView const element = dravik::lang::view::BlockView::create(model, boost::uuids::uuid{});
  auto const* collection = element->getPortViews();
  ASSERT_NE(collection, nullptr);
  int const count = element->refCount();
  {
    Var const bound(vx::zero::qi::bindCollection(collection, "vx.zero.Sequence"));
    Var const again(vx::zero::qi::bindCollection(collection, "vx.zero.Sequence"));
    EXPECT_EQ(bound.query("vx.zero.Sequence"), collection);
    EXPECT_EQ(element->refCount(), count + 1);
  }
  EXPECT_EQ(element->refCount(), count);
  EXPECT_EQ(Host::liveObjectCount(), 0u);
  // A null collection binds to an empty array that holds nothing.
  EXPECT_EQ(Var(vx::zero::qi::bindCollection(nullptr, "vx.zero.Sequence")).count(), 0u);
  EXPECT_EQ(Host::liveObjectCount(), 0u);
}

}  // namespace
