// Value records: copying and destruction through the payload functions, empty and unowned
// payloads, equality and hashing, handle payloads, collection heads and reflective datatypes.
#include <gtest/gtest.h>

#include <set>

#include "platform/vx0/vx0.h"

namespace {

using namespace vx::zero;
using namespace vx::zero::meta;

// Counts live instances so that leaks and double frees of payloads show.
struct Tracked {
  // Shared by all instances, so a test that relies on it sets it to 0 first.
  static inline int alive = 0;
  int v;
  explicit Tracked(int value) : v(value) { ++alive; }
  // Must count as well: the destructor also runs for copies, and the balance would otherwise drop
  // below the true number.
  Tracked(Tracked const& o) : v(o.v) { ++alive; }
  ~Tracked() { --alive; }
  friend bool operator==(Tracked const& a, Tracked const& b) { return a.v == b.v; }
  // Defined inside the class, so only argument-dependent lookup finds it. The factor makes the
  // result easy to recognise: 7 hashes to 70.
  friend std::uint64_t vx0Hash(Tracked const& t) { return static_cast<std::uint64_t>(t.v) * 10; }
};

// The temporary is gone once setPayload returns to the caller's statement, so each call leaves one
// live instance, owned by the returned Value.
Value single(Type type, int v) {
  Value value(ValueMeta(std::move(type), ValueMeta::KIND_SINGLE));
  value.setPayload(Tracked(v));
  return value;
}

TEST(Value, CopiesThroughClonerAndFreesThroughDeleter) {
  Tracked::alive = 0;
  Type real = MetaRegistry::getInstance()->getRealType();
  {
    Value a = single(real, 7);
    EXPECT_EQ(Tracked::alive, 1);
    // Copying clones the payload, so the two values hold different pointers with equal contents.
    Value b = a;
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_NE(b.payload, a.payload);
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.hash(), 70u);
    // Moving passes the pointer on and clones nothing; the count stays at 2 and `b` is left
    // without a payload.
    Value c = std::move(b);
    EXPECT_FALSE(b.hasPayload());
    EXPECT_EQ(Tracked::alive, 2);
    // Assignment frees the old payload of `c` and clones that of `a`: one less, one more, still 2.
    c = a;
    EXPECT_EQ(Tracked::alive, 2);
    c = single(real, 8);
    EXPECT_FALSE(c.equals(a));
    EXPECT_EQ(Tracked::alive, 2);
    // Frees the payload at once instead of waiting for the destructor; only that of `a` remains.
    c.clearPayload();
    EXPECT_EQ(Tracked::alive, 1);
  }
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(Value, EmptyAndUnownedPayloads) {
  Value empty;
  EXPECT_EQ(empty.kind, ValueMeta::KIND_EMPTY);
  EXPECT_EQ(empty.managed, 1);
  EXPECT_EQ(empty.reflective, 0);
  Value copy = empty;
  EXPECT_TRUE(copy.equals(empty));
  EXPECT_EQ(copy.hash(), 0u);
  EXPECT_TRUE(copy.extract().empty());

  std::vector<int> live{1, 2};
  // Has no cloner or deleter, so copies share the pointer and nothing frees it. `live` must
  // therefore outlive every such Value.
  Value view(ValueMeta(), &live);  // refers to a collection it does not own
  Value viewCopy = view;
  EXPECT_EQ(viewCopy.payload, &live);

  // Put together by hand with a deleter but no cloner. Sharing the pointer would let two values
  // delete the same int, so the copy has to throw.
  Value broken;
  broken.payload = new int(3);
  broken.deleter = &Value::genericDeleter<int>;
  EXPECT_THROW(Value{broken}, FrameworkError) << "an owned payload without cloner cannot be shared";
}

TEST(Value, GenericPayloadFunctions) {
  // Null means "no payload" to these functions: the cloner returns null and the deleter does
  // nothing.
  EXPECT_EQ(Value::genericCloner<double>(nullptr), nullptr);
  Value::genericDeleter<double>(nullptr);
  double nan = std::numeric_limits<double>::quiet_NaN();
  double zero = 0.0, negativeZero = -0.0;
  // Two missing payloads are equal; a missing one never equals a present one, even if that is
  // zero.
  EXPECT_TRUE(Value::genericComparator<double>(nullptr, nullptr));
  EXPECT_FALSE(Value::genericComparator<double>(&zero, nullptr));
  // Comparison uses the type's own ==, so a NaN differs even from itself.
  EXPECT_FALSE(Value::genericComparator<double>(&nan, &nan));
  EXPECT_TRUE(Value::genericComparator<double>(&zero, &negativeZero));
  EXPECT_EQ(Value::genericHasher<double>(&zero), 0u);
  // 0.0 == -0.0 holds although their bits differ, so both must hash alike. Equal values with
  // different hashes would break hashed lookups.
  EXPECT_EQ(Value::genericHasher<double>(&negativeZero), 0u);
  bool yes = true;
  EXPECT_EQ(Value::genericHasher<bool>(&yes), 1u);

  // Containers combine their element hashes from seed 0; an empty one hashes to 0.
  std::vector<Tracked> none;
  std::vector<Tracked> one{Tracked(4)};
  std::set<int> two{2, 1};
  EXPECT_EQ(Value::genericHasher<std::vector<Tracked>>(&none), 0u);
  // Tracked(4) hashes to 4 * 10 = 40, which is combined with the seed 0.
  EXPECT_EQ(Value::genericHasher<std::vector<Tracked>>(&one), hashCombine(0, 40));
  // The set iterates in ascending order, so 1 is combined before 2 although the initialiser lists
  // 2 first.
  EXPECT_EQ(Value::genericHasher<std::set<int>>(&two), hashCombine(hashCombine(0, 1), 2));
}

TEST(Value, HandlePayloadsHoldReferencesAndHashByUuid) {
  Model model = Model::create();
  Transaction t = model->beginTransaction(false);
  Package package = Package::create(model, nameBasedUuid("p"));
  int const base = package->refCount();
  {
    Value value(ValueMeta(Type(), ValueMeta::KIND_SINGLE));
    // The payload is a handle of its own, so the count rises by one here and by one more for the
    // copy. Both references go at the end of the block.
    value.setPayload(ModelElement(package));
    EXPECT_EQ(package->refCount(), base + 1);
    Value copy = value;
    EXPECT_EQ(package->refCount(), base + 2);
    EXPECT_TRUE(copy.equals(value));
    EXPECT_EQ(copy.hash(), services::hashers::VX0Hasher()(package->getUuid()));
  }
  EXPECT_EQ(package->refCount(), base);
  ModelElement null;
  // A null handle has no UUID to hash, so it gives 0 instead of being followed.
  EXPECT_EQ(Value::genericHasher<ModelElement>(&null), 0u);
  t.commit(boost::none);
}

TEST(Value, CollectionHeadFollowsTheProperty) {
  Model model = Model::create();
  Transaction t = model->beginTransaction(false);
  Property ordered = Property::create(model, nameBasedUuid("o"), u"o", VALUE_MANY, false);
  Property unordered = Property::create(model, nameBasedUuid("u"), u"u", VALUE_MANY, false);
  ordered->setIsOrdered(true);
  ordered->setType(MetaRegistry::getInstance()->getRealType());

  // Type and kind are taken from the property: a many-valued one gives a sequence when ordered and
  // a set otherwise.
  ValueMeta sequenceHead(ordered);
  EXPECT_EQ(sequenceHead.kind, ValueMeta::KIND_SEQUENCE);
  EXPECT_EQ(sequenceHead.type, MetaRegistry::getInstance()->getRealType());
  EXPECT_EQ(sequenceHead.property, ordered);
  // This property was given no type, which shows that the kind depends only on its flags.
  EXPECT_EQ(ValueMeta(unordered).kind, ValueMeta::KIND_SET);
  sequenceHead.setUnmanaged();
  EXPECT_FALSE(sequenceHead.isManaged());
  t.commit(boost::none);
}

// A serializer for a two-field datatype whose native payload is a pair of doubles.
struct PairSerializer : DatatypeSerializer {
  // The test fills these in through `raw` before the serializer is used; box() and
  // setPropertyValue() depend on them.
  DataType type;
  Property first, second;
  struct Pair {
    double first, second;
    friend bool operator==(Pair const&, Pair const&) = default;
    friend std::uint64_t vx0Hash(Pair const& p) { return std::hash<double>()(p.first) ^ std::hash<double>()(p.second); }
  };
  Value box(Pair p) {
    Value v(ValueMeta(type, ValueMeta::KIND_SINGLE));
    v.setPayload(p);
    return v;
  }
  Value getPropertyValue(Value const&, Property const&) override { return {}; }
  // Leaves the input alone: it copies the pair, replaces one field and boxes the result. The field
  // must carry a double, and any property other than `first` is taken as `second`.
  Value setPropertyValue(Value const& value, Property const& property, Value const& field) override {
    Pair p = *static_cast<Pair const*>(value.payload);
    double d = *static_cast<double const*>(field.payload);
    (property == first ? p.first : p.second) = d;
    return box(p);
  }
  Value createEmptyOptionalValue() override { return Value(ValueMeta(type, ValueMeta::KIND_EMPTY)); }
  // Starting point of a conversion: a field that is not supplied keeps its 0.
  Value createDefaultValue() override { return box({0, 0}); }
  Value combineAsUnmanagedSequenceValue(Type const&, std::vector<Value> const&) override { return {}; }
  Value combineAsUnmanagedSetValue(Type const&, std::vector<Value> const&) override { return {}; }
};

TEST(ReflectiveDataType, ConvertsThroughTheRegisteredSerializer) {
  auto* registry = MetaRegistry::getInstance();
  // Lock, thaw and transaction are taken in this order and released in reverse. Without a commit,
  // the datatype and its properties are rolled back at the end.
  std::unique_lock lock(registry->getMutex());
  Model::Thawer thawer = registry->getFreezer().thaw();
  Transaction t = registry->getModel()->beginTransaction(true);
  auto serializer = std::make_unique<PairSerializer>();
  // Keeps access to the serializer after its ownership moves into the registry.
  auto* raw = serializer.get();
  raw->type = DataType::create(registry->getModel(), nameBasedUuid("pair"), u"Pair", u"t.Pair");
  raw->first = Property::create(registry->getModel(), nameBasedUuid("pair.a"), u"a", VALUE_SINGLE, false);
  raw->second = Property::create(registry->getModel(), nameBasedUuid("pair.b"), u"b", VALUE_SINGLE, false);

  ReflectiveDataType reflective(raw->type);
  Value field(ValueMeta(registry->getRealType(), ValueMeta::KIND_SINGLE));
  field.setPayload(2.5);
  // Only the second field is given a value; the first is left out on purpose to show what the
  // conversion puts there.
  reflective.values[raw->second] = field;
  // No serializer is registered for the type yet, so the conversion must throw.
  EXPECT_THROW(reflective.toNonReflectiveDataTypeValue(), FrameworkError);

  PropertySerializerRegistry::getInstance()->registerDatatypeSerializer(raw->type, std::move(serializer));
  EXPECT_EQ(PropertySerializerRegistry::getInstance()->getDatatypeSerializer(raw->type), raw);
  // The default pair {0, 0} with 2.5 written to the second field gives {0, 2.5}.
  Value native = reflective.toNonReflectiveDataTypeValue();
  EXPECT_TRUE((*static_cast<PairSerializer::Pair const*>(native.payload) == PairSerializer::Pair{0, 2.5}));

  // The base's own optional conversions.
  EXPECT_FALSE(raw->fromOptionalValue(native));
  EXPECT_TRUE(raw->toOptionalValue(native).equals(native));

  // A reflective payload is itself copyable and comparable.
  Value boxed(ValueMeta(raw->type, ValueMeta::KIND_SINGLE));
  // Marks the payload as a reflective record, since the same type can also carry a native Pair.
  boxed.reflective = 1;
  boxed.setPayload(reflective);
  Value copy = boxed;
  EXPECT_TRUE(copy.equals(boxed));
  // The copy holds its own clone, so the hash has to come from the contents and not from the
  // address.
  EXPECT_EQ(copy.hash(), boxed.hash());
}

}  // namespace
