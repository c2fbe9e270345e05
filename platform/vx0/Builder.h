// ModelElement::Builder: abstract base of element builders. The class-specific builders and the
// orchestration of nested builders come with the element classes.
#pragma once

#include <cstddef>
#include <boost/dynamic_bitset.hpp>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Model.h"
#include "platform/vx0/ModelElement.h"

namespace vx::zero {

class ModelElement::Builder {
 public:
  Builder(Model const& model, std::size_t propertyCount);
  explicit Builder(std::size_t propertyCount);
  virtual ~Builder();
  Builder(Builder const&) = delete;
  Builder& operator=(Builder const&) = delete;

  virtual meta::Class const& getMetaClass() const = 0;

  Model const& getModel() const noexcept { return m_model; }
  void setModel(Model const& model) { m_model = model; }
  // Bit i set: property index i was given to this builder.
  boost::dynamic_bitset<>& givenProperties() noexcept { return m_given; }
  boost::dynamic_bitset<> const& givenProperties() const noexcept { return m_given; }

  // Creates the element through doCreate; the nil UUID is replaced by a fresh random one.
  ModelElement create(boost::uuids::uuid const& uuid);

 protected:
  virtual ModelElement doCreate(bool suppressNotifications, boost::uuids::uuid const& uuid) = 0;

 private:
  Model m_model;
  boost::dynamic_bitset<> m_given;
};

}  // namespace vx::zero
