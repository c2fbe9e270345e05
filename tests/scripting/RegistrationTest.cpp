// What loading and initialising the library register with the host and the framework's scripting
// layer: marshalers, scripting packages (with missing parents), the entry point's two paths, and
// each class's description with its members in order.
#include "tests/scripting/ScriptingTestSupport.h"

#include <new>
#include <thread>

#include "metamodel/MetaPackageDravik_lang_view.h"
#include "scripting/internal/ElementWrappers.h"
#include "scripting/internal/ScriptingPackages.h"

namespace scripting_test {
namespace {

using vx::zero::qi::EmptyParentPackage;
using vx::zero::qi::TypeMarshalerRegistrar;

// The complete host log of one initialisation on an empty host. Registering view first creates its
// missing parents, dravik and then lang; geometry and style then find dravik.lang.view in place
// and add one call each. Both entry point paths are compared with this list.
std::vector<std::string> const packageLog = {
    "getClass dravik.lang.syntax.Block",
    "addPackage dravik",
    "addSubPackage dravik lang",
    "addSubPackage dravik.lang view",
    "addSubPackage dravik.lang.view geometry",
    "addSubPackage dravik.lang.view style",
};

// No entry point is called in this test: what it finds was registered when the library was loaded.
TEST(Loading, RegistersTheMetamodelAndFourMarshalersInOrder) {
  auto* registry = vx::zero::meta::MetaRegistry::getInstance();
  EXPECT_TRUE(registry->getType(u"dravik.lang.view.BlockView"));
  // The whole log is compared, so a marshaler registered twice or in another order fails just as a
  // missing one does.
  EXPECT_EQ(TypeMarshalerRegistrar::log(),
            (std::vector<std::string>{
                "register dravik.lang.view.geometry.Point2D", "register dravik.lang.view.geometry.Rect2D",
                "register dravik.lang.view.geometry.Size", "register dravik.lang.view.style.Color"}));
  auto const& package = *MetaPackageDravik_lang_view::getInstance();
  // The lookup goes by metamodel type, not by name, and the marshaler found must report that same
  // type back.
  auto* rect = TypeMarshalerRegistrar::find(vx::zero::meta::Type(package.datatype_Rect2D));
  ASSERT_NE(rect, nullptr);
  EXPECT_STREQ(rect->getClassName(), "dravik.lang.view.geometry.Rect2D");
  EXPECT_EQ(rect->getMarshaledType(), vx::zero::meta::Type(package.datatype_Rect2D));
}

// "a.b.c" splits into "c" under "a.b". Without a dot the whole text is the name and the parent is
// empty. A leading dot also gives an empty parent, while a trailing dot gives an empty name with
// everything before it as the parent.
TEST(EmptyParentPackage, SplitsAtTheLastDot) {
  struct Case {
    char const* dotted;
    char const* name;
    char const* parent;
  } const cases[] = {
      {"a.b.c", "c", "a.b"}, {"view", "view", ""}, {"dravik.lang.view.", "", "dravik.lang.view"},
      {".view", "view", ""}, {"", "", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.dotted);
    // The package is never registered here, so the test has to own it. The tests that call
    // registerPackage on a new package do not delete it afterwards.
    std::unique_ptr<EmptyParentPackage> package(new EmptyParentPackage(c.dotted));
    EXPECT_EQ(package->name(), c.name);
    EXPECT_EQ(package->parentName(), c.parent);
  }
}

// "a.b.c" makes a, then b, then c. "a.b.d" finds a.b in place and adds only d. ".top" has an empty
// parent, so it becomes a top-level package.
TEST(EmptyParentPackage, CreatesMissingParentsAndKeepsThoseTheHostHas) {
  // Starts from an empty host, since packages left by another test would satisfy the parents and
  // shorten the log.
  zelt::Host::reset();
  (new EmptyParentPackage("a.b.c"))->registerPackage();
  (new EmptyParentPackage("a.b.d"))->registerPackage();
  (new EmptyParentPackage(".top"))->registerPackage();
  EXPECT_EQ(zelt::Host::callLog(), (std::vector<std::string>{"addPackage a", "addSubPackage a b", "addSubPackage a.b c",
                                                             "addSubPackage a.b d", "addPackage top"}));
  // A parent made on the way is a real package that can be found by its full dotted name, but it
  // has no classes.
  ASSERT_NE(zelt::COSPackage::getPackage(zelt::internal::makeInterned("a.b")), nullptr);
  EXPECT_TRUE(zelt::COSPackage::getPackage(zelt::internal::makeInterned("a.b"))->classes().empty());
  zelt::Host::reset();
}

// ".x.y" splits into "y" and the parent ".x", and ".x" in turn into "x" with an empty parent.
// Creating it therefore files "x", the second lookup of ".x" still finds nothing, and registration
// has to raise instead of using a null parent.
TEST(EmptyParentPackage, AParentTheHostCannotFindAfterCreatingItRaises) {
  zelt::Host::reset();
  // The counters run on across tests, so only the differences from these starting values mean
  // anything.
  std::size_t const freedBefore = utFreeCount();
  std::size_t const allocatedBefore = zelt::zeroAllocCount();
  // ".x.y" needs the parent ".x", which the host files as the top-level package "x".
  EXPECT_THROW((new EmptyParentPackage(".x.y"))->registerPackage(), std::runtime_error);
  // The log ends with the parent: nothing was attempted for "y" itself.
  EXPECT_EQ(zelt::Host::callLog(), (std::vector<std::string>{"addPackage x"}));
  zelt::Host::reset();
  // Compared after the reset, when the host has let go of what it held, so descriptions kept by
  // the host and those dropped by the exception are both counted.
  EXPECT_EQ(utFreeCount() - freedBefore, zelt::zeroAllocCount() - allocatedBefore);
}

// The direct path keeps no record of having run, so a second call has to cope with packages that
// already exist.
TEST(EntryPoint, DirectPathRegistersOnEveryCall) {
  zelt::Host::reset();
  zelt::setZeltUsingUSMForTesting(true);
  NVInitialize_libjxdravik_lang_view();
  EXPECT_EQ(zelt::Host::callLog(), packageLog);
  zelt::Host::clearCallLog();
  NVInitialize_libjxdravik_lang_view();
  // The host knows the parents now; the three descriptions are given again.
  EXPECT_EQ(
      zelt::Host::callLog(),
      (std::vector<std::string>{"getClass dravik.lang.syntax.Block", "addSubPackage dravik.lang view",
                                "addSubPackage dravik.lang.view geometry", "addSubPackage dravik.lang.view style"}));
  // Terminating does not take the classes out of the host: BlockView can still be found
  // afterwards, and only the reset clears it.
  NVTerminate_libjxdravik_lang_view();
  EXPECT_NE(zelt::COSClass::find(zelt::internal::makeInterned("dravik.lang.view.BlockView")), nullptr);
  zelt::Host::reset();
}

// Three calls in turn: the first fails half way, the second does the work again, and the third
// finds it done and makes no host call.
TEST(EntryPoint, OncePathRegistersOnceAndRetriesAfterAFailure) {
  zelt::Host::reset();
  // False selects the once path. The setting is global, so it has to be put back at the end of the
  // test.
  zelt::setZeltUsingUSMForTesting(false);
  std::size_t const freedBefore = utFreeCount();
  std::size_t const allocatedBefore = zelt::zeroAllocCount();
  // The second package description cannot be allocated: the first stays registered, the call
  // raises and the flag stays unset.
  zelt::failZeroAllocAfter(3);  // "view" and its two parents succeed, "geometry" fails
  // The allocation failure must reach the caller. If it were swallowed or recorded as done, the
  // next call would skip registration and geometry would stay missing.
  EXPECT_THROW(NVInitialize_libjxdravik_lang_view(), std::bad_alloc);
  EXPECT_NE(zelt::COSPackage::getPackage(zelt::internal::makeInterned("dravik.lang.view")), nullptr);
  EXPECT_EQ(zelt::COSPackage::getPackage(zelt::internal::makeInterned("dravik.lang.view.geometry")), nullptr);
  zelt::Host::clearCallLog();
  // Runs the registration again, with view still present from the failed attempt, and this time
  // gets past geometry.
  NVInitialize_libjxdravik_lang_view();
  EXPECT_NE(zelt::COSPackage::getPackage(zelt::internal::makeInterned("dravik.lang.view.geometry")), nullptr);
  // Cleared after the successful call, so an empty log below proves that the third call did not
  // reach the host.
  zelt::Host::clearCallLog();
  NVInitialize_libjxdravik_lang_view();
  EXPECT_TRUE(zelt::Host::callLog().empty());
  zelt::Host::reset();
  // Every description allocated zero-filled was released with utFree.
  EXPECT_EQ(utFreeCount() - freedBefore, zelt::zeroAllocCount() - allocatedBefore);
  zelt::setZeltUsingUSMForTesting(true);
}

// The host is made to raise at two different stages: while the packages are added, and later while
// one package adds its classes.
TEST(EntryPoint, AHostCallThatRaisesLeaksNothing) {
  zelt::Host::reset();
  std::size_t const freedBefore = utFreeCount();
  std::size_t const allocatedBefore = zelt::zeroAllocCount();
  // The text has the form of a call log entry and picks the call that will raise. It works once,
  // so the next initialisation succeeds.
  zelt::Host::failNextCall("addSubPackage dravik.lang.view geometry");
  EXPECT_EQ(raisedId([] { NVInitialize_libjxdravik_lang_view(); }), "zelt/Injected");
  NVInitialize_libjxdravik_lang_view();
  zelt::Host::failNextCall("addClass dravik.lang.view GraphView");
  // Classes are added only when the package is asked for them, so the injected failure comes out
  // of classes() and not out of the initialisation. GraphView is third in its package, so two
  // classes have been added by then.
  auto* package = zelt::COSPackage::getPackage(zelt::internal::makeInterned("dravik.lang.view"));
  EXPECT_EQ(raisedId([&] { package->classes(); }), "zelt/Injected");
  zelt::Host::reset();
  EXPECT_EQ(utFreeCount() - freedBefore, zelt::zeroAllocCount() - allocatedBefore);
}

// A log equal to that of a single run shows that one thread registered and the other three made no
// host calls. Interleaved or repeated registration would add or reorder entries.
TEST(EntryPoint, ConcurrentFirstCallsOnTheOncePathRegisterOnce) {
  zelt::Host::reset();
  zelt::setZeltUsingUSMForTesting(false);
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) callers.emplace_back([] { NVInitialize_libjxdravik_lang_view(); });
  // All threads must have finished before the log is read and the host is reset.
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(zelt::Host::callLog(), packageLog);
  zelt::Host::reset();
  zelt::setZeltUsingUSMForTesting(true);
}

// The members of each class, in the order its description declares them.
struct ClassCase {
  // Used to look the class up and also as the description it is expected to give.
  char const* name;
  bool isAbstract;
  // Each entry is a kind, a colon and a name. The superclass comes first and StaticMetaClass last,
  // and inherited members are not repeated: PortView names Connectible as its superclass but does
  // not list Location.
  std::vector<std::string> members;
};

// The two abstract classes, Connectible and SegmentEndView, have no constructor entry; every other
// class lists one, under its short name, right after the superclass.
std::vector<ClassCase> const classCases = {
    {"dravik.lang.view.BlockView",
     false,
     {"super:vx.zero.ModelElement", "method:BlockView", "property:Rect", "property:Mirror", "property:Rotation",
      "property:Style", "property:GraphView", "property:Block", "property:PortViews", "method:createIntoStyle",
      "method:createIntoPortViews", "method:StaticMetaClass"}},
    {"dravik.lang.view.Connectible",
     true,
     {"super:vx.zero.ModelElement", "property:Location", "method:StaticMetaClass"}},
    {"dravik.lang.view.GraphView",
     false,
     {"super:vx.zero.ModelElement", "method:GraphView", "property:Graph", "property:BlockViews",
      "property:NetworkViews", "method:createIntoBlockViews", "method:createIntoNetworkViews",
      "method:StaticMetaClass"}},
    {"dravik.lang.view.JunctionView",
     false,
     {"super:dravik.lang.view.SegmentEndView", "method:JunctionView", "property:SegmentViews",
      "method:StaticMetaClass"}},
    {"dravik.lang.view.NetworkView",
     false,
     {"super:vx.zero.ModelElement", "method:NetworkView", "property:Network", "property:GraphView",
      "property:SegmentViews", "property:SegmentEndViews", "method:createIntoSegmentViews",
      "method:createIntoSegmentEndViews", "method:StaticMetaClass"}},
    {"dravik.lang.view.PortView",
     false,
     {"super:dravik.lang.view.Connectible", "method:PortView", "property:Port", "property:BlockView",
      "property:SegmentView", "method:StaticMetaClass"}},
    {"dravik.lang.view.SegmentEndView", true, {"super:dravik.lang.view.Connectible", "method:StaticMetaClass"}},
    {"dravik.lang.view.SegmentView",
     false,
     {"super:vx.zero.ModelElement", "method:SegmentView", "property:NetworkView", "property:Waypoints",
      "property:Connectibles", "method:StaticMetaClass"}},
    {"dravik.lang.view.TerminatorView",
     false,
     {"super:dravik.lang.view.SegmentEndView", "method:TerminatorView", "property:SegmentView",
      "method:StaticMetaClass"}},
    {"dravik.lang.view.style.Style",
     false,
     {"super:vx.zero.ModelElement", "method:Style", "property:Foreground", "property:Background",
      "method:StaticMetaClass"}},
};

// Asking a package for its classes is what makes it register them, so this test covers that
// deferred step as well as the order.
TEST_F(ScriptingTest, PackagesRegisterTheirClassesInOrderWhenTheHostAsks) {
  auto classesOf = [](char const* package) {
    std::vector<std::string> names;
    for (auto const& added : zelt::COSPackage::getPackage(zelt::internal::makeInterned(package))->classes()) {
      EXPECT_EQ(added.flag, 2);
      names.emplace_back(added.info->getDescription());
    }
    return names;
  };
  EXPECT_EQ(classesOf("dravik.lang.view"),
            (std::vector<std::string>{
                "dravik.lang.view.BlockView", "dravik.lang.view.Connectible", "dravik.lang.view.GraphView",
                "dravik.lang.view.JunctionView", "dravik.lang.view.NetworkView", "dravik.lang.view.PortView",
                "dravik.lang.view.SegmentEndView", "dravik.lang.view.SegmentView", "dravik.lang.view.TerminatorView"}));
  EXPECT_EQ(classesOf("dravik.lang.view.geometry"),
            (std::vector<std::string>{"dravik.lang.view.geometry.Point2D", "dravik.lang.view.geometry.Rect2D",
                                      "dravik.lang.view.geometry.Size"}));
  // Style comes before Color, so the expected order is that of registration and not alphabetical.
  EXPECT_EQ(classesOf("dravik.lang.view.style"),
            (std::vector<std::string>{"dravik.lang.view.style.Style", "dravik.lang.view.style.Color"}));
  // dravik.lang exists only as a parent made for view, so it has no classes of its own.
  EXPECT_TRUE(classesOf("dravik.lang").empty());
}

TEST_F(ScriptingTest, EachElementClassDescribesItsMembersInOrder) {
  for (ClassCase const& c : classCases) {
    SCOPED_TRACE(c.name);
    zelt::COSClass& cls = script::classNamed(c.name);
    zelt::COSClassInfo const& info = *cls.info();
    EXPECT_EQ(info.isAbstract(), c.isAbstract);
    EXPECT_TRUE(info.isHandleClass());
    // Wrapping one side in a string compares the text; two plain character pointers would be
    // compared by address.
    EXPECT_EQ(info.getDetailedDescription(), std::string(info.getDescription()));
    EXPECT_EQ(c.name, std::string(info.getDescription()));
    EXPECT_EQ(cls.members().order(), c.members);
    // Fatal, because front() on an empty list below would be undefined.
    ASSERT_EQ(cls.members().superclasses().size(), 1u);
    auto const& super = cls.members().superclasses().front();
    EXPECT_EQ(std::vector<int>({super.a, super.b, super.c}), std::vector<int>({1, 0, 1}));
  }
}

TEST_F(ScriptingTest, MethodAndPropertyDeclarationsCarryTheirSignaturesAndWords) {
  auto& members = script::classNamed("dravik.lang.view.BlockView").members();
  // methods() leaves out the superclass and the properties, so for BlockView the constructor is at
  // 0, createIntoStyle at 1 and StaticMetaClass at the end.
  auto const* constructor = members.methods().front();
  EXPECT_EQ(constructor->getAttributes().word, 0u);
  EXPECT_EQ(constructor->getSignature()->argumentNames, "model opt_init opt_uuid");
  EXPECT_EQ(constructor->getSignature()->outputType, "dravik.lang.view.BlockView");
  EXPECT_EQ(constructor->getSignature()->inputTypes, (std::vector<std::string>{"vx.zero.Model", "any", "any"}));
  // Of the three inputs only the model is required; the two typed "any" may be left out.
  EXPECT_EQ(constructor->getSignature()->optionalCount, 2);

  auto const* createIntoStyle = members.methods()[1];
  EXPECT_EQ(createIntoStyle->getSignature()->outputType, "dravik.lang.view.style.Style");
  // The first input is the owner, since createInto methods are called on an existing element.
  EXPECT_EQ(createIntoStyle->getSignature()->inputTypes,
            (std::vector<std::string>{"dravik.lang.view.BlockView", "any", "char"}));

  auto const* staticMetaClass = members.methods().back();
  // The whole word is compared as well as the two predicates, so a change in a bit that neither of
  // them reads is noticed too.
  EXPECT_EQ(staticMetaClass->getAttributes().word, 520u);
  EXPECT_TRUE(staticMetaClass->getAttributes().isStatic());
  EXPECT_TRUE(staticMetaClass->getAttributes().overridesAllSignatures());
  // Being static, it takes no object, so even the owner is absent from the inputs.
  EXPECT_TRUE(staticMetaClass->getSignature()->inputTypes.empty());
  EXPECT_EQ(staticMetaClass->getSignature()->outputType, "vx.zero.meta.Class");

  // Getter type names; collections have no setter.
  std::vector<std::pair<std::string, bool>> declared;
  for (auto const* property : members.properties()) {
    EXPECT_EQ(property->getFlags(), 0u);
    declared.emplace_back(property->getGetter()->getTypeName(), property->getSetter() != nullptr);
  }
  // The pairs follow declaration order, from Rect to PortViews. The last has no setter, which
  // matches the read-only error a script gets when it assigns a collection.
  EXPECT_EQ(declared, (std::vector<std::pair<std::string, bool>>{{"dravik.lang.view.geometry.Rect2D", true},
                                                                 {"logical scalar", true},
                                                                 {"double scalar", true},
                                                                 {"dravik.lang.view.style.Style", true},
                                                                 {"dravik.lang.view.GraphView", true},
                                                                 {"dravik.lang.syntax.Block", true},
                                                                 {"vx.zero.Set", false}}));
}

TEST_F(ScriptingTest, ClassDescriptionsRegisterAnewAndAnswerTheHostsQueries) {
  auto* package = zelt::COSPackage::getPackage(zelt::internal::makeInterned("dravik.lang.view"));
  // Asking for the classes first makes the package finish its own registration, so the increase
  // below comes from the explicit call alone.
  std::size_t const before = package->classes().size();
  dravik::lang::view::qi::BlockViewWrapper::registerWrapperClass(package);
  // Registering the same class again adds another entry; the earlier one is neither replaced nor
  // reused.
  EXPECT_EQ(package->classes().size(), before + 1);

  auto& info = *script::classNamed("dravik.lang.view.GraphView").info();
  EXPECT_EQ(info.newDefaultInstance(), nullptr);
  EXPECT_EQ(info.getAccess(), 0);
  EXPECT_TRUE(info.isInstanceLeaf());
  EXPECT_TRUE(info.isConstructedOnLoad());
  EXPECT_TRUE(info.isDestructible());
  // Element classes are handle classes and value classes are not, so a script holds an element by
  // reference but a Point2D as a copy.
  EXPECT_FALSE(script::classNamed("dravik.lang.view.geometry.Point2D").info()->isHandleClass());
}

}  // namespace
}  // namespace scripting_test
