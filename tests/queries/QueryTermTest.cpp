// The query vocabulary: a term holds exactly one reference to its property for its lifetime (none
// for an empty handle), its attachment names the Constrainables that built it or only the owning
// class, and the Constrainables base keeps its query, class and match mode.
#include <gtest/gtest.h>

#include <memory>

#include "elements/ElementQueries.h"
#include "metamodel/MetaPackageDravik_lang_view.h"

namespace {

using namespace vx::zero;
using dravik::lang::view::queries::AttributeTerm;
using dravik::lang::view::queries::RelationTerm;

struct Query : query::AbstractQuery {};
struct SomeOwner;

TEST(QueryTerms, ATermHoldsOneReferenceToItsPropertyAndReleasesItOnce) {
  auto* package = MetaPackageDravik_lang_view::getInstance();
  meta::Property const& style = package->property_BlockView_Style;
  meta::Property const& mirror = package->property_BlockView_Mirror;
  ASSERT_TRUE(style && mirror);
  int const styleCount = style->refCount();
  int const mirrorCount = mirror->refCount();
  {
    Query query;
    ModelElement::Constrainables owner(query, package->class_BlockView, query::SearchClassMatchMode::ExactClass);
    RelationTerm<dravik::lang::view::style::Style, query::InstanceAttachment> const instanceTerm{
        query::InstanceAttachment(owner), style};
    auto classTerm = std::make_unique<AttributeTerm<bool, query::MetaclassAttachment<SomeOwner>>>(
        query::MetaclassAttachment<SomeOwner>{}, mirror);
    EXPECT_EQ(style->refCount(), styleCount + 1);
    EXPECT_EQ(mirror->refCount(), mirrorCount + 1);
    EXPECT_EQ(instanceTerm.getProperty(), style);
    EXPECT_EQ(classTerm->getProperty(), mirror);
    EXPECT_EQ(instanceTerm.getAttachment().getConstrainables(), &owner);

    // Destroyed through the base, as the query facility holds terms.
    std::unique_ptr<query::AbstractConstrainable<bool, query::MetaclassAttachment<SomeOwner>, false>> base =
        std::move(classTerm);
    base.reset();
    EXPECT_EQ(mirror->refCount(), mirrorCount);
  }
  EXPECT_EQ(style->refCount(), styleCount);
}

TEST(QueryTerms, ATermOfAnEmptyHandleHoldsNoProperty) {
  auto term = std::make_unique<RelationTerm<dravik::lang::syntax::Block, query::MetaclassAttachment<SomeOwner>>>(
      query::MetaclassAttachment<SomeOwner>{}, meta::Property());
  EXPECT_FALSE(term->getProperty());
  term.reset();  // releases nothing
}

TEST(QueryTerms, ConstrainablesKeepTheirQueryClassAndMode) {
  auto* package = MetaPackageDravik_lang_view::getInstance();
  Query query;
  int const classCount = package->class_PortView->refCount();
  {
    ModelElement::Constrainables constrainables(query, package->class_PortView,
                                                query::SearchClassMatchMode::ClassOrSubclass);
    EXPECT_EQ(&constrainables.getQuery(), &query);
    EXPECT_EQ(constrainables.getSearchClass(), package->class_PortView);
    EXPECT_EQ(constrainables.getMatchMode(), query::SearchClassMatchMode::ClassOrSubclass);
    EXPECT_EQ(package->class_PortView->refCount(), classCount + 1);
  }
  EXPECT_EQ(package->class_PortView->refCount(), classCount);
}

}  // namespace
