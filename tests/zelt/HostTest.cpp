// The stand-in host itself: interned names, lazy package and class definition, and zero-filled
// memory paired with utFree. (Bindings of elements are tested with the element classes.)
#include <gtest/gtest.h>

#include <new>

#include "platform/qi/Qi.h"
#include "platform/zelt/QzError.h"
#include "platform/zelt/Script.h"

namespace {

using zelt::Host;
using zelt::internal::makeInterned;
using zelt::script::Var;
using Bindings = zelt::factory::basic::BindingRegistry;

// Exercises the host through names, a small package with one value class, and allocation counters.
// Registering a package leaves its contents undescribed; looking up a class runs the package's
// initializer, which adds the class, and the call log records that order. The log and counters are
// shared host state, so the lifecycle test compares counter differences and resets the host at its
// end. A separate table checks how attribute words are decoded.
TEST(Host, InternedNamesAreSharedAndTheEmptyTextIsTheNullName) {
  EXPECT_EQ(makeInterned("a.b"), makeInterned(std::string("a.b")));
  EXPECT_FALSE(makeInterned("a.b") == makeInterned("a.c"));
  EXPECT_TRUE(makeInterned("").isEmpty());
  EXPECT_EQ(makeInterned("a.b").text(), "a.b");
}

// A package whose one class is a value class of ints.
struct IntInfo final : zelt::COSClassInfo {
  char const* getName() const override { return "Int"; }
  char const* getDescription() const override { return "test.Int"; }
  void defineClassMembers(zelt::ClassBuilder& builder) override { builder.setSuperclass(makeInterned("x"), 1, 0, 1); }
  void* newDefaultInstance() override { return new int(0); }
  // The cast back to int must match the allocation in newDefaultInstance, since deleting through a
  // void pointer is undefined.
  void releaseInstance(void* instance) override { delete static_cast<int*>(instance); }
  bool isHandleClass() const override { return false; }
};

struct TestPackage final : zelt::COSPackageInfo {
  char const* getName() const override { return "test"; }
  // The package name "test" and the class name "Int" together form the lookup name "test.Int".
  void initializePackage(zelt::COSPackage* package) override { package->addClass(new IntInfo(), 2); }
};

TEST(Host, PackagesAndClassesAreDescribedLazilyAndOnce) {
  std::size_t const freedBefore = utFreeCount();
  std::size_t const allocatedBefore = zelt::zeroAllocCount();
  zelt::COSPackage::addPackage(new TestPackage());
  EXPECT_EQ(Host::callLog(), (std::vector<std::string>{"addPackage test"}));
  zelt::COSClass* cls = zelt::COSClass::getClass(makeInterned("test.Int"));
  ASSERT_NE(cls, nullptr);
  cls->members();
  cls->members();
  // One lookup and two members() calls leave a single defineClass entry, so the second call reuses
  // the first description.
  EXPECT_EQ(Host::callLog(), (std::vector<std::string>{"addPackage test", "getClass test.Int", "initializePackage test",
                                                       "addClass test Int 2", "defineClass test.Int"}));
  {
    // The inner scope destroys the Var before the host is reset and the counts are compared.
    int const seven = 7;
    Var const copy(Bindings::announceWithoutStoring(seven, makeInterned("test.Int"), [](void* d, void const* s) {
      *static_cast<int*>(d) = *static_cast<int const*>(s);
    }));
    EXPECT_EQ(*static_cast<int*>(copy.query("test.Int")), 7);
    EXPECT_EQ(copy.query("x"), nullptr);  // value objects answer for their own class only
  }
  Host::reset();
  // Differences are used because earlier tests may already have moved both counters.
  EXPECT_EQ(utFreeCount() - freedBefore, zelt::zeroAllocCount() - allocatedBefore);
  EXPECT_EQ(Host::liveObjectCount(), 0u);
}

TEST(Host, AFailedZeroFilledAllocationRaisesBadAlloc) {
  // Zero lets no further allocation succeed first, so the very next one fails.
  zelt::failZeroAllocAfter(0);
  // The exception leaves the new expression, so delete is never reached.
  EXPECT_THROW(delete new TestPackage(), std::bad_alloc);
  EXPECT_NO_THROW(delete new TestPackage());
}

}  // namespace

namespace {

TEST(MethodAttributes, AreReadAsTheHostReadsThem) {
  // Each row pairs a word with its expected decoding. Locked is the state of a zero word, and the
  // bits of 0x83 together clear it, set hidden and give access 1. 520 is 512 + 8.
  struct Case {
    std::uint32_t word;
    bool locked, hidden, isStatic, overridesAll;
    int access;
  } const cases[] = {
      {0, true, false, false, false, 0},     // constructors, createInto, comparisons
      {520, true, false, true, true, 0},     // StaticMetaClass
      {4096, true, false, false, false, 0},  // destroy
      {0x1 | 0x2 | 0x80, false, true, false, false, 1},
      {0x100, true, false, false, false, 2},
      {0x40, true, false, false, false, 5},
  };
  for (Case const& c : cases) {
    // The trace prints the word in decimal, so a failure in the 0x83 row shows 131.
    SCOPED_TRACE(c.word);
    zelt::factory::MethodAttributes const attributes(c.word);
    EXPECT_EQ(attributes.isLocked(), c.locked);
    EXPECT_EQ(attributes.isHidden(), c.hidden);
    EXPECT_EQ(attributes.isStatic(), c.isStatic);
    EXPECT_EQ(attributes.overridesAllSignatures(), c.overridesAll);
    EXPECT_EQ(attributes.memberAccess(), c.access);
  }
}

}  // namespace
