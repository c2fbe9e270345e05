// Reflective access: has, get and set of every property kind with the three reflection tags,
// the type errors of reflective sets, lookup by index, and the payload functions of boxed
// element handles.
#include "ElementTestSupport.h"

namespace elements_test {
namespace {

class Reflection : public ElementFixture {
 public:
  // Boxes a number as a Real. The tests use it both as a fitting value for Rotation and as a wrong
  // one for Mirror.
  static Value realValue(double v) {
    Value box{ValueMeta(view::values::realType(), ValueMeta::KIND_SINGLE)};
    box.setPayload(v);
    return box;
  }
  template <class H>
  static Value elementValue(H const& handle) {
    return view::elements::makeElementValue(meta::Property(), handle);
  }
};

TEST_F(Reflection, HasAnswersPerKindAndTagWithoutCreatingCollections) {
  view::BlockView bv = blockView("bv");
  auto source = useDataSource();
  // The collection has not been created, so a true answer for PortViews can come only from this
  // setting in the data source.
  source->setHasValues(ModelElement(bv.get()), pkg.property_BlockView_PortViews, true);
  struct Row {
    meta::Property const* property;
    // Two columns serve three tags, because IN_MEMORY_ONLY and NO_PROXY_RESOLVE must give the same
    // answer.
    bool publicAnswer, inMemoryAnswer;
  } const rows[] = {
      {&pkg.property_BlockView_Rect, true, true},        {&pkg.property_BlockView_Mirror, true, true},
      {&pkg.property_BlockView_Rotation, true, true},    {&pkg.property_BlockView_Style, false, false},
      {&pkg.property_BlockView_PortViews, true, false},  // the data source decides only when asked to
      {&pkg.property_BlockView_GraphView, false, false}, {&pkg.property_BlockView_Block, false, false},
  };
  // Rect, Mirror and Rotation count as present even at a default such as a rotation of 0.0, while
  // an empty reference such as Style counts as absent.
  for (Row const& row : rows) {
    SCOPED_TRACE((*row.property)->getNameNarrow());
    EXPECT_EQ(bv->hasPropertyValue(*row.property, Tag::PUBLIC_ACCESS), row.publicAnswer);
    EXPECT_EQ(bv->hasPropertyValue(*row.property, Tag::IN_MEMORY_ONLY), row.inMemoryAnswer);
    EXPECT_EQ(bv->hasPropertyValue(*row.property, Tag::NO_PROXY_RESOLVE), row.inMemoryAnswer);
  }
  EXPECT_EQ(source->loadCount(), 0) << "no collection was created";

  view::style::Style st = style("st");
  // The colours of a style are optional: unlike a rotation, a colour is absent until it has been
  // set.
  EXPECT_FALSE(st->hasPropertyValue(pkg.property_Style_Foreground, Tag::PUBLIC_ACCESS));
  st->setForeground(view::style::Color{1, 2, 3, 4});
  EXPECT_TRUE(st->hasPropertyValue(pkg.property_Style_Foreground, Tag::IN_MEMORY_ONLY));
  view::PortView pv = portView("pv");
  EXPECT_TRUE(pv->hasPropertyValue(pkg.property_Connectible_Location, Tag::PUBLIC_ACCESS));
  EXPECT_FALSE(pv->hasPropertyValue(pkg.property_PortView_BlockView, Tag::PUBLIC_ACCESS));
  pv->setBlockView(bv);
  EXPECT_TRUE(pv->hasPropertyValue(pkg.property_PortView_BlockView, Tag::PUBLIC_ACCESS));
}

TEST_F(Reflection, GetBoxesEachKindAsTheFrameworkExpects) {
  view::BlockView bv = blockView("bv");
  Value const rotation = bv->getPropertyValue(pkg.property_BlockView_Rotation, Tag::PUBLIC_ACCESS);
  EXPECT_EQ(rotation.kind, ValueMeta::KIND_SINGLE);
  EXPECT_EQ(rotation.type, view::values::realType());
  EXPECT_EQ(rotation.getValue<double>(), 0.0);

  // An empty reference is still a single value: its payload is a handle that points to nothing. An
  // unset colour further down is boxed differently, as the empty kind.
  Value const noStyle = bv->getPropertyValue(pkg.property_BlockView_Style, Tag::PUBLIC_ACCESS);
  EXPECT_EQ(noStyle.kind, ValueMeta::KIND_SINGLE);
  EXPECT_EQ(noStyle.type, meta::Type(pkg.class_Style)) << "the declared type for an empty handle";
  ASSERT_TRUE(noStyle.hasPayload());
  EXPECT_EQ(noStyle.getValue<view::style::Style>(), view::style::Style());

  Value const noContainer = bv->getPropertyValue(pkg.property_BlockView_GraphView, Tag::PUBLIC_ACCESS);
  EXPECT_EQ(noContainer.type, meta::Type(pkg.class_GraphView));
  EXPECT_EQ(noContainer.getValue<view::GraphView>(), view::GraphView());

  view::PortView pv = portView("pv");
  pv->setBlockView(bv);
  Value const container = pv->getPropertyValue(pkg.property_PortView_BlockView, Tag::NO_PROXY_RESOLVE);
  EXPECT_EQ(container.type, meta::Type(pkg.class_BlockView));
  EXPECT_EQ(container.getValue<view::BlockView>(), bv);

  // The value carries a plain pointer to the collection and no deleter, so destroying the value
  // leaves the collection alone. The pointer is good only as long as the collection is.
  Value const ports = bv->getPropertyValue(pkg.property_BlockView_PortViews, Tag::IN_MEMORY_ONLY);
  EXPECT_EQ(ports.kind, ValueMeta::KIND_SEQUENCE);
  EXPECT_EQ(ports.payload, static_cast<void*>(bv->getPortViews())) << "the live collection, not owned";
  EXPECT_EQ(ports.deleter, nullptr);

  view::style::Style st = style("st");
  // The empty kind keeps the declared type, so a reader can still tell that a colour belongs here.
  // The kind has to be checked before a colour is taken out.
  Value const unset = st->getPropertyValue(pkg.property_Style_Background, Tag::PUBLIC_ACCESS);
  EXPECT_EQ(unset.kind, ValueMeta::KIND_EMPTY);
  EXPECT_EQ(unset.type, meta::Type(pkg.datatype_Color));
  st->setBackground(view::style::Color{0.5, 0.5, 0.5, 1});
  EXPECT_EQ(st->getPropertyValue(pkg.property_Style_Background, Tag::PUBLIC_ACCESS).getValue<view::style::Color>(),
            (view::style::Color{0.5, 0.5, 0.5, 1}));
}

TEST_F(Reflection, TagsThatResolveNothingGiveTheStoredProxy) {
  view::BlockView bv = blockView("bv");
  syntax::Block target = block("target"), proxy = block("proxy");
  makeProxyFor(ModelElement(proxy.get()), ModelElement(target.get()));
  // Puts the unresolved proxy into the field, which is the starting point the reads below need.
  bv->basicSetBlock(proxy);
  // These two reads must come before the public one. That one resolves the proxy and stores the
  // target in the field, after which even NO_PROXY_RESOLVE gives the target.
  for (Tag const* tag : {&Tag::IN_MEMORY_ONLY, &Tag::NO_PROXY_RESOLVE})
    EXPECT_EQ(bv->getPropertyValue(pkg.property_BlockView_Block, *tag).getValue<syntax::Block>(), proxy);
  EXPECT_EQ(bv->getPropertyValue(pkg.property_BlockView_Block, Tag::PUBLIC_ACCESS).getValue<syntax::Block>(), target);
  EXPECT_EQ(bv->getPropertyValue(pkg.property_BlockView_Block, Tag::NO_PROXY_RESOLVE).getValue<syntax::Block>(), target)
      << "the resolved block replaced the proxy in the field";

  // A lazy collection is created and loaded whatever the tag, and refused on a proxy.
  makeProxyFor(ModelElement(bv.get()), ModelElement(blockView("other").get()));
  EXPECT_EQ(raisedKey([&] { bv->getPropertyValue(pkg.property_BlockView_PortViews, Tag::IN_MEMORY_ONLY); }),
            "CannotModifyProxy");
}

TEST_F(Reflection, SetChecksTheValueTypeBeforeAnythingChanges) {
  view::BlockView bv = blockView("bv");
  view::PortView pv = portView("pv");
  view::style::Style st = style("st");
  struct Row {
    char const* name;
    std::function<void()> set;
    // The error names the type of the value offered, not the type the property wants: a port view
    // offered as Style is reported as PortView.
    std::u16string offered;
  } const rows[] = {
      {"Mirror from a Real",
       [&] { bv->setPropertyValue(pkg.property_BlockView_Mirror, realValue(1), Tag::PUBLIC_ACCESS); }, u"Real"},
      {"Rect from a Size",
       [&] {
         // The value is a well-formed Size in its own right. What is refused is its meta type,
         // which is not that of Rect.
         bv->setPropertyValue(pkg.property_BlockView_Rect,
                              view::values::makeSingleValue(meta::Type(pkg.datatype_Size), geometry::Size{1, 1}),
                              Tag::PUBLIC_ACCESS);
       },
       u"dravik.lang.view.geometry.Size"},
      {"Style from a port view",
       [&] { bv->setPropertyValue(pkg.property_BlockView_Style, elementValue(pv), Tag::PUBLIC_ACCESS); },
       u"dravik.lang.view.PortView"},
      {"BlockView from a style",
       [&] { pv->setPropertyValue(pkg.property_PortView_BlockView, elementValue(st), Tag::PUBLIC_ACCESS); },
       u"dravik.lang.view.style.Style"},
      {"Foreground from a Rect2D",
       [&] {
         st->setPropertyValue(pkg.property_Style_Foreground,
                              view::values::makeSingleValue(meta::Type(pkg.datatype_Rect2D), geometry::Rect2D{}),
                              Tag::PUBLIC_ACCESS);
       },
       u"dravik.lang.view.geometry.Rect2D"},
  };
  record();
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    // Each set runs twice, once for the key and once for the argument. The second run meets the
    // same conditions because a refused set changes nothing.
    EXPECT_EQ(raisedKey(row.set), "CannotCastIncompatibleTypes");
    EXPECT_EQ(raisedArgument(row.set), row.offered);
  }
  // Not even a begin is traced, so the type is checked before a transaction is opened.
  EXPECT_EQ(trace(), std::vector<std::string>{});
  EXPECT_FALSE(bv->getMirror());
  EXPECT_FALSE(bv->hasStyle());
  EXPECT_FALSE(pv->hasBlockView());
  EXPECT_FALSE(st->getForeground());

  // Collections are changed through the collection, not here.
  EXPECT_EQ(
      raisedKey([&] { bv->setPropertyValue(pkg.property_BlockView_PortViews, elementValue(pv), Tag::PUBLIC_ACCESS); }),
      "framework");
}

TEST_F(Reflection, SetGoesThroughTheSetterOfEachKind) {
  view::BlockView bv = blockView("bv");
  view::PortView pv = portView("pv");
  view::style::Style st = style("st");
  syntax::Block b = block("b");
  // Mirror starts out false, so it is made true before recording. Otherwise the reflective set to
  // false would change nothing and modifying(bv,2) would be missing from the trace.
  bv->setMirror(true);
  record();
  bv->setPropertyValue(pkg.property_BlockView_Mirror, view::values::makeSingleValue(view::values::booleanType(), false),
                       Tag::PUBLIC_ACCESS);
  bv->setPropertyValue(pkg.property_BlockView_Rotation, realValue(30), Tag::PUBLIC_ACCESS);
  bv->setPropertyValue(pkg.property_BlockView_Block, elementValue(b), Tag::PUBLIC_ACCESS);
  bv->setPropertyValue(pkg.property_BlockView_Style, elementValue(st), Tag::PUBLIC_ACCESS);
  // Setting the container changes both ends, so this one call accounts for two entries,
  // modifying(pv,3) and modifying(bv,5).
  pv->setPropertyValue(pkg.property_PortView_BlockView, elementValue(bv), Tag::PUBLIC_ACCESS);
  // Gives the next call something to unset. Both calls touch property 1, hence modifying(st,1)
  // twice.
  st->setForeground(view::style::Color{1, 1, 1, 1});
  st->setPropertyValue(pkg.property_Style_Foreground, view::values::makeEmptyValue(meta::Type(pkg.datatype_Color)),
                       Tag::PUBLIC_ACCESS);
  // Background was never set, so emptying it is no change, and the trace has no modifying(st,2).
  st->setPropertyValue(pkg.property_Style_Background, view::values::makeEmptyValue(meta::Type(pkg.datatype_Color)),
                       Tag::PUBLIC_ACCESS);
  // The numbers are property indices in the order of the calls: 2 Mirror, 3 Rotation, 7 Block, 4
  // Style. Setting Style adds no entry for st, since a style has no property that points back.
  EXPECT_EQ(trace({Kind::Modifying}),
            (std::vector<std::string>{"modifying(bv,2)", "modifying(bv,3)", "modifying(bv,7)", "modifying(bv,4)",
                                      "modifying(pv,3)", "modifying(bv,5)", "modifying(st,1)", "modifying(st,1)"}));
  EXPECT_FALSE(bv->getMirror());
  EXPECT_EQ(bv->getRotation(), 30.0);
  EXPECT_EQ(bv->getBlock(), b);
  EXPECT_EQ(bv->getStyle(), st);
  EXPECT_EQ(pv->getBlockView(), bv);
  EXPECT_FALSE(st->getForeground()) << "the empty value unsets";
}

// With the tags that resolve nothing, a reflective set replaces a stored proxy without resolving
// it. Refused, it changes nothing; done, its undo brings the proxy back.
TEST_F(Reflection, ReplacingAStoredProxyIsOneUndoableChange) {
  view::BlockView bv = blockView("bv");
  syntax::Block proxied = block("proxied"), proxy = block("proxy"), b = block("b");
  // Made in another model, so that the set is refused for the value it is given and not for its
  // type.
  syntax::Block foreign = block("foreign", otherModel);
  makeProxyFor(ModelElement(proxy.get()), ModelElement(proxied.get()));
  bv->basicSetBlock(proxy);
  // Reads the field with a tag that resolves nothing. With PUBLIC_ACCESS the check itself would
  // replace the proxy it is looking for.
  auto stored = [&] {
    return bv->getPropertyValue(pkg.property_BlockView_Block, Tag::NO_PROXY_RESOLVE).getValue<syntax::Block>();
  };
  auto setTo = [&](syntax::Block const& block) {
    // The block is captured by copy because the closure is returned and outlives the parameter.
    // The other captures are references to locals of the test, which live on.
    return [&, block] { bv->setPropertyValue(pkg.property_BlockView_Block, elementValue(block), Tag::IN_MEMORY_ONLY); };
  };

  record();
  EXPECT_EQ(raisedKey(setTo(foreign)), "cross-model");
  EXPECT_EQ(stored(), proxy) << "the refused set kept the proxy";
  // The model of the new value is checked before a transaction begins, so there is nothing to roll
  // back.
  EXPECT_EQ(trace(), std::vector<std::string>{});

  setTo(b)();
  EXPECT_EQ(trace(), (std::vector<std::string>{"begin", "modifying(bv,7)", "commit"}));
  EXPECT_EQ(trace({Kind::DataSourceQuery}), std::vector<std::string>{}) << "the proxy was not resolved";
  EXPECT_EQ(stored(), b);
  // The undo restores the handle that was stored, the unresolved proxy, and not the element it
  // leads to.
  model->undo();
  EXPECT_EQ(stored(), proxy);
  model->redo();
  EXPECT_EQ(stored(), b);

  // The redo left b in the field, so the proxy is put back first. Then bv itself becomes a proxy,
  // and the refusal now concerns the owner of the property and not the new value.
  bv->basicSetBlock(proxy);
  makeProxyFor(ModelElement(bv.get()), ModelElement(blockView("other").get()));
  EXPECT_EQ(raisedKey(setTo(b)), "CannotModifyProxy");
  EXPECT_EQ(stored(), proxy) << "a proxy element changes nothing";
}

TEST_F(Reflection, PropertiesByIndexFollowTheClassChain) {
  view::BlockView bv = blockView("bv");
  view::PortView pv = portView("pv");
  view::style::Style st = style("st");
  view::JunctionView junction = make<view::JunctionView>("junction");
  meta::Property const* const blockViewSlots[] = {&pkg.property_BlockView_Rect,      &pkg.property_BlockView_Mirror,
                                                  &pkg.property_BlockView_Rotation,  &pkg.property_BlockView_Style,
                                                  &pkg.property_BlockView_PortViews, &pkg.property_BlockView_GraphView,
                                                  &pkg.property_BlockView_Block};
  for (std::uint64_t i = 1; i <= 7; ++i) EXPECT_EQ(bv->getPropertyByIndex(i), *blockViewSlots[i - 1]) << i;
  // Both neighbours of the valid range 1 to 7 give an empty handle, so a loop that starts at 1 and
  // stops at the first empty handle sees each property once.
  EXPECT_EQ(bv->getPropertyByIndex(0), meta::Property()) << "left to the framework";
  EXPECT_EQ(bv->getPropertyByIndex(8), meta::Property());
  // A subclass continues the numbering of its base: Location is 1 in Connectible, so a port view's
  // own properties start at 2 and BlockView is 3. A junction view shares slot 1.
  EXPECT_EQ(pv->getPropertyByIndex(1), pkg.property_Connectible_Location);
  EXPECT_EQ(pv->getPropertyByIndex(3), pkg.property_PortView_BlockView);
  EXPECT_EQ(junction->getPropertyByIndex(1), pkg.property_Connectible_Location);
  EXPECT_EQ(st->getPropertyByIndex(2), pkg.property_Style_Background);

  // The handle returned owns one reference. It is kept in a named variable, since a temporary
  // would have released it before the count is read.
  int const references = pkg.property_BlockView_Block->refCount();
  meta::Property const found = bv->getPropertyByIndex(7);
  EXPECT_EQ(pkg.property_BlockView_Block->refCount(), references + 1);
}

TEST_F(Reflection, BoxedHandlesCompareAndHashByElement) {
  view::BlockView bv = blockView("bv");
  Value const one = elementValue(bv);
  // A second handle made from the same raw pointer, boxed separately. Equality and hash must go by
  // the element and not by the address of the box's payload.
  Value const other = elementValue(view::BlockView(bv.get()));
  EXPECT_TRUE(one.equals(other));
  EXPECT_EQ(one.hash(), other.hash());
  EXPECT_NE(one.hash(), 0u);
  Value const empty = view::elements::makeElementValue(pkg.property_PortView_BlockView, view::BlockView());
  EXPECT_EQ(empty.hash(), 0u);
  // A missing payload and a payload holding an empty handle are different things to the
  // comparator, whereas two missing payloads are equal.
  EXPECT_FALSE(Value::genericComparator<view::BlockView>(nullptr, empty.payload)) << "no payload is no empty handle";
  EXPECT_TRUE(Value::genericComparator<view::BlockView>(nullptr, nullptr));

  int const references = bv->refCount();
  // The clone is a handle of its own and adds a reference. It comes back untyped, so it has to be
  // freed by the deleter for the same handle type, which brings the count back.
  void* copy = Value::genericCloner<view::BlockView>(one.payload);
  EXPECT_EQ(bv->refCount(), references + 1);
  Value::genericDeleter<view::BlockView>(copy);
  EXPECT_EQ(bv->refCount(), references);

  view::JunctionView junction = make<view::JunctionView>("junction");
  Value const connectible = view::elements::makeElementValue(meta::Property(), junction);
  // A value is compatible with the class of its element and with a base of that class: a junction
  // view passes as a Connectible but not as a BlockView.
  EXPECT_EQ(raisedKey([&] { connectible.checkCompatible<view::Connectible>(); }), "");
  // The expected pointer is converted to the base as well, since a base part may lie at another
  // address than the whole object.
  EXPECT_EQ(connectible.getValue<view::Connectible>().get(), static_cast<view::ConnectibleImpl*>(junction.get()));
  EXPECT_EQ(raisedKey([&] { connectible.checkCompatible<view::BlockView>(); }), "CannotCastIncompatibleTypes");
  Value const point = view::values::makeSingleValue(meta::Type(pkg.datatype_Point2D), geometry::Point2D{});
  EXPECT_EQ(raisedKey([&] { point.checkCompatible<view::Connectible>(); }), "CannotCastIncompatibleTypes");
  // Ports are what this property holds, but a sequence is not a single port view. The refusal
  // comes from the kind, and the null payload plays no part in it.
  Value const sequence(ValueMeta(pkg.property_BlockView_PortViews), nullptr);
  EXPECT_EQ(raisedKey([&] { sequence.checkCompatible<view::PortView>(); }), "CannotCastIncompatibleTypes");
}

}  // namespace
}  // namespace elements_test
