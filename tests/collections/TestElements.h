// Small element classes for the collection tests: a class tree like the view classes', elements
// that record the inverseAdd, inverseRemove and container calls they receive in the model's
// event log, proxies, and a trace of the log with element names in place of UUIDs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collections/ElementSequence.h"
#include "collections/UnorderedElementSet.h"
#include "elements/ElementHandle.h"
#include "platform/vx0/vx0.h"

namespace collection_tests {

using namespace vx::zero;

// The test metamodel: Block, Connectible with its subclasses Port and Junction, and the
// properties the collections are made for.
struct TestMeta {
  Model model;
  meta::Class block, connectible, port, junction;
  // Block.Ports: many, containment, unique; its opposite Port.Block (single).
  meta::Property blockPorts, portBlock;
  // Block.Ends: many, containment, not unique, no opposite.
  meta::Property blockEnds;
  // Block.Links: many plain references, no opposite.
  meta::Property blockLinks;
  // Block.Loose: a reference with a single-valued opposite Port.Loose but no containment.
  meta::Property blockLoose, portLoose;

  static TestMeta& get();
};

class TestElementImpl;
class BlockImpl;
class ConnectibleImpl;
class PortImpl;
class JunctionImpl;

#define COLLECTION_TEST_HANDLE(Name, MetaMember)                                 \
  class Name : public dravik::lang::view::ElementHandle<Name##Impl> {            \
   public:                                                                       \
    using ElementHandle::ElementHandle;                                          \
    static meta::Class const& metaClass() { return TestMeta::get().MetaMember; } \
  };
COLLECTION_TEST_HANDLE(Block, block)
COLLECTION_TEST_HANDLE(Connectible, connectible)
COLLECTION_TEST_HANDLE(Port, port)
COLLECTION_TEST_HANDLE(Junction, junction)
#undef COLLECTION_TEST_HANDLE

// An element whose ends are a small table: a single-valued end holds one element (and, when it
// names a containment feature, sets the container link with it); a collection end forwards to a
// collection. Every inverse call is noted in the model's log before it acts.
class TestElementImpl : public ModelElementImpl {
 public:
  TestElementImpl(Model const& model, std::string name, meta::Class metaClass);

  std::string const& name() const noexcept { return m_name; }
  meta::Class const& getMetaClass() const override { return m_class; }

  // A single-valued end; `containerFeature` set: the end is the container property.
  void addSingleEnd(meta::Property const& property, meta::Property const& containerFeature = {});
  void addCollectionEnd(meta::Property const& property, ReferenceCollection* collection);
  ModelElementImpl* endValue(meta::Property const& property) const;

  Value getPropertyValue(meta::Property const& property, ReflectionPrivateTag const& tag) const override;
  void inverseAdd(ModelElement const& other, meta::Property const& property) override;
  void inverseRemove(ModelElement const& other, meta::Property const& property) override;

  // Collections the element owns (deleted with it).
  template <class C, class... Args>
  C* own(Args&&... args) {
    auto collection = std::make_unique<C>(std::forward<Args>(args)...);
    C* raw = collection.get();
    m_owned.push_back(std::move(collection));
    return raw;
  }

 protected:
  void releaseReferences() override;

 private:
  struct End {
    meta::Property property;
    meta::Property containerFeature;
    ModelElement value;
    ReferenceCollection* collection = nullptr;
  };
  End* findEnd(meta::Property const& property);
  End const* findEnd(meta::Property const& property) const;
  void note(std::string text) const;

  std::string m_name;
  meta::Class m_class;
  std::vector<End> m_ends;
  std::vector<std::unique_ptr<AbstractOwnedCollection>> m_owned;
};

class BlockImpl : public TestElementImpl {
 public:
  using TestElementImpl::TestElementImpl;
};
class ConnectibleImpl : public TestElementImpl {
 public:
  using TestElementImpl::TestElementImpl;
};
class PortImpl : public ConnectibleImpl {
 public:
  using ConnectibleImpl::ConnectibleImpl;
};
class JunctionImpl : public ConnectibleImpl {
 public:
  using ConnectibleImpl::ConnectibleImpl;
};

// A model with named test elements and a readable trace of its event log.
class TestWorld {
 public:
  TestWorld();
  ~TestWorld();

  Model model;
  TestMeta& meta;

  Block block(std::string const& name);
  // A port whose Block and Loose ends are single-valued (Block being the container property).
  Port port(std::string const& name);
  Junction junction(std::string const& name);
  // Turns the element into a proxy standing for `target` (a local proxy, or a foreign one when
  // `otherModel` is given); the resolution then yields `target` unless fixed otherwise.
  void makeProxyFor(ModelElement const& proxy, ModelElement const& target,
                    boost::optional<std::u16string> otherModel = boost::none);
  // Fixes what the proxy resolves to.
  void resolveProxyTo(ModelElement const& proxy, ModelElement const& target);
  // An element of another model.
  Port foreignPort(std::string const& name);

  // Starts recording (clears what was recorded).
  void record();
  // The recorded events, one line each, with names for UUIDs: "begin:Ports(b)", "modifying:Ports(b)",
  // "commit:Ports(b)", "rollback:Ports(b)", "link:inverseAddThis:Block(p1)", "note:inverseAdd(p1,b,Block)",
  // "container(p1,b,Ports)", "uncontained(p1)". Data-source queries are left out.
  std::vector<std::string> trace() const;
  // Only the lines that start with `prefix`.
  std::vector<std::string> trace(std::string const& prefix) const;

  std::string nameOf(boost::uuids::uuid const& uuid) const;

 private:
  template <class H>
  H make(std::string const& name, meta::Class const& metaClass);
  Model m_otherModel;
  std::map<boost::uuids::uuid, std::string> m_names;
};

// Names of the elements a collection holds, in order.
std::vector<std::string> namesOf(std::vector<ModelElement> const& elements);
template <class T>
std::vector<std::string> namesOf(std::vector<T> const& handles) {
  std::vector<ModelElement> elements;
  for (auto const& h : handles) elements.push_back(collections::untyped(h));
  return namesOf(elements);
}

}  // namespace collection_tests
