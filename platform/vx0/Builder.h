// ModelElement::Builder, the framework part of every element builder (model, bits of the given
// properties, orchestrator), and ModelElement::Builder::Orchestrator, which ties the creation of
// an element and of the children its builder holds into one transaction.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>
#include <boost/dynamic_bitset.hpp>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/ModelElement.h"

namespace vx::zero {

class VX_ZERO_API ModelElement::Builder {
 public:
  class Orchestrator;

  // `propertyCount` bits, one per property index (the class's highest index + 1).
  Builder(Model const& model, std::size_t propertyCount);
  explicit Builder(std::size_t propertyCount);
  // Leaves the orchestrator it is registered with (the orchestrator forgets it).
  virtual ~Builder();
  Builder(Builder const&) = delete;
  Builder& operator=(Builder const&) = delete;

  // --- virtual operations, in their fixed order ---
  virtual meta::Class const& getMetaClass() const = 0;
  // What no class of the builder stores reaches these: both raise BuilderPropertyError, and the
  // child builder stays with the caller.
  virtual void setOrAdd(meta::Property const& property, Value const& value);
  virtual void setOrAdd(meta::Property const& property, std::unique_ptr<Builder>& childBuilder);

  // --- the framework part ---
  Model const& getModel() const noexcept { return m_model; }
  void setModel(Model const& model) { m_model = model; }
  // Bit i set: property index i was given to this builder.
  boost::dynamic_bitset<>& givenProperties() noexcept { return m_given; }
  boost::dynamic_bitset<> const& givenProperties() const noexcept { return m_given; }
  // The orchestrator of the creation running (null outside one). Set by Orchestrator only.
  Orchestrator* getOrchestrator() const noexcept { return m_orchestrator; }

  // Creates the element through doCreate (suppress flag clear); the nil UUID is replaced by a
  // fresh random one. Under an orchestrator, the created element is noted for this builder.
  ModelElement create(boost::uuids::uuid const& uuid);
  // Creates a child through `child`'s builder inside this builder's creation: the child is
  // registered with this builder's orchestrator (when there is one), then created with a fresh
  // UUID.
  ModelElement createChild(Builder& child);

 protected:
  // The class's creation: `suppressNotifications` set means the element is constructed but
  // neither announced (notifyCreated) nor given its children.
  virtual ModelElement doCreate(bool suppressNotifications, boost::uuids::uuid const& uuid) = 0;

 private:
  friend class Orchestrator;

  Model m_model;
  boost::dynamic_bitset<> m_given;
  Orchestrator* m_orchestrator = nullptr;
};

// One creation of an element with its children. The orchestrator begins a transaction on the
// root builder's model (when it has one) and becomes the orchestrator of the root builder and of
// every builder registered with addBuilder; a registered builder of another model gets a
// transaction on that model too. commit() commits the transactions. Destroyed without commit, it
// rolls them back, so a failed creation leaves no element behind in any model. Either way every
// builder it was installed on gets its former orchestrator back, so builders stay usable after
// the orchestrator is gone.
class VX_ZERO_API ModelElement::Builder::Orchestrator {
 public:
  explicit Orchestrator(Builder& root);
  ~Orchestrator();
  Orchestrator(Orchestrator const&) = delete;
  Orchestrator& operator=(Orchestrator const&) = delete;

  // Registers a child builder (null ignored): it becomes the child's orchestrator, and a child
  // without model gets the root's model; a child of another model has its creation in a
  // transaction on that model.
  void addBuilder(Builder* builder);
  // The element `builder` created under this orchestrator, or a null handle.
  ModelElement getCreatedElement(Builder const* builder) const;
  // Notes the element `builder` created (Builder::create does this).
  void noteCreated(Builder const* builder, ModelElement const& element);
  // Commits the creation's transaction; later calls do nothing.
  void commit();
  bool isCommitted() const noexcept { return m_committed; }

  Builder& getRootBuilder() const noexcept { return m_root; }

 private:
  friend class Builder;
  struct Installed {
    Builder* builder;
    Orchestrator* previous;
  };
  void install(Builder& builder);
  // A registered builder is being destroyed.
  void forget(Builder const* builder) noexcept;

  Builder& m_root;
  Transaction m_transaction;
  // The transactions on the other models of registered builders, in the order they were begun.
  std::vector<Transaction> m_otherModelTransactions;
  std::vector<Model> m_otherModels;
  bool m_committed = false;
  std::vector<Installed> m_installed;
  std::unordered_map<Builder const*, ModelElement> m_created;
};

}  // namespace vx::zero
