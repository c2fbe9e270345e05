// Query terms: the terms of each class bound to one query, in their order, and the class-wide
// terms of the static getters, each built once with one reference to its property.
#include <thread>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

// Gives the tests an object to bind terms to; no query is run here.
struct Query : query::AbstractQuery {};

class QueryTerms : public ElementFixture {};

TEST_F(QueryTerms, EachClassBindsItsTermsInPropertyOrder) {
  Query q;
  view::BlockView::Constrainables blockView(q, pkg.class_BlockView, query::SearchClassMatchMode::ExactClass);
  // The arrays are compared position by position, so a term bound to a neighbouring property fails
  // with its index. PortViews stands last here although its property index is 5.
  meta::Property const* const expected[] = {&pkg.property_BlockView_Mirror,    &pkg.property_BlockView_Rotation,
                                            &pkg.property_BlockView_Style,     &pkg.property_BlockView_GraphView,
                                            &pkg.property_BlockView_Block,     &pkg.property_BlockView_PortViews};
  meta::Property const* const actual[] = {&blockView.mirror.getProperty(),   &blockView.rotation.getProperty(),
                                          &blockView.style.getProperty(),    &blockView.graphView.getProperty(),
                                          &blockView.block.getProperty(),    &blockView.portViews.getProperty()};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(*actual[i], *expected[i]) << i;
  EXPECT_EQ(blockView.style.getAttachment().getConstrainables(), &blockView) << "each term belongs to its query";
  EXPECT_EQ(&blockView.getQuery(), &q);
  // Rect, of a value type, has no term: the class holds just these six after its base.
  EXPECT_EQ(sizeof(view::BlockView::Constrainables),
            sizeof(ModelElement::Constrainables) + 2 * sizeof(view::BlockView::Constrainables::AttributeTerm<bool>) +
                4 * sizeof(view::BlockView::Constrainables::Term<view::PortView>));

  // This form takes no search class, unlike the three-argument one above. The pair holds a
  // reference to the query, so q has to outlive it.
  view::PortView::Constrainables portView(std::pair<query::AbstractQuery&, query::SearchClassMatchMode const>(
      q, query::SearchClassMatchMode::ClassOrSubclass));
  EXPECT_EQ(portView.getSearchClass(), pkg.class_PortView) << "the pair constructor passes the class's own";
  EXPECT_EQ(portView.getMatchMode(), query::SearchClassMatchMode::ClassOrSubclass);
  EXPECT_EQ(portView.port.getProperty(), pkg.property_PortView_Port);
  EXPECT_EQ(portView.blockView.getProperty(), pkg.property_PortView_BlockView);
  EXPECT_EQ(portView.segmentView.getProperty(), pkg.property_PortView_SegmentView);

  view::style::Style::Constrainables style({q, query::SearchClassMatchMode::ExactClass});
  EXPECT_EQ(style.getSearchClass(), pkg.class_Style);
  // Both properties of a style, Foreground and Background, are colours, which are of a value type
  // and so get no term. The size equals that of the base.
  EXPECT_EQ(sizeof(view::style::Style::Constrainables), sizeof(ModelElement::Constrainables)) << "no term at all";
  view::SegmentEndView::Constrainables end({q, query::SearchClassMatchMode::ExactClass});
  EXPECT_EQ(end.getSearchClass(), pkg.class_SegmentEndView);
}

TEST_F(QueryTerms, ClassTermsAreBuiltOnceWithOneReference) {
  // The count has to be read before the first call of style(): the term takes its one reference
  // when it is built, so a later reading would already include it and the + 1 below would fail.
  int const references = pkg.property_BlockView_Style->refCount();
  view::BlockView::ClassTerm<view::style::Style>* seen[4] = {};
  std::vector<std::thread> threads;
  // slot names an element of seen, so the captured reference stays valid after the loop moves on.
  // Each thread writes its own slot, which needs no lock, and the slots are read after the joins.
  for (auto*& slot : seen) threads.emplace_back([&slot] { slot = &view::BlockView::style(); });
  for (auto& thread : threads) thread.join();
  // The four threads may race for the first call, yet they must all get the address of one term.
  for (auto* term : seen) EXPECT_EQ(term, seen[0]);
  EXPECT_EQ(&view::BlockView::style(), seen[0]);
  EXPECT_EQ(pkg.property_BlockView_Style->refCount(), references + 1);
  EXPECT_EQ(seen[0]->getProperty(), pkg.property_BlockView_Style);

  EXPECT_EQ(view::BlockView::mirror().getProperty(), pkg.property_BlockView_Mirror);
  EXPECT_EQ(view::BlockView::rotation().getProperty(), pkg.property_BlockView_Rotation);
  EXPECT_EQ(view::BlockView::graphView().getProperty(), pkg.property_BlockView_GraphView);
  EXPECT_EQ(view::BlockView::block().getProperty(), pkg.property_BlockView_Block);
  EXPECT_EQ(view::BlockView::portViews().getProperty(), pkg.property_BlockView_PortViews);
  EXPECT_EQ(view::PortView::port().getProperty(), pkg.property_PortView_Port);
  EXPECT_EQ(view::PortView::blockView().getProperty(), pkg.property_PortView_BlockView);
  EXPECT_EQ(view::PortView::segmentView().getProperty(), pkg.property_PortView_SegmentView);
}

TEST_F(QueryTerms, EveryClassHasItsOwnIdentityToken) {
  // A token is compared by its address. The list holds a base next to a class derived from it,
  // Connectible and PortView, so a token inherited instead of defined anew would show up as equal.
  void const* const tokens[] = {view::BlockView::Uuid(), view::Connectible::Uuid(), view::SegmentEndView::Uuid(),
                                view::PortView::Uuid(), view::style::Style::Uuid()};
  // Starting j at i + 1 compares each pair once, 10 pairs for the five tokens, and no token with
  // itself.
  for (std::size_t i = 0; i < std::size(tokens); ++i)
    for (std::size_t j = i + 1; j < std::size(tokens); ++j) EXPECT_NE(tokens[i], tokens[j]);
  EXPECT_EQ(view::BlockView::Uuid(), view::BlockView::Uuid());
}

}  // namespace
}  // namespace elements_test
