// Shared fixture of the element class tests: a model with named elements of the view classes,
// proxies, a data source, a readable trace of the model's event log, and the checks of raised
// messages.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <boost/optional/optional_io.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "elements/ElementClasses.h"
#include "elements/internal/ElementOperations.h"
#include "metamodel/MetaPackageDravik_lang_view.h"
#include "platform/vx0/vx0.h"

// Printers of the value types for test messages.
namespace dravik::lang::view::geometry {
inline std::ostream& operator<<(std::ostream& out, Point2D const& p) { return out << "(" << p.X << ", " << p.Y << ")"; }
inline std::ostream& operator<<(std::ostream& out, Rect2D const& r) {
  return out << r.Location << "+" << r.Size.Width << "x" << r.Size.Height;
}
}  // namespace dravik::lang::view::geometry
namespace dravik::lang::view::style {
inline std::ostream& operator<<(std::ostream& out, Color const& c) {
  return out << "rgba(" << c.Red << ", " << c.Green << ", " << c.Blue << ", " << c.Alpha << ")";
}
}  // namespace dravik::lang::view::style

namespace elements_test {

using namespace vx::zero;
namespace view = dravik::lang::view;
namespace geometry = dravik::lang::view::geometry;
namespace syntax = dravik::lang::syntax;
using Tag = ModelElementImpl::ReflectionPrivateTag;
using Kind = ModelEvent::Kind;

inline MetaPackageDravik_lang_view& package() { return *MetaPackageDravik_lang_view::getInstance(); }

inline geometry::Rect2D rect(double x, double y, double w, double h) {
  return geometry::Rect2D{geometry::Point2D{x, y}, geometry::Size{w, h}};
}

// The key of the message a call raises, "" when it raises nothing, or the framework's error:
// "cross-model", "circular", "destroyed", "builder-property", "framework".
inline std::string raisedKey(std::function<void()> const& call) {
  try {
    call();
  } catch (foundation::core::except::IMsgIDException const& raised) {
    return raised.GetBaseMsgIDObj().key;
  } catch (CrossModelReferenceError const&) {
    return "cross-model";
  } catch (CircularContainmentError const&) {
    return "circular";
  } catch (DestroyedElementError const&) {
    return "destroyed";
  } catch (BuilderPropertyError const&) {
    return "builder-property";
  } catch (FrameworkError const&) {
    return "framework";
  }
  return "";
}

// The first argument of the message a call raises.
inline std::u16string raisedArgument(std::function<void()> const& call) {
  try {
    call();
  } catch (foundation::core::except::IMsgIDException const& raised) {
    auto const& arguments = raised.GetBaseMsgIDObj().arguments;
    if (!arguments.empty() && arguments[0].index() == 2) return std::get<std::u16string>(arguments[0]);
  }
  return u"<none>";
}

class ElementFixture : public ::testing::Test {
 public:
  MetaPackageDravik_lang_view& pkg = package();
  Model model = Model::create();
  Model otherModel = Model::create();

  template <class H>
  H make(std::string const& name, Model const& in) {
    H element = view::elements::createElement<H>(in, ElementImpl::generateNewUuid());
    m_names[element->getUuid()] = name;
    return element;
  }
  template <class H>
  H make(std::string const& name) {
    return make<H>(name, model);
  }
  view::BlockView blockView(std::string const& name) { return make<view::BlockView>(name); }
  view::PortView portView(std::string const& name) { return make<view::PortView>(name); }
  view::style::Style style(std::string const& name) { return make<view::style::Style>(name); }
  syntax::Block block(std::string const& name, Model const& in) { return make<syntax::Block>(name, in); }
  syntax::Block block(std::string const& name) { return block(name, model); }
  // Names an element made elsewhere (builders, createInto) for the trace.
  void name(ModelElementImpl const* element, std::string const& text) { m_names[element->getUuid()] = text; }

  // Makes `proxy` stand for `target` (a local proxy of this model).
  void makeProxyFor(ModelElement const& proxy, ModelElement const& target) {
    ProxyId const id(
        ElementId{proxy->getMetaClass()->getQualifiedName(), u"proxy-of-" + toUtf16(nameOf(proxy->getUuid()))});
    model->convertToProxy(*proxy, id);
    model->setProxyTarget(id, target);
  }

  // Destroys the element (and what it contains) as one undoable change.
  void destroy(ModelElementImpl* element) {
    Transaction transaction = element->getModel()->beginTransaction(false);
    element->destroy();
    transaction.commit();
  }

  std::shared_ptr<InMemoryDataSource> useDataSource() {
    auto source = std::make_shared<InMemoryDataSource>();
    model->setDataSource(source);
    return source;
  }

  // Starts recording the model's events (what was recorded before is dropped).
  void record() {
    model->getEventLog().enable();
    model->getEventLog().clear();
  }
  // The recorded events of the given kinds (all but data-source queries when none is given), one
  // line each with names for UUIDs: "begin", "commit", "rollback", "created(b)", "destroyed(b)",
  // "modifying(b,3)", "collection(b,PortViews)" (a collection announcing a change),
  // "link(p,inverseAddThis:BlockView)", "unlink(p)", "query(b,hasValues:PortViews)".
  std::vector<std::string> trace(std::initializer_list<Kind> kinds = {}) const {
    std::vector<std::string> out;
    for (ModelEvent const& event : model->getEventLog().events()) {
      bool const wanted = kinds.size() == 0 ? event.kind != Kind::DataSourceQuery
                                            : std::find(kinds.begin(), kinds.end(), event.kind) != kinds.end();
      if (!wanted) continue;
      std::string const who = nameOf(event.element);
      switch (event.kind) {
        case Kind::Begin:
          out.push_back("begin");
          break;
        case Kind::Commit:
          out.push_back("commit");
          break;
        case Kind::Rollback:
          out.push_back("rollback");
          break;
        case Kind::Created:
          out.push_back("created(" + who + ")");
          break;
        case Kind::Destroyed:
          out.push_back("destroyed(" + who + ")");
          break;
        case Kind::Modifying:
          out.push_back("modifying(" + who + "," + std::to_string(event.index) + ")");
          break;
        case Kind::CollectionModifying:
          out.push_back("collection(" + who + "," + event.detail + ")");
          break;
        case Kind::Link:
          out.push_back("link(" + who + "," + event.detail + ")");
          break;
        case Kind::Unlink:
          out.push_back("unlink(" + who + ")");
          break;
        case Kind::DataSourceQuery:
          out.push_back("query(" + who + "," + event.detail + ")");
          break;
        default:
          break;
      }
    }
    return out;
  }

  std::string nameOf(boost::uuids::uuid const& uuid) const {
    auto it = m_names.find(uuid);
    return it == m_names.end() ? boost::uuids::to_string(uuid) : it->second;
  }

 private:
  std::map<boost::uuids::uuid, std::string> m_names;
};

// The element of a framework handle as a handle of class H (empty when it is none).
template <class H>
H as(ModelElement const& element) {
  return H(dynamic_cast<typename H::Impl*>(element.get()));
}

}  // namespace elements_test
