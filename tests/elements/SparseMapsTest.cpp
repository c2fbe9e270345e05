// The process-wide maps of BlockView's sparse values: entries only for values that differ from
// the default, none outliving its element, safe for threads working on different models and
// still in use while the process exits.
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

using Impl = view::BlockViewImpl;

class SparseMaps : public ElementFixture {};

TEST_F(SparseMaps, HoldOnlyValuesThatDifferFromTheDefault) {
  view::BlockView bv = blockView("bv");
  Impl const* key = bv.get();
  EXPECT_FALSE(bv->getMirror());
  EXPECT_EQ(bv->getRotation(), 0.0);
  EXPECT_FALSE(Impl::sparse_Mirror.contains(key));
  EXPECT_FALSE(Impl::sparse_Rotation.contains(key));

  bv->setMirror(true);
  bv->setRotation(90.0);
  EXPECT_EQ(Impl::sparse_Mirror.find(key), true);
  EXPECT_EQ(Impl::sparse_Rotation.find(key), 90.0);

  bv->setMirror(false);
  bv->setRotation(-0.0);  // equal to the default: the entry goes
  EXPECT_FALSE(Impl::sparse_Mirror.contains(key));
  EXPECT_FALSE(Impl::sparse_Rotation.contains(key));
  EXPECT_FALSE(bv->getMirror());

  bv->setRotation(std::numeric_limits<double>::quiet_NaN());
  ASSERT_TRUE(Impl::sparse_Rotation.contains(key));
  EXPECT_TRUE(std::isnan(*Impl::sparse_Rotation.find(key)));
}

TEST_F(SparseMaps, NoEntryOutlivesItsElement) {
  std::size_t const mirrors = Impl::sparse_Mirror.size();
  std::size_t const rotations = Impl::sparse_Rotation.size();
  {
    // Never announced: the handle holds the only reference.
    view::BlockView loose(new Impl(model, ElementImpl::generateNewUuid()));
    loose->setMirror(true);
    loose->setRotation(45.0);
    EXPECT_EQ(Impl::sparse_Mirror.size(), mirrors + 1);
  }
  EXPECT_EQ(Impl::sparse_Mirror.size(), mirrors);
  EXPECT_EQ(Impl::sparse_Rotation.size(), rotations);
  {
    // Held by its model until the model goes.
    Model scratch = Model::create();
    view::BlockView held = view::BlockView::create(scratch, ElementImpl::generateNewUuid());
    held->setRotation(12.0);
    held->destroy();
    EXPECT_EQ(Impl::sparse_Rotation.size(), rotations + 1) << "a destroyed element is still allocated";
  }
  EXPECT_EQ(Impl::sparse_Rotation.size(), rotations);
}

TEST_F(SparseMaps, ThreadsOnDifferentModelsShareThemSafely) {
  std::size_t const before = Impl::sparse_Rotation.size();
  auto work = [](int seed) {
    Model own = Model::create();
    std::vector<view::BlockView> views;
    for (int i = 0; i < 300; ++i) {
      views.push_back(view::BlockView::create(own, ElementImpl::generateNewUuid()));
      views.back()->setRotation(seed + i);
      views.back()->setMirror(i % 2 == 0);
    }
    for (std::size_t i = 0; i < views.size(); i += 2) views[i]->setRotation(0.0);
    for (std::size_t i = 0; i < views.size(); ++i) {
      bool const expected = i % 2 == 0;
      if (views[i]->getMirror() != expected) ADD_FAILURE() << "a value of another element was read";
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t <= 4; ++t) threads.emplace_back(work, t * 1000);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Impl::sparse_Rotation.size(), before) << "every model is gone, and its entries with it";
}

// The table behind the maps against a std::map, through growth and removals in random order,
// for keys as close as neighbouring bytes and as far apart as pages: every entry stays found,
// every removed one stays gone, and a removal hands out the value it held.
TEST(SparseMapTable, KeepsEveryEntryReachableThroughGrowthAndRemovals) {
  for (std::size_t const stride : {std::size_t{1}, std::size_t{16}, std::size_t{4096}}) {
    SCOPED_TRACE(stride);
    std::vector<char> area(stride * 3000);
    auto const key = [&](std::size_t i) { return static_cast<char const*>(area.data() + i * stride); };
    view::elements::PointerKeyedTable<char const*, std::unique_ptr<int>> table;
    std::map<char const*, int> expected;
    std::mt19937 random(static_cast<unsigned>(stride));
    for (int step = 0; step < 20000; ++step) {
      std::size_t const i = random() % 3000;
      if (random() % 3 != 0) {
        auto [held, inserted] = table.emplace(key(i), std::make_unique<int>(step));
        ASSERT_EQ(inserted, expected.emplace(key(i), step).second);
        ASSERT_EQ(**held, expected.at(key(i)));
      } else {
        std::optional<std::unique_ptr<int>> taken = table.take(key(i));
        auto const found = expected.find(key(i));
        ASSERT_EQ(taken.has_value(), found != expected.end());
        if (taken) {
          ASSERT_EQ(**taken, found->second);
        }
        if (found != expected.end()) expected.erase(found);
      }
    }
    EXPECT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < 3000; ++i) {
      auto const found = expected.find(key(i));
      std::unique_ptr<int> const* held = table.find(key(i));
      ASSERT_EQ(held != nullptr, found != expected.end()) << i;
      if (held) {
        EXPECT_EQ(**held, found->second);
      }
    }
  }
  view::elements::PointerKeyedTable<char const*, double> empty;
  EXPECT_EQ(empty.find(nullptr), nullptr) << "a null key names no free slot";
  EXPECT_THROW(empty.emplace(nullptr, 1.0), std::invalid_argument);
  EXPECT_EQ(empty.size(), 0u);
}

// The maps are not torn down at exit: an element of a model that a static holds is still read,
// edited and released while the process exits, after main's statics are gone, and its entries
// go with it.
struct BlockViewHeldUntilExit {
  std::size_t const mirrorsBefore = Impl::sparse_Mirror.size();
  std::size_t const rotationsBefore = Impl::sparse_Rotation.size();
  Model model = Model::create();
  view::BlockView bv = view::BlockView::create(model, ElementImpl::generateNewUuid());

  ~BlockViewHeldUntilExit() {
    bool const reads = bv->getMirror() && bv->getRotation() == 7.0;
    bv->setRotation(8.0);
    bool const edits = bv->getRotation() == 8.0;
    bv = view::BlockView();
    model = Model();
    bool const released =
        Impl::sparse_Mirror.size() == mirrorsBefore && Impl::sparse_Rotation.size() == rotationsBefore;
    std::_Exit(reads && edits && released ? 0 : 1);
  }
};

TEST_F(SparseMaps, ElementsReleasedWhileTheProcessExitsKeepTheirValuesToTheEnd) {
  EXPECT_EXIT(
      {
        static BlockViewHeldUntilExit held;
        held.bv->setMirror(true);
        held.bv->setRotation(7.0);
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace elements_test
