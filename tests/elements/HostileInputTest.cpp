// Hostile input to the element classes: a data source that raises, destroys the owner or hands
// foreign or destroyed elements while a collection loads; containers and children that are
// destroyed or of another model; constructions that are rolled back; change notices of indexes
// that the class does not have.
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

// Holds contents like the in-memory source and runs a hook before each load, which may raise or
// destroy the owner.
class HookedSource : public InMemoryDataSource {
 public:
  std::function<void(ModelElement const&)> beforeLoad;

 protected:
  std::vector<ModelElement> doLoadContents(ModelElement const& owner, meta::Property const& property) override {
    if (beforeLoad) beforeLoad(owner);
    return InMemoryDataSource::doLoadContents(owner, property);
  }
};

class HostileInput : public ElementFixture {
 protected:
  std::shared_ptr<HookedSource> source = std::make_shared<HookedSource>();
  void SetUp() override { model->setDataSource(source); }
  void store(view::BlockView const& bv, std::vector<ModelElement> ports) {
    source->setContents(ModelElement(bv.get()), pkg.property_BlockView_PortViews, std::move(ports));
  }
};

TEST_F(HostileInput, ALoadThatRaisesLeavesTheCollectionUnloadedAndTheNextReadLoadsAgain) {
  view::BlockView bv = blockView("bv");
  view::PortView stored = portView("stored");
  store(bv, {ModelElement(stored.get())});
  source->beforeLoad = [](ModelElement const&) { throw std::runtime_error("the store is unreachable"); };
  EXPECT_THROW(bv->getPortViews(), std::runtime_error);
  EXPECT_TRUE(stored->isTopLevel());
  EXPECT_TRUE(bv->hasPortViews()) << "still answered by the data source, not by an empty collection";

  source->beforeLoad = nullptr;
  ASSERT_EQ(bv->getPortViews()->size(), 1u);
  EXPECT_EQ(bv->getPortViews()->resolvedAt(0), stored);
  EXPECT_EQ(stored->getBlockView(), bv);
  EXPECT_EQ(source->loadCount(), 1) << "the first load raised before it was answered";
}

// Each refusal raises before anything changes: no container link, no listed child, no element
// made.
TEST_F(HostileInput, NoLiveElementEntersADestroyedOneAndNoDestroyedOneBecomesAChild) {
  view::BlockView bv = blockView("bv");
  view::BlockView dead = blockView("dead");
  view::PortView pv = portView("pv");
  view::PortView deadPort = portView("deadPort");
  view::style::Style st = style("st");
  view::style::Style deadStyle = style("deadStyle");
  destroy(dead.get());
  destroy(deadPort.get());
  destroy(deadStyle.get());
  std::size_t const live = model->liveElementCount();
  view::PortView::Builder portBuilder(model);
  view::style::Style::Builder styleBuilder(model);

  struct Case {
    char const* name;
    std::function<void()> call;
  };
  std::vector<Case> const cases = {
      {"setBlockView with a destroyed block view", [&] { pv->setBlockView(dead); }},
      {"createIntoPortViews on a destroyed block view",
       [&] { dead->createIntoPortViews(view::PortView::BuilderWrapper(portBuilder), {}); }},
      {"createIntoStyle on a destroyed block view",
       [&] { dead->createIntoStyle(view::style::Style::BuilderWrapper(styleBuilder), {}); }},
      {"setStyle of a destroyed block view", [&] { dead->setStyle(st); }},
      {"adding to the ports of a destroyed block view", [&] { dead->getPortViewsMutable()->collectionAddElement(pv); }},
      {"a destroyed style as style", [&] { bv->setStyle(deadStyle); }},
      {"a data source that destroys the owner while loading",
       [&] {
         view::BlockView doomed = blockView("doomed");
         store(doomed, {ModelElement(pv.get())});
         source->beforeLoad = [&](ModelElement const& owner) { destroy(owner.get()); };
         doomed->getPortViews();
       }},
      {"a data source that hands a destroyed port view",
       [&] {
         source->beforeLoad = nullptr;
         view::BlockView loading = blockView("loading");
         store(loading, {ModelElement(deadPort.get())});
         loading->getPortViews();
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t const before = model->liveElementCount();
    EXPECT_EQ(raisedKey(c.call), "destroyed");
    EXPECT_TRUE(pv->isTopLevel());
    EXPECT_TRUE(st->isTopLevel());
    EXPECT_TRUE(deadPort->isTopLevel());
    EXPECT_FALSE(bv->hasPortViews());
    EXPECT_FALSE(bv->hasStyle());
    EXPECT_FALSE(dead->hasStyle());
    EXPECT_LE(model->liveElementCount(), before + 1) << "no child was made";
  }
  EXPECT_TRUE(dead->getPortViews()->empty());
  EXPECT_GE(model->liveElementCount(), live);

  // The collection's own add passes over an element that is not alive, as it does a null one.
  bv->getPortViewsMutable()->collectionAddElement(deadPort);
  EXPECT_TRUE(bv->getPortViews()->empty());
  EXPECT_TRUE(deadPort->isTopLevel());
}

// A reflective set of the container link `link` with tag `tag`, given the container as a Container.
template <class Container>
auto reflectiveLink(meta::Property const& link, Tag const& tag) {
  return [link, &tag](ModelElement const& element, ModelElement const& container) {
    element->setPropertyValue(link, view::elements::makeElementValue(link, as<Container>(container)), tag);
  };
}

// The other direction: an element that is not alive (destroyed, or its creation undone) is put
// into no container by its container-link setter, typed or reflective, since the container's
// collection would list a dead element. The refusal comes before anything changes: no event, no
// transaction, no undo entry, neither end names the other. Clearing such an element's container
// changes nothing, as it has none.
TEST_F(HostileInput, NoDeadElementIsGivenAContainer) {
  struct Row {
    char const* name;
    std::function<ModelElement()> makeElement;
    std::function<ModelElement()> makeContainer;
    std::function<void(ModelElement const&, ModelElement const&)> set;  // element, container (or none)
    std::function<std::size_t(ModelElement const&)> listed;             // children the container lists
  };
  std::vector<Row> const rows = {
      {"PortView::setBlockView", [&] { return ModelElement(portView("pv").get()); },
       [&] { return ModelElement(blockView("bv").get()); },
       [](ModelElement const& e, ModelElement const& c) {
         as<view::PortView>(e)->setBlockView(as<view::BlockView>(c));
       },
       [](ModelElement const& c) { return as<view::BlockView>(c)->getPortViews()->size(); }},
      {"BlockView::setGraphView", [&] { return ModelElement(blockView("bv").get()); },
       [&] { return ModelElement(make<view::GraphView>("gv").get()); },
       [](ModelElement const& e, ModelElement const& c) {
         as<view::BlockView>(e)->setGraphView(as<view::GraphView>(c));
       },
       [](ModelElement const& c) { return as<view::GraphView>(c)->getBlockViews()->size(); }},
      {"NetworkView::setGraphView", [&] { return ModelElement(make<view::NetworkView>("nv").get()); },
       [&] { return ModelElement(make<view::GraphView>("gv").get()); },
       [](ModelElement const& e, ModelElement const& c) {
         as<view::NetworkView>(e)->setGraphView(as<view::GraphView>(c));
       },
       [](ModelElement const& c) { return as<view::GraphView>(c)->getNetworkViews()->size(); }},
      {"SegmentView::setNetworkView", [&] { return ModelElement(make<view::SegmentView>("sv").get()); },
       [&] { return ModelElement(make<view::NetworkView>("nv").get()); },
       [](ModelElement const& e, ModelElement const& c) {
         as<view::SegmentView>(e)->setNetworkView(as<view::NetworkView>(c));
       },
       [](ModelElement const& c) { return as<view::NetworkView>(c)->getSegmentViews()->size(); }},
      {"reflective set of a segment view's NetworkView",
       [&] { return ModelElement(make<view::SegmentView>("sv").get()); },
       [&] { return ModelElement(make<view::NetworkView>("nv").get()); },
       reflectiveLink<view::NetworkView>(pkg.property_SegmentView_NetworkView, Tag::PUBLIC_ACCESS),
       [](ModelElement const& c) { return as<view::NetworkView>(c)->getSegmentViews()->size(); }},
      {"reflective set of a port view's BlockView in memory", [&] { return ModelElement(portView("pv").get()); },
       [&] { return ModelElement(blockView("bv").get()); },
       reflectiveLink<view::BlockView>(pkg.property_PortView_BlockView, Tag::IN_MEMORY_ONLY),
       [](ModelElement const& c) { return as<view::BlockView>(c)->getPortViews()->size(); }},
  };
  for (Row const& row : rows) {
    for (bool const undone : {false, true}) {
      for (bool const inTransaction : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + (undone ? ", creation undone" : ", destroyed") +
                     (inTransaction ? ", in a transaction" : ""));
        ModelElement const container = row.makeContainer();
        ModelElement element;
        {
          Transaction transaction = model->beginTransaction(false);
          element = row.makeElement();
          transaction.commit();
        }
        if (undone)
          model->undo();
        else
          destroy(element.get());
        ASSERT_FALSE(element->isAlive());
        std::size_t const undoDepth = model->undoDepth(), redoDepth = model->redoDepth();
        std::optional<Transaction> transaction;
        if (inTransaction) transaction.emplace(model->beginTransaction(false));
        record();
        EXPECT_EQ(raisedKey([&] { row.set(element, container); }), "destroyed");
        EXPECT_EQ(trace(), std::vector<std::string>{}) << "no notice, no transaction";
        EXPECT_TRUE(element->isTopLevel());
        EXPECT_EQ(row.listed(container), 0u);
        EXPECT_NO_THROW(row.set(element, ModelElement()));
        EXPECT_EQ(trace(), std::vector<std::string>{}) << "clearing the container changes nothing";
        transaction.reset();
        EXPECT_EQ(model->undoDepth(), undoDepth);
        EXPECT_EQ(model->redoDepth(), redoDepth);
      }
    }
  }
  view::PortView pv = portView("pv");
  destroy(pv.get());
  try {
    pv->setBlockView(blockView("bv"));
    ADD_FAILURE() << "a destroyed port view took a container";
  } catch (DestroyedElementError const& raised) {
    EXPECT_STREQ(raised.what(), "a destroyed dravik.lang.view.PortView cannot be given a container");
  }
}

TEST_F(HostileInput, NoContainerLinkCrossesModels) {
  view::BlockView foreign = make<view::BlockView>("foreign", otherModel);
  view::PortView pv = portView("pv");
  EXPECT_EQ(raisedKey([&] { pv->setBlockView(foreign); }), "cross-model");
  EXPECT_TRUE(pv->isTopLevel());
  EXPECT_TRUE(foreign->getPortViews()->empty());

  // Nor through a data source that hands an element of another model; the load is tried again.
  view::BlockView bv = blockView("bv");
  view::PortView stranger = make<view::PortView>("stranger", otherModel);
  store(bv, {ModelElement(stranger.get())});
  EXPECT_EQ(raisedKey([&] { bv->getPortViews(); }), "cross-model");
  EXPECT_TRUE(stranger->isTopLevel());
  store(bv, {ModelElement(pv.get())});
  EXPECT_EQ(bv->getPortViews()->resolvedAt(0), pv);
}

// The entries in the process-wide maps of a construction that is rolled back go with its
// elements, which the model keeps until it is released: none is left behind.
TEST_F(HostileInput, ARolledBackConstructionLeavesNoSparseEntry) {
  std::size_t const mirrors = view::BlockViewImpl::sparse_Mirror.size();
  std::size_t const rotations = view::BlockViewImpl::sparse_Rotation.size();
  std::size_t const waypoints = view::SegmentViewImpl::sparse_Waypoints.size();
  view::BlockView bv;
  view::SegmentView sv;
  {
    Transaction transaction = model->beginTransaction(false);
    bv = blockView("bv");
    bv->setMirror(true);
    bv->setRotation(45.0);
    sv = make<view::SegmentView>("sv");
    sv->getWaypointsMutable()->push_back({1, 2});
  }  // ends without commit
  EXPECT_FALSE(bv->isAlive());
  EXPECT_TRUE(view::SegmentViewImpl::sparse_Waypoints.contains(sv.get())) << "the element still holds them";
  bv = view::BlockView();
  sv = view::SegmentView();
  model = Model();
  EXPECT_EQ(view::BlockViewImpl::sparse_Mirror.size(), mirrors);
  EXPECT_EQ(view::BlockViewImpl::sparse_Rotation.size(), rotations);
  EXPECT_EQ(view::SegmentViewImpl::sparse_Waypoints.size(), waypoints);
}

// An element whose creation was undone is still edited as its setters allow: the edit outside a
// transaction is one entry of its own, whose commit drops the redo entry and with it the creation
// for good. The edit stays on the element, its entry undoes and redoes it, and nothing it works on
// is freed under it (the waypoints and the sparse values live outside the element). Each case
// runs on a model of its own; `made` runs before the undo.
TEST_F(HostileInput, AnEditThatTakesBackTheCreationOfItsElementKeepsItsChange) {
  auto waypointsOf = [](ModelElementImpl& e) {
    std::string out;
    for (geometry::Point2D const& p : static_cast<view::SegmentViewImpl&>(e).getWaypoints()->values())
      out += "(" + std::to_string(int(p.X)) + "," + std::to_string(int(p.Y)) + ")";
    return out;
  };
  auto connectiblesOf = [](ModelElementImpl& e) {
    return std::to_string(static_cast<view::SegmentViewImpl&>(e).getConnectibles()->size());
  };
  auto segmentViewsOf = [](ModelElementImpl& e) {
    return std::to_string(static_cast<view::JunctionViewImpl&>(e).getSegmentViews()->size());
  };
  auto rotationOf = [](ModelElementImpl& e) {
    return std::to_string(int(static_cast<view::BlockViewImpl&>(e).getRotation()));
  };
  auto mirrorOf = [](ModelElementImpl& e) { return static_cast<view::BlockViewImpl&>(e).getMirror() ? "on" : "off"; };
  auto rectOf = [](ModelElementImpl& e) {
    return std::to_string(int(static_cast<view::BlockViewImpl&>(e).getRect().Location.X));
  };
  auto segmentView = [&] { return ModelElement(make<view::SegmentView>("sv").get()); };
  auto blockView = [&] { return ModelElement(this->blockView("bv").get()); };
  Value const point = view::values::makeSingleValue(meta::Type(pkg.datatype_Point2D), geometry::Point2D{1, 2});
  struct Case {
    char const* name;
    std::function<ModelElement()> make;
    std::function<void(ModelElementImpl&)> made;
    std::function<void(ModelElementImpl&)> edit;
    std::function<std::string(ModelElementImpl&)> read;
    std::string before, after;
  };
  auto const sv = [](ModelElementImpl& e) -> view::SegmentViewImpl& { return static_cast<view::SegmentViewImpl&>(e); };
  auto const bv = [](ModelElementImpl& e) -> view::BlockViewImpl& { return static_cast<view::BlockViewImpl&>(e); };
  auto const nothing = [](ModelElementImpl&) {};
  std::vector<Case> const cases = {
      {"push_back to waypoints read before the undo", segmentView,
       [&](ModelElementImpl& e) { sv(e).getWaypointsMutable(); },
       [&](ModelElementImpl& e) {
         sv(e).getWaypointsMutable()->push_back({1, 2});
       },
       waypointsOf, "", "(1,2)"},
      {"genericAdd to waypoints first read after it", segmentView, nothing,
       [&](ModelElementImpl& e) { sv(e).getWaypointsMutable()->genericAdd(point); }, waypointsOf, "", "(1,2)"},
      {"genericInsert into waypoints", segmentView, [&](ModelElementImpl& e) { sv(e).getWaypointsMutable(); },
       [&](ModelElementImpl& e) {
         dynamic_cast<GenericPrimitiveSequenceInterface&>(*sv(e).getWaypointsMutable()->getGenericInterface())
             .genericInsert(point, 0);
       },
       waypointsOf, "", "(1,2)"},
      {"an add to a reference list", segmentView, nothing,
       [&](ModelElementImpl& e) { sv(e).getConnectiblesMutable()->collectionAddElement(portView("pv")); },
       connectiblesOf, "0", "1"},
      {"an add to a reference list with an opposite",
       [&] { return ModelElement(make<view::JunctionView>("jv").get()); }, nothing,
       [&](ModelElementImpl& e) {
         static_cast<view::JunctionViewImpl&>(e).getSegmentViewsMutable()->collectionAddElement(
             make<view::SegmentView>("other"));
       },
       segmentViewsOf, "0", "1"},
      {"a sparse real", blockView, nothing, [&](ModelElementImpl& e) { bv(e).setRotation(45); }, rotationOf, "0", "45"},
      {"a sparse bool", blockView, nothing, [&](ModelElementImpl& e) { bv(e).setMirror(true); }, mirrorOf, "off", "on"},
      {"a field", blockView, nothing, [&](ModelElementImpl& e) { bv(e).setRect(rect(7, 0, 1, 1)); }, rectOf, "0", "7"},
  };
  std::size_t const waypointEntries = view::SegmentViewImpl::sparse_Waypoints.size();
  std::size_t const rotations = view::BlockViewImpl::sparse_Rotation.size();
  std::size_t const mirrors = view::BlockViewImpl::sparse_Mirror.size();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    model = Model::create();
    ModelElement const element = c.make();
    c.made(*element);
    model->undo();
    ASSERT_FALSE(element->isAlive());
    EXPECT_EQ(raisedKey([&] { c.edit(*element); }), "");
    EXPECT_FALSE(element->isAlive());
    EXPECT_EQ(model->redoDepth(), 0u) << "the edit's entry dropped the creation";
    EXPECT_EQ(c.read(*element), c.after) << "the edit stays";
    model->undo();
    EXPECT_EQ(c.read(*element), c.before);
    model->redo();
    EXPECT_EQ(c.read(*element), c.after);
    EXPECT_FALSE(element->isAlive());
  }
  model = Model();
  EXPECT_EQ(view::SegmentViewImpl::sparse_Waypoints.size(), waypointEntries) << "the entries went with the elements";
  EXPECT_EQ(view::BlockViewImpl::sparse_Rotation.size(), rotations);
  EXPECT_EQ(view::BlockViewImpl::sparse_Mirror.size(), mirrors);
}

// Malformed values given to the reflective setters are refused before anything is stored: no
// payload, a payload of another C++ type than the datatype names, an element box holding no
// element handle.
TEST_F(HostileInput, MalformedValuesReachNoProperty) {
  view::BlockView bv = blockView("bv");
  view::PortView pv = portView("pv");
  bv->setRotation(30.0);
  bv->setMirror(true);
  bv->setRect(rect(1, 2, 3, 4));
  auto box = [](meta::Type type, auto payload) {
    Value value{ValueMeta(std::move(type), ValueMeta::KIND_SINGLE)};
    if constexpr (!std::is_same_v<decltype(payload), std::nullptr_t>) value.setPayload(payload);
    return value;
  };
  struct Case {
    char const* name;
    ModelElementImpl* element;
    meta::Property property;
    Value value;
  };
  std::vector<Case> const cases = {
      {"a Real holding an int", bv.get(), pkg.property_BlockView_Rotation, box(view::values::realType(), 7)},
      {"a Real without payload", bv.get(), pkg.property_BlockView_Rotation, box(view::values::realType(), nullptr)},
      {"a Boolean without payload", bv.get(), pkg.property_BlockView_Mirror, box(view::values::booleanType(), nullptr)},
      {"a Rect2D holding a Point2D", bv.get(), pkg.property_BlockView_Rect,
       box(meta::Type(pkg.datatype_Rect2D), geometry::Point2D{9, 9})},
      {"a block view box holding a number", pv.get(), pkg.property_PortView_BlockView,
       box(meta::Type(pkg.class_BlockView), 1.0)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raisedKey([&] { c.element->setPropertyValue(c.property, c.value, Tag::PUBLIC_ACCESS); }),
              "CannotCastIncompatibleTypes");
  }
  EXPECT_EQ(bv->getRotation(), 30.0);
  EXPECT_TRUE(bv->getMirror());
  EXPECT_EQ(bv->getRect(), rect(1, 2, 3, 4));
  EXPECT_TRUE(pv->isTopLevel());
}

// A change notice names a property index of the element's class. One beyond the class's highest
// raises the framework's error and changes nothing: no event, no storage of the element in the
// open transaction, no undo entry; the element then still takes notices of its own properties.
TEST_F(HostileInput, AChangeNoticeOfAnIndexBeyondTheClassRaisesAndChangesNothing) {
  unsigned long const highest = view::BlockViewImpl::highestIndex;
  struct Row {
    unsigned long index;
    bool accepted;
  };
  Row const rows[] = {{highest, true}, {highest + 1, false}, {1ul << 30, false}, {ULONG_MAX, false}};
  model->getEventLog().enable();
  for (bool const inTransaction : {false, true}) {
    for (Row const& row : rows) {
      SCOPED_TRACE(std::to_string(row.index) + (inTransaction ? " in a transaction" : " outside a transaction"));
      view::BlockView bv = blockView("bv");
      for (bool const again : {false, true}) {  // the element's first notice, then one after a known bound
        if (again) bv->setRotation(1.0);
        std::size_t const undoDepth = model->undoDepth();
        std::optional<Transaction> transaction;
        if (inTransaction) transaction.emplace(model->beginTransaction(false));
        std::size_t const events = model->getEventLog().events().size();
        if (row.accepted) {
          EXPECT_NO_THROW(bv->notifyModifying(row.index));
          EXPECT_EQ(model->getEventLog().events().size(), events + 1);
          EXPECT_EQ(model->getTransactionStorage(*bv) != nullptr, inTransaction);
        } else {
          EXPECT_EQ(raisedKey([&] { bv->notifyModifying(row.index); }), "framework");
          EXPECT_EQ(model->getEventLog().events().size(), events);
          EXPECT_EQ(model->getTransactionStorage(*bv), nullptr);
        }
        transaction.reset();  // rolled back
        EXPECT_EQ(model->undoDepth(), undoDepth);
      }
      Transaction transaction = model->beginTransaction(false);
      bv->setRotation(2.0);
      transaction.commit(boost::none);
      EXPECT_EQ(bv->getRotation(), 2.0);
    }
  }
}

}  // namespace
}  // namespace elements_test
