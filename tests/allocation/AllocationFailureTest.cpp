// Allocation failure at every allocation of one edit (a block view with a style and four port
// views created in one transaction, with changes to an existing block view), of its rollback,
// and of its undo and redo: the model is left as it was before the failing call, and nothing
// leaks (the allocator that fails is in CountdownAllocator.h).
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>
#include <boost/uuid/uuid_io.hpp>

#include "CountdownAllocator.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementOperations.h"
#include "metamodel/MetaPackageDravik_lang_view.h"

namespace {

using namespace vx::zero;
namespace view = dravik::lang::view;
namespace geometry = dravik::lang::view::geometry;

// Everything a reader can see of the model's view elements, one line per live element.
std::string describe(Model const& model) {
  std::ostringstream out;
  auto const id = [](ModelElementImpl const* element) {
    return element ? boost::uuids::to_string(element->getUuid()).substr(0, 8) : std::string("-");
  };
  for (ModelElement const& element : model->getElements()) {
    out << id(element.get()) << " in " << id(element->container());
    if (auto const* bv = dynamic_cast<view::BlockViewImpl const*>(element.get())) {
      auto const& r = bv->getRect();
      out << " rect " << r.Location.X << "," << r.Location.Y << "," << r.Size.Width << "," << r.Size.Height
          << " rotation " << bv->getRotation() << " style " << id(bv->getStyle().get()) << " ports";
      for (view::PortView const& pv : bv->getPortViews()->contents()) out << " " << id(pv.get());
    } else if (auto const* pv = dynamic_cast<view::PortViewImpl const*>(element.get())) {
      out << " block view " << id(pv->getBlockView().get());
    }
    out << "\n";
  }
  return out.str();
}

struct Scene {
  Model model = Model::create();
  view::BlockView existing;
  std::vector<view::PortView> existingPorts;

  Scene() {
    Transaction transaction = model->beginTransaction(false);
    existing = view::elements::createElement<view::BlockView>(model, ElementImpl::generateNewUuid());
    existing->setRotation(30);
    for (int i = 0; i < 2; ++i) {
      existingPorts.push_back(view::elements::createElement<view::PortView>(model, ElementImpl::generateNewUuid()));
      existingPorts.back()->setBlockView(existing);
    }
    transaction.commit();
    model->clearUndoHistory();
  }

  // The edit: a new block view with a style and four port views (one of them taken from the
  // existing block view), and changes of the existing one.
  void edit() {
    auto const bv = view::elements::createElement<view::BlockView>(model, ElementImpl::generateNewUuid());
    bv->setRect(geometry::Rect2D{{1, 2}, {3, 4}});
    bv->setStyle(view::elements::createElement<view::style::Style>(model, ElementImpl::generateNewUuid()));
    for (int i = 0; i < 3; ++i)
      view::elements::createElement<view::PortView>(model, ElementImpl::generateNewUuid())->setBlockView(bv);
    bv->getPortViewsMutable()->collectionAddElement(existingPorts[0]);
    existing->setRect(geometry::Rect2D{{5, 5}, {1, 1}});
    existing->setRotation(0);
  }
  // `withFunctionRecord`: the transaction also records a change of its own kind, so that its
  // replays copy every element's state instead of exchanging it.
  void committedEdit(bool withFunctionRecord = false) {
    Transaction transaction = model->beginTransaction(false);
    edit();
    if (withFunctionRecord) model->recordChange(makeFunctionRecord([] {}, [] {}));
    transaction.commit();
  }
};

// Runs `scenario(k)` for k = 1, 2, ... until the armed failure is no longer reached, and checks
// that every run leaves nothing allocated once its model is gone. Returns the number of failing
// allocations that were reached.
template <class Scenario>
long forEveryAllocation(Scenario&& scenario) {
  for (bool withFunctionRecord : {false, true}) {
    Scene warmUp;
    warmUp.committedEdit(withFunctionRecord);
    warmUp.model->undo();
    warmUp.model->redo();
  }
  return failEachAllocationInTurn(scenario, "scenario");
}

// The framework's free lists keep the blocks that pooled objects give back, for the next objects
// of their size, until trim gives them to the heap.
TEST(PooledBlocks, AreKeptForReuseUntilTrimmed) {
  struct Pooled : PooledAllocation {
    char payload[48] = {};
  };
  pooled::trim();
  long const outstanding = g_outstanding.load();
  {
    std::vector<std::unique_ptr<Pooled>> made;
    for (int i = 0; i < 100; ++i) made.push_back(std::make_unique<Pooled>());
  }
  EXPECT_GE(g_outstanding.load(), outstanding);
  pooled::trim();
  EXPECT_EQ(g_outstanding.load(), outstanding) << "every block went back to the heap";
}

TEST(AllocationFailure, CreationInOneTransactionLeavesTheModelAsItWas) {
  long const reached = forEveryAllocation([](long k) {
    Scene scene;
    std::string const before = describe(scene.model);
    std::size_t const live = scene.model->liveElementCount();
    failAllocation(k);
    try {
      scene.committedEdit();
    } catch (std::bad_alloc const&) {
      failAllocation(0);
      EXPECT_EQ(describe(scene.model), before);
      EXPECT_EQ(scene.model->liveElementCount(), live);
      EXPECT_FALSE(scene.model->canUndo());
      return true;
    }
    bool const reached = !failureLeft();
    failAllocation(0);
    return reached;
  });
  EXPECT_GT(reached, 10) << "the edit allocates";
}

TEST(AllocationFailure, RollbackTakesEveryChangeBack) {
  forEveryAllocation([](long k) {
    Scene scene;
    std::string const before = describe(scene.model);
    {
      Transaction transaction = scene.model->beginTransaction(false);
      scene.edit();
      failAllocation(k);
    }  // rolled back
    bool const reached = !failureLeft();
    failAllocation(0);
    EXPECT_EQ(describe(scene.model), before);
    return reached;
  });
}

TEST(AllocationFailure, UndoAndRedoEitherCompleteOrChangeNothing) {
  for (bool copying : {false, true})
    for (bool undoing : {true, false}) {
      SCOPED_TRACE(std::string(undoing ? "undo" : "redo") + (copying ? ", copying" : ", exchanging"));
      long const reached = forEveryAllocation([undoing, copying](long k) {
        Scene scene;
        std::string const initial = describe(scene.model);
        scene.committedEdit(copying);
        std::string const edited = describe(scene.model);
        if (!undoing) scene.model->undo();
        std::string const start = undoing ? edited : initial;
        std::string const goal = undoing ? initial : edited;
        std::size_t const rotations = view::BlockViewImpl::sparse_Rotation.size();
        failAllocation(k);
        try {
          undoing ? scene.model->undo() : scene.model->redo();
        } catch (std::bad_alloc const&) {
          failAllocation(0);
          EXPECT_EQ(describe(scene.model), start);
          EXPECT_EQ(view::BlockViewImpl::sparse_Rotation.size(), rotations) << "an entry made for the replay stays";
          EXPECT_EQ(scene.model->undoDepth(), undoing ? 1u : 0u) << "the entry stays on its stack";
          undoing ? scene.model->undo() : scene.model->redo();
          EXPECT_EQ(describe(scene.model), goal) << "and replays afterwards";
          return true;
        }
        bool const reached = !failureLeft();
        failAllocation(0);
        EXPECT_EQ(describe(scene.model), goal);
        return reached;
      });
      if (undoing)
        EXPECT_GT(reached, 0) << "the replay allocates";
      else
        EXPECT_EQ(reached, 0) << "a redo right after the undo trades or refills the kept state and allocates nothing";
    }
}

}  // namespace
