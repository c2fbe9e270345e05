// Meta objects: packages, types, classes, datatypes and properties as elements of a model.
#include "platform/vx0/Meta.h"

#include <algorithm>

#include "platform/foundation/NeverDestroyed.h"
#include "platform/vx0/MetaRegistry.h"
#include "platform/vx0/Builder.h"
#include "platform/vx0/OwnedCollection.h"
#include "platform/vx0/Strings.h"
#include "platform/vx0/internal/FailureInjection.h"

namespace vx::zero::meta {

namespace {

// Change indexes that meta objects announce with notifyModifying.
enum MetaField : unsigned long {
  // Values follow from position, from 1 for the name to 15 for the owning type, so an entry
  // inserted in the middle renumbers all those after it. One numbering serves every kind of meta
  // object: a rename announces 1 on a package and on a property alike.
  FIELD_NAME = 1,
  FIELD_URI,
  FIELD_PARENT_PACKAGE,
  FIELD_OWNING_PACKAGE,
  FIELD_SUPERCLASS,
  FIELD_TYPE,
  FIELD_ORDERED,
  FIELD_UNIQUE,
  FIELD_SPARSE,
  FIELD_TRANSIENT,
  FIELD_QUALIFICATION_UNIQUE,
  FIELD_DEFAULT_VALUE,
  FIELD_INDEX,
  FIELD_OPPOSITE,
  FIELD_OWNING_TYPE,
};

// Creates an element of implementation type ImplT and announces it to its model.
template <class HandleT, class ImplT, class... Args>
HandleT createElement(Model const& model, boost::uuids::uuid const& uuid, Args&&... args) {
  // The handle takes its reference before the announcement, so the new element is already owned
  // while notifyCreated runs and is released if that call throws.
  HandleT handle(new ImplT(model, uuid, std::forward<Args>(args)...));
  // Called after the constructor has finished, because virtual calls made during construction
  // would not reach the overrides of ImplT.
  handle->notifyCreated();
  return handle;
}

// Live elements of `model` of implementation type ImplT that satisfy `pred`, in creation order.
template <class HandleT, class ImplT, class Pred>
std::vector<HandleT> collect(ModelImpl* model, Pred pred) {
  std::vector<HandleT> out;
  if (!model) return out;
  // Walks the whole model, so a query costs time in proportion to all elements of the model,
  // however few of them match.
  for (auto const& element : model->getElements()) {
    // The cast also accepts derived kinds: asking for TypeImpl yields classes, datatypes and
    // primitive types. Each handle put into the result holds a reference, so the elements outlive
    // a later change of the model's own list.
    if (auto* impl = dynamic_cast<ImplT*>(element.get()); impl && pred(*impl)) out.emplace_back(impl);
  }
  return out;
}

}  // namespace

std::u16string const& uriSchemaHost() {
  // Built at the first call. Since only the pointer is static, the returned reference stays valid
  // for code that runs during process exit.
  static std::u16string const* const host = new std::u16string(u"http://vx0.example");  // never destroyed
  return *host;
}

// --- handles ---------------------------------------------------------------------------------

Package Package::create(Model const& model, boost::uuids::uuid const& uuid) {
  return createElement<Package, PackageImpl>(model, uuid);
}

PrimitiveType PrimitiveType::create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                                    std::u16string qualifiedName) {
  return createElement<PrimitiveType, PrimitiveTypeImpl>(model, uuid, std::move(name), std::move(qualifiedName));
}

Class Class::create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                    std::u16string qualifiedName, bool isAbstract) {
  return createElement<Class, ClassImpl>(model, uuid, std::move(name), std::move(qualifiedName), isAbstract);
}

DataType DataType::create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                          std::u16string qualifiedName) {
  return createElement<DataType, DataTypeImpl>(model, uuid, std::move(name), std::move(qualifiedName));
}

Property Property::create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                          ValueFlags valueFlags, bool isComposite) {
  return createElement<Property, PropertyImpl>(model, uuid, std::move(name), valueFlags, isComposite);
}

// --- NamedElement ----------------------------------------------------------------------------

NamedElementImpl::NamedElementImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name)
    : ModelElementImpl(model, uuid), m_name(std::move(name)) {}

// Converts anew at each call, so the result follows a rename; the qualified name of a type, which
// is fixed, is converted once in its constructor instead.
std::string NamedElementImpl::getNameNarrow() const { return toUtf8(m_name); }

void NamedElementImpl::hitMetaObjectChangePoint() {
  testing::FailureInjection::hit(testing::FailureInjection::Point::MetaObjectChange);
}

void NamedElementImpl::setName(std::u16string name) { changeMetaField(m_name, std::move(name), FIELD_NAME); }

void NamedElementImpl::releaseReferences() { ModelElementImpl::releaseReferences(); }

// --- Package ---------------------------------------------------------------------------------

PackageImpl::PackageImpl(Model const& model, boost::uuids::uuid const& uuid)
    : NamedElementImpl(model, uuid, std::u16string()),
      m_importedUris(std::make_unique<U16StringSequence>(this, Property(), true)) {}

// Defined here because deleting through the unique_ptr needs the complete type of
// U16StringSequence.
PackageImpl::~PackageImpl() = default;

std::string PackageImpl::getUriNarrow() const { return toUtf8(m_uri); }

void PackageImpl::setUri(std::u16string uri) { changeMetaField(m_uri, std::move(uri), FIELD_URI); }

U16StringSequence& PackageImpl::getImportedPackageURIsMutable() { return *m_importedUris; }

U16StringSequence const& PackageImpl::getImportedPackageURIs() const { return *m_importedUris; }

void PackageImpl::setParentPackage(Package const& parent) { changeMetaField(m_parent, parent, FIELD_PARENT_PACKAGE); }

// Collects names from this package outwards, then joins them in reverse. Unnamed packages are
// skipped without leaving a double dot: "a", "", "b" from the outside in gives "a.b". With no
// named package on the path the result is empty.
std::u16string PackageImpl::getQualifiedName() const {
  // Pointers suffice, as each package on the path is kept alive by the m_parent handle of the one
  // below it.
  std::vector<std::u16string const*> names;
  int guard = 0;
  // The guard ends the walk after 1000 packages, so a cycle of parents cannot loop forever.
  for (PackageImpl const* p = this; p && guard < 1000; p = p->m_parent.get(), ++guard)
    if (!p->getName().empty()) names.push_back(&p->getName());
  std::u16string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty()) out += u'.';
    out += **it;
  }
  return out;
}

// No list of children is stored. Membership is derived from each child's m_parent, so
// setParentPackage alone moves a package and there is no second list to keep in step.
std::vector<Package> PackageImpl::getSubpackages() const {
  return collect<Package, PackageImpl>(m_model, [this](PackageImpl const& p) { return p.m_parent.get() == this; });
}

std::vector<Type> PackageImpl::getOwnedTypes() const {
  return collect<Type, TypeImpl>(m_model, [this](TypeImpl const& t) { return t.getOwningPackage().get() == this; });
}

// A package or structured type is destroyed with what it owns in the bracket of its destroy()
// (one change, around the nested brackets of its parts).
void PackageImpl::destroyCascade() {
  // The loop runs over a finished vector of handles, not over the model's elements, so destroying
  // a type neither disturbs the iteration nor frees the object while its destroy() is still
  // running.
  for (auto const& type : getOwnedTypes()) type->destroy();
  for (auto const& package : getSubpackages()) package->destroy();
  NamedElementImpl::destroyCascade();
}

// Drops the handle directly instead of through setParentPackage, so this step passes no failure
// injection point. Overrides release their own handles first and then call the base.
void PackageImpl::releaseReferences() {
  m_parent.reset();
  NamedElementImpl::releaseReferences();
}

// --- Type ------------------------------------------------------------------------------------

TypeImpl::TypeImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                   std::u16string qualifiedName)
    : NamedElementImpl(model, uuid, std::move(name)),
      m_qualifiedName(std::move(qualifiedName)),
      m_qualifiedNameNarrow(toUtf8(m_qualifiedName)) {}

void TypeImpl::setOwningPackage(Package const& package) {
  changeMetaField(m_owningPackage, package, FIELD_OWNING_PACKAGE);
}

bool TypeImpl::conformsTo(Type const& type) const { return type.get() == this; }

// Types without a qualified name stay out of the index. onDetached tests the same two conditions,
// and the name has no setter, so an entry is removed under the key it was made with.
void TypeImpl::onAttached() {
  if (m_model && !m_qualifiedName.empty()) m_model->indexQualifiedName(m_qualifiedName, this);
}

// Needs m_model to be still set; with a null model the index is left untouched.
void TypeImpl::onDetached() {
  if (m_model && !m_qualifiedName.empty()) m_model->unindexQualifiedName(m_qualifiedName, this);
}

void TypeImpl::releaseReferences() {
  m_owningPackage.reset();
  NamedElementImpl::releaseReferences();
}

PrimitiveTypeImpl::PrimitiveTypeImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                                     std::u16string qualifiedName)
    : TypeImpl(model, uuid, std::move(name), std::move(qualifiedName)) {}

std::vector<Property> StructuredTypeImpl::getOwnedProperties() const {
  return collect<Property, PropertyImpl>(m_model,
                                         [this](PropertyImpl const& p) { return p.getOwningType().get() == this; });
}

void StructuredTypeImpl::destroyCascade() {
  for (auto const& property : getOwnedProperties()) property->destroy();
  TypeImpl::destroyCascade();
}

// --- Class -----------------------------------------------------------------------------------

ClassImpl::ClassImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                     std::u16string qualifiedName, bool isAbstract)
    : StructuredTypeImpl(model, uuid, std::move(name), std::move(qualifiedName)), m_isAbstract(isAbstract) {}

void ClassImpl::setSuperclass(Class const& superclass) { changeMetaField(m_superclass, superclass, FIELD_SUPERCLASS); }

// The walk starts at this class itself, so a class counts as its own subclass. With C below B
// below A, asking C about A compares C, B and A and succeeds at the third step.
bool ClassImpl::isSubclassOf(Class const& other) const {
  if (!other) return false;
  int guard = 0;  // a superclass cycle must not hang the walk
  for (ClassImpl const* c = this; c && guard < 10000; c = c->m_superclass.get(), ++guard)
    if (c == other.get()) return true;
  return false;
}

bool ClassImpl::conformsTo(Type const& type) const {
  // A null handle, a datatype and a primitive type all give null here, and the answer is then
  // false.
  auto* cls = dynamic_cast<ClassImpl*>(type.get());
  return cls && isSubclassOf(Class(cls));
}

std::unique_ptr<ModelElement::Builder> ClassImpl::instantiateBuilder(Model const& model) const {
  // The cast is needed because handles hold a non-const pointer. The temporary Type adds a
  // reference and drops it again, so the caller must itself hold this class by a handle.
  auto factory = MetaRegistry::getInstance()->getBuilderFactory(Type(const_cast<ClassImpl*>(this)));
  return factory ? factory(model) : nullptr;
}

void ClassImpl::releaseReferences() {
  m_superclass.reset();
  StructuredTypeImpl::releaseReferences();
}

DataTypeImpl::DataTypeImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                           std::u16string qualifiedName)
    : StructuredTypeImpl(model, uuid, std::move(name), std::move(qualifiedName)) {}

// --- TypedElement and Property ---------------------------------------------------------------

void TypedElementImpl::setType(Type const& type) { changeMetaField(m_type, type, FIELD_TYPE); }

void TypedElementImpl::setIsOrdered(bool ordered) { changeMetaField(m_isOrdered, ordered, FIELD_ORDERED); }

void TypedElementImpl::releaseReferences() {
  m_type.reset();
  NamedElementImpl::releaseReferences();
}

PropertyImpl::PropertyImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name,
                           ValueFlags valueFlags, bool isComposite)
    : TypedElementImpl(model, uuid, std::move(name)), m_valueFlags(valueFlags), m_isComposite(isComposite) {}

void PropertyImpl::setIsUnique(bool unique) { changeMetaField(m_isUnique, unique, FIELD_UNIQUE); }
void PropertyImpl::setIsSparse(bool sparse) { changeMetaField(m_isSparse, sparse, FIELD_SPARSE); }
void PropertyImpl::setIsTransient(bool transient) { changeMetaField(m_isTransient, transient, FIELD_TRANSIENT); }
void PropertyImpl::setIsQualificationUnique(bool unique) {
  changeMetaField(m_isQualificationUnique, unique, FIELD_QUALIFICATION_UNIQUE);
}

// Written out rather than done with changeMetaField because value and state must change as one
// recorded step. The state tells two empty defaults apart: a property never given one has
// NeverSet, while passing none leaves the value empty but gives SetToNone.
void PropertyImpl::setDefaultValue(boost::optional<std::u16string> defaultValue) {
  // Comes before the announcement and the recording, so an injected failure leaves the property as
  // it was.
  testing::FailureInjection::hit(testing::FailureInjection::Point::MetaObjectChange);
  notifyModifying(FIELD_DEFAULT_VALUE);
  DefaultState const newState = defaultValue ? DefaultState::SetToValue : DefaultState::SetToNone;
  // Both closures copy this handle, which keeps the property alive, and the captured raw pointer
  // valid, for as long as the recorded change exists.
  ModelElement self(this);
  // Recorded while the fields still hold the old pair. For a first default of "7", the first
  // closure restores an empty value with NeverSet and the second sets "7" with SetToValue.
  recordChange(
      [self, this, oldValue = m_defaultValue, oldState = m_defaultState]() {
        m_defaultValue = oldValue;
        m_defaultState = oldState;
      },
      [self, this, defaultValue, newState]() {
        m_defaultValue = defaultValue;
        m_defaultState = newState;
      });
  // The argument may be moved from only now, after the second closure has taken its copy.
  m_defaultValue = std::move(defaultValue);
  m_defaultState = newState;
}

void PropertyImpl::setIndex(int index) { changeMetaField(m_index, index, FIELD_INDEX); }

// Sets this side only; the opposite property needs a call of its own to point back.
void PropertyImpl::setOpposite(Property const& opposite) { changeMetaField(m_opposite, opposite, FIELD_OPPOSITE); }

// This is also what makes the property appear in the owner's getOwnedProperties, which searches by
// this field.
void PropertyImpl::setOwningType(StructuredType const& owner) {
  changeMetaField(m_owningType, owner, FIELD_OWNING_TYPE);
}

void PropertyImpl::releaseReferences() {
  // Two properties that are each other's opposite hold counted references on one another. Without
  // this reset neither count could reach zero.
  m_opposite.reset();
  m_owningType.reset();
  TypedElementImpl::releaseReferences();
}

// --- Operation -------------------------------------------------------------------------------

OperationImpl::OperationImpl(Model const& model, boost::uuids::uuid const& uuid, std::u16string name)
    : TypedElementImpl(model, uuid, std::move(name)) {}

Operation Operation::create(Model const& model, boost::uuids::uuid const& uuid, std::u16string name) {
  return createElement<Operation, OperationImpl>(model, uuid, std::move(name));
}

// --- primitive types -------------------------------------------------------------------------

namespace {
// constinit guarantees that no code runs at startup to build these handles, so static initialisers
// in other source files can use them whatever their order.
constinit foundation::core::NeverDestroyed<Type> booleanMetaHandle;
constinit foundation::core::NeverDestroyed<Type> realMetaHandle;
}  // namespace
constinit Type& StandardTypes::booleanMeta = booleanMetaHandle.get();
constinit Type& StandardTypes::realMeta = realMetaHandle.get();

namespace internal {
Type getPrimitiveTypeFromMetaRegistry(std::u16string const& name) { return MetaRegistry::getInstance()->getType(name); }
}  // namespace internal

}  // namespace vx::zero::meta

namespace vx::zero::meta {

Class const& Class::metaClass() { return MetaRegistry::getInstance()->getClassClass(); }

// The class of classes gives this answer too, so it is its own meta class and a climb from class
// to meta class ends there.
Class const& ClassImpl::getMetaClass() const { return Class::metaClass(); }

}  // namespace vx::zero::meta
