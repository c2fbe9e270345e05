// Data sources: the logged query entry points, the in-memory source for tests, and the model's
// data-source slot.
#include "platform/vx0/DataSource.h"

#include <string>

#include "platform/vx0/Model.h"

namespace vx::zero {

namespace {
// Routes each has-values and load query through a public entry point that records it in the
// element's model log, rejects null arguments and only then calls the source's protected virtual.
// The in-memory source answers from a list of entries keyed by element and property, which its
// setters fill. The model holds one source and tells a replaced one to detach, which makes the
// in-memory source drop its element handles.
void logQuery(ModelElement const& element, char const* query, meta::Property const& property) {
  if (!element) return;
  ModelImpl* model = element->getModelImpl();
  if (model == nullptr || !model->getEventLog().enabled()) return;
  std::string detail = query;
  detail += ':';
  detail += property ? property->getNameNarrow() : std::string("<none>");
  model->getEventLog().record(ModelEvent::Kind::DataSourceQuery, element->getUuid(), -1, std::move(detail));
}
}  // namespace

DataSource::~DataSource() = default;

bool DataSource::hasValues(ModelElement const& element, meta::Property const& property) {
  logQuery(element, "hasValues", property);
  if (!element || !property) return false;
  return doHasValues(element, property);
}

std::vector<ModelElement> DataSource::loadContents(ModelElement const& owner, meta::Property const& property) {
  logQuery(owner, "loadContents", property);
  if (!owner || !property) return {};
  return doLoadContents(owner, property);
}

// --- InMemoryDataSource ----------------------------------------------------------------------

InMemoryDataSource::Entry* InMemoryDataSource::find(ModelElement const& element, meta::Property const& property) {
  for (auto& e : m_entries)
    if (e.element == element && e.property == property) return &e;
  return nullptr;
}

// Finds or creates, so a pair has one entry however often it is set. The reference points into the
// vector: use it at once, since a later insertion can move the entries.
InMemoryDataSource::Entry& InMemoryDataSource::entry(ModelElement const& element, meta::Property const& property) {
  if (Entry* found = find(element, property)) return *found;
  Entry fresh;
  fresh.element = element;
  fresh.property = property;
  m_entries.push_back(std::move(fresh));
  return m_entries.back();
}

void InMemoryDataSource::setContents(ModelElement const& element, meta::Property const& property,
                                     std::vector<ModelElement> contents) {
  // Replaces the stored contents but leaves an explicit answer standing: after setHasValues(e, p,
  // false), has-values stays false even with contents stored here.
  entry(element, property).contents = std::move(contents);
}

void InMemoryDataSource::setHasValues(ModelElement const& element, meta::Property const& property, bool hasValues) {
  Entry& e = entry(element, property);
  e.answerGiven = true;
  e.answer = hasValues;
}

void InMemoryDataSource::clear() { m_entries.clear(); }

bool InMemoryDataSource::doHasValues(ModelElement const& element, meta::Property const& property) {
  ++m_hasValuesCount;
  Entry const* e = find(element, property);
  if (e == nullptr) return false;
  return e->answerGiven ? e->answer : !e->contents.empty();
}

std::vector<ModelElement> InMemoryDataSource::doLoadContents(ModelElement const& owner,
                                                             meta::Property const& property) {
  ++m_loadCount;
  Entry const* e = find(owner, property);
  return e ? e->contents : std::vector<ModelElement>();
}

// --- the model's slot ------------------------------------------------------------------------

void ModelImpl::setDataSource(std::shared_ptr<DataSource> source) {
  std::shared_ptr<DataSource> former = std::exchange(m_dataSource, std::move(source));
  // Setting the same source again must not detach it, or it would lose its entries while still in
  // use. The local pointer keeps the former source alive through the call.
  if (former && former != m_dataSource) former->detachFromModel();
}

}  // namespace vx::zero
