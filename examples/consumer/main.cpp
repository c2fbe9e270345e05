// A program of a host project built against the view library: it builds a tiny diagram through
// the element classes (a graph view holding two block views, the first with two port views),
// turns a block view, undoes and redoes the turn, destroys the diagram, and prints what it reads
// back after each step, so that a run can be compared with expected.txt beside this file.
#include <iostream>

#include "elements/BlockView.h"
#include "elements/GraphView.h"
#include "elements/PortView.h"

namespace view = dravik::lang::view;
using vx::zero::ElementImpl;

int main() {
  vx::zero::Model const model = vx::zero::Model::create();
  view::GraphView graph;
  {
    vx::zero::Transaction transaction = model->beginTransaction(false);
    graph = view::GraphView::create(model, ElementImpl::generateNewUuid());
    for (int i = 0; i < 2; ++i) {
      view::BlockView const block = view::BlockView::create(model, ElementImpl::generateNewUuid());
      block->setRect({{100.0 * i, 0}, {80, 40}});
      graph->getBlockViewsMutable()->collectionAddElement(block);
    }
    for (int side = 0; side < 2; ++side) {
      view::PortView const port = view::PortView::create(model, ElementImpl::generateNewUuid());
      port->setLocation({80.0 * side, 20});
      graph->getBlockViews()->contents()[0]->getPortViewsMutable()->collectionAddElement(port);
    }
    transaction.commit();
  }
  view::BlockView const first = graph->getBlockViews()->contents()[0];
  view::BlockView const second = graph->getBlockViews()->contents()[1];
  view::PortView const port = first->getPortViews()->contents()[1];
  std::cout << "block views: " << graph->getBlockViews()->size() << "\n"
            << "port views of the first: " << first->getPortViews()->size() << "\n"
            << "second port at x: " << port->getLocation().X
            << ", held by the first: " << (port->getBlockView() == first ? "yes" : "no") << "\n"
            << "second block at x: " << second->getRect().Location.X << "\n";

  second->setRotation(90);
  std::cout << "turned: " << second->getRotation() << "\n";
  model->undo();
  std::cout << "undone: " << second->getRotation() << "\n";
  model->redo();
  std::cout << "redone: " << second->getRotation() << "\n";

  {
    vx::zero::Transaction transaction = model->beginTransaction(false);
    graph->destroy();
    transaction.commit();
  }
  std::cout << "alive after destroying the graph view: " << model->liveElementCount() << "\n";
  return 0;
}
