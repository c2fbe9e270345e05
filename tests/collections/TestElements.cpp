// The test element classes, their metamodel and the readable event trace.
#include "TestElements.h"

#include <boost/uuid/uuid_io.hpp>

#include "metamodel/values/ValueBoxing.h"

namespace collection_tests {

namespace {
// The UUID depends on the text alone, so an element called "b" has the same id in every world and
// every run. Classes pass a qualified name and properties a "property:" prefix, which keeps a
// property and a class that are both named "BlockView" apart.
boost::uuids::uuid uuidFor(std::string const& text) { return nameBasedUuid("collection-tests:" + text); }

meta::Class makeClass(Model const& model, char const* name, meta::Class const& superclass, bool isAbstract = false) {
  std::string const qualified = std::string("dravik.lang.view.") + name;
  meta::Class c = meta::Class::create(model, uuidFor(qualified), toUtf16(name), toUtf16(qualified), isAbstract);
  c->setSuperclass(superclass);
  return c;
}

// The id comes from the name only, so each property needs a name of its own. Single-valued
// properties are marked ordered as well.
meta::Property makeProperty(Model const& model, char const* name, ValueFlags flags, bool composite, bool unique,
                            meta::Class const& type) {
  meta::Property p =
      meta::Property::create(model, uuidFor(std::string("property:") + name), toUtf16(name), flags, composite);
  p->setIsUnique(unique);
  p->setIsOrdered(true);
  p->setType(meta::Type(type));
  return p;
}
}  // namespace

TestMeta& TestMeta::get() {
  // Built once, on first use, and kept on the heap without a delete, so the metamodel is still
  // there for handles that go away during static destruction.
  static TestMeta* meta = [] {
    auto* m = new TestMeta();
    m->model = Model::create();
    meta::Class const& root = ModelElement::metaClass();
    m->block = makeClass(m->model, "BlockView", root);
    m->connectible = makeClass(m->model, "Connectible", root, true);
    m->port = makeClass(m->model, "PortView", m->connectible);
    m->junction = makeClass(m->model, "JunctionView", m->connectible);
    m->blockPorts = makeProperty(m->model, "PortViews", VALUE_MANY, true, true, m->port);
    m->portBlock = makeProperty(m->model, "BlockView", VALUE_SINGLE, false, false, m->block);
    // Set by hand on both sides, and only now, because each property needs the other to exist
    // first.
    m->blockPorts->setOpposite(m->portBlock);
    m->portBlock->setOpposite(m->blockPorts);
    m->blockEnds = makeProperty(m->model, "SegmentEndViews", VALUE_MANY, true, false, m->connectible);
    m->blockLinks = makeProperty(m->model, "Connectibles", VALUE_MANY, false, false, m->connectible);
    m->blockLoose = makeProperty(m->model, "LooseViews", VALUE_MANY, false, true, m->port);
    m->portLoose = makeProperty(m->model, "LooseOwner", VALUE_SINGLE, false, false, m->block);
    return m;
  }();
  return *meta;
}

// --- TestElementImpl -------------------------------------------------------------------------

TestElementImpl::TestElementImpl(Model const& model, std::string name, meta::Class metaClass)
    : ModelElementImpl(model, uuidFor(name)), m_name(std::move(name)), m_class(std::move(metaClass)) {}

// Adding an end may move the table's storage, so a pointer from findEnd must not be kept across
// this call. Duplicates are not checked: the first entry for a property wins.
void TestElementImpl::addSingleEnd(meta::Property const& property, meta::Property const& containerFeature) {
  m_ends.push_back(End{property, containerFeature, {}, nullptr});
}

// The table keeps a bare pointer. The collection has to live as long as the element uses it, which
// own() arranges.
void TestElementImpl::addCollectionEnd(meta::Property const& property, ReferenceCollection* collection) {
  m_ends.push_back(End{property, {}, {}, collection});
}

TestElementImpl::End* TestElementImpl::findEnd(meta::Property const& property) {
  for (auto& end : m_ends)
    if (end.property == property) return &end;
  return nullptr;
}
TestElementImpl::End const* TestElementImpl::findEnd(meta::Property const& property) const {
  return const_cast<TestElementImpl*>(this)->findEnd(property);
}

// Null has three causes: the property has no end here, its single-valued end is empty, or it is a
// collection end, whose value field is not filled.
ModelElementImpl* TestElementImpl::endValue(meta::Property const& property) const {
  End const* end = findEnd(property);
  return end ? end->value.get() : nullptr;
}

// An element without a model drops the note silently.
void TestElementImpl::note(std::string text) const {
  if (ModelImpl* model = getModelImpl()) model->getEventLog().record(ModelEvent::Kind::Note, {}, -1, std::move(text));
}

namespace {
// The cast also gives null for a null element, so the second test tells "null" from "?", an
// element of some other class.
std::string nameOfImpl(ModelElementImpl const* element) {
  auto const* test = dynamic_cast<TestElementImpl const*>(element);
  return test ? test->name() : std::string(element ? "?" : "null");
}
}  // namespace

// Collection ends take the base class path, just as properties without an end do.
Value TestElementImpl::getPropertyValue(meta::Property const& property, ReflectionPrivateTag const& tag) const {
  End const* end = findEnd(property);
  if (end == nullptr || end->collection != nullptr) return ModelElementImpl::getPropertyValue(property, tag);
  return dravik::lang::view::values::makeElementValue(property, end->value);
}

// For port p1 and block b under BlockView, this notes "inverseAdd(p1,b,BlockView)", stores b, then
// sets b as p1's container under PortViews. Noting first puts the call ahead of the events it
// causes in the log. A LooseOwner end has no container feature and stops after storing the value.
void TestElementImpl::inverseAdd(ModelElement const& other, meta::Property const& property) {
  End* end = findEnd(property);
  if (end == nullptr) return ModelElementImpl::inverseAdd(other, property);
  note("inverseAdd(" + m_name + "," + nameOfImpl(other.get()) + "," + property->getNameNarrow() + ")");
  if (end->collection) {
    _basicAdd(end->collection, other);
    return;
  }
  end->value = other;
  if (end->containerFeature) basicSetContainer(other.get(), end->containerFeature, NO_INDEX);
}

void TestElementImpl::inverseRemove(ModelElement const& other, meta::Property const& property) {
  End* end = findEnd(property);
  if (end == nullptr) return ModelElementImpl::inverseRemove(other, property);
  note("inverseRemove(" + m_name + "," + nameOfImpl(other.get()) + "," + property->getNameNarrow() + ")");
  if (end->collection) {
    _basicRemove(end->collection, other);
    return;
  }
  // The end is emptied whichever element it holds; for a single-valued end, `other` only appears
  // in the note.
  end->value.reset();
  if (end->containerFeature) basicSetContainer(nullptr, meta::Property(), NO_INDEX);
}

// The end entries themselves stay, so a collection end whose collection came from own() must not
// be used after this.
void TestElementImpl::releaseReferences() {
  for (auto& end : m_ends) end.value.reset();
  m_owned.clear();
  ModelElementImpl::releaseReferences();
}

// --- TestWorld -------------------------------------------------------------------------------

TestWorld::TestWorld() : model(Model::create()), meta(TestMeta::get()), m_otherModel(Model::create()) {}

TestWorld::~TestWorld() = default;

// The name is stored under the element's UUID, which is how nameOf later turns log entries back
// into names.
template <class H>
H TestWorld::make(std::string const& name, meta::Class const& metaClass) {
  auto* impl = new typename H::Impl(model, name, metaClass);
  H handle(impl);
  impl->notifyCreated();
  m_names[impl->getUuid()] = name;
  return handle;
}

Block TestWorld::block(std::string const& name) { return make<Block>(name, meta.block); }

Port TestWorld::port(std::string const& name) {
  Port p = make<Port>(name, meta.port);
  p->addSingleEnd(meta.portBlock, meta.blockPorts);
  p->addSingleEnd(meta.portLoose);
  return p;
}

Junction TestWorld::junction(std::string const& name) { return make<Junction>(name, meta.junction); }

// The port gets no ends, so inverse calls on it go to the base class and leave no note. Its name
// is still registered here, so trace() can print it.
Port TestWorld::foreignPort(std::string const& name) {
  auto* impl = new PortImpl(m_otherModel, name, meta.port);
  Port handle(impl);
  impl->notifyCreated();
  m_names[impl->getUuid()] = name;
  return handle;
}

// The id is a local copy, so setting otherModel leaves the target's own id alone. Only a foreign
// id has its target registered here.
void TestWorld::makeProxyFor(ModelElement const& proxy, ModelElement const& target,
                             boost::optional<std::u16string> otherModel) {
  ProxyId id = target->getPersistentProxyId(true);
  id.otherModel = std::move(otherModel);
  model->convertToProxy(*proxy, id);
  if (id.isForeign()) model->setProxyTarget(id, target);
}

// The element must already be a proxy, as its proxy id is dereferenced; call makeProxyFor first.
void TestWorld::resolveProxyTo(ModelElement const& proxy, ModelElement const& target) {
  model->setProxyTarget(*proxy->getProxyId(), target);
}

void TestWorld::record() {
  model->getEventLog().clear();
  model->getEventLog().enable(true);
  model->getEventLog().enableBrackets(true);
}

// An element this world did not create shows up as its UUID text.
std::string TestWorld::nameOf(boost::uuids::uuid const& uuid) const {
  auto it = m_names.find(uuid);
  return it == m_names.end() ? boost::uuids::to_string(uuid) : it->second;
}

std::vector<std::string> TestWorld::trace() const {
  using K = ModelEvent::Kind;
  std::vector<std::string> lines;
  for (ModelEvent const& e : model->getEventLog().events()) {
    std::string const who = nameOf(e.element);
    switch (e.kind) {
      case K::CollectionBegin:
        lines.push_back("begin:" + e.detail + "(" + who + ")");
        break;
      case K::CollectionModifying:
        lines.push_back("modifying:" + e.detail + "(" + who + ")");
        break;
      case K::CollectionCommit:
        lines.push_back("commit:" + e.detail + "(" + who + ")");
        break;
      case K::CollectionRollback:
        lines.push_back("rollback:" + e.detail + "(" + who + ")");
        break;
      case K::Link:
        // A colon separates the two kinds of link event: "inverseAddThis:Block" becomes
        // "link:inverseAddThis:Block(p1)", while "b,Ports" is a container change and becomes
        // "container(p1,b,Ports)".
        if (e.detail.find(':') != std::string::npos)
          lines.push_back("link:" + e.detail + "(" + who + ")");
        else
          lines.push_back("container(" + who + "," + e.detail + ")");
        break;
      case K::Unlink:
        if (e.detail.find(':') != std::string::npos)
          lines.push_back("unlink:" + e.detail + "(" + who + ")");
        else
          lines.push_back("uncontained(" + who + ")");
        break;
      case K::Note:
        lines.push_back("note:" + e.detail);
        break;
      // Other kinds give no line, so positions in the trace need not match positions in the log.
      default:
        break;
    }
  }
  return lines;
}

std::vector<std::string> TestWorld::trace(std::string const& prefix) const {
  std::vector<std::string> lines;
  // Searching backwards from position 0 can only match at the start of the line. An empty prefix
  // keeps every line.
  for (auto const& line : trace())
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

// Order and duplicates are kept, and a null element appears as "null", so the result is as long as
// the input.
std::vector<std::string> namesOf(std::vector<ModelElement> const& elements) {
  std::vector<std::string> names;
  for (auto const& e : elements) names.push_back(nameOfImpl(e.get()));
  return names;
}

}  // namespace collection_tests
