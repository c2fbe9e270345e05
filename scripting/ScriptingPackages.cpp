// The scripting packages and the registration of the value marshalers.
#include "scripting/internal/ScriptingPackages.h"

#include <stdexcept>

#include "metamodel/MetaPackageDravik_lang_view.h"
#include "scripting/internal/ElementWrappers.h"
#include "scripting/internal/HostNames.h"
#include "scripting/internal/ValueMarshalers.h"
#include "scripting/internal/ValueWrappers.h"

namespace vx::zero::qi {

// Splits at the last dot: "dravik.lang.view" becomes the name "view" under the parent
// "dravik.lang". Without a dot the parent name stays empty, which registerPackage reads as a
// top-level package.
EmptyParentPackage::EmptyParentPackage(std::string const& dottedName) {
  auto const dot = dottedName.rfind('.');
  if (dot == std::string::npos) {
    m_name = dottedName;
  } else {
    m_name = dottedName.substr(dot + 1);
    m_parentName = dottedName.substr(0, dot);
  }
}

EmptyParentPackage::~EmptyParentPackage() = default;

// A plain parent only gives its subpackages a place in the host, so it has no classes to register.
void EmptyParentPackage::initializePackage(zelt::COSPackage*) {}

// Takes ownership of this object, which must therefore come from new and must not be used by the
// caller afterwards. If a step raises before the release, self deletes it.
void EmptyParentPackage::registerPackage() {
  std::unique_ptr<EmptyParentPackage> self(this);
  if (m_parentName.empty()) {
    zelt::COSPackage::addPackage(self.release());
    return;
  }
  zelt::InternedName const parentName = ::qi::makeInternedName(m_parentName);
  zelt::COSPackage* parent = zelt::COSPackage::getPackage(parentName);
  // Missing ancestors are created from the top down. With none present, "dravik.lang.view" first
  // registers "dravik.lang", which first registers "dravik". Each step drops one segment, so the
  // recursion ends at a name without a dot.
  if (parent == nullptr) {
    (new EmptyParentPackage(m_parentName))->registerPackage();
    // The new parent was handed to the host and must not be touched through the old pointer, so it
    // is looked up again by name.
    parent = zelt::COSPackage::getPackage(parentName);
    if (parent == nullptr)
      throw std::runtime_error("the host holds no package " + m_parentName + " after it was registered");
  }
  parent->addSubPackage(self.release());
}

}  // namespace vx::zero::qi

namespace qi {

namespace view = dravik::lang::view;
using vx::zero::qi::EmptyParentPackage;
using vx::zero::qi::PolicyBasedValueMarshaler;

void dravik_lang_viewPackage::initializePackage(zelt::COSPackage* package) {
  view::qi::BlockViewWrapper::registerWrapperClass(package);
  view::qi::ConnectibleWrapper::registerWrapperClass(package);
  view::qi::GraphViewWrapper::registerWrapperClass(package);
  view::qi::JunctionViewWrapper::registerWrapperClass(package);
  view::qi::NetworkViewWrapper::registerWrapperClass(package);
  view::qi::PortViewWrapper::registerWrapperClass(package);
  view::qi::SegmentEndViewWrapper::registerWrapperClass(package);
  view::qi::SegmentViewWrapper::registerWrapperClass(package);
  view::qi::TerminatorViewWrapper::registerWrapperClass(package);
}

void dravik_lang_view_geometryPackage::initializePackage(zelt::COSPackage* package) {
  view::geometry::qi::Point2DWrapper::registerWrapperClass(package);
  view::geometry::qi::Rect2DWrapper::registerWrapperClass(package);
  view::geometry::qi::SizeWrapper::registerWrapperClass(package);
}

// Style is an element class and Color a value class; their wrappers come from different templates
// and share just the form of this call.
void dravik_lang_view_stylePackage::initializePackage(zelt::COSPackage* package) {
  view::style::qi::StyleWrapper::registerWrapperClass(package);
  view::style::qi::ColorWrapper::registerWrapperClass(package);
}

namespace {

// A new description (allocated zero-filled; a constructor that raises frees it again), handed to
// the host.
template <class Package>
void describe(char const* dottedName) {
  (new Package(dottedName))->registerPackage();
}

// The type built here is the key under which the marshaler is registered, and unregisterMarshaler
// builds it again from the same datatype. The marshaler stays in a unique_ptr, so it is freed if
// the registrar raises without taking it.
template <class T>
void registerMarshaler(vx::zero::meta::DataType const& dataType) {
  vx::zero::meta::Type const type(dataType);
  std::unique_ptr<vx::zero::qi::ValueMarshaler> marshaler(new PolicyBasedValueMarshaler<T>(type));
  EmptyParentPackage::Registrar::registerTypeMarshaler(type, marshaler);
}

// This runs from destructors while the library is unloaded. Being noexcept, it ends the process if
// the registrar raises.
void unregisterMarshaler(vx::zero::meta::DataType const& dataType) noexcept {
  vx::zero::meta::Type const type(dataType);
  EmptyParentPackage::Registrar::unregisterTypeMarshaler(type);
}

}  // namespace

void registerScriptingPackages() {
  zelt::COSClass::getClass(makeInternedName("dravik.lang.syntax.Block"), nullptr);
  // Must come before the two subpackages. If "dravik.lang.view" were not yet known, registering a
  // subpackage would create a plain EmptyParentPackage under that name, which registers no element
  // classes.
  describe<dravik_lang_viewPackage>("dravik.lang.view");
  describe<dravik_lang_view_geometryPackage>("dravik.lang.view.geometry");
  describe<dravik_lang_view_stylePackage>("dravik.lang.view.style");
}

void registerGeometryMarshalers() {
  MetaPackageDravik_lang_view const& package = *MetaPackageDravik_lang_view::getInstance();
  registerMarshaler<view::geometry::Point2D>(package.datatype_Point2D);
  registerMarshaler<view::geometry::Rect2D>(package.datatype_Rect2D);
  registerMarshaler<view::geometry::Size>(package.datatype_Size);
}

void registerColorMarshaler() {
  registerMarshaler<view::style::Color>(MetaPackageDravik_lang_view::getInstance()->datatype_Color);
}

void unregisterGeometryMarshalers() noexcept {
  MetaPackageDravik_lang_view const& package = *MetaPackageDravik_lang_view::getInstance();
  unregisterMarshaler(package.datatype_Point2D);
  unregisterMarshaler(package.datatype_Rect2D);
  unregisterMarshaler(package.datatype_Size);
}

void unregisterColorMarshaler() noexcept {
  unregisterMarshaler(MetaPackageDravik_lang_view::getInstance()->datatype_Color);
}

}  // namespace qi
