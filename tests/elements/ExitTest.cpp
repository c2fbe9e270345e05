// The library at exit: an exit handler registered before the library's first use, and the
// destructor of a static made before it, run after every static that the library made lazily is
// gone. Both must still box and read values, look up serializers, build query terms and edit a
// model. And worker threads that still build and edit elements while main returns find every
// process-wide object of the library intact.
#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>
#include <unistd.h>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

void say(char const* text) { (void)!write(2, text, std::char_traits<char>::length(text)); }

// Every use of the library that builds a lazy static on its first call.
bool useTheLibrary() {
  MetaPackageDravik_lang_view const& pkg = *MetaPackageDravik_lang_view::getInstance();
  geometry::Point2D const point{3, 4};
  Value const box = view::values::makeSingleValue(meta::Type(pkg.datatype_Point2D), point);
  if (!(box.getValue<geometry::Point2D>() == point)) return false;
  auto* serializer = meta::PropertySerializerRegistry::getInstance()->getDatatypeSerializer(pkg.datatype_Point2D);
  if (serializer == nullptr) return false;
  if (serializer->getPropertyValue(box, pkg.property_Point2D_Y).getValue<double>() != 4.0) return false;
  if (!(view::BlockView::rotation().getProperty() == pkg.property_BlockView_Rotation)) return false;
  vx::zero::Model model = vx::zero::Model::create();
  vx::zero::Transaction transaction = model->beginTransaction(false);
  view::BlockView bv = view::BlockView::create(model, vx::zero::ElementImpl::generateNewUuid());
  bv->setRotation(30.0);
  bv->setRect(geometry::Rect2D{point, {1, 1}});
  transaction.commit(boost::none);
  return bv->getRotation() == 30.0 && bv->getRect().Location == point;
}

void atExit() { say(useTheLibrary() ? "handler ok;" : "handler failed;"); }

struct UsesTheLibraryWhenDestroyed {
  ~UsesTheLibraryWhenDestroyed() { say(useTheLibrary() ? "static ok;" : "static failed;"); }
};

TEST(ExitDeathTest, ExitHandlersAndDestructorsOfStaticsCanUseTheLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static UsesTheLibraryWhenDestroyed const early;
        std::atexit(atExit);
        (void)early;
        say(useTheLibrary() ? "" : "main failed;");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "handler ok;static ok;");
}

// One worker's endless round on a model of its own: creations, setters of every kind, reflective
// reads and sets (which box values with the framework's primitive types), containment that is
// made and undone (the container and feature are cleared), waypoints, commit, undo and redo.
// `rounds` counts the finished rounds; any error ends the process with a failing code.
[[noreturn]] void editForever(std::atomic<int>& rounds) {
  try {
    MetaPackageDravik_lang_view const& pkg = *MetaPackageDravik_lang_view::getInstance();
    for (double step = 0;; ++step) {
      vx::zero::Model model = vx::zero::Model::create();
      {
        vx::zero::Transaction transaction = model->beginTransaction(false);
        view::GraphView gv = view::GraphView::create(model, vx::zero::ElementImpl::generateNewUuid());
        view::BlockView bv = view::BlockView::create(model, vx::zero::ElementImpl::generateNewUuid());
        bv->setRotation(step);
        bv->setMirror(true);
        bv->setRect(geometry::Rect2D{{step, 1}, {2, 3}});
        for (meta::Property const& property :
             {pkg.property_BlockView_Mirror, pkg.property_BlockView_Rotation, pkg.property_BlockView_Rect})
          bv->setPropertyValue(property, bv->getPropertyValue(property, Tag::PUBLIC_ACCESS), Tag::PUBLIC_ACCESS);
        gv->getBlockViewsMutable()->collectionAddElement(bv);
        gv->getBlockViewsMutable()->removeAtHelper(0);
        gv->getBlockViewsMutable()->collectionAddElement(bv);
        view::SegmentView sv = view::SegmentView::create(model, vx::zero::ElementImpl::generateNewUuid());
        sv->getWaypointsMutable()->push_back({step, step});
        (void)sv->getPropertyValue(pkg.property_SegmentView_Waypoints, Tag::PUBLIC_ACCESS);
        transaction.commit(boost::none);
      }
      model->undo();
      model->redo();
      rounds.fetch_add(1, std::memory_order_release);
    }
  } catch (std::exception const& raised) {
    say("worker failed: ");
    say(raised.what());
  } catch (...) {
    say("worker failed;");
  }
  std::_Exit(3);
}

// Exit with the workers at work: main returns once every worker has finished a round (so that
// every lazy static of the element paths is made) and is in its next one; the static objects
// are then destroyed while the workers go on, until the process ends.
TEST(ExitDeathTest, WorkersStillEditingWhenMainReturnsFindTheLibraryIntact) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr int kWorkers = 4;
        static std::atomic<int> rounds[kWorkers] = {};  // trivially destroyed: read until the end
        for (auto& counted : rounds) std::thread(editForever, std::ref(counted)).detach();
        for (auto& counted : rounds)
          while (counted.load(std::memory_order_acquire) < 2) std::this_thread::yield();
        say("workers running;");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "workers running;");
}

}  // namespace
}  // namespace elements_test
