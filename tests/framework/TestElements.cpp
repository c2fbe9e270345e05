// The Node test element: metamodel, collection, accessors, upkeep, undo storage and builder.
#include "TestElements.h"

#include <algorithm>
#include <mutex>

namespace fwtest {

namespace {

// Implements Node, a small element class on top of the framework, with a number, two kinds of
// containment, a container link and a plain reference. Setters compare and check first, then open
// a transaction, post a notice and only then write the member. The notice must come first because
// it can lead to copyValue, which saves the value still in place for undo. Links with two ends are
// kept in step by the inverse calls, which change one side without calling back. Builders
// construct a node, announce it and then create its children.
struct TestPackage : meta::AbstractMetaPackage {};

// Runs the change in a transaction that nests in one already open. If the change throws, commit is
// not reached. The element must still have a model, since the handle is used at once.
template <class Change>
void inTransaction(ModelElementImpl const& element, Change&& change) {
  Model model = element.getModel();
  Transaction transaction = model->beginTransaction(false);
  change();
  transaction.commit();
}

// Compares identity, so a property with the same name from another metamodel does not match.
bool same(meta::Property const& a, meta::Property const& b) { return a.get() == b.get(); }

}  // namespace

// --- metamodel -------------------------------------------------------------------------------

NodeMeta const& NodeMeta::get() {
  // The initializer runs once, even when threads race for the first call. If it throws, the next
  // call tries again.
  static NodeMeta const meta = [] {
    NodeMeta m;
    auto* registry = meta::MetaRegistry::getInstance();
    // The lock comes first and is released last: the locals below end in reverse order, the
    // transaction before the thawer and both before the lock.
    std::lock_guard lock(registry->getMutex());
    Model::Thawer thawer = registry->getFreezer().thaw();
    Transaction transaction = registry->getModel()->beginTransaction(true);
    TestPackage package;
    m.node = package.createClass(u"Node", "fwtest.Node", false, "6f1c0000-0000-4000-8000-000000000001");
    m.other = package.createClass(u"Other", "fwtest.Other", false, "6f1c0000-0000-4000-8000-000000000002");
    // Gives each property its type, owner and index. The index is the one used by notices, change
    // bits and copyValue, so it must agree with the cases in those methods.
    auto property = [&](char16_t const* name, ValueFlags flags, bool composite, char const* uuid, int index,
                        meta::Type const& type) {
      meta::Property p = package.createProperty(name, flags, composite, uuid);
      p->setType(type);
      p->setOwningType(m.node);
      package.setPropertyIndex(p, index);
      return p;
    };
    meta::Class const& nodeType = m.node;
    m.weight = property(u"Weight", VALUE_SINGLE, false, "6f1c0000-0000-4000-8000-000000000011", WEIGHT,
                        registry->getRealType());
    m.child = property(u"Child", VALUE_SINGLE_OPTIONAL, true, "6f1c0000-0000-4000-8000-000000000012", CHILD, nodeType);
    m.children = property(u"Children", VALUE_MANY, true, "6f1c0000-0000-4000-8000-000000000013", CHILDREN, nodeType);
    m.parent =
        property(u"Parent", VALUE_SINGLE_OPTIONAL, false, "6f1c0000-0000-4000-8000-000000000014", PARENT, nodeType);
    m.buddy = property(u"Buddy", VALUE_SINGLE_OPTIONAL, false, "6f1c0000-0000-4000-8000-000000000015", BUDDY, nodeType);
    m.children->setIsOrdered(true);
    m.children->setIsUnique(true);
    m.children->setIsSparse(true);
    // Each end names the other by its own call; setting one of them alone would leave the link
    // known from one side.
    m.children->setOpposite(m.parent);
    m.parent->setOpposite(m.children);
    // Registers the builder factory for Node only, which is why Other can be asked for a builder
    // and has none.
    registry->registerType(m.node, nullptr, &createNodeBuilder);
    transaction.commit();
    return m;
  }();
  return meta;
}

meta::Property const& NodeMeta::byIndex(std::uint64_t index) const {
  // Static because the function returns a reference, which must stay valid after the call.
  static meta::Property const none;
  switch (index) {
    case WEIGHT:
      return weight;
    case CHILD:
      return child;
    case CHILDREN:
      return children;
    case PARENT:
      return parent;
    case BUDDY:
      return buddy;
    default:
      return none;
  }
}

// The cast gives null for a null element and for one of another class, so callers get an empty
// Node in both cases.
Node Node::from(ModelElement const& element) { return Node(dynamic_cast<NodeImpl*>(element.get())); }

Node Node::create(Model const& model, boost::uuids::uuid const& uuid) {
  Transaction transaction = model->beginTransaction(false);
  Node node(new NodeImpl(model, uuid));
  // The element is announced inside the transaction, so creating a node is one undo step when no
  // transaction is open outside.
  node->notifyCreated();
  transaction.commit();
  return node;
}

ModelElement Node::element() const { return ModelElement(get()); }

Value realValue(double value) {
  Value v(ValueMeta(meta::MetaRegistry::getInstance()->getRealType(), ValueMeta::KIND_SINGLE));
  v.setPayload<double>(value);
  return v;
}

Value nodeValue(Node const& node) {
  // A null node has no class to ask, so the value is typed with Node's class and still says what
  // it may hold.
  Value v(
      ValueMeta(node ? meta::Type(node->getMetaClass()) : meta::Type(NodeMeta::get().node), ValueMeta::KIND_SINGLE));
  v.setPayload<ModelElement>(node.element());
  return v;
}

// --- NodeList --------------------------------------------------------------------------------

NodeList::NodeList(ModelElementImpl* owner, meta::Property const& property, meta::Property const& opposite, bool unique)
    : ReferenceCollection(owner, property.get(), opposite.get()), m_unique(unique) {}

meta::Type NodeList::getCollectionType() const { return NodeMeta::get().node; }

bool NodeList::contains(ModelElementImpl const* element) const {
  return std::any_of(m_items.begin(), m_items.end(), [&](ModelElement const& e) { return e.get() == element; });
}

// Null and dead elements are ignored without an error, while an element of another model makes
// checkCompatibleModel throw before anything changes.
void NodeList::add(ModelElement const& element) {
  if (!element || !element->isAlive()) return;
  checkCompatibleModel(element.get());
  // A duplicate ends here with no notice, so adding b to a list of a and b records no change.
  if (m_unique && contains(element.get())) return;
  Operation operation(*this);
  // Must precede push_back, so that the old list is saved. With a and b in the list and c being
  // added, undo then goes back to two entries.
  operation.modifying();
  m_items.push_back(element);
  linkElement(element.get());
  operation.commit();
}

// An element that is not in the list is ignored and opens no operation.
void NodeList::remove(ModelElement const& element) {
  auto it = std::find(m_items.begin(), m_items.end(), element);
  if (it == m_items.end()) return;
  Operation operation(*this);
  operation.modifying();
  // Holds the element past erase, which drops the list's own reference and invalidates the
  // iterator, because unlinkElement still needs it.
  ModelElement const held = *it;
  m_items.erase(it);
  unlinkElement(held.get());
  operation.commit();
}

// Puts the element in the place of a proxy without a notice, so resolving is not recorded as a
// change. An index past the end is ignored.
void NodeList::replaceProxy(ModelElement const& element, unsigned long index) {
  if (index < m_items.size()) m_items[index] = element;
}

void NodeList::resolveAll() {
  for (auto& item : m_items) {
    if (!item || !item->isProxy()) continue;
    ModelElement resolved = resolveProxy(item);
    // A proxy stays where it is if resolving gives nothing, a dead element or another proxy, so
    // the size and order of the list do not change.
    if (resolved && resolved->isAlive() && !resolved->isProxy()) item = resolved;
  }
}

// Changes this end only: it neither looks for duplicates nor links the element to the owner, which
// is left to the caller.
void NodeList::basicAdd(ModelElement const& element) {
  if (!element) return;
  modifying();
  m_items.push_back(element);
}

void NodeList::basicRemove(ModelElement const& element) {
  auto it = std::find(m_items.begin(), m_items.end(), element);
  if (it == m_items.end()) return;
  // Posted only once the element is found, so a removal that does nothing leaves no trace.
  modifying();
  m_items.erase(it);
}

void NodeList::basicClear() {
  modifying();
  m_items.clear();
}

void NodeList::basicCopyValues(ReferenceCollection const& source) {
  modifying();
  // Copies proxies as they are, so taking or restoring a saved list resolves none of them.
  m_items = source.getAllValuesAndProxies();
}

bool NodeList::basicContainsProxyTo(ModelElement const& target) {
  for (auto& item : m_items) {
    if (item == target) return true;
    if (item && item->isProxy() && peekResolveProxy(item) == target) {
      // Swaps the proxy for the element it stands for without a notice, since the list means the
      // same as before.
      item = target;
      return true;
    }
  }
  return false;
}

// --- NodeImpl --------------------------------------------------------------------------------

NodeImpl::NodeImpl(Model const& model, boost::uuids::uuid const& uuid) : ModelElementImpl(model, uuid) {}

// A weight not given to the builder stays 0.0, because the bit and not the builder's member
// decides.
NodeImpl::NodeImpl(Builder& builder, boost::uuids::uuid const& uuid)
    : ModelElementImpl(builder, uuid), m_weight(builder.givenProperties().test(WEIGHT) ? builder.weight : 0.0) {
  ++builder.constructed;
  // Uses the public setter, so a buddy from another model throws here and the node is never
  // completed.
  if (builder.givenProperties().test(BUDDY)) setBuddy(builder.buddy);
}

// The body runs before the members are released, so the node is marked before its own references
// go.
NodeImpl::~NodeImpl() { markDeleting(); }

meta::Class const& NodeImpl::getMetaClass() const { return NodeMeta::get().node; }

void NodeImpl::setWeight(double weight) {
  // Setting the same weight opens no transaction and adds no undo step.
  if (weight == m_weight) return;
  inTransaction(*this, [&] {
    notifyModifying(WEIGHT);
    m_weight = weight;
  });
}

void NodeImpl::setChild(Node const& child) {
  if (child.get() == m_child.get()) return;
  checkCompatibleModel(child.get(), NodeMeta::get().child);
  inTransaction(*this, [&] {
    notifyModifying(CHILD);
    // Only the former child's link is cleared. Its container side is this very member, replaced on
    // the next line.
    if (m_child && m_child->isAlive()) _basicSetUncontained(m_child.get());
    m_child = child;
    // Comes after m_child is written; a null child has no link to set.
    if (child) _setContainedByThis(child.get(), NodeMeta::get().child);
  });
}

NodeList& NodeImpl::ensureChildren() const {
  if (!m_children) {
    auto const& meta = NodeMeta::get();
    m_children = std::make_unique<NodeList>(const_cast<NodeImpl*>(this), meta.children, meta.parent, true);
    // The member is assigned before loading, so a call that comes back here meanwhile finds the
    // list and does not create a second one.
    _loadCollectionContents(m_children.get());
  }
  return *m_children;
}

NodeList& NodeImpl::getChildren() { return ensureChildren(); }

bool NodeImpl::hasChildren() const {
  // Once the list exists it alone decides: if it has been emptied, the answer is false even when
  // the source still holds children.
  if (m_children) return !m_children->empty();
  DataSource* source = getModel() ? getModel()->getDataSource() : nullptr;
  return source && source->hasValues(This().element(), NodeMeta::get().children);
}

Node NodeImpl::getParent() const {
  // The parent is not stored but derived from the containment link. A dead container and
  // containment through Child both give an empty Node.
  if (container() && container()->isAlive() && containmentFeature() == NodeMeta::get().children)
    return Node::from(ModelElement(container()));
  return {};
}

void NodeImpl::setParent(Node const& parent) {
  if (getParent().get() == parent.get()) return;
  // Must stay ahead of the transaction, so that a refused parent changes nothing and leaves no
  // event.
  checkCircularContainment(parent.element());
  inTransaction(*this, [&] {
    notifyModifying(PARENT);
    // The former container is left while the link still names it; setting the new container first
    // would lose track of whom to tell.
    if (!isTopLevel()) makeUncontained();
    // This side is set first, then the new parent adds the node to its Children through the
    // inverse call.
    basicSetContainer(parent.get(), NodeMeta::get().children, PARENT);
    _inverseAddThis(parent.get(), NodeMeta::get().children, true);
  });
}

Node NodeImpl::getBuddy() const {
  if (m_buddy && m_buddy->isAlive() && m_buddy->isProxy()) {
    Node resolved = Node::from(ModelImpl::resolveProxy(getModel(), this, m_buddy.element()));
    // The resolved node replaces the proxy without a notice, so reading is no change. When
    // resolving fails, the proxy itself is returned.
    if (resolved && resolved->isAlive() && !resolved->isProxy()) m_buddy = resolved;
  }
  return m_buddy;
}

void NodeImpl::setBuddy(Node const& buddy) {
  // getBuddy resolves a proxy first, so setting the very element it stands for counts as no
  // change.
  if (getBuddy().get() == buddy.get()) return;
  checkCompatibleModel(buddy.get(), NodeMeta::get().buddy);
  inTransaction(*this, [&] {
    notifyModifying(BUDDY);
    m_buddy = buddy;
  });
}

void NodeImpl::invalidate() {
  if (ElementImpl::m_callback) ElementImpl::m_callback(this, m_children.get());
  ModelElementImpl::invalidate();
}

bool NodeImpl::hasPropertyValue(meta::Property const& property, ReflectionPrivateTag const& tag) const {
  auto const& meta = NodeMeta::get();
  if (same(property, meta.weight)) return true;
  if (same(property, meta.child)) return m_child && m_child->isAlive();
  if (same(property, meta.children)) {
    // Tags are told apart by address. With these two an uncreated list counts as empty and the
    // data source is not asked.
    if (!m_children &&
        (&tag == &ReflectionPrivateTag::IN_MEMORY_ONLY || &tag == &ReflectionPrivateTag::NO_PROXY_RESOLVE))
      return false;
    return hasChildren();
  }
  if (same(property, meta.parent)) return static_cast<bool>(getParent());
  // A proxy that is alive counts as a value, and it is not resolved to find that out.
  if (same(property, meta.buddy)) return m_buddy && m_buddy->isAlive();
  return ModelElementImpl::hasPropertyValue(property, tag);
}

Value NodeImpl::getPropertyValue(meta::Property const& property, ReflectionPrivateTag const& tag) const {
  auto const& meta = NodeMeta::get();
  if (same(property, meta.weight)) return realValue(m_weight);
  if (same(property, meta.child)) return nodeValue(m_child);
  // The value gets the address of the live list, so asking for it creates and loads the list if
  // needed.
  if (same(property, meta.children)) return Value(ValueMeta(property), &ensureChildren());
  if (same(property, meta.parent)) return nodeValue(getParent());
  // Reads the member directly, so a proxy comes back as it is, unlike from getBuddy.
  if (same(property, meta.buddy)) return nodeValue(m_buddy);
  return ModelElementImpl::getPropertyValue(property, tag);
}

void NodeImpl::doDestroy(bool disassociate, bool notify) {
  if (m_child && m_child->isAlive()) {
    notifyModifying(CHILD);
    // This handle keeps the child alive while it is destroyed, even if m_child is reset on the
    // way.
    Node const child = m_child;
    child->destroyRecursively(disassociate, false, notify);
    m_child.reset();
  }
  if (m_children) {
    // Iterates over a copy, because destroying an element can take it out of the list and would
    // invalidate the iteration.
    std::vector<ModelElement> const snapshot = m_children->getAllValuesAndProxies();
    for (auto const& element : snapshot)
      if (element && !element->isProxy()) destroyRecursively(element.get(), disassociate, false, notify);
    // Removes what is left, including the proxies that the loop passed over.
    _basicClear(m_children.get());
  }
  // The framework's part comes last, after the contained elements are gone.
  ModelElementImpl::doDestroy(disassociate, notify);
}

// Called for the other end of a link, so it changes this side only; calling the public setters
// here would send the two ends back and forth.
void NodeImpl::inverseAdd(ModelElement const& element, meta::Property const& property) {
  auto const& meta = NodeMeta::get();
  if (same(property, meta.child)) {
    notifyModifying(CHILD);
    m_child = Node::from(element);
  } else if (same(property, meta.children)) {
    // Must come before ensureChildren: saving the old value may load the list from the data
    // source, and that has to happen while it lacks the new element.
    notifyModifying(CHILDREN);
    _basicAdd(&ensureChildren(), element);
  } else if (same(property, meta.parent)) {
    notifyModifying(PARENT);
    if (!isTopLevel()) makeUncontained();
    basicSetContainer(element.get(), meta.children, PARENT);
  } else if (same(property, meta.buddy)) {
    notifyModifying(BUDDY);
    m_buddy = Node::from(element);
  } else {
    ModelElementImpl::inverseAdd(element, property);
  }
}

void NodeImpl::inverseRemove(ModelElement const& element, meta::Property const& property) {
  auto const& meta = NodeMeta::get();
  if (same(property, meta.child)) {
    notifyModifying(CHILD);
    m_child.reset();
  } else if (same(property, meta.children)) {
    // basicRemove posts the notice itself, and only if it finds the element, so none is posted
    // here.
    if (m_children) _basicRemove(m_children.get(), element);
  } else if (same(property, meta.parent)) {
    notifyModifying(PARENT);
    // A null container takes the link away; the former container is not told, since the removal
    // concerns this side.
    basicSetContainer(nullptr, meta.children, PARENT);
  } else if (same(property, meta.buddy)) {
    notifyModifying(BUDDY);
    m_buddy.reset();
  } else {
    ModelElementImpl::inverseRemove(element, property);
  }
}

bool NodeImpl::inverseContainsProxyTo(ModelElement const& element, meta::Property const& property) const {
  if (same(property, NodeMeta::get().buddy)) {
    if (m_buddy.get() == element.get()) return true;
    if (m_buddy && m_buddy->isAlive() && m_buddy->isProxy()) {
      ModelElement peeked = ModelImpl::peekResolveProxy(getModel(), this, m_buddy.element());
      if (peeked.get() == element.get()) {
        // Keeps the peeked element in place of the proxy without a notice, so a question asked on
        // a const node does not count as a change.
        m_buddy = Node::from(peeked);
        return true;
      }
    }
    return false;
  }
  return ModelElementImpl::inverseContainsProxyTo(element, property);
}

void NodeImpl::disassociateIncoming() {
  // Goes through the setter and not the member, so the old buddy is recorded and undo can bring it
  // back.
  if (m_buddy) setBuddy(Node());
}

void NodeImpl::convertReferencesToProxies(bool, boost::optional<ProxyId>&) { m_buddy.reset(); }

// Lets go of the references to other elements, which breaks rings such as a to c and c to a that
// would keep both alive.
void NodeImpl::basicDisassociateAll() {
  m_child.reset();
  if (containmentFeature() == NodeMeta::get().children) basicSetContainer(nullptr, NodeMeta::get().children, PARENT);
  m_buddy.reset();
  if (m_children) _basicClear(m_children.get());
}

ModelElementImpl::Changes* NodeImpl::createChanges() const {
  return new Changes(uuid(), getModel(), getMetaClass(), NODE_N);
}

ModelElementImpl::Storage* NodeImpl::createStorage() const {
  return new Storage(uuid(), getModel(), getMetaClass(), NODE_N + 1);
}

void NodeImpl::copyValue(ModelElementImpl::Storage& base, std::uint64_t index) const {
  auto& storage = static_cast<Storage&>(base);
  // Counts copies for the tests; the bound keeps indexes above Node's own out of the array.
  if (index <= NODE_N) ++copyCount[index];
  auto const& meta = NodeMeta::get();
  switch (index) {
    case WEIGHT:
      storage.weight = m_weight;
      break;
    case CHILD:
      storage.child = m_child;
      break;
    case BUDDY:
      storage.buddy = m_buddy;
      break;
    case CHILDREN:
      if (hasChildren()) {
        NodeList& live = ensureChildren();  // a collection the data source fills is loaded first
        // The saved list has no owner, so it is a plain holder of values that belongs to the
        // storage.
        if (!storage.children) storage.children = std::make_unique<NodeList>(nullptr, meta.children, meta.parent, true);
        _basicCopyValues(storage.children.get(), &live);
      } else {
        storage.children.reset();  // each copy replaces what the storage held
      }
      break;
    case PARENT: {
      // Saves container and feature together whatever the kind of containment, so a node held
      // through Child is covered too. At top level both are saved empty, which overwrites an
      // earlier copy.
      meta::Property const feature = containmentFeature();
      if (feature)
        storage.setOldContainer(ModelElement(container()), feature);
      else
        storage.setOldContainer(ModelElement(), meta::Property());
      break;
    }
    default:
      ModelElementImpl::copyValue(base, index);
  }
}

// Writes back only the members whose bit is set; the others in the storage were never filled. The
// container link has no branch here and is left to the base call.
void NodeImpl::copyStateFromStorage(ModelElementImpl::Storage& base) {
  auto& storage = static_cast<Storage&>(base);
  Model const model = getModel();
  if (storage.isChanged(WEIGHT)) m_weight = storage.weight;
  if (storage.isChanged(CHILD)) m_child = storage.child;
  if (storage.isChanged(BUDDY)) m_buddy = storage.buddy;
  if (storage.isChanged(CHILDREN)) {
    if (!m_children) {
      auto const& meta = NodeMeta::get();
      // Created without loading, because the saved values take the place of the contents in any
      // case.
      m_children = std::make_unique<NodeList>(this, meta.children, meta.parent, true);
    }
    // The saved list is null if there were no children when the copy was made.
    _basicCopyValues(m_children.get(), storage.children.get());
  }
  ModelElementImpl::copyStateFromStorage(base);
}

meta::Property NodeImpl::getPropertyByIndex(std::uint64_t index) const {
  if (index >= WEIGHT && index <= NODE_N) return NodeMeta::get().byIndex(index);
  return ModelElementImpl::getPropertyByIndex(index);
}

// Clears the bit where the saved value equals the live one: a weight going from 1 to 2 and back to
// 1 in one transaction ends up as no change.
void NodeImpl::Storage::revertUnchanged(ModelElementImpl* element) {
  auto* node = static_cast<NodeImpl*>(element);
  if (isChanged(WEIGHT) && weight == node->m_weight) setChanged(WEIGHT, false);
  if (isChanged(CHILD) && child.get() == node->m_child.get()) setChanged(CHILD, false);
  if (isChanged(BUDDY) && buddy.get() == node->m_buddy.get()) setChanged(BUDDY, false);
  if (isChanged(CHILDREN)) {
    // Two cases count as unchanged: no children before and now, or the same single child. Lists of
    // two or more stay marked even if they are equal.
    NodeList const* live = node->m_children.get();
    if (!children && !node->hasChildren())
      setChanged(CHILDREN, false);
    else if (children && children->size() == 1 && live && live->size() == 1 &&
             children->items()[0].get() == live->items()[0].get())
      setChanged(CHILDREN, false);
  }
  ModelElementImpl::Storage::revertUnchanged(element);
}

Value NodeImpl::Storage::getOldValue(meta::Property const& property, ReflectionPrivateTag const& tag) const {
  auto const& meta = NodeMeta::get();
  if (same(property, meta.weight) && isChanged(WEIGHT)) return realValue(weight);
  if (same(property, meta.parent) && isChanged(PARENT))
    return nodeValue(getOldContainmentFeature() == meta.children ? Node::from(getOldContainer()) : Node());
  if (same(property, meta.children) && isChanged(CHILDREN)) {
    // A null list stands for no children, and an empty one is made on demand because the value
    // needs a collection to point to.
    if (!children) children = std::make_unique<NodeList>(nullptr, meta.children, meta.parent, true);
    return Value(ValueMeta(property), children.get());
  }
  return ModelElementImpl::Storage::getOldValue(property, tag);
}

// --- builder ---------------------------------------------------------------------------------

void NodeImpl::Builder::setOrAdd(meta::Property const& property, Value const& value) {
  auto const& meta = NodeMeta::get();
  if (same(property, meta.weight)) {
    // Checked before the member and its bit are written, so a wrong type leaves the builder
    // unchanged.
    if (value.kind != ValueMeta::KIND_SINGLE || value.type != meta::MetaRegistry::getInstance()->getRealType())
      throw FrameworkError("Weight takes a Real");
    // A value without payload counts as 0.0 and still sets the bit, so Weight is regarded as
    // given.
    weight = value.payload ? *static_cast<double const*>(value.payload) : 0.0;
    givenProperties().set(WEIGHT);
  } else if (same(property, meta.buddy)) {
    // An element of another class becomes an empty Node here. Its model is compared only when the
    // node is constructed.
    buddy = value.payload ? Node::from(*static_cast<ModelElement const*>(value.payload)) : Node();
    givenProperties().set(BUDDY);
  } else {
    ModelElement::Builder::setOrAdd(property, value);
  }
}

void NodeImpl::Builder::setOrAdd(meta::Property const& property, std::unique_ptr<ModelElement::Builder>& childBuilder) {
  auto const& meta = NodeMeta::get();
  // False for a null builder too, so it goes to the base. The move happens only in the accepting
  // branches, and a refused builder stays with the caller.
  bool const conforms = childBuilder && childBuilder->getMetaClass()->conformsTo(property->getType());
  if (conforms && same(property, meta.child)) {
    child = std::move(childBuilder);
    givenProperties().set(CHILD);
  } else if (conforms && same(property, meta.children)) {
    // Appends, so repeated calls collect builders in order, whereas a second Child builder
    // replaces the first.
    children.push_back(std::move(childBuilder));
    givenProperties().set(CHILDREN);
  } else {
    ModelElement::Builder::setOrAdd(property, childBuilder);
  }
}

ModelElement NodeImpl::Builder::doCreate(bool suppressNotifications, boost::uuids::uuid const& uuid) {
  if (Orchestrator* orchestrator = getOrchestrator()) {
    ModelElement const created = orchestrator->getCreatedElement(this);
    // An element that has died in the meantime is not handed out; a new one is built in its place.
    if (created && created->isAlive()) return created;
    return build(suppressNotifications, uuid).element();
  }
  // Without an orchestrator this one spans the creation with its nested builders. If build throws,
  // commit is skipped and the destructor ends it uncommitted.
  Orchestrator local(*this);
  Node node = build(suppressNotifications, uuid);
  local.commit();
  return node.element();
}

Node NodeImpl::Builder::build(bool suppressNotifications, boost::uuids::uuid const& uuid) {
  Node node(new NodeImpl(*this, uuid));
  if (!suppressNotifications) {
    // Announced before the cascade, so that children are linked to a parent the model already
    // knows.
    node->notifyCreated();
    node->cascadeCreation(*this);
  }
  return node;
}

void NodeImpl::cascadeCreation(Builder& builder) {
  // The bit alone is not enough, because the pointer may have been emptied since it was set.
  if (builder.givenProperties().test(CHILD) && builder.child) setChild(Node::from(builder.createChild(*builder.child)));
  if (builder.givenProperties().test(CHILDREN)) {
    NodeList& list = getChildren();
    // Children are added in the order of their builders, which remain in the vector, so the same
    // builder can create another family later.
    for (auto& childBuilder : builder.children) list.add(builder.createChild(*childBuilder));
  }
}

// Passed to registerType in NodeMeta::get; the returned pointer owns the builder.
std::unique_ptr<ModelElement::Builder> createNodeBuilder(Model const& model) {
  return std::make_unique<NodeImpl::Builder>(model);
}

}  // namespace fwtest
