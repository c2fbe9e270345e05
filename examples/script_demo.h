// The demo's diagram as a script builds it: only through the host's objects (constructors,
// createInto methods, property sets with value objects), after the library was loaded and
// initialised as a host does; then read back through properties and printed as an indented tree.
// A property is printed as a subtree when its class has a createInto method for it (a
// containment), as a reference label otherwise. Header-only, so that tests can check the tree.
#pragma once

#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qi/Qi.h"
#include "platform/syntax/syntax.h"
#include "platform/vx0/PrimitiveCollection.h"
#include "platform/vx0/ReferenceCollection.h"
#include "platform/zelt/Script.h"

namespace script_demo {

namespace script = zelt::script;
using script::Var;

inline std::string const viewPackage = "dravik.lang.view.";

// --- building ------------------------------------------------------------------------------

inline Var point(double x, double y) {
  Var p = script::construct("dravik.lang.view.geometry.Point2D", {});
  script::set(p, "X", script::number(x));
  script::set(p, "Y", script::number(y));
  return p;
}

inline Var rect(double x, double y, double width, double height) {
  Var size = script::construct("dravik.lang.view.geometry.Size", {});
  script::set(size, "Width", script::number(width));
  script::set(size, "Height", script::number(height));
  Var r = script::construct("dravik.lang.view.geometry.Rect2D", {});
  script::set(r, "Location", point(x, y));
  script::set(r, "Size", size);
  return r;
}

inline Var color(double red, double green, double blue, double alpha) {
  Var c = script::construct("dravik.lang.view.style.Color", {});
  script::set(c, "Red", script::number(red));
  script::set(c, "Green", script::number(green));
  script::set(c, "Blue", script::number(blue));
  script::set(c, "Alpha", script::number(alpha));
  return c;
}

// The syntax elements the views show come from the host session, as objects of their own classes.
template <class S>
Var syntaxObject(vx::zero::Model const& model, char const* className) {
  return Var(vx::zero::qi::bindElement(S::create(model, {}).get(), className));
}

inline Var first(script::CallResult result) { return std::move(result.outputs.at(0)); }

// Every object the script made that the tree is read from: the graph view and the segment ends
// that no containment of the host holds.
struct ScriptDiagram {
  Var graphView;
  std::vector<Var> segmentEnds;
};

// The graph view of the earlier demo: three block views (rectangle, block, a style with a
// foreground colour, two port views each), two network views, one wiring block 0 to blocks 1 and
// 2 through a junction, the other leaving block 2 at a terminator.
inline ScriptDiagram buildByScript(vx::zero::Model const& model) {
  for (char const* name : {"Block", "Graph", "Network", "Port"})
    vx::zero::qi::registerElementHostClass(std::string("dravik.lang.syntax.") + name, "vx.zero.ModelElement");
  Var const modelObject(vx::zero::qi::bindModel(model));
  ScriptDiagram diagram;
  diagram.graphView = script::construct(viewPackage + "GraphView", {modelObject.get()});
  script::set(diagram.graphView, "Graph", syntaxObject<dravik::lang::syntax::Graph>(model, "dravik.lang.syntax.Graph"));

  std::vector<Var> ports;
  for (int i = 0; i < 3; ++i) {
    Var const blockView = first(script::call(diagram.graphView, "createIntoBlockViews"));
    script::set(blockView, "Rect", rect(120.0 * i, 40.0, 80.0, 60.0));
    script::set(blockView, "Block", syntaxObject<dravik::lang::syntax::Block>(model, "dravik.lang.syntax.Block"));
    Var const style = first(script::call(blockView, "createIntoStyle"));
    script::set(style, "Foreground", color(0.1 * i, 0.2, 0.6, 1.0));
    for (int side = 0; side < 2; ++side) {
      Var port = first(script::call(blockView, "createIntoPortViews"));
      script::set(port, "Location", point(120.0 * i + 80.0 * side, 70.0));
      script::set(port, "Port", syntaxObject<dravik::lang::syntax::Port>(model, "dravik.lang.syntax.Port"));
      ports.push_back(std::move(port));
    }
  }

  std::vector<Var> networks;
  for (int n = 0; n < 2; ++n) {
    networks.push_back(first(script::call(diagram.graphView, "createIntoNetworkViews")));
    script::set(networks.back(), "Network",
                syntaxObject<dravik::lang::syntax::Network>(model, "dravik.lang.syntax.Network"));
  }
  // A segment starts at its first bend point, given in its init structure; the ports it joins
  // name it.
  auto segment = [&](Var const& network, double x, double y, std::vector<Var const*> const& ends) {
    Var const bend = point(x, y);
    Var const init = script::structure({{"Waypoints", bend.get()}});
    Var s = first(script::call(network, "createIntoSegmentViews", {init.get()}));
    for (Var const* end : ends) script::set(*end, "SegmentView", s);
    return s;
  };
  Var junction = script::construct(viewPackage + "JunctionView", {modelObject.get()});
  script::set(junction, "Location", point(160, 110));
  segment(networks[0], 80, 70, {&ports[1]});
  segment(networks[0], 160, 110, {&ports[2]});
  segment(networks[0], 160, 110, {&ports[4]});

  Var terminator = script::construct(viewPackage + "TerminatorView", {modelObject.get()});
  script::set(terminator, "Location", point(400, 70));
  segment(networks[1], 320, 70, {&ports[5], &terminator});
  diagram.segmentEnds.push_back(std::move(junction));
  diagram.segmentEnds.push_back(std::move(terminator));
  return diagram;
}

// --- reading back --------------------------------------------------------------------------

// Names the elements it meets in order of first sight ("BlockView #3"), so that references can
// be told apart from the subtrees they name.
class TreePrinter {
 public:
  explicit TreePrinter(std::ostream& out) : m_out(out) {}

  void print(Var const& object, int depth = 0) {
    std::string const indent(2 * depth, ' ');
    m_out << indent << label(object) << "\n";
    std::vector<std::string> classes;
    for (std::string cls = object.className(); script::findMethod(cls, "StaticMetaClass"); cls = superclassOf(cls))
      classes.insert(classes.begin(), cls);
    for (std::string const& cls : classes)
      for (auto* property : zelt::COSClass::find(zelt::internal::makeInterned(cls))->members().properties())
        printProperty(object, cls, property->getName(), property->getGetter()->getTypeName(), depth + 1);
  }

 private:
  static std::string superclassOf(std::string const& cls) {
    zelt::COSClass* found = zelt::COSClass::find(zelt::internal::makeInterned(cls));
    return found ? found->superclassName() : std::string();
  }

  std::string label(Var const& object) {
    auto const* element = object.query("vx.zero.ModelElement");
    if (element == nullptr) return "-";
    auto [it, added] = m_numbers.emplace(element, m_numbers.size() + 1);
    std::string cls = object.className();
    cls = cls.substr(cls.rfind('.') + 1);
    return cls + " #" + std::to_string(it->second);
  }

  static std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }

  // A value object by its own properties, nested values in parentheses.
  static std::string valueText(Var const& value) {
    if (value.count() == 0) return "-";
    std::string text = "(";
    bool firstField = true;
    for (auto* property :
         zelt::COSClass::find(zelt::internal::makeInterned(value.className()))->members().properties()) {
      Var const field = script::get(value, property->getName());
      std::string const type = property->getGetter()->getTypeName();
      text += (firstField ? "" : ", ") + std::string(property->getName()) + " " +
              (type == "double scalar" ? number(field.number()) : valueText(field));
      firstField = false;
    }
    return text + ")";
  }

  void printProperty(Var const& object, std::string const& cls, std::string const& name, std::string const& type,
                     int depth) {
    std::string const indent(2 * depth, ' ');
    bool const contained = script::findMethod(cls, "createInto" + name) != nullptr;
    Var const value = script::get(object, name);
    if (type == "logical scalar") {
      m_out << indent << name << " = " << (value.logical() ? "true" : "false") << "\n";
    } else if (type == "double scalar") {
      m_out << indent << name << " = " << number(value.number()) << "\n";
    } else if (type == "vx.zero.Set") {
      auto const* collection = static_cast<vx::zero::ReferenceCollection const*>(value.query(value.className()));
      if (collection == nullptr || collection->size() == 0) return;
      m_out << indent << name << ":\n";
      for (vx::zero::ModelElement const& item : collection->getAllValues()) {
        Var const itemObject(vx::zero::qi::bindElement(item.get(), item->getMetaClass()->getQualifiedNameNarrow()));
        if (contained)
          print(itemObject, depth + 1);
        else
          m_out << indent << "  " << label(itemObject) << "\n";
      }
    } else if (type == "vx.zero.PrimitiveSet") {
      auto const* collection =
          static_cast<vx::zero::AbstractPrimitiveCollection const*>(value.query(value.className()));
      if (collection == nullptr || collection->size() == 0) return;
      auto* marshaler = vx::zero::qi::TypeMarshalerRegistrar::find(collection->getCollectionType());
      Var const items(marshaler->fromCollection(*collection));
      // The first item as a value object, then how many follow.
      Var const firstItem = script::objects({&items});
      m_out << indent << name << ": " << valueText(firstItem);
      if (items.count() > 1) m_out << " and " << items.count() - 1 << " more";
      m_out << "\n";
    } else if (value.query("vx.zero.ModelElement") != nullptr) {
      if (contained) {
        m_out << indent << name << ":\n";
        print(value, depth + 1);
      } else {
        m_out << indent << name << " = " << label(value) << "\n";
      }
    } else if (value.count() != 0) {
      m_out << indent << name << " = " << valueText(value) << "\n";
    }
  }

  std::ostream& m_out;
  std::map<void const*, std::size_t> m_numbers;
};

inline void runScriptDemo(std::ostream& out) {
  vx::zero::Model const model = vx::zero::Model::create();
  ScriptDiagram const diagram = buildByScript(model);
  TreePrinter printer(out);
  out << "Diagram built by a script through the host:\n";
  printer.print(diagram.graphView);
  out << "Segment ends (no host method places them in their network view):\n";
  for (Var const& end : diagram.segmentEnds) printer.print(end, 1);
}

}  // namespace script_demo
