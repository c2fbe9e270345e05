// The demo's diagram: a small view model built through the element classes (builders, createInto
// members, setters and collection adds), edited, one edit undone and redone, and the model
// printed as an indented tree read back reflectively: each element's class and UUID, then every
// property that has a value, found by index through the element's meta properties. Header-only,
// so that tests can check the tree in-process.
#pragma once

#include <boost/uuid/uuid_io.hpp>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "elements/ElementClasses.h"
#include "metamodel/MetaPackageDravik_lang_view.h"
#include "platform/vx0/vx0.h"

namespace view_demo {

namespace view = dravik::lang::view;
namespace syntax = dravik::lang::syntax;
namespace geometry = dravik::lang::view::geometry;
using vx::zero::Model;
using vx::zero::ModelElement;
using vx::zero::Value;
using vx::zero::ValueMeta;
using Tag = vx::zero::ModelElementImpl::ReflectionPrivateTag;

// --- building ------------------------------------------------------------------------------

inline Value elementValue(ModelElement const& element) {
  return view::elements::makeElementValue(vx::zero::meta::Property(), element);
}
template <class T>
Value dataValue(vx::zero::meta::DataType const& type, T const& item) {
  return view::values::makeSingleValue(vx::zero::meta::Type(type), item);
}

// The diagram after it was built: the graph view and what the edits below work on.
struct Diagram {
  view::GraphView graphView;
  std::vector<view::BlockView> blockViews;
  std::vector<view::NetworkView> networkViews;
  std::size_t syntaxElements = 0;  // the syntax elements the views show
};

// A graph view of three block views (each with a style and two port views, made by one builder
// whose properties are given by meta property) and two network views (made by createInto, with
// segments that carry waypoints, a junction and a terminator), wired to the ports. One
// transaction, so that one undo takes it all back.
inline Diagram buildDiagram(Model const& model) {
  auto& pkg = *MetaPackageDravik_lang_view::getInstance();
  Diagram diagram;
  vx::zero::Transaction transaction = model->beginTransaction(false);

  syntax::Graph const graph = syntax::Graph::create(model, {});
  view::GraphView::Builder graphBuilder(model);
  graphBuilder.setOrAdd(pkg.property_GraphView_Graph, elementValue(graph));
  diagram.graphView = view::GraphView(dynamic_cast<view::GraphViewImpl*>(graphBuilder.create({}).get()));

  std::vector<view::PortView> ports;
  for (int i = 0; i < 3; ++i) {
    view::BlockView::Builder builder(model);
    builder.setOrAdd(pkg.property_BlockView_Rect,
                     dataValue(pkg.datatype_Rect2D, geometry::Rect2D{{120.0 * i, 40.0}, {80.0, 60.0}}));
    builder.setOrAdd(pkg.property_BlockView_Block, elementValue(syntax::Block::create(model, {})));
    std::unique_ptr<vx::zero::ModelElement::Builder> styleBuilder = std::make_unique<view::style::Style::Builder>();
    styleBuilder->setOrAdd(pkg.property_Style_Foreground,
                           dataValue(pkg.datatype_Color, view::style::Color{0.1 * i, 0.2, 0.6, 1.0}));
    builder.setOrAdd(pkg.property_BlockView_Style, styleBuilder);
    for (int side = 0; side < 2; ++side) {
      std::unique_ptr<vx::zero::ModelElement::Builder> port = std::make_unique<view::PortView::Builder>();
      port->setOrAdd(pkg.property_Connectible_Location,
                     dataValue(pkg.datatype_Point2D, geometry::Point2D{120.0 * i + 80.0 * side, 70.0}));
      port->setOrAdd(pkg.property_PortView_Port, elementValue(syntax::Port::create(model, {})));
      builder.setOrAdd(pkg.property_BlockView_PortViews, port);
    }
    view::BlockView const bv = diagram.graphView->createIntoBlockViews(builder, {});
    for (view::PortView const& pv : bv->getPortViews()->contents()) ports.push_back(pv);
    diagram.blockViews.push_back(bv);
  }

  // Network 0 wires the output of block 0 to the inputs of blocks 1 and 2 through a junction;
  // network 1 leaves the output of block 2 at a terminator.
  for (int n = 0; n < 2; ++n) {
    view::NetworkView::Builder builder(model);
    builder.setOrAdd(pkg.property_NetworkView_Network, elementValue(syntax::Network::create(model, {})));
    diagram.networkViews.push_back(diagram.graphView->createIntoNetworkViews(builder, {}));
  }
  auto segment = [&](view::NetworkView const& nv, std::vector<geometry::Point2D> const& points,
                     std::vector<view::Connectible> const& ends) {
    view::SegmentView::Builder builder(model);
    for (geometry::Point2D const& p : points)
      builder.setOrAdd(pkg.property_SegmentView_Waypoints, dataValue(pkg.datatype_Point2D, p));
    for (view::Connectible const& end : ends)
      builder.setOrAdd(pkg.property_SegmentView_Connectibles, elementValue(end));
    view::SegmentView const s = nv->createIntoSegmentViews(builder, {});
    for (view::Connectible const& end : ends)
      if (auto* pv = dynamic_cast<view::PortViewImpl*>(end.get())) pv->setSegmentView(s);
    return s;
  };
  view::NetworkView const& wire = diagram.networkViews[0];
  view::JunctionView::Builder junctionBuilder(model);
  junctionBuilder.setOrAdd(pkg.property_Connectible_Location,
                           dataValue(pkg.datatype_Point2D, geometry::Point2D{160, 110}));
  view::JunctionView const junction(
      dynamic_cast<view::JunctionViewImpl*>(wire->createIntoSegmentEndViews(junctionBuilder, {}).get()));
  view::SegmentView const trunk = segment(wire, {{80, 70}, {80, 110}, {160, 110}}, {ports[1], junction});
  view::SegmentView const left = segment(wire, {{160, 110}, {120, 110}, {120, 70}}, {junction, ports[2]});
  view::SegmentView const right = segment(wire, {{160, 110}, {240, 110}, {240, 70}}, {junction, ports[4]});
  for (view::SegmentView const& s : {trunk, left, right}) junction->getSegmentViewsMutable()->collectionAddElement(s);

  view::NetworkView const& loose = diagram.networkViews[1];
  view::TerminatorView const end = view::TerminatorView::create(model, vx::zero::ElementImpl::generateNewUuid());
  end->setLocation({400, 70});
  loose->getSegmentEndViewsMutable()->collectionAddElement(end);
  end->setSegmentView(segment(loose, {{320, 70}, {360, 70}, {400, 70}}, {ports[5], end}));

  diagram.syntaxElements = 1 + 3 * (1 + 2) + 2;  // the graph, the blocks with their ports, the networks
  transaction.commit();
  return diagram;
}

// --- printing ------------------------------------------------------------------------------

// "dravik.lang.view.BlockView 1b4e28ba-2fa1-11d2-883f-0016d3cca427".
inline std::string elementLabel(ModelElement const& element) {
  if (!element) return "-";
  std::string label =
      element->getMetaClass()->getQualifiedNameNarrow() + " " + boost::uuids::to_string(element->getUuid());
  if (!element->isAlive()) label += " (destroyed)";
  return label;
}

// A datatype value through the registered serializer, field by field; a primitive as itself.
inline std::string valueText(Value const& value) {
  if (value.kind == ValueMeta::KIND_EMPTY || !value.type) return "-";
  vx::zero::meta::Type const& type = value.type;
  if (type == view::values::realType()) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value.getValue<double>());
    return text;
  }
  if (type == view::values::booleanType()) return value.getValue<bool>() ? "true" : "false";
  auto const* structured = dynamic_cast<vx::zero::meta::StructuredTypeImpl const*>(type.get());
  auto* serializer = vx::zero::meta::PropertySerializerRegistry::getInstance()->getDatatypeSerializer(type);
  if (structured == nullptr || serializer == nullptr) return "?";
  std::string text = "(";
  bool first = true;
  for (vx::zero::meta::Property const& field : structured->getOwnedProperties()) {
    text += (first ? "" : ", ") + field->getNameNarrow() + " " + valueText(serializer->getPropertyValue(value, field));
    first = false;
  }
  return text + ")";
}

// The element and, indented below it, every property with a value: contained elements as
// subtrees, referenced elements by label, values as text.
inline void printTree(ModelElement const& element, std::ostream& out, int depth = 0) {
  std::string const indent(2 * depth, ' ');
  out << indent << elementLabel(element) << "\n";
  for (std::uint64_t index = 1;; ++index) {
    vx::zero::meta::Property const property = element->getPropertyByIndex(index);
    if (!property) break;
    if (!element->hasPropertyValue(property, Tag::PUBLIC_ACCESS)) continue;
    std::string const name = indent + "  " + property->getNameNarrow();
    Value const value = element->getPropertyValue(property, Tag::PUBLIC_ACCESS);
    bool const ofElements = dynamic_cast<vx::zero::meta::ClassImpl const*>(property->getType().get()) != nullptr;
    if (value.kind == ValueMeta::KIND_SEQUENCE || value.kind == ValueMeta::KIND_SET) {
      auto* collection = static_cast<vx::zero::AbstractOwnedCollection*>(value.payload);
      if (auto* elements = dynamic_cast<vx::zero::ReferenceCollection*>(collection)) {
        out << name << ":\n";
        for (ModelElement const& item : elements->getAllValues()) {
          if (property->isComposite())
            printTree(item, out, depth + 2);
          else
            out << indent << "    " << elementLabel(item) << "\n";
        }
      } else if (auto* items = dynamic_cast<vx::zero::AbstractPrimitiveCollection*>(collection)) {
        out << name << ":";
        for (Value const& item : items->getAllValues()) out << " " << valueText(item);
        out << "\n";
      }
    } else if (ofElements) {
      ModelElement const referent = value.getValue<ModelElement>();
      if (property->isComposite() && referent) {
        out << name << ":\n";
        printTree(referent, out, depth + 2);
      } else {
        out << name << " = " << elementLabel(referent) << "\n";
      }
    } else {
      out << name << " = " << valueText(value) << "\n";
    }
  }
}

inline std::string treeText(ModelElement const& element) {
  std::ostringstream out;
  printTree(element, out);
  return out.str();
}

// Builds the diagram, edits it (a block view turned, a bend point added, a segment end moved),
// undoes and redoes the last edit, and prints what the model holds after each step.
inline void runDiagramDemo(std::ostream& out) {
  Model const model = Model::create();
  Diagram const diagram = buildDiagram(model);
  ModelElement const root(diagram.graphView.get());
  out << "Diagram as built:\n" << treeText(root);

  diagram.blockViews[1]->setRotation(90);
  view::SegmentView const segment = diagram.networkViews[1]->getSegmentViews()->contents()[0];
  {
    vx::zero::Transaction transaction = model->beginTransaction(false);
    segment->getWaypointsMutable()->push_back({400, 90});
    dynamic_cast<view::TerminatorViewImpl*>(diagram.networkViews[1]->getSegmentEndViews()->contents()[0].get())
        ->setLocation({400, 90});
    transaction.commit();
  }
  std::string const edited = treeText(root);
  out << "\nEdited (block view 2 turned by 90, the terminator moved down with a new bend point):\n" << edited;
  model->undo();
  out << "\nThe last edit undone:\n" << treeText(root);
  model->redo();
  std::string const redone = treeText(root);
  out << "\nRedone (" << (redone == edited ? "the same as edited" : "DIFFERS from edited") << "):\n" << redone;

  // Destroying the graph view takes the whole diagram with it.
  {
    vx::zero::Transaction transaction = model->beginTransaction(false);
    diagram.graphView->destroy();
    transaction.commit();
  }
  out << "\nThe graph view destroyed: " << model->liveElementCount() - diagram.syntaxElements
      << " view elements left alive, beside the " << diagram.syntaxElements << " syntax elements shown\n";
}

}  // namespace view_demo
