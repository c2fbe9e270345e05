// AbstractOwnedCollection, the base of collections owned by an element property, with its change
// scope Operation; and U16StringSequence, the ordered collection of UTF-16 strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vx0/Export.h"
#include "platform/vx0/Meta.h"
#include "platform/vx0/Model.h"
#include "platform/vx0/ModelElement.h"
#include "platform/vx0/PooledAllocation.h"

namespace vx::zero {

class VX_ZERO_API AbstractOwnedCollection {
 public:
  // Saved contents of a collection, for rollback and undo of one operation; from the per-thread
  // pools, since every change of a value collection makes one.
  class State : public PooledAllocation {
   public:
    virtual ~State() = default;
  };

  // Brackets one change of a collection: modifying() announces it (and saves the contents),
  // commit() records it as one undoable change. Ended after modifying() without commit, the
  // saved contents are restored. Outside any transaction of the owner's model the bracket is a
  // transaction of its own (ModelImpl::beginChangeBracket), as a setter is, so that the change is
  // undone and redone in its place. Inside one, a collection whose saved contents cannot take a
  // change back (an element collection: its changes reach the ends and containers of other
  // elements) also gets a nested transaction of its own, so that a change that raises leaves the
  // state from before it, not only that of the enclosing transaction's start; a collection that
  // restores its saved contents needs none. No bracket opens a transaction while the innermost
  // one is another public change's bracket (a setter's, or another collection's operation): the
  // change is then a step of that one, which takes it back when it raises.
  class Operation {
   public:
    explicit Operation(AbstractOwnedCollection& collection);
    Operation(Operation const&) = delete;
    Operation& operator=(Operation const&) = delete;
    ~Operation();

    void modifying();
    void commit();

   private:
    AbstractOwnedCollection& m_collection;
    Transaction m_transaction;
    std::unique_ptr<State> m_before;
    bool m_modifying = false;
    bool m_done = false;
    bool m_ownerKeepsOldValue = false;  // the owner's undo storages took the old contents
  };

  AbstractOwnedCollection(ModelElementImpl* owner, meta::Property property);
  virtual ~AbstractOwnedCollection();
  // The operations every owned collection has, in this order, so that a collection that a
  // factory hands out can be used through this base without a downcast:
  // the type of the items (an element collection's element class, a value collection's datatype);
  virtual meta::Type getCollectionType() const = 0;
  // whether it holds no items;
  virtual bool empty() const = 0;
  // replaces the items by a copy of `source`'s; a source of another kind raises FrameworkError and
  // the items stay.
  virtual void copyContents(AbstractOwnedCollection const& source) = 0;
  AbstractOwnedCollection(AbstractOwnedCollection const&) = delete;
  AbstractOwnedCollection& operator=(AbstractOwnedCollection const&) = delete;

  // The owning element (not counted: the owner owns the collection), or null for a free
  // collection (snapshots, builder arguments).
  ModelElementImpl* getOwner() const noexcept { return m_owner; }
  meta::Property const& getCollectionProperty() const noexcept { return m_property; }
  // The owner's model, or null.
  ModelImpl* getModelImpl() const noexcept;
  // Announces a coming change of the contents outside an Operation (a change that is neither
  // bracketed nor recorded for undo by the collection itself). Raises when the model is frozen.
  void modifying();

  virtual std::size_t size() const = 0;

 protected:
  // Contents save and restore for Operation; a collection that returns null from saveState is
  // changed without rollback or undo.
  virtual std::unique_ptr<State> saveState() const { return nullptr; }
  virtual void restoreState(State const& state) { (void)state; }

  // True while an Operation on this collection is between modifying() and its end.
  bool isInOperation() const noexcept { return m_openOperations > 0; }
  // Called by the constructor of a collection whose saved contents cannot take its changes back:
  // each of its Operations inside an open transaction runs in a nested transaction of its own.
  void takeChangesBackByTransaction() noexcept { m_changesTakenBackByTransaction = true; }

 private:
  class ContentsRecord;

  ModelElementImpl* m_owner;
  meta::Property m_property;
  int m_openOperations = 0;
  bool m_changesTakenBackByTransaction = false;
};

// Every element collection holds this base: it stays four words.
static_assert(sizeof(AbstractOwnedCollection) == 4 * sizeof(void*));

// Ordered collection of UTF-16 strings. When flagged unique, duplicates are dropped and the first
// occurrence kept. Mutators called outside an Operation run in one of their own.
class VX_ZERO_API U16StringSequence : public AbstractOwnedCollection {
 public:
  U16StringSequence(ModelElementImpl* owner, meta::Property property, bool unique);

  bool isUnique() const noexcept { return m_unique; }
  // The collection property's declared type (null without property).
  meta::Type getCollectionType() const override;
  bool empty() const noexcept override { return m_values.empty(); }
  // Replaces the strings by those of another string sequence, as replaceAll does.
  void copyContents(AbstractOwnedCollection const& source) override;
  std::size_t size() const override { return m_values.size(); }
  std::u16string const& at(std::size_t index) const;  // raises std::out_of_range
  std::vector<std::u16string> const& values() const noexcept { return m_values; }
  auto begin() const noexcept { return m_values.begin(); }
  auto end() const noexcept { return m_values.end(); }
  bool contains(std::u16string const& value) const;

  // Replaces the whole content (duplicates dropped when unique).
  void replaceAll(std::vector<std::u16string> const& values);
  // Appends; returns false when unique and already present.
  bool add(std::u16string value);
  // Removes the first occurrence; returns whether one was found.
  bool remove(std::u16string const& value);
  void clear();

 protected:
  std::unique_ptr<State> saveState() const override;
  void restoreState(State const& state) override;

 private:
  template <class Change>
  void change(Change&& apply);

  bool m_unique;
  std::vector<std::u16string> m_values;
};

}  // namespace vx::zero
