// The framework part of element builders and the creation orchestrator.
#include <algorithm>
#include <string>

#include "platform/vx0/Growth.h"
#include "platform/vx0/Builder.h"
#include "platform/vx0/Errors.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/Value.h"

namespace vx::zero {

namespace {
// Both the property and the builder's metaclass may be null handles, so each has a fallback text
// and the error can still be worded.
std::string describe(ModelElement::Builder const& builder, meta::Property const& property) {
  std::string text = property ? property->getNameNarrow() : std::string("<no property>");
  auto const& metaClass = builder.getMetaClass();
  text += " is not stored by a builder of ";
  text += metaClass ? metaClass->getQualifiedNameNarrow() : std::string("<no class>");
  return text;
}
}  // namespace

ModelElement::Builder::Builder(Model const& model, std::size_t propertyCount)
    : m_model(model), m_given(propertyCount) {}

// Leaves the model null; addBuilder later fills in the root's model, or the caller uses setModel.
ModelElement::Builder::Builder(std::size_t propertyCount) : m_given(propertyCount) {}

// Without this, the orchestrator's destructor would write the former orchestrator back through a
// dangling builder pointer.
ModelElement::Builder::~Builder() {
  if (m_orchestrator) m_orchestrator->forget(this);
}

void ModelElement::Builder::setOrAdd(meta::Property const& property, Value const&) {
  throw BuilderPropertyError(describe(*this, property));
}

void ModelElement::Builder::setOrAdd(meta::Property const& property, std::unique_ptr<Builder>& childBuilder) {
  std::string text = describe(*this, property);
  if (childBuilder) {
    auto const& childClass = childBuilder->getMetaClass();
    text += " (child builder of ";
    text += childClass ? childClass->getQualifiedNameNarrow() : std::string("<no class>");
    text += ")";
  }
  throw BuilderPropertyError(text);
}

ModelElement ModelElement::Builder::create(boost::uuids::uuid const& uuid) {
  // Only a creation that returned an element is noted; if doCreate throws, nothing is recorded for
  // this builder.
  ModelElement created = doCreate(false, uuid.is_nil() ? newRandomUuid() : uuid);
  if (m_orchestrator && created) m_orchestrator->noteCreated(this, created);
  return created;
}

ModelElement ModelElement::Builder::createChild(Builder& child) {
  // Registration has to come first: it may give the child its model, and create notes the element
  // only when the child already has an orchestrator.
  if (m_orchestrator) m_orchestrator->addBuilder(&child);
  return child.create(boost::uuids::uuid{});
}

// --- Orchestrator ----------------------------------------------------------------------------

ModelElement::Builder::Orchestrator::Orchestrator(Builder& root) : m_root(root) {
  // The build is one public change: the collection changes of its steps open no transactions of
  // their own, since a step that raises ends the whole build, which takes back every step.
  if (Model const& model = root.getModel()) m_transaction = model->beginChangeBracket();
  // Comes after the transaction has begun: if beginning it throws, the destructor does not run,
  // and the root builder must not be left pointing here.
  install(root);
}

ModelElement::Builder::Orchestrator::~Orchestrator() {
  // Newest first, so that a builder installed twice ends with what it had before the first.
  for (auto it = m_installed.rbegin(); it != m_installed.rend(); ++it)
    if (it->builder->m_orchestrator == this) it->builder->m_orchestrator = it->previous;
  m_installed.clear();
  // Drops the element handles before any rollback. The loop below then ends the other models'
  // transactions newest first, and the root's ends last, as a member.
  m_created.clear();
  // The transactions end here: rolled back unless committed, creations included.
  while (!m_otherModelTransactions.empty()) m_otherModelTransactions.pop_back();
}

void ModelElement::Builder::Orchestrator::install(Builder& builder) {
  if (builder.m_orchestrator == this) return;
  reserveOneMore(m_installed);
  // Recorded before the pointer changes, so if growing the list throws, the builder still has its
  // former orchestrator.
  m_installed.push_back(Installed{&builder, builder.m_orchestrator});
  builder.m_orchestrator = this;
}

void ModelElement::Builder::Orchestrator::addBuilder(Builder* builder) {
  if (builder == nullptr) return;
  if (!builder->getModel() && m_root.getModel()) builder->setModel(m_root.getModel());
  Model const& model = builder->getModel();
  // One transaction per foreign model: with the root in model A and children in A, B and B, only
  // the first child of B begins one.
  if (model && model != m_root.getModel() && !m_committed &&
      std::find(m_otherModels.begin(), m_otherModels.end(), model) == m_otherModels.end()) {
    // Room is made in both lists before the transaction begins, so that a failed allocation does
    // not separate it from its model's entry.
    reserveOneMore(m_otherModels);
    reserveOneMore(m_otherModelTransactions);
    m_otherModelTransactions.push_back(model->beginChangeBracket());
    m_otherModels.push_back(model);
  }
  install(*builder);
}

ModelElement ModelElement::Builder::Orchestrator::getCreatedElement(Builder const* builder) const {
  auto it = m_created.find(builder);
  return it == m_created.end() ? ModelElement() : it->second;
}

void ModelElement::Builder::Orchestrator::noteCreated(Builder const* builder, ModelElement const& element) {
  if (builder == nullptr) return;
  // A builder that creates again replaces its earlier entry, so lookups give the latest element.
  m_created[builder] = element;
}

void ModelElement::Builder::Orchestrator::commit() {
  if (m_committed) return;
  for (auto it = m_otherModelTransactions.rbegin(); it != m_otherModelTransactions.rend(); ++it)
    if (it->isOpen()) it->commit();
  if (m_transaction.isOpen()) m_transaction.commit();
  // Set last: if a commit throws, the flag stays false, and a repeated call skips the transactions
  // already closed.
  m_committed = true;
}

void ModelElement::Builder::Orchestrator::forget(Builder const* builder) noexcept {
  // Entries are keyed by address, so a stale one could be found by a later builder allocated at
  // the same place.
  m_created.erase(builder);
  for (auto it = m_installed.begin(); it != m_installed.end();) {
    if (it->builder == builder) {
      // The builder may also be registered with the orchestrator that was active before.
      if (it->previous && it->previous != this) it->previous->forget(builder);
      it = m_installed.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace vx::zero
