// DataSource: where a model finds what it has not loaded yet (does an element have values for a
// property, the contents of a lazy collection); and InMemoryDataSource, one that tests fill.
//
// Every query is logged in the model's event log as a data-source query, with the element and
// "hasValues:<property>" or "loadContents:<property>" as detail.
#pragma once

#include <memory>
#include <vector>

#include "platform/vx0/Export.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/ModelElement.h"

namespace vx::zero {

class VX_ZERO_API DataSource {
 public:
  DataSource() = default;
  DataSource(DataSource const&) = delete;
  DataSource& operator=(DataSource const&) = delete;
  virtual ~DataSource();

  // The has-values query: whether the source holds values of `property` for `element`. A null
  // element or property gives false.
  bool hasValues(ModelElement const& element, meta::Property const& property);
  // The stored contents of the collection property `property` of `owner`, in order.
  std::vector<ModelElement> loadContents(ModelElement const& owner, meta::Property const& property);

  // The model drops the source (set to another or torn down): the source must release every
  // element handle it holds, since those elements die with the model.
  virtual void detachFromModel() {}

 protected:
  virtual bool doHasValues(ModelElement const& element, meta::Property const& property) = 0;
  virtual std::vector<ModelElement> doLoadContents(ModelElement const& owner, meta::Property const& property) = 0;
};

// A data source held in memory: per (element, property) an explicit has-values answer and/or
// contents. Without an explicit answer, has-values is whether contents are stored.
class VX_ZERO_API InMemoryDataSource : public DataSource {
 public:
  void setContents(ModelElement const& element, meta::Property const& property, std::vector<ModelElement> contents);
  void setHasValues(ModelElement const& element, meta::Property const& property, bool hasValues);
  void clear();
  void detachFromModel() override { clear(); }
  // How often each query was answered.
  int hasValuesCount() const noexcept { return m_hasValuesCount; }
  int loadCount() const noexcept { return m_loadCount; }

 protected:
  bool doHasValues(ModelElement const& element, meta::Property const& property) override;
  std::vector<ModelElement> doLoadContents(ModelElement const& owner, meta::Property const& property) override;

 private:
  struct Entry {
    ModelElement element;
    meta::Property property;
    bool answerGiven = false;
    bool answer = false;
    std::vector<ModelElement> contents;
  };
  Entry* find(ModelElement const& element, meta::Property const& property);
  Entry& entry(ModelElement const& element, meta::Property const& property);

  std::vector<Entry> m_entries;
  int m_hasValuesCount = 0;
  int m_loadCount = 0;
};

}  // namespace vx::zero
