// The element class style::Style: the presentation of a block view, an optional foreground and an
// optional background colour. Its handle, implementation, builder, undo storage and query terms.
#pragma once

#include <cstdint>
#include <utility>
#include <boost/optional.hpp>

#include "metamodel/Export.h"
#include "elements/ElementDeclarations.h"
#include "elements/ElementBuilders.h"
#include "elements/ElementHandle.h"
#include "metamodel/values/Color.h"
#include "elements/ElementQueries.h"
#include "platform/vx0/Query.h"

namespace dravik::lang::view::style {

class StyleImpl;

class DRAVIK_VIEW_API Style : public view::ElementHandle<StyleImpl> {
 public:
  using Impl = StyleImpl;
  class Builder;
  // The builder of a style for BlockView's createIntoStyle.
  using BuilderWrapper = elements::BuilderWrapperOf<Style>;
  using ElementHandle::ElementHandle;

  // The package singleton's class_Style.
  static vx::zero::meta::Class const& metaClass();
  // A new style in `model`, created in a transaction of its own; both colours unset.
  static Style create(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables (no term of its own: its properties are of value types).
  DRAVIK_VIEW_QUERY_MEMBERS(Style)
};

}  // namespace dravik::lang::view::style

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::style::Style)

namespace dravik::lang::view::style {

class DRAVIK_VIEW_API StyleImpl : public vx::zero::ModelElement::Impl {
 public:
  using Base = vx::zero::ModelElement::Impl;
  static constexpr std::uint64_t highestIndex = 2;
  class Storage;
  class BuilderImpl;
  // The builder layer of a style (elements::CreatingBuilderLayer).
  template <class B>
  using BuilderBase = elements::CreatingBuilderLayer<B, StyleImpl, elements::FrameworkBuilderLayer<B>>;
  struct Properties;

  StyleImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // Both colours taken from the builder part, without notice.
  StyleImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~StyleImpl() override;

  // Foreground (index 1) and Background (index 2): optional value properties.
  boost::optional<Color> const& getForeground() const noexcept { return m_Foreground; }
  void setForeground(boost::optional<Color> const& color);
  boost::optional<Color> const& getBackground() const noexcept { return m_Background; }
  void setBackground(boost::optional<Color> const& color);

  Style This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS

 private:
  boost::optional<Color> m_Foreground;
  boost::optional<Color> m_Background;
};

class StyleImpl::Storage : public vx::zero::ModelElement::Impl::Storage {
 public:
  using Base = vx::zero::ModelElement::Impl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS

  boost::optional<Color> m_Foreground;
  boost::optional<Color> m_Background;
};

// Style's part of a builder: the pending colours.
class DRAVIK_VIEW_API StyleImpl::BuilderImpl : public elements::BuilderPart<vx::zero::ModelElement::Builder> {
 public:
  using BuilderPart::BuilderPart;

  void doSetForeground(boost::optional<Color> const& color) { m_Foreground = color; }
  void doSetBackground(boost::optional<Color> const& color) { m_Background = color; }
  // The pending colour when given and set; unset otherwise.
  boost::optional<Color> getForeground() const;
  boost::optional<Color> getBackground() const;
  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);

  boost::optional<Color> m_Foreground;
  boost::optional<Color> m_Background;
};

class DRAVIK_VIEW_API Style::Builder : public StyleImpl::BuilderBase<Style::Builder> {
 public:
  using Element = Style;
  static constexpr std::size_t propertyCount = StyleImpl::highestIndex + 1;

  explicit Builder(vx::zero::Model const& model);
  Builder();
};

// The query terms bound to one query: only the base's.
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(Style)

// The builder factory registered for style::Style.
DRAVIK_VIEW_API std::unique_ptr<vx::zero::ModelElement::Builder> createStyleBuilder(vx::zero::Model const& model);

}  // namespace dravik::lang::view::style
