// The framework scripting layer stand-in: marshaler defaults, the marshaler registrar, builders
// from structures, UUID extraction and the framework's host classes.
#include "platform/qi/Qi.h"

#include <cctype>
#include <map>
#include <mutex>
#include <boost/uuid/string_generator.hpp>

#include "platform/vx0/OwnedCollection.h"
#include "platform/vx0/PrimitiveCollection.h"

namespace vx::zero::qi {

using meta::Type;
using meta::TypeImpl;

namespace {

// Moves the objects of `part` to the end of `into` and destroys `part`.
void appendObjects(qzArray_tag& into, qzArray_tag* part) {
  // Takes ownership first, so part is destroyed even if the reserve below throws. part must not be
  // null.
  std::unique_ptr<qzArray_tag> owned(part);
  // Room is made before any pointer is copied, so the push_backs cannot throw while an object is
  // listed in both arrays.
  into.objects.reserve(into.objects.size() + part->objects.size());
  for (auto* object : part->objects) into.objects.push_back(object);
  // Emptied before owned destroys part, so that the moved objects belong to into alone.
  part->objects.clear();
}

struct Registry {
  std::mutex mutex;
  std::map<TypeImpl const*, std::pair<Type, std::unique_ptr<ValueMarshaler>>> byType;
  // The marshalers taken back, kept and never destroyed: find() hands out plain pointers, and a
  // thread that found one just before its exit handler took it back (a script still at work
  // while the process exits) goes on using it.
  std::vector<std::unique_ptr<ValueMarshaler>> retired;
  std::vector<std::string> log;
};

// Never destroyed: the library's exit handlers unregister into it.
Registry& registry() {
  static Registry* const instance = new Registry();
  return *instance;
}

std::string nameOf(Type const& type) { return type ? type->getQualifiedNameNarrow() : std::string("<null>"); }

void releaseElementBinding(void* pointer) {
  // Drops the reference that bindCounted took, and only when remove reports that the binding
  // existed, which keeps the count balanced. The cast needs the pointer to have been announced as
  // a ModelElementImpl.
  if (zelt::factory::basic::BindingRegistry::remove(pointer)) static_cast<ModelElementImpl*>(pointer)->removeRef();
}

void releaseModelBinding(void* pointer) {
  if (zelt::factory::basic::BindingRegistry::remove(pointer)) static_cast<ModelImpl*>(pointer)->removeRef();
}

// The owner's reference keeps the collection allocated until here, whatever became of the owner
// meanwhile (a collection kept outside the element goes with the element); dropping it may free
// both.
void releaseCollectionBinding(void* pointer) {
  if (!zelt::factory::basic::BindingRegistry::remove(pointer)) return;
  // The collection is read while the binding's reference still holds its owner. The removeRef
  // comes last because it may destroy the owner and the collection with it.
  if (ModelElementImpl* owner = static_cast<AbstractOwnedCollection const*>(pointer)->getOwner()) owner->removeRef();
}

// The framework's own host classes are known to the host from the moment the layer is loaded.
struct FrameworkClasses {
  // Runs during static initialization through the frameworkClasses constant below. Each class is
  // paired with the release function that matches the pointer type its bindings announce.
  FrameworkClasses() {
    for (char const* name : collectionHostClasses)
      zelt::Host::registerFrameworkClass(name, {"", &releaseCollectionBinding});
    for (char const* name : primitiveCollectionHostClasses)
      zelt::Host::registerFrameworkClass(name, {"", &releaseCollectionBinding});
    zelt::Host::registerFrameworkClass(modelElementHostClass, {"", &releaseElementBinding});
    zelt::Host::registerFrameworkClass("vx.zero.Model", {"", &releaseModelBinding});
    zelt::Host::registerFrameworkClass("vx.zero.meta.Class", {modelElementHostClass, &releaseElementBinding});
  }
} const frameworkClasses;

qzArray_tag* bindCounted(void* pointer, RefCounted const* counted, std::string const& className) {
  bool isNew = false;
  qzArray_tag* array =
      zelt::factory::basic::BindingRegistry::announce(pointer, zelt::internal::makeInterned(className), isNew);
  // Only the call that creates the binding adds a reference. Binding the same element three times
  // while the binding lives adds one reference, matching the single removeRef on release.
  if (isNew) counted->addRef();
  return array;
}

meta::Property findProperty(meta::Class const& cls, std::string const& name) {
  // Walks from the class itself up to the root, so a property declared in a subclass is found
  // before one of the same name in a superclass.
  for (meta::Class current = cls; current; current = current->getSuperclass())
    for (meta::Property const& property : current->getOwnedProperties())
      if (property->getNameNarrow() == name) return property;
  return {};
}

Value fieldValue(meta::Property const& property, qzArray_tag* field) {
  Type const& type = property->getType();
  Value value(ValueMeta(type, ValueMeta::KIND_SINGLE));
  auto* const registry = meta::MetaRegistry::getInstance();
  switch (field->kind) {
    case qzArray_tag::Kind::Double:
    case qzArray_tag::Kind::Logical:
      // A numeric field must hold exactly one number; an empty or longer one leaves the switch and
      // ends in the error below.
      if (field->numbers.size() != 1) break;
      if (type == registry->getBooleanType()) {
        // The property's type decides the conversion, not the field's kind: a double 2.5 becomes
        // true for a Boolean property, and a logical true stored as 1 becomes 1.0 for a Real one.
        value.setPayload<bool>(field->numbers.front() != 0.0);
        return value;
      }
      if (type == registry->getRealType()) {
        value.setPayload<double>(field->numbers.front());
        return value;
      }
      break;
    case qzArray_tag::Kind::Objects:
      // field is this function's own copy of the pointer, so a marshaler that changes it through
      // the reference leaves the structure's entry as it was.
      if (ValueMarshaler* marshaler = TypeMarshalerRegistrar::find(type)) return marshaler->qzArrayToValue(field);
      break;
    default:
      break;
  }
  throw FrameworkError("a structure field of " + property->getNameNarrow() + " holds no value of its type");
}

std::unique_ptr<ModelElement::Builder> builderFrom(qzArray_tag* structure, std::size_t index, Model const& model,
                                                   meta::Class const& cls) {
  // These cases return null, whereas a field that does not fit the class throws. An index equal to
  // the element count is already out of range.
  if (!qzIsStruct(structure) || index >= structure->fields.size() || !cls) return nullptr;
  std::unique_ptr<ModelElement::Builder> builder = cls->instantiateBuilder(model);
  if (!builder) return nullptr;
  for (auto const& [name, field] : structure->fields[index]) {
    meta::Property const property = findProperty(cls, name);
    // The throw destroys the partly filled builder, so the caller gets either a builder with every
    // field set or none.
    if (!property) throw FrameworkError("the class " + cls->getQualifiedNameNarrow() + " has no property " + name);
    builder->setOrAdd(property, fieldValue(property, field));
  }
  return builder;
}

}  // namespace

ValueMarshaler::~ValueMarshaler() = default;

qzArray_tag* ValueMarshaler::fromCollection(AbstractPrimitiveCollection const& collection) {
  return fromValueVector(collection.getAllValues());
}

qzArray_tag* ValueMarshaler::fromValueVector(std::vector<Value> const& values) {
  // Held by a unique_ptr so that the partial array is destroyed if converting a later value
  // throws. With no values the result is an empty array of the marshaler's class.
  std::unique_ptr<qzArray_tag> array(omCreateZELTEmpty(zelt::internal::makeInterned(getClassName())));
  for (Value const& value : values) appendObjects(*array, valueToQzArray(value));
  return array.release();
}

qzArray_tag* ValueMarshaler::toQzArray(Value const& value) {
  if (value.kind == ValueMeta::KIND_SEQUENCE || value.kind == ValueMeta::KIND_SET)
    return fromValueVector(value.extract());
  return valueToQzArray(value);
}

Value ValueMarshaler::fromQzArray(qzArray_tag* array) { return qzArrayToValue(array); }

std::vector<Value> ValueMarshaler::toValueVector(qzArray_tag* array) {
  std::vector<Value> values;
  if (!array) return values;
  // Must come before objects is read, since the size and the loop below rely on the completed
  // contents.
  array->_complete_opaque_dimensions();
  values.reserve(array->objects.size());
  for (zelt::HostObject* object : array->objects) {
    qzArray_tag* one = zelt::Host::shareObject(object);
    // Destroys the one-object array at the end of each round, also when qzArrayToValue throws. It
    // keeps the original pointer even if the marshaler changes one.
    std::unique_ptr<qzArray_tag> held(one);
    values.push_back(qzArrayToValue(one));
  }
  return values;
}

Value ValueMarshaler::toUnmanagedSetValue(qzArray_tag*) {
  throw FrameworkError(std::string("no set conversion for ") + getClassName());
}

bool ValueMarshaler::isCorrectType(qzArray_tag* array) {
  if (!array) return false;
  auto const name = zelt::internal::makeInterned(getClassName());
  // An empty array passes, as no element contradicts the class; a null one was refused above.
  for (zelt::HostObject* object : array->objects)
    if (!object->query(name)) return false;
  return true;
}

void TypeMarshalerRegistrar::registerTypeMarshaler(meta::Type const& type, std::unique_ptr<ValueMarshaler>& marshaler) {
  if (!type || !marshaler) throw FrameworkError("registration of a null type or marshaler");
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Grows the log before the map changes, so the push_back after the insertion needs no
  // reallocation.
  r.log.reserve(r.log.size() + 1);
  // A new slot starts with a null type and marshaler and is filled under the same lock, so no
  // lookup sees it half set.
  auto [slot, inserted] = r.byType.try_emplace(type.get());
  if (!inserted) return;  // the type has one: the caller keeps (and destroys) the new one
  slot->second = {type, std::move(marshaler)};
  r.log.push_back("register " + nameOf(type));
}

void TypeMarshalerRegistrar::unregisterTypeMarshaler(meta::Type const& type) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.retired.reserve(r.retired.size() + 1);
  r.log.push_back("unregister " + nameOf(type));
  auto const found = r.byType.find(type.get());
  if (found == r.byType.end()) return;
  r.retired.push_back(std::move(found->second.second));
  r.byType.erase(found);
}

ValueMarshaler* TypeMarshalerRegistrar::find(meta::Type const& type) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto const found = r.byType.find(type.get());
  // The registrar keeps ownership: the pointer is valid until unregisterTypeMarshaler removes the
  // type.
  return found == r.byType.end() ? nullptr : found->second.second.get();
}

ValueMarshaler* TypeMarshalerRegistrar::findByClassName(std::string const& className) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // A linear search in order of TypeImpl address; if several marshalers share a class name, the
  // first in that order is returned.
  for (auto const& [key, entry] : r.byType)
    if (className == entry.second->getClassName()) return entry.second.get();
  return nullptr;
}

std::vector<std::string> TypeMarshalerRegistrar::log() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.log;
}

std::size_t TypeMarshalerRegistrar::count() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.byType.size();
}

namespace detail {

std::unique_ptr<ModelElement::Builder> createBuilderFromStruct(qzArray_tag* structure, std::size_t index,
                                                               Model const& model, meta::Class const& cls) {
  return builderFrom(structure, index, model, cls);
}

std::unique_ptr<ModelElement::Builder> createBuilderFromStructFirst(qzArray_tag* structure, std::size_t,
                                                                    Model const& model, meta::Class const& cls) {
  // The index argument is ignored. A structure with no elements still gives null, because 0 is not
  // below its count.
  return builderFrom(structure, 0, model, cls);
}

boost::optional<boost::uuids::uuid> extractUuid(qzArray_tag const* array) noexcept {
  if (!array || array->kind != qzArray_tag::Kind::Char) return boost::none;
  std::string const& text = array->chars;
  if (text.size() != 36) return boost::none;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The groups have 8, 4, 4, 4 and 12 digits, which puts the dashes at 8, 13, 18 and 23 and
    // makes 36 characters. Checking this first matters because Boost's generator also accepts
    // other spellings.
    bool const dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast is needed because isxdigit is undefined for negative char values.
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return boost::none;
  }
  try {
    // An exception leaving this noexcept function would end the process, so a failed parse becomes
    // none.
    return boost::uuids::string_generator()(text);
  } catch (...) {
    return boost::none;
  }
}

}  // namespace detail

qzArray_tag* bindModel(Model const& model) {
  return bindCounted(model.get(), model.get(), Model::metaClass()->getQualifiedNameNarrow());
}

qzArray_tag* bindElement(ModelElementImpl* element, std::string const& className) {
  return bindCounted(element, element, className);
}

qzArray_tag* bindCollection(AbstractOwnedCollection const* collection, std::string const& className) {
  bool isNew = false;
  qzArray_tag* array =
      zelt::factory::basic::BindingRegistry::announce(collection, zelt::internal::makeInterned(className), isNew);
  if (!isNew) return array;
  if (ModelElementImpl* owner = collection->getOwner()) owner->addRef();
  return array;
}

void registerElementHostClass(std::string const& className, std::string const& superclass) {
  // Objects of such a class must be bound through bindElement, since the release function casts
  // their pointer to ModelElementImpl.
  zelt::Host::registerFrameworkClass(className, {superclass, &releaseElementBinding});
}

}  // namespace vx::zero::qi
