// The segment ends: JunctionView, whose builder takes the segment views that meet there as
// handles, and TerminatorView with its one plain reference; both on SegmentEndView and
// Connectible, whose Location their builders hand down.
#include "ElementTestSupport.h"

namespace elements_test {
namespace {

// Static helpers that wrap raw arguments in the Value type the builders accept. Being static, they
// reach the metadata through package() rather than the fixture's pkg member.
class SegmentEnds : public ElementFixture {
 public:
  // A template so that one helper wraps handles of different element types. The junction test also
  // passes a block view, to show that the builder itself judges the type.
  template <class H>
  static Value element(H const& handle) {
    return view::elements::makeElementValue(meta::Property(), handle);
  }
  static Value point(double x, double y) {
    return view::values::makeSingleValue(meta::Type(package().datatype_Point2D), geometry::Point2D{x, y});
  }
};

// Follows one builder from its setOrAdd calls to the finished junction, then a second builder
// whose create has to fail without leaving a trace in either model.
TEST_F(SegmentEnds, AJunctionBuilderAppendsEachSegmentViewItIsGiven) {
  view::SegmentView s1 = make<view::SegmentView>("s1"), s2 = make<view::SegmentView>("s2");
  view::JunctionView::Builder builder(model);
  builder.setOrAdd(pkg.property_Connectible_Location, point(3, 4));
  // Four calls pass s1, s1, an empty handle and s2, and the junction ends up with s1, s1, s2:
  // repeats are kept, the empty handle is skipped, and the order is that of the calls.
  builder.setOrAdd(pkg.property_JunctionView_SegmentViews, element(s1));
  builder.setOrAdd(pkg.property_JunctionView_SegmentViews, element(s1));
  builder.setOrAdd(pkg.property_JunctionView_SegmentViews,
                   view::values::makeEmptyValue(meta::Type(pkg.class_SegmentView)));
  builder.setOrAdd(pkg.property_JunctionView_SegmentViews, element(s2));
  // The bits are property indexes: 1 is Location and 2 is SegmentViews, the same numbers
  // getPropertyByIndex answers to further down.
  EXPECT_TRUE(builder.givenProperties().test(1) && builder.givenProperties().test(2));
  // A value of the wrong element type is refused when it is added, not at create. The refused
  // block view leaves the list as it was, since the junction built afterwards holds just the
  // segment views.
  EXPECT_EQ(raisedKey([&] { builder.setOrAdd(pkg.property_JunctionView_SegmentViews, element(blockView("b"))); }),
            "CannotCastIncompatibleTypes");
  std::unique_ptr<ModelElement::Builder> child = std::make_unique<view::SegmentView::Builder>(model);
  EXPECT_EQ(raisedKey([&] { builder.setOrAdd(pkg.property_JunctionView_SegmentViews, child); }), "builder-property")
      << "no child builders";
  view::JunctionView junction = as<view::JunctionView>(builder.create({}));
  ASSERT_TRUE(junction);
  EXPECT_EQ(junction->getLocation(), (geometry::Point2D{3, 4}));
  EXPECT_EQ(junction->getSegmentViews()->contents(), (std::vector<view::SegmentView>{s1, s1, s2}));
  EXPECT_EQ(junction->getPropertyByIndex(1), pkg.property_Connectible_Location);
  EXPECT_EQ(junction->getPropertyByIndex(2), pkg.property_JunctionView_SegmentViews);

  // A segment view of another model: no junction is made and no reference is kept.
  view::SegmentView foreign = make<view::SegmentView>("foreign", otherModel);
  // Both counts are taken before the failing builder exists, so that they can be compared once it
  // is gone.
  int const references = foreign->refCount();
  std::size_t const live = model->liveElementCount();
  {
    // The inner scope destroys the builder, and whatever handles it still holds, before foreign's
    // reference count is compared.
    view::JunctionView::Builder failing(model);
    // Adding the foreign handle raises nothing here; the model check comes in create, once the
    // element is being built.
    failing.setOrAdd(pkg.property_JunctionView_SegmentViews, element(foreign));
    EXPECT_EQ(raisedKey([&] { failing.create({}); }), "cross-model");
  }
  EXPECT_EQ(model->liveElementCount(), live);
  EXPECT_EQ(foreign->refCount(), references);
}

TEST_F(SegmentEnds, AJunctionsSegmentViewsAreReferencesOnly) {
  view::JunctionView junction = make<view::JunctionView>("junction");
  std::vector<view::SegmentView> segments{make<view::SegmentView>("s1"), make<view::SegmentView>("s2"),
                                          make<view::SegmentView>("s3")};
  auto source = useDataSource();
  // With IN_MEMORY_ONLY the property is answered from memory: the data source's count of hasValues
  // calls stays at 0.
  EXPECT_FALSE(junction->hasPropertyValue(pkg.property_JunctionView_SegmentViews, Tag::IN_MEMORY_ONLY));
  EXPECT_EQ(source->hasValuesCount(), 0);
  {
    // The explicit transaction makes this first add one undo step of its own, which the undo and
    // redo below take back and bring back.
    Transaction transaction = model->beginTransaction(false);
    junction->getSegmentViewsMutable()->collectionAddElement(segments[0]);
    transaction.commit();
  }
  model->undo();
  EXPECT_TRUE(junction->getSegmentViews()->empty()) << "the first add undone to empty";
  model->redo();
  // Starts at 1 because the redo has already put segments[0] back, so the junction now refers to
  // three segment views.
  for (std::size_t i = 1; i < segments.size(); ++i)
    junction->getSegmentViewsMutable()->collectionAddElement(segments[i]);
  record();
  // Three references go, yet the trace holds a single collection notice: the list is cleared as a
  // whole, not element by element.
  junction->disassociateIncoming();
  EXPECT_EQ(trace({Kind::CollectionModifying}), (std::vector<std::string>{"collection(junction,SegmentViews)"}));
  EXPECT_FALSE(junction->hasSegmentViews());
  // One reference is put back so that destroy meets a list that isn't empty.
  junction->getSegmentViewsMutable()->collectionAddElement(segments[0]);
  destroy(junction.get());
  for (auto const& s : segments) EXPECT_TRUE(s) << "destroying the junction leaves its segment views";
}

TEST_F(SegmentEnds, ATerminatorsSegmentViewIsAPlainReference) {
  view::SegmentView segment = make<view::SegmentView>("segment"), other = make<view::SegmentView>("other");
  view::TerminatorView::Builder builder(model);
  builder.setOrAdd(pkg.property_Connectible_Location, point(1, 1));
  builder.setOrAdd(pkg.property_TerminatorView_SegmentView, element(segment));
  EXPECT_TRUE(builder.givenProperties().test(1) && builder.givenProperties().test(2));
  // Recording starts before create, so the trace covers the events of the construction itself.
  record();
  view::TerminatorView end = as<view::TerminatorView>(builder.create({}));
  ASSERT_TRUE(end);
  // The element has no name until create returns. It has to be named before trace() is compared,
  // as the expected strings call it "end".
  name(end.get(), "end");
  EXPECT_EQ(trace({Kind::Created, Kind::Modifying}), (std::vector<std::string>{"modifying(end,2)", "created(end)"}))
      << "the reference through its setter while the element is built, Location directly";
  EXPECT_EQ(end->getLocation(), (geometry::Point2D{1, 1}));
  EXPECT_EQ(end->getSegmentView(), segment);

  record();
  // Sets the value already held, which logs nothing; the one event expected below comes from
  // inverseAdd.
  end->setSegmentView(segment);
  end->inverseAdd(ModelElement(other.get()), pkg.property_TerminatorView_SegmentView);
  EXPECT_EQ(trace(), std::vector<std::string>{"modifying(end,2)"}) << "no transaction for either";
  EXPECT_EQ(end->getSegmentView(), other);
  // The terminator refers to other at this point, while the call names segment. The reference is
  // cleared all the same.
  end->inverseRemove(ModelElement(segment.get()), pkg.property_TerminatorView_SegmentView);
  EXPECT_FALSE(end->hasSegmentView()) << "cleared whatever element is named";

  end->setSegmentView(segment);
  boost::optional<ProxyId> id;
  record();
  // The reference is set again just before, so there is something to drop. Unlike the setter, the
  // conversion drops it without a transaction or a notice.
  end->convertReferencesToProxies(false, id);
  EXPECT_TRUE(trace().empty());
  EXPECT_FALSE(end->hasSegmentView());
  end->setSegmentView(segment);
  record();
  // Here the clearing takes the full path of a public change: transaction, notice for index 2,
  // commit.
  end->disassociateIncoming();
  EXPECT_EQ(trace(), (std::vector<std::string>{"begin", "modifying(end,2)", "commit"}));
  EXPECT_EQ(raisedKey([&] { end->setSegmentView(make<view::SegmentView>("foreign", otherModel)); }), "cross-model");
  // Index 3 lies past the terminator's two properties, Location at 1 and SegmentView at 2, and
  // gives an empty Property instead of raising.
  EXPECT_EQ(end->getPropertyByIndex(3), meta::Property());
}

}  // namespace
}  // namespace elements_test
