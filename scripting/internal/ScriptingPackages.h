// The scripting packages: the package-description base EmptyParentPackage, which names a package
// by the text after the last dot of its dotted name and creates missing parent packages, the three
// package descriptions of the library, their registration, and the registration of the value
// marshalers with the framework's scripting layer.
#pragma once

#include <memory>
#include <string>

#include "metamodel/Export.h"
#include "platform/qi/Qi.h"
#include "platform/zelt/Zelt.h"

namespace vx::zero::qi {

class DRAVIK_VIEW_API EmptyParentPackage : public zelt::COSPackageInfo {
 public:
  using Registrar = TypeMarshalerRegistrar;

  // Splits the dotted name at its last dot: the text after it names the package, the text
  // before it names the parent (none without a dot).
  explicit EmptyParentPackage(std::string const& dottedName);
  ~EmptyParentPackage() override;

  char const* getName() const override { return m_name.c_str(); }
  // Does nothing: a package made for a missing parent holds no classes.
  void initializePackage(zelt::COSPackage* package) override;

  std::string const& name() const noexcept { return m_name; }
  std::string const& parentName() const noexcept { return m_parentName; }

  // Hands the description to the host, under its parent, creating missing parents first. The
  // description must have been allocated with new and is taken over by this call: the host owns
  // it once added; should the call fail before that, the description is freed.
  void registerPackage();

 private:
  std::string m_name;
  std::string m_parentName;
};

}  // namespace vx::zero::qi

namespace qi {

class dravik_lang_viewPackage final : public vx::zero::qi::EmptyParentPackage {
 public:
  using EmptyParentPackage::EmptyParentPackage;
  void initializePackage(zelt::COSPackage* package) override;
};

class dravik_lang_view_geometryPackage final : public vx::zero::qi::EmptyParentPackage {
 public:
  using EmptyParentPackage::EmptyParentPackage;
  void initializePackage(zelt::COSPackage* package) override;
};

class dravik_lang_view_stylePackage final : public vx::zero::qi::EmptyParentPackage {
 public:
  using EmptyParentPackage::EmptyParentPackage;
  void initializePackage(zelt::COSPackage* package) override;
};

// Asks the host for "dravik.lang.syntax.Block", then describes the packages "dravik.lang.view",
// "dravik.lang.view.geometry" and "dravik.lang.view.style" to it, in this order. Each call
// describes them again.
void registerScriptingPackages();

// The value marshalers: Point2D, Rect2D and Size, and Color, registered at load and taken back at
// unload.
void registerGeometryMarshalers();
void registerColorMarshaler();
void unregisterGeometryMarshalers() noexcept;
void unregisterColorMarshaler() noexcept;

}  // namespace qi
