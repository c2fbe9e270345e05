// The element collections' own part of ReferenceCollection: construction and destruction, the
// forwarding members, and the link and unlink steps shared by sequences and sets.
#include "platform/vx0/ReferenceCollection.h"

#include "platform/vx0/Model.h"

namespace vx::zero {

ReferenceCollection::ReferenceCollection(ModelElementImpl* owner, meta::PropertyImpl* property,
                                         meta::PropertyImpl* opposite)
    : AbstractOwnedCollection(owner, meta::Property(property)), m_opposite(opposite) {}

ReferenceCollection::~ReferenceCollection() { delete m_genericInterface; }

void ReferenceCollection::setGenericInterface(std::unique_ptr<GenericCollectionInterface> genericInterface) noexcept {
  delete m_genericInterface;
  m_genericInterface = genericInterface.release();
}

// Two checks guard a copy: element collections of every kind pass the cast here, and the unordered
// set's basicCopyValues then throws by itself when the source has another element class.
void ReferenceCollection::copyContents(AbstractOwnedCollection const& source) {
  auto const* elements = dynamic_cast<ReferenceCollection const*>(&source);
  if (elements == nullptr) throw FrameworkError("copyContents: the source is not an element collection");
  basicCopyValues(*elements);
}

// With an unordered set the adaptor leads to insertElement, so model checks and linking apply,
// unlike basicAdd. Without an adaptor the call does nothing.
void ReferenceCollection::genericAdd(ModelElement const& element) {
  if (m_genericInterface) m_genericInterface->genericAdd(element);
}

void ReferenceCollection::genericRemove(ModelElement const& element) {
  if (m_genericInterface) m_genericInterface->genericRemove(element);
}

std::vector<ModelElement> ReferenceCollection::getAllValuesAndProxies() const { return getAllValues(); }

GenericCollectionInterface* ReferenceCollection::getGenericInterface() const { return m_genericInterface; }

// Makes no proxy test; collections that keep pending proxies override this to divert them to their
// map.
void ReferenceCollection::basicAddWithProxy(ModelElement const& element) { basicAdd(element); }

// Updates the element's side only; the caller inserts the element itself, inside its open
// operation. An opposite end takes precedence: a composite property that has one gets the inverse
// add and no direct container call.
void ReferenceCollection::linkElement(ModelElementImpl* element) {
  ModelElementImpl* owner = getOwner();
  if (owner == nullptr || element == nullptr) return;
  if (m_opposite != nullptr)
    owner->_inverseAddThis(element, meta::Property(m_opposite), false);
  else if (isComposite())
    owner->_setContainedByThis(element, getCollectionProperty());
}

// Mirrors linkElement, branch for branch. The set's eraseElement calls this before erasing and
// looks the element up again afterwards, as its position may no longer hold.
void ReferenceCollection::unlinkElement(ModelElementImpl* element) {
  ModelElementImpl* owner = getOwner();
  if (owner == nullptr || element == nullptr) return;
  if (m_opposite != nullptr) {
    meta::Property const opposite(m_opposite);
    // Recorded ahead of the inverse call, and for this branch only; clearing a container below
    // logs nothing here.
    if (ModelImpl* model = owner->getModelImpl(); model && model->getEventLog().enabled())
      model->getEventLog().record(ModelEvent::Kind::Unlink, element->getUuid(), -1,
                                  "inverseRemove:" + opposite->getNameNarrow());
    ModelElement const held(element);
    held->inverseRemove(ModelElement(owner), opposite);
  } else if (isComposite()) {
    ModelElement const held(element);
    // The set's clearContainers passes these same three values when a range is erased, so both
    // must change together.
    held->basicSetContainer(nullptr, meta::Property(), ModelElementImpl::NO_INDEX);
  }
}

}  // namespace vx::zero
