// The library at exit: an exit handler registered before the library's first use, and the
// destructor of a static made before it, run after every static that the library made lazily is
// gone. Both must still box and read values, look up serializers, build query terms and edit a
// model.
#include <cstdlib>
#include <unistd.h>

#include "ElementTestSupport.h"

namespace elements_test {
namespace {

void say(char const* text) { (void)!write(2, text, std::char_traits<char>::length(text)); }

// Every use of the library that builds a lazy static on its first call.
bool useTheLibrary() {
  MetaPackageDravik_lang_view const& pkg = *MetaPackageDravik_lang_view::getInstance();
  geometry::Point2D const point{3, 4};
  Value const box = view::values::makeSingleValue(meta::Type(pkg.datatype_Point2D), point);
  if (!(box.getValue<geometry::Point2D>() == point)) return false;
  auto* serializer = meta::PropertySerializerRegistry::getInstance()->getDatatypeSerializer(pkg.datatype_Point2D);
  if (serializer == nullptr) return false;
  if (serializer->getPropertyValue(box, pkg.property_Point2D_Y).getValue<double>() != 4.0) return false;
  if (!(view::BlockView::rotation().getProperty() == pkg.property_BlockView_Rotation)) return false;
  vx::zero::Model model = vx::zero::Model::create();
  vx::zero::Transaction transaction = model->beginTransaction(false);
  view::BlockView bv = view::BlockView::create(model, vx::zero::ElementImpl::generateNewUuid());
  bv->setRotation(30.0);
  bv->setRect(geometry::Rect2D{point, {1, 1}});
  transaction.commit(boost::none);
  return bv->getRotation() == 30.0 && bv->getRect().Location == point;
}

void atExit() { say(useTheLibrary() ? "handler ok;" : "handler failed;"); }

struct UsesTheLibraryWhenDestroyed {
  ~UsesTheLibraryWhenDestroyed() { say(useTheLibrary() ? "static ok;" : "static failed;"); }
};

TEST(ExitDeathTest, ExitHandlersAndDestructorsOfStaticsCanUseTheLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static UsesTheLibraryWhenDestroyed const early;
        std::atexit(atExit);
        (void)early;
        say(useTheLibrary() ? "" : "main failed;");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "handler ok;static ok;");
}

}  // namespace
}  // namespace elements_test
