// Fixture of the primitive collection tests: the value types' datatypes in the meta registry, an
// owner element in a model whose event log records the collection changes, collection properties
// with chosen flags, and boxes of items.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <mutex>
#include <string>
#include <vector>
#include <boost/uuid/uuid_io.hpp>

#include "collections/PrimitiveCollections.h"
#include "metamodel/values/ValueBoxing.h"
#include "platform/vx0/vx0.h"
#include "tests/values/ValueTestSupport.h"

// Readable items in test failures.
namespace dravik::lang::view::geometry {
inline void PrintTo(Point2D const& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }
inline void PrintTo(Size const& s, std::ostream* os) { *os << "size(" << s.Width << ", " << s.Height << ")"; }
}  // namespace dravik::lang::view::geometry

namespace primitive_tests {

using namespace vx::zero;
using dravik::lang::view::geometry::Point2D;
using dravik::lang::view::geometry::Rect2D;
using dravik::lang::view::geometry::Size;
using dravik::lang::view::style::Color;

using value_tests::CannotCastException;
using value_tests::expectCannotCast;

// The registry's datatype of T; created in the registry's model when the metamodel has not
// registered it in this process.
template <class T>
meta::Type registryDataType() {
  struct Maker : meta::AbstractMetaPackage {
    meta::Type make() {
      std::u16string const qualified = PrimitiveItemTraits<T>::registryName;
      auto* registry = meta::MetaRegistry::getInstance();
      std::lock_guard lock(registry->getMutex());
      if (meta::Type known = registry->getType(qualified)) return known;
      auto thawer = registry->getFreezer().thaw();
      auto transaction = registry->getModel()->beginTransaction(true);
      meta::Type made = createDataType(qualified.substr(qualified.rfind(u'.') + 1), toUtf8(qualified),
                                       boost::uuids::to_string(newRandomUuid()));
      transaction.commit(boost::none);
      return made;
    }
  };
  return Maker().make();
}

// A single box of T with the registry's datatype.
template <class T>
Value box(T const& item) {
  return dravik::lang::view::values::makeSingleValue<T>(registryDataType<T>(), item);
}

class PrimitiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registryDataType<Point2D>();
    registryDataType<Size>();
    registryDataType<Rect2D>();
    registryDataType<Color>();
    owner = ModelElement(new ModelElementImpl(model, newRandomUuid()));
    owner->notifyCreated();
  }

  // A many-valued property of `itemType` with the given flags, in the owner's model.
  meta::Property makeProperty(meta::Type const& itemType, bool ordered, bool unique) {
    meta::Property property = meta::Property::create(model, newRandomUuid(), u"items", VALUE_MANY, false);
    property->setType(itemType);
    property->setIsOrdered(ordered);
    property->setIsUnique(unique);
    return property;
  }

  template <class T>
  std::unique_ptr<PrimitiveSequence<T>> makeSequence(bool unique, std::vector<T> const& items = {}) {
    // Built without the log, so that only the changes under test are recorded.
    bool const logging = model->getEventLog().enabled();
    model->getEventLog().enable(false);
    auto sequence = std::make_unique<PrimitiveSequence<T>>(ModelElement::CollectionPrivateTag{}, owner.get(),
                                                           makeProperty(registryDataType<T>(), true, unique).get());
    for (T const& item : items) sequence->genericAdd(box(item));
    model->getEventLog().enable(logging);
    return sequence;
  }

  // Starts recording collection changes afresh.
  void startLog() {
    model->getEventLog().clear();
    model->getEventLog().enable();
    model->getEventLog().enableBrackets();
  }
  // The collection events recorded since startLog, as "begin", "modifying", "commit", "rollback".
  std::vector<std::string> changes() const {
    std::vector<std::string> result;
    for (ModelEvent const& event : model->getEventLog().events()) {
      switch (event.kind) {
        case ModelEvent::Kind::CollectionBegin:
          result.push_back("begin");
          break;
        case ModelEvent::Kind::CollectionModifying:
          result.push_back("modifying");
          break;
        case ModelEvent::Kind::CollectionCommit:
          result.push_back("commit");
          break;
        case ModelEvent::Kind::CollectionRollback:
          result.push_back("rollback");
          break;
        default:
          break;
      }
    }
    return result;
  }
  static std::vector<std::string> oneChange() { return {"begin", "modifying", "commit"}; }
  static std::vector<std::string> repeated(std::vector<std::string> const& events, int times) {
    std::vector<std::string> result;
    for (int i = 0; i < times; ++i) result.insert(result.end(), events.begin(), events.end());
    return result;
  }

  Model model = Model::create();
  ModelElement owner;
};

}  // namespace primitive_tests
