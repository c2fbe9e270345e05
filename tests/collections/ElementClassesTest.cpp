// The element handle classes and the collection factories on the real metamodel: handle basics,
// the factory per class and property kind, their registration, and class admission by the
// metamodel's superclasses.
#include <gtest/gtest.h>

#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "collections/PrimitiveCollections.h"
#include "metamodel/values/ValueBoxing.h"

#include <functional>
#include "metamodel/MetaPackageDravik_lang_view.h"

namespace {

using namespace vx::zero;
namespace view = dravik::lang::view;

// Builds an element of the handle class's Impl type under a fresh random UUID. The handle is made
// before notifyCreated runs, so a counted reference already exists when the creation is announced.
// The raw pointer passes to the handle and is not deleted here.
template <class H>
H create(Model const& model) {
  auto* impl = new typename H::Impl(model, newRandomUuid());
  H handle(impl);
  impl->notifyCreated();
  return handle;
}

TEST(ElementHandles, CountedAliveAndTyped) {
  Model model = Model::create();
  view::PortView port = create<view::PortView>(model);
  EXPECT_TRUE(port);
  // The counts are compared with this baseline instead of a fixed number, so the test does not
  // depend on how many references creation leaves behind. What it pins is that addRef and
  // removeRef move the count by exactly one.
  int const before = port->refCount();
  port.addRef();
  EXPECT_EQ(port->refCount(), before + 1);
  port.removeRef();
  EXPECT_EQ(port->refCount(), before);
  view::PortView empty;
  // Both calls must be harmless on an empty handle, which has no element whose count could change.
  empty.addRef();
  empty.removeRef();
  EXPECT_FALSE(empty);

  port->destroy();
  EXPECT_FALSE(port);  // still held, no longer alive
  // A null test on get() cannot tell a destroyed element from a live one, because the pointer
  // outlives destroy() while a handle is held. The handle's own bool is the test for liveness.
  EXPECT_NE(port.get(), nullptr);

  auto* package = MetaPackageDravik_lang_view::getInstance();
  // Compared by address: metaClass() must return a reference to the package's own member, not to a
  // copy. The class that an instance reports is compared by value further down.
  EXPECT_EQ(&view::PortView::metaClass(), &package->class_PortView);
  EXPECT_EQ(&view::style::Style::metaClass(), &package->class_Style);
  EXPECT_EQ(create<view::TerminatorView>(model)->getMetaClass(), package->class_TerminatorView);
  // Handles of subclasses convert to their superclasses' handles and to the untyped handle.
  view::Connectible connectible = create<view::JunctionView>(model);
  ModelElement untyped = connectible;
  // The cast converts the typed pointer to the base class first, so both sides point at the same
  // base part of one element.
  EXPECT_EQ(untyped.get(), static_cast<ModelElementImpl*>(connectible.get()));
}

struct FactoryCase {
  char const* qualifiedName;
  meta::CollectionFactory factory;
};

// Looks up the factory registered for each listed type and compares function pointers, so a class
// registered with a neighbour's factory fails here. The element factories are then also called;
// the four value factories are checked for their registration alone.
TEST(CollectionFactories, RegisteredForEveryElementClass) {
  auto* package = MetaPackageDravik_lang_view::getInstance();
  auto* registry = meta::MetaRegistry::getInstance();
  std::pair<meta::Class const*, meta::CollectionFactory> const rows[] = {
      {&package->class_BlockView, &view::createBlockViewCollection},
      {&package->class_Connectible, &view::createConnectibleCollection},
      {&package->class_GraphView, &view::createGraphViewCollection},
      {&package->class_JunctionView, &view::createJunctionViewCollection},
      {&package->class_NetworkView, &view::createNetworkViewCollection},
      {&package->class_PortView, &view::createPortViewCollection},
      {&package->class_SegmentEndView, &view::createSegmentEndViewCollection},
      {&package->class_SegmentView, &view::createSegmentViewCollection},
      {&package->class_TerminatorView, &view::createTerminatorViewCollection},
      {&package->class_Style, &view::style::createStyleCollection},
  };
  std::pair<meta::DataType const*, meta::CollectionFactory> const valueRows[] = {
      {&package->datatype_Point2D, &view::createPoint2DCollection},
      {&package->datatype_Rect2D, &view::createRect2DCollection},
      {&package->datatype_Size, &view::createSizeCollection},
      {&package->datatype_Color, &view::createColorCollection},
  };
  for (auto const& [dataType, factory] : valueRows)
    EXPECT_EQ(registry->getCollectionFactory(meta::Type(*dataType)), factory) << (*dataType)->getQualifiedNameNarrow();
  Model model = Model::create();
  view::BlockView owner = create<view::BlockView>(model);
  for (auto const& [metaClass, factory] : rows) {
    EXPECT_EQ(registry->getCollectionFactory(meta::Type(*metaClass)), factory)
        << (*metaClass)->getQualifiedNameNarrow();
    // Every factory gets the same property, BlockView.PortViews, whatever class it serves. The
    // item type must therefore come from the factory and not from the property: the Style factory
    // still yields a collection of Style. The factory returns a raw pointer that the caller owns.
    std::unique_ptr<AbstractOwnedCollection> made(factory(owner, package->property_BlockView_PortViews));
    auto* collection = dynamic_cast<ReferenceCollection*>(made.get());
    // An assertion that ends the test, because the next line dereferences the result of the cast.
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->getCollectionType(), meta::Type(*metaClass));
  }
}

// One factory serves both shapes, and the property decides: an ordered one gives an
// ElementSequence, an unordered one an UnorderedElementSet. The sequence's unique flag differs by
// property as well, being set for PortViews and not for Connectibles.
TEST(CollectionFactories, OrderedGivesASequenceUnorderedASet) {
  auto* package = MetaPackageDravik_lang_view::getInstance();
  Model model = Model::create();
  view::BlockView owner = create<view::BlockView>(model);

  std::unique_ptr<AbstractOwnedCollection> ordered(
      view::createPortViewCollection(owner, package->property_BlockView_PortViews));
  auto* sequence = dynamic_cast<ElementSequence<view::PortView>*>(ordered.get());
  ASSERT_NE(sequence, nullptr);
  EXPECT_TRUE(sequence->isUnique());
  EXPECT_EQ(sequence->getFilter(), nullptr);
  // The factory passes no opposite on, so the add at the end of this test links through
  // containment alone.
  EXPECT_EQ(sequence->getOppositeProperty(), nullptr);
  EXPECT_TRUE(sequence->getGenericInterface()->isSequenceInterface());

  std::unique_ptr<AbstractOwnedCollection> plain(
      view::createConnectibleCollection(owner, package->property_SegmentView_Connectibles));
  // The cast to a reference throws std::bad_cast for another class, so this line checks the
  // sequence type and the flag together.
  EXPECT_FALSE(dynamic_cast<ElementSequence<view::Connectible>&>(*plain).isUnique());

  Model metaModel = Model::create();
  // This property is made at run time in a model of its own and is not marked as ordered. That is
  // enough for the factory that gave a sequence above to give a set here.
  meta::Property unordered = meta::Property::create(metaModel, newRandomUuid(), u"Unordered", VALUE_MANY, true);
  unordered->setType(meta::Type(package->class_PortView));
  std::unique_ptr<AbstractOwnedCollection> set(view::createPortViewCollection(owner, unordered));
  auto* elements = dynamic_cast<UnorderedElementSet<view::PortView>*>(set.get());
  ASSERT_NE(elements, nullptr);
  EXPECT_TRUE(elements->empty());
  EXPECT_EQ(elements->getProxyMap(), nullptr);
  // An empty set still has the single bucket of a new hash table. Reserving buckets at
  // construction would show up here.
  EXPECT_EQ(elements->contents().bucket_count(), 1u);
  EXPECT_FALSE(elements->getGenericInterface()->isSequenceInterface());

  // No opposite end: the property's containment makes the owner the container, nothing else.
  view::PortView port = create<view::PortView>(model);
  sequence->collectionAddElement(port);
  EXPECT_EQ(port->container(), owner.get());
  EXPECT_EQ(port->containmentFeature(), package->property_BlockView_PortViews);
}

// Whatever a factory hands out is used through the collection base: its item type, whether it is
// empty, and a copy of a sibling of its kind (one of another kind is refused, the items stay).
TEST(CollectionFactories, EveryCollectionIsUsedThroughTheBase) {
  auto* package = MetaPackageDravik_lang_view::getInstance();
  Model model = Model::create();
  view::BlockView owner = create<view::BlockView>(model);
  view::PortView port = create<view::PortView>(model);
  Model metaModel = Model::create();
  meta::Property unordered = meta::Property::create(metaModel, newRandomUuid(), u"Unordered", VALUE_MANY, false);
  unordered->setType(meta::Type(package->class_PortView));
  meta::Property strings = meta::Property::create(metaModel, newRandomUuid(), u"Strings", VALUE_MANY, false);

  // One kind of collection: how to make an empty one, how to put exactly one item into it through
  // its own interface, and the item type it must report. The closures capture the test's locals by
  // reference, so those must outlive the table.
  struct Case {
    char const* name;
    std::function<AbstractOwnedCollection*()> make;
    std::function<void(AbstractOwnedCollection&)> fill;
    meta::Type itemType;
  };
  std::vector<Case> const cases = {
      {"element sequence",
       [&] { return view::createPortViewCollection(ModelElement(), package->property_BlockView_PortViews); },
       [&](AbstractOwnedCollection& c) { dynamic_cast<ReferenceCollection&>(c).genericAdd(port); },
       meta::Type(package->class_PortView)},
      {"unordered element set", [&] { return view::createPortViewCollection(ModelElement(), unordered); },
       [&](AbstractOwnedCollection& c) { dynamic_cast<ReferenceCollection&>(c).genericAdd(port); },
       meta::Type(package->class_PortView)},
      {"point sequence", [&] { return view::createPoint2DCollection(owner, package->property_SegmentView_Waypoints); },
       [&](AbstractOwnedCollection& c) {
         // Primitive collections take boxed values, so the point is wrapped together with its
         // datatype before it is added.
         dynamic_cast<AbstractPrimitiveCollection&>(c).genericAdd(
             view::values::makeSingleValue(meta::Type(package->datatype_Point2D), view::geometry::Point2D{1, 2}));
       },
       meta::Type(package->datatype_Point2D)},
      {"string sequence", [&] { return new U16StringSequence(nullptr, strings, false); },
       [&](AbstractOwnedCollection& c) { dynamic_cast<U16StringSequence&>(c).add(u"s"); }, strings->getType()},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case const& c = cases[i];
    SCOPED_TRACE(c.name);
    // Two separate collections of the same kind. The target starts empty and the source gets one
    // item, so a size of 1 after the copy shows that the item came across.
    std::unique_ptr<AbstractOwnedCollection> target(c.make()), source(c.make());
    AbstractOwnedCollection& base = *target;
    EXPECT_EQ(base.getCollectionType(), c.itemType);
    EXPECT_TRUE(base.empty());
    c.fill(*source);
    base.copyContents(*source);
    EXPECT_FALSE(base.empty());
    EXPECT_EQ(base.size(), 1u);
    // Stepping by two in a table of four pairs an element collection with a primitive one: 0 with
    // 2, 1 with 3, 2 with 0 and 3 with 1. No case meets its own kind.
    std::unique_ptr<AbstractOwnedCollection> other(cases[(i + 2) % cases.size()].make());
    EXPECT_ANY_THROW(base.copyContents(*other)) << "a collection of another kind";
    // The refused source is empty, so a copy that cleared the target before checking the kind
    // would leave 0 items here instead of 1.
    EXPECT_EQ(base.size(), 1u);
  }

  // The unordered set's generic adaptor is the wrapper over the set.
  std::unique_ptr<AbstractOwnedCollection> set(view::createPortViewCollection(owner, unordered));
  EXPECT_NE(dynamic_cast<WrapperInterface<UnorderedElementSet<view::PortView>>*>(
                static_cast<ReferenceCollection&>(*set).getGenericInterface()),
            nullptr);
}

TEST(CollectionFactories, AdmissionFollowsTheMetamodelsSuperclasses) {
  auto* package = MetaPackageDravik_lang_view::getInstance();
  Model model = Model::create();
  view::SegmentView owner = create<view::SegmentView>(model);
  std::unique_ptr<AbstractOwnedCollection> made(
      view::createConnectibleCollection(owner, package->property_SegmentView_Connectibles));
  auto& generic = *static_cast<ReferenceCollection&>(*made).getGenericInterface();
  // Port, terminator and junction views are three different classes, admitted because each has
  // Connectible among its superclasses. An exact class comparison would refuse all of them.
  generic.genericAdd(create<view::PortView>(model));
  generic.genericAdd(create<view::TerminatorView>(model));
  generic.genericAdd(create<view::JunctionView>(model));
  EXPECT_EQ(generic.genericSize(), 3u);

  // The property passed is one for connectibles, yet the collection must admit styles alone:
  // admission goes by the factory's class and not by the property's type.
  std::unique_ptr<AbstractOwnedCollection> styles(
      view::style::createStyleCollection(owner, package->property_SegmentView_Connectibles));
  // Caught by hand instead of with EXPECT_THROW, because the message arguments are examined too.
  // The offered element's class comes first, then the class that the collection accepts.
  try {
    static_cast<ReferenceCollection&>(*styles).genericAdd(create<view::BlockView>(model));
    ADD_FAILURE() << "a block view entered a style collection";
  } catch (
      foundation::core::except::Exception<vx0::messages::CannotAddIncompatibleTypes, std::exception, void> const& e) {
    EXPECT_EQ(e.GetBaseMsgIDObj().arguments,
              (std::vector<resource_core::MessageArgument>{std::u16string(u"dravik.lang.view.BlockView"),
                                                           std::u16string(u"dravik.lang.view.style.Style")}));
  }
}

}  // namespace
