// A small element class for the framework's tests, written the way the library's element classes
// are: Node, with a value property, a single containment, a lazy many containment with its
// container link, and a plain reference; its collection, undo storage and builder.
//
//   index  property  kind
//   1      Weight    value property (Real)
//   2      Child     single containment of Node
//   3      Children  many containment of Node, lazy, unique, ordered; opposite Parent
//   4      Parent    container link (opposite of Children)
//   5      Buddy     plain reference to Node
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vx0/ReferenceCollection.h"
#include "platform/vx0/vx0.h"

namespace fwtest {

using namespace vx::zero;

enum NodeIndex : std::uint64_t { WEIGHT = 1, CHILD = 2, CHILDREN = 3, PARENT = 4, BUDDY = 5, NODE_N = 5 };

// The test metamodel, built in the registry on first use.
struct NodeMeta {
  meta::Class node;   // "fwtest.Node", with a builder factory
  meta::Class other;  // "fwtest.Other": unrelated to Node
  meta::Property weight, child, children, parent, buddy;
  static NodeMeta const& get();
  meta::Property const& byIndex(std::uint64_t index) const;
};

class NodeImpl;

class Node : public CountedHandle<NodeImpl> {
 public:
  using Impl = NodeImpl;
  using CountedHandle<NodeImpl>::CountedHandle;
  Node(CountedHandle<NodeImpl> const& h) noexcept : CountedHandle<NodeImpl>(h) {}
  // The element as a Node (empty when it is none).
  static Node from(ModelElement const& element);
  static Node create(Model const& model, boost::uuids::uuid const& uuid = ElementImpl::generateNewUuid());
  ModelElement element() const;
};

// An ordered element collection of nodes owned by a node property.
class NodeList : public ReferenceCollection {
 public:
  NodeList(ModelElementImpl* owner, meta::Property const& property, meta::Property const& opposite, bool unique);

  // The collection add and remove with upkeep (one collection change each).
  void add(ModelElement const& element);
  void remove(ModelElement const& element);
  bool contains(ModelElementImpl const* element) const;
  std::vector<ModelElement> const& items() const noexcept { return m_items; }

  std::size_t size() const override { return m_items.size(); }
  meta::Type getCollectionType() const override;
  bool empty() const override { return m_items.empty(); }
  std::vector<ModelElement> getAllValues() const override { return m_items; }
  void replaceProxy(ModelElement const& element, unsigned long index) override;
  void resolveAll() override;
  void resolveLocal() override { resolveAll(); }
  void basicAdd(ModelElement const& element) override;
  void basicRemove(ModelElement const& element) override;
  void basicClear() override;
  void basicCopyValues(ReferenceCollection const& source) override;
  bool basicContainsProxyTo(ModelElement const& target) override;

 private:
  bool m_unique;
  std::vector<ModelElement> m_items;
};

class NodeImpl : public ModelElementImpl {
 public:
  class Storage;
  class Builder;

  NodeImpl(Model const& model, boost::uuids::uuid const& uuid);
  NodeImpl(Builder& builder, boost::uuids::uuid const& uuid);
  ~NodeImpl() override;

  Node This() const { return Node(const_cast<NodeImpl*>(this)); }

  double getWeight() const noexcept { return m_weight; }
  void setWeight(double weight);
  Node getChild() const { return m_child; }
  void setChild(Node const& child);
  // Creates and loads the collection on first use.
  NodeList& getChildren();
  NodeList* childrenIfCreated() const noexcept { return m_children.get(); }
  // The collection's not-empty test, or the data source's answer while it does not exist.
  bool hasChildren() const;
  void addChild(Node const& child) { getChildren().add(child.element()); }
  void removeChild(Node const& child) { getChildren().remove(child.element()); }
  Node getParent() const;
  void setParent(Node const& parent);
  Node getBuddy() const;
  void setBuddy(Node const& buddy);

  // --- element base operations ---
  meta::Class const& getMetaClass() const override;
  void invalidate() override;
  bool hasPropertyValue(meta::Property const& property, ReflectionPrivateTag const& tag) const override;
  Value getPropertyValue(meta::Property const& property, ReflectionPrivateTag const& tag) const override;
  void doDestroy(bool disassociate, bool notify) override;
  void inverseAdd(ModelElement const& element, meta::Property const& property) override;
  void inverseRemove(ModelElement const& element, meta::Property const& property) override;
  bool inverseContainsProxyTo(ModelElement const& element, meta::Property const& property) const override;
  void disassociateIncoming() override;
  void convertReferencesToProxies(bool persistent, boost::optional<ProxyId>& proxyId) override;
  void basicDisassociateAll() override;
  Changes* createChanges() const override;
  ModelElementImpl::Storage* createStorage() const override;
  std::uint64_t propertyIndexBound() const noexcept override { return NODE_N + 1; }
  void copyValue(ModelElementImpl::Storage& storage, std::uint64_t index) const override;
  void copyStateFromStorage(ModelElementImpl::Storage& storage) override;
  meta::Property getPropertyByIndex(std::uint64_t index) const override;

  // How often copyValue ran, per index (for the tests of the undo driver).
  mutable int copyCount[NODE_N + 1] = {};

 private:
  NodeList& ensureChildren() const;  // create and load, no guard
  void cascadeCreation(Builder& builder);

  double m_weight = 0.0;
  mutable Node m_child;
  mutable Node m_buddy;
  mutable std::unique_ptr<NodeList> m_children;
};

class NodeImpl::Storage : public ModelElementImpl::Storage {
 public:
  using ModelElementImpl::Storage::Storage;
  void revertUnchanged(ModelElementImpl* element) override;
  Value getOldValue(meta::Property const& property, ReflectionPrivateTag const& tag) const override;

  double weight = 0.0;
  Node child;
  Node buddy;
  mutable std::unique_ptr<NodeList> children;  // snapshot without owner
};

class NodeImpl::Builder : public ModelElement::Builder {
 public:
  explicit Builder(Model const& model) : ModelElement::Builder(model, NODE_N + 1) {}
  Builder() : ModelElement::Builder(NODE_N + 1) {}

  meta::Class const& getMetaClass() const override { return NodeMeta::get().node; }
  void setOrAdd(meta::Property const& property, Value const& value) override;
  void setOrAdd(meta::Property const& property, std::unique_ptr<ModelElement::Builder>& childBuilder) override;

  double weight = 0.0;
  Node buddy;
  std::unique_ptr<ModelElement::Builder> child;
  std::vector<std::unique_ptr<ModelElement::Builder>> children;
  int constructed = 0;  // implementations constructed by this builder

 protected:
  ModelElement doCreate(bool suppressNotifications, boost::uuids::uuid const& uuid) override;

 private:
  Node build(bool suppressNotifications, boost::uuids::uuid const& uuid);
};

// A builder of the unrelated class Other (creates nothing).
class OtherBuilder : public ModelElement::Builder {
 public:
  OtherBuilder() : ModelElement::Builder(1) {}
  meta::Class const& getMetaClass() const override { return NodeMeta::get().other; }

 protected:
  ModelElement doCreate(bool, boost::uuids::uuid const&) override { return {}; }
};

std::unique_ptr<ModelElement::Builder> createNodeBuilder(Model const& model);

// Boxes a weight and a node the way reflective callers do.
Value realValue(double value);
Value nodeValue(Node const& node);

}  // namespace fwtest
