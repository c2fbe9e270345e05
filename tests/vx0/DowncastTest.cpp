// downcast: the fast path for types accepted before never accepts an object of another type.
#include <gtest/gtest.h>

#include "platform/vx0/Downcast.h"

namespace {

struct Base {
  virtual ~Base() = default;
};
struct Middle : Base {};
struct Leaf : Middle {};
struct Sibling : Base {};

TEST(Downcast, AcceptsWhatDynamicCastAcceptsBeforeAndAfterTheTypeWasSeen) {
  Leaf leaf;
  Middle middle;
  Sibling sibling;
  Base const& constLeaf = leaf;
  for (int round = 0; round < 3; ++round) {  // first round fills the slots, later ones use them
    EXPECT_EQ(vx::zero::downcast<Middle>(static_cast<Base*>(&leaf)), &leaf);
    EXPECT_EQ(vx::zero::downcast<Middle const>(&constLeaf), &leaf);
    EXPECT_EQ(vx::zero::downcast<Middle>(static_cast<Base*>(&middle)), &middle);
    EXPECT_EQ(vx::zero::downcast<Middle>(static_cast<Base*>(&sibling)), nullptr);
    EXPECT_EQ(vx::zero::downcast<Leaf>(static_cast<Base*>(&middle)), nullptr);
    EXPECT_EQ(vx::zero::downcast<Leaf>(static_cast<Middle*>(&leaf)), &leaf);
    EXPECT_EQ(vx::zero::downcast<Middle>(static_cast<Base*>(nullptr)), nullptr);
  }
}

}  // namespace
