// A program working through the exported class interface: block views with styles and port views
// built in one transaction, edited by property index and reflectively, undone, redone and
// destroyed; every property reached by accessor, reflectively and through builders.
#include "ElementTestSupport.h"
#include "examples/diagram_demo.h"

namespace elements_test {
namespace {

class Program : public ElementFixture {
 public:
  // The payload's C++ type is deduced from the argument, so the caller has to pass the type that
  // belongs to the meta type: 15.0 * i is a double for a Real, i % 2 == 1 a bool for a Boolean.
  template <class V>
  static Value single(meta::Type type, V value) {
    Value box{ValueMeta(std::move(type), ValueMeta::KIND_SINGLE)};
    box.setPayload(std::move(value));
    return box;
  }
  template <class H>
  static Value element(H const& handle) {
    return view::elements::makeElementValue(meta::Property(), handle);
  }

  // Everything that can be read of an element and what it contains, reflectively and by index:
  // single values as they box, collections as the state of each element they hold.
  std::vector<std::string> state(ModelElement const& e) const {
    // The walk goes down into collections and composite references and writes other references by
    // name. That is what ends it: a port view names its block view, and following that link would
    // lead back to the port view without end.
    std::vector<std::string> out;
    // Indices start at 1, and an empty handle marks the end, so no count of properties is needed
    // and inherited ones are included, such as Location at index 1 of a port view.
    for (std::uint64_t i = 1;; ++i) {
      meta::Property const property = e->getPropertyByIndex(i);
      if (!property) break;
      std::string const label = property->getNameNarrow() + "=";
      // A collection with nothing in memory is written as [] without being read, because the read
      // would create and load it. A single-valued property without a value goes on and is boxed.
      if (!e->hasPropertyValue(property, Tag::IN_MEMORY_ONLY) && property->isMany()) {
        out.push_back(label + "[]");
        continue;
      }
      Value const value = e->getPropertyValue(property, Tag::PUBLIC_ACCESS);
      if (value.kind == ValueMeta::KIND_SEQUENCE) {
        // The payload is an untyped pointer to the collection itself, so the cast is valid only
        // after the check of the kind. Each nested line gets the label in front: Port=port2
        // becomes PortViews=Port=port2.
        for (ModelElement const& item : static_cast<ReferenceCollection*>(value.payload)->getAllValues())
          for (std::string const& line : state(item)) out.push_back(label + line);
        continue;
      }
      std::string text = std::to_string(value.hash());
      // The type decides how a value is written: an element by name, because its type is a class,
      // and a data type such as a rectangle by hash. An unset colour is not of the single kind and
      // keeps its hash too.
      if (value.kind == ValueMeta::KIND_SINGLE && value.type &&
          dynamic_cast<meta::ClassImpl const*>(value.type.get())) {
        ModelElement const referent = value.getValue<ModelElement>();
        text = referent ? nameOf(referent->getUuid()) + (referent->isAlive() ? "" : "(dead)") : "-";
        // The contents are pushed before the property's own line, so Style=Foreground and
        // Style=Background stand before Style=style1 in the expected list.
        if (referent && property->isComposite())
          for (std::string const& line : state(referent)) out.push_back(label + line);
      }
      out.push_back(label + text);
    }
    return out;
  }
};

TEST_F(Program, BuildEditUndoRedoAndDestroyBlockViews) {
  std::vector<syntax::Block> blocks;
  std::vector<syntax::Port> ports;
  for (int i = 0; i < 3; ++i) blocks.push_back(block("block" + std::to_string(i)));
  for (int i = 0; i < 6; ++i) ports.push_back(make<syntax::Port>("port" + std::to_string(i)));

  // Three block views, each with a style and two port views, every builder-given property set
  // through its index, in one transaction.
  std::vector<view::BlockView> views;
  view::BlockView const probe(new view::BlockViewImpl(model, ElementImpl::generateNewUuid()));  // never announced
  // Looking up a property by index takes an instance, and no block view exists yet, so the probe
  // answers for the class.
  auto at = [&](std::uint64_t index) { return probe->getPropertyByIndex(index); };
  {
    Transaction transaction = model->beginTransaction(false);
    for (int i = 0; i < 3; ++i) {
      std::unique_ptr<ModelElement::Builder> builder = pkg.class_BlockView->instantiateBuilder(model);
      // The slots are 1 Rect, 2 Mirror, 3 Rotation, 4 Style, 5 PortViews and 7 Block. Slot 6,
      // GraphView, is not given, which is why the state shows GraphView=-.
      builder->setOrAdd(at(1), single(meta::Type(pkg.datatype_Rect2D), rect(i, i, 10, 5)));
      builder->setOrAdd(at(2), single(view::values::booleanType(), i % 2 == 1));
      builder->setOrAdd(at(3), single(view::values::realType(), 15.0 * i));
      builder->setOrAdd(at(7), element(blocks[i]));
      std::unique_ptr<ModelElement::Builder> styleBuilder = pkg.class_Style->instantiateBuilder(model);
      styleBuilder->setOrAdd(pkg.property_Style_Foreground,
                             single(meta::Type(pkg.datatype_Color), view::style::Color{0.1 * i, 0, 0, 1}));
      builder->setOrAdd(at(4), styleBuilder);
      for (int p = 0; p < 2; ++p) {
        std::unique_ptr<ModelElement::Builder> portBuilder = pkg.class_PortView->instantiateBuilder(model);
        portBuilder->setOrAdd(pkg.property_Connectible_Location,
                              single(meta::Type(pkg.datatype_Point2D), geometry::Point2D{double(p), 0}));
        // Six ports are shared out in pairs: block view 1 takes 2 * 1 + 0 = 2 and 2 * 1 + 1 = 3.
        portBuilder->setOrAdd(pkg.property_PortView_Port, element(ports[2 * i + p]));
        // Called twice for the same property, setOrAdd adds to the many-valued PortViews, whereas
        // for Style above it sets the one value.
        builder->setOrAdd(at(5), portBuilder);
      }
      // One create makes the block view with its nested style and port views. The children are
      // then fetched from the view to be named, since state identifies elements by name.
      views.push_back(as<view::BlockView>(builder->create({})));
      name(views.back().get(), "bv" + std::to_string(i));
      name(views.back()->getStyle().get(), "style" + std::to_string(i));
      for (std::size_t p = 0; p < 2; ++p)
        name(views.back()->getPortViews()->contents()[p].get(), "pv" + std::to_string(i) + std::to_string(p));
    }
    transaction.commit();
  }
  // The creation is the newest undo step at this point, so this depth marks it for the loop near
  // the end.
  std::size_t const creation = model->undoDepth();

  // Read back through the accessors.
  view::BlockView const& second = views[1];
  // second refers into views, so that vector must not grow from here on. View 1 was built with
  // rect(1, 1, 10, 5), mirrored because 1 is odd, and rotated by 15.0 * 1.
  EXPECT_EQ(second->getRect(), rect(1, 1, 10, 5));
  EXPECT_TRUE(second->getMirror());
  EXPECT_EQ(second->getRotation(), 15.0);
  EXPECT_EQ(second->getBlock(), blocks[1]);
  EXPECT_EQ(second->getStyle()->getForeground(), (view::style::Color{0.1, 0, 0, 1}));
  ASSERT_EQ(second->getPortViews()->size(), 2u);
  view::PortView const pv = second->getPortViews()->resolvedAt(1);
  EXPECT_EQ(pv->getLocation(), (geometry::Point2D{1, 0}));
  EXPECT_EQ(pv->getPort(), ports[3]);
  EXPECT_EQ(pv->getBlockView(), second);

  std::vector<std::vector<std::string>> created;
  for (auto const& bv : views) created.push_back(state(ModelElement(bv.get())));
  // The lines follow the property indices. Style and each port view are spelt out in place, and
  // PortViews has no line of its own because state moves on after the nested lines.
  EXPECT_EQ(
      created[1],
      (std::vector<std::string>{
          "Rect=" + std::to_string(second->getPropertyValue(pkg.property_BlockView_Rect, Tag::PUBLIC_ACCESS).hash()),
          "Mirror=" + std::to_string(single(view::values::booleanType(), true).hash()),
          "Rotation=" + std::to_string(single(view::values::realType(), 15.0).hash()),
          "Style=Foreground=" +
              std::to_string(single(meta::Type(pkg.datatype_Color), view::style::Color{0.1, 0, 0, 1}).hash()),
          "Style=Background=" + std::to_string(view::values::makeEmptyValue({}).hash()),
          "Style=style1",
          "PortViews=Location=" +
              std::to_string(single(meta::Type(pkg.datatype_Point2D), geometry::Point2D{0, 0}).hash()),
          "PortViews=Port=port2",
          "PortViews=BlockView=bv1",
          "PortViews=SegmentView=-",
          "PortViews=Location=" +
              std::to_string(single(meta::Type(pkg.datatype_Point2D), geometry::Point2D{1, 0}).hash()),
          "PortViews=Port=port3",
          "PortViews=BlockView=bv1",
          "PortViews=SegmentView=-",
          "GraphView=-",
          "Block=block1",
      }));

  // Edit: reflectively by index, through the setters and through createInto.
  {
    // All the edits share one transaction, including the elements made on the way, so the single
    // undo below has to take back the whole group.
    Transaction transaction = model->beginTransaction(false);
    second->setPropertyValue(second->getPropertyByIndex(1), single(meta::Type(pkg.datatype_Rect2D), rect(7, 7, 7, 7)),
                             Tag::PUBLIC_ACCESS);
    second->setPropertyValue(second->getPropertyByIndex(3), single(view::values::realType(), 0.0), Tag::PUBLIC_ACCESS);
    second->setPropertyValue(second->getPropertyByIndex(7), element(blocks[0]), Tag::PUBLIC_ACCESS);
    view::style::Style::Builder styleBuilder(model);
    // The new style takes the place of style1, whereas the new port view joins the two already
    // there and makes three.
    name(second->createIntoStyle(view::style::Style::BuilderWrapper(styleBuilder), {}).get(), "style1b");
    view::PortView::Builder portBuilder(model);
    name(second->createIntoPortViews(view::PortView::BuilderWrapper(portBuilder), {}).get(), "pv12");
    pv->setPropertyValue(pv->getPropertyByIndex(1), single(meta::Type(pkg.datatype_Point2D), geometry::Point2D{9, 9}),
                         Tag::PUBLIC_ACCESS);
    view::SegmentView segment = make<view::SegmentView>("segment");
    // Index 4 of a port view is SegmentView, which state writes by name.
    pv->setPropertyValue(pv->getPropertyByIndex(4), element(segment), Tag::PUBLIC_ACCESS);
    // This changes nothing in block view 2 itself. Its state differs because state goes down into
    // the style. Block view 0 is left alone as the control.
    views[2]->getStyle()->setBackground(view::style::Color{0, 0, 1, 1});
    transaction.commit();
  }
  std::vector<std::vector<std::string>> edited;
  for (auto const& bv : views) edited.push_back(state(ModelElement(bv.get())));
  EXPECT_NE(edited[1], created[1]);
  EXPECT_NE(edited[2], created[2]);
  EXPECT_EQ(edited[0], created[0]);
  EXPECT_EQ(second->getPortViews()->size(), 3u);
  // Rotations are kept in a sparse store keyed by element. Setting 0.0 leaves no entry there, and
  // the undo has to put the entry 15.0 back.
  EXPECT_FALSE(view::BlockViewImpl::sparse_Rotation.contains(second.get()));

  model->undo();
  for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(state(ModelElement(views[i].get())), created[i]) << i;
  EXPECT_EQ(view::BlockViewImpl::sparse_Rotation.find(second.get()), 15.0);
  model->redo();
  for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(state(ModelElement(views[i].get())), edited[i]) << i;

  // Destroy one block view with what it contains, and bring it back.
  view::style::Style const style = second->getStyle();
  // The handles style and pv were taken beforehand, because they are needed to see that the
  // contained elements go with their block view.
  destroy(second.get());
  EXPECT_FALSE(second);
  EXPECT_FALSE(style);
  EXPECT_FALSE(pv);
  // A handle to a destroyed element tests false but can still be dereferenced, which is how the
  // cleared port link is read.
  EXPECT_FALSE(pv->hasPort()) << "destruction disassociated the port view from its port";
  model->undo();
  EXPECT_TRUE(second && style && pv);
  EXPECT_EQ(state(ModelElement(second.get())), edited[1]);

  // Undo back past the creation: nothing of it is left alive.
  while (model->undoDepth() >= creation) model->undo();
  // The loop runs while the depth is at least creation, so the creating step is undone too and not
  // just the edits after it.
  for (auto const& bv : views) EXPECT_FALSE(bv);
  // A single redo replays the creation alone, so the state to expect is created and not edited.
  model->redo();
  for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(state(ModelElement(views[i].get())), created[i]) << i;
}

// The demo's whole diagram: one creation, read back as a tree; every edit, undo, redo and the
// destruction of the graph view restore exactly what the tree showed before.
TEST_F(Program, BuildEditUndoRedoAndDestroyAWholeDiagram) {
  // The waypoint store is static and shared between segment views, so the test counts the entries
  // added to it and not its total.
  std::size_t const waypointEntries = view::SegmentViewImpl::sparse_Waypoints.size();
  std::size_t const before = model->undoDepth();
  view_demo::Diagram const diagram = view_demo::buildDiagram(model);
  EXPECT_EQ(model->undoDepth(), before + 1) << "one transaction";
  ModelElement const root(diagram.graphView.get());
  std::string const built = view_demo::treeText(root);
  // Each search resumes one character after the last match. Patterns that start with a newline and
  // a fixed indentation match at one depth of the tree, so the same type name printed deeper is
  // not counted.
  auto count = [&](std::string const& text, std::string const& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(built, "\n    dravik.lang.view.BlockView "), 3u);
  EXPECT_EQ(count(built, "\n        dravik.lang.view.PortView "), 6u);
  EXPECT_EQ(count(built, "\n        dravik.lang.view.SegmentView "), 4u);
  EXPECT_EQ(count(built, "Waypoints: (X"), 4u);
  EXPECT_EQ(count(built, "\n        dravik.lang.view.JunctionView "), 1u);
  EXPECT_EQ(count(built, "\n        dravik.lang.view.TerminatorView "), 1u);
  EXPECT_EQ(count(built, "          SegmentView = dravik.lang.view.SegmentView "), 5u) << "four ports and the end";
  EXPECT_EQ(view::SegmentViewImpl::sparse_Waypoints.size(), waypointEntries + 4);

  // The setter makes an undo step of its own and the new waypoint below makes a second, hence two
  // undos back to the built tree and two redos forward.
  diagram.blockViews[0]->setMirror(true);
  view::SegmentView const segment = diagram.networkViews[0]->getSegmentViews()->contents()[0];
  {
    Transaction transaction = model->beginTransaction(false);
    segment->getWaypointsMutable()->push_back({1, 1});
    transaction.commit();
  }
  std::string const edited = view_demo::treeText(root);
  model->undo();
  model->undo();
  // Comparing inside EXPECT_TRUE makes a failure print the message in place of two whole trees.
  EXPECT_TRUE(view_demo::treeText(root) == built) << "the tree differs from the one built";
  model->redo();
  model->redo();
  EXPECT_TRUE(view_demo::treeText(root) == edited) << "the tree differs from the one edited";

  destroy(diagram.graphView.get());
  // The live elements left are exactly those of the syntax side, so no block view, network view or
  // nested child survives its graph view.
  EXPECT_EQ(model->liveElementCount(), diagram.syntaxElements) << "every view element went with the graph view";
  model->undo();
  EXPECT_TRUE(view_demo::treeText(root) == edited) << "the tree differs from the one edited";

  // Undone past its creation, nothing of the diagram is alive.
  model->undo();
  // The destruction is already undone, so three steps remain: the waypoint, the mirror and the
  // creation. Fewer undos would leave the diagram alive.
  model->undo();
  model->undo();
  EXPECT_FALSE(diagram.graphView || diagram.blockViews[2] || diagram.networkViews[1] || segment);
  // One redo brings back the creation without the edits, so the tree matches built.
  model->redo();
  EXPECT_TRUE(view_demo::treeText(root) == built) << "the tree differs from the one built";
}

}  // namespace
}  // namespace elements_test
