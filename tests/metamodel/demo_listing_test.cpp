// The demo's listing of the registered metamodel: its JSON form is one well-formed array holding
// every package, class, datatype and property with the values the registry holds, the demo
// binary prints exactly that on standard output, and strings are escaped so that any name reads
// back unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "examples/metamodel_listing.h"
#include "tests/metamodel/json_reader.h"
#include "tests/metamodel/registry_helpers.h"

namespace {

using namespace metamodel_test;
using testjson::Object;

// The expected values are read from the handles that the View singleton holds, so no copy of the
// listing is kept here. listingJson asks for the singleton first and then prints in process, while
// runDemo starts the separate binary, whose output is compared with that same string. The parsed
// entries are indexed by qualified name and looked up once per singleton member, and the handle's
// type picks the expectEntryMatches overload. Each overload also compares the exact set of keys,
// so a key added to or dropped from the listing fails the test.
std::string listingJson() {
  View::getInstance();
  std::ostringstream out;
  view_demo::printJson(view_demo::readRegisteredMetamodel(), out);
  return out.str();
}

std::string uuidOf(vx::zero::ElementImpl const& element) { return boost::uuids::to_string(element.getUuid()); }

// Gives the key under which a property is listed: the owning type's qualified name, a dot and its
// own name. The listing names an opposite in the same form.
std::string qualifiedNameOf(meta::Property const& property) {
  return property->getOwningType()->getQualifiedNameNarrow() + "." + property->getNameNarrow();
}

// Comparing whole sets reports a surplus key as well as a missing one, whatever their order in the
// text.
std::set<std::string> keysOf(Object const& object) {
  std::set<std::string> keys;
  for (auto const& [key, value] : object) keys.insert(key);
  return keys;
}

// Every entry of the listing must match the registry's object held by the singleton's member.
void expectEntryMatches(Object const& entry, meta::Package const& package) {
  EXPECT_EQ(entry.at("kind").string(), "package");
  EXPECT_EQ(entry.at("name").string(), package->getNameNarrow());
  EXPECT_EQ(entry.at("uri").string(), package->getUriNarrow());
  EXPECT_EQ(keysOf(entry), (std::set<std::string>{"kind", "name", "qualifiedName", "uuid", "uri"}));
}

// The superclass is dereferenced without a check, so each class that comes here must have one.
void expectEntryMatches(Object const& entry, meta::Class const& cls) {
  EXPECT_EQ(entry.at("kind").string(), "class");
  EXPECT_EQ(entry.at("name").string(), cls->getNameNarrow());
  EXPECT_EQ(entry.at("abstract").boolean(), cls->isAbstract());
  EXPECT_EQ(entry.at("superclass").string(), cls->getSuperclass()->getQualifiedNameNarrow());
  EXPECT_EQ(keysOf(entry), (std::set<std::string>{"kind", "name", "qualifiedName", "uuid", "abstract", "superclass"}));
}

void expectEntryMatches(Object const& entry, meta::DataType const& dataType) {
  EXPECT_EQ(entry.at("kind").string(), "datatype");
  EXPECT_EQ(entry.at("name").string(), dataType->getNameNarrow());
  EXPECT_EQ(keysOf(entry), (std::set<std::string>{"kind", "name", "qualifiedName", "uuid"}));
}

void expectEntryMatches(Object const& entry, meta::Property const& property) {
  EXPECT_EQ(entry.at("kind").string(), "property");
  EXPECT_EQ(entry.at("name").string(), property->getNameNarrow());
  EXPECT_EQ(entry.at("owner").string(), property->getOwningType()->getQualifiedNameNarrow());
  EXPECT_EQ(entry.at("type").string(), property->getType()->getQualifiedNameNarrow());
  // The reader keeps numbers as double, so the flags are converted before the comparison.
  EXPECT_EQ(entry.at("valueFlags").number(), static_cast<double>(property->getValueFlags()));
  EXPECT_EQ(entry.at("composite").boolean(), property->isComposite());
  EXPECT_EQ(entry.at("ordered").boolean(), property->isOrdered());
  EXPECT_EQ(entry.at("unique").boolean(), property->isUnique());
  EXPECT_EQ(entry.at("sparse").boolean(), property->isSparse());
  EXPECT_EQ(entry.at("transient").boolean(), property->isTransient());
  // The key is there in both cases: a property without an opposite is listed with null, not with
  // the key left out.
  if (property->getOpposite()) {
    EXPECT_EQ(entry.at("opposite").string(), qualifiedNameOf(property->getOpposite()));
  } else {
    EXPECT_TRUE(entry.at("opposite").isNull());
  }
  std::set<std::string> keys{"kind", "name",    "qualifiedName", "uuid",   "owner",     "type",
                             "valueFlags", "composite", "ordered", "unique", "sparse", "transient", "opposite"};
  // The three default states stay distinct in the JSON: no key when never set, a null when set to
  // none, and the UTF-8 text when set to a value.
  switch (property->getDefaultState()) {
    case meta::PropertyImpl::DefaultState::NeverSet: break;
    case meta::PropertyImpl::DefaultState::SetToNone:
      keys.insert("default");
      EXPECT_TRUE(entry.at("default").isNull());
      break;
    case meta::PropertyImpl::DefaultState::SetToValue:
      keys.insert("default");
      EXPECT_EQ(entry.at("default").string(), vx::zero::toUtf8(*property->getDefaultValue()));
      break;
  }
  // Like the default, the index is an optional key: it is expected just when the property has one.
  if (property->getIndex() != meta::PropertyImpl::NO_PROPERTY_INDEX) {
    keys.insert("index");
    EXPECT_EQ(entry.at("index").number(), property->getIndex());
  }
  EXPECT_EQ(keysOf(entry), keys);
}

TEST(DemoListing, JsonIsOneArrayWithEveryMetaObjectAsRegistered) {
  testjson::Value const listing = testjson::Reader::parse(listingJson());
  ASSERT_TRUE(listing.isArray());

  std::map<std::string, Object> entries;  // by qualified name; kinds do not share names here
  std::map<std::string, int> kinds;
  for (testjson::Value const& item : listing.array()) {
    ASSERT_TRUE(item.isObject());
    Object const& entry = item.object();
    ++kinds[entry.at("kind").string()];
    // emplace keeps the first entry and answers false for a repeated name, which would otherwise
    // hide one of the two objects.
    EXPECT_TRUE(entries.emplace(entry.at("qualifiedName").string(), entry).second)
        << "listed twice: " << entry.at("qualifiedName").string();
  }
  // The check below goes from members to entries and would not notice an entry without a member;
  // these exact totals, 55 in all, do. They must change along with the metamodel.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"package", 6}, {"class", 10}, {"datatype", 4}, {"property", 35}}));

  View const& view = *View::getInstance();
  // A failed ASSERT leaves only this lambda, so the remaining members are still checked.
  auto check = [&](std::string const& qualifiedName, auto const& handle) {
    SCOPED_TRACE(qualifiedName);
    auto it = entries.find(qualifiedName);
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->second.at("uuid").string(), uuidOf(*handle));
    expectEntryMatches(it->second, handle);
  };
  // The handle type decides how the name is obtained; decay_t strips the const reference so that
  // is_same_v can match.
  auto qualifiedNameOfMember = [](auto const& handle) -> std::string {
    using Handle = std::decay_t<decltype(handle)>;
    if constexpr (std::is_same_v<Handle, meta::Package>) {
      return vx::zero::toUtf8(handle->getQualifiedName());
    } else if constexpr (std::is_same_v<Handle, meta::Property>) {
      return qualifiedNameOf(handle);
    } else {
      return handle->getQualifiedNameNarrow();
    }
  };
// Expands to one check per member. handleType goes unused, since the type of view.name already
// selects the overload.
#define CHECK_MEMBER_LISTED(handleType, name) check(qualifiedNameOfMember(view.name), view.name);
  DRAVIK_LANG_VIEW_META_MEMBERS(CHECK_MEMBER_LISTED)
#undef CHECK_MEMBER_LISTED
}

TEST(DemoListing, StringsAreEscapedSoThatTheyReadBackUnchanged) {
  // The NUL is appended as a char because a literal converted to std::string would end at it. The
  // last text holds UTF-8 sequences of two, three and four bytes.
  std::string const texts[] = {
      "plain",
      "quote \" and backslash \\",
      "slash / stays",
      std::string("controls \b\f\n\r\t and \x01\x1f and nul ") + '\0' + " end",
      "non-ASCII \xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82",
  };
  for (std::string const& text : texts) {
    std::string const json = view_demo::jsonString(text);
    // Where char is signed, bytes from 0x80 up are negative and would fail the comparison without
    // the cast.
    for (char c : json) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << "raw control character in " << json;
    EXPECT_EQ(testjson::Reader::parse(json).string(), text) << json;
  }
}

// Runs the built demo with `arguments` and returns what it wrote on standard output.
std::string runDemo(std::string const& arguments, int& exitCode) {
  // Resolving the running test's own path finds the demo whatever the working directory is.
  std::filesystem::path const demo = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "view-demo";
  if (!std::filesystem::exists(demo)) {
    ADD_FAILURE() << "the demo is not built next to the tests: " << demo;
    return {};
  }
  std::string const command = demo.string() + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string out;
  std::array<char, 4096> buffer;
  // Appends exactly the n bytes read, so a short last block and embedded NULs come through intact.
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
  // pclose waits for the child and yields its status. A demo ended by a signal gives -1, while the
  // early returns above leave exitCode as the caller set it.
  int const status = ::pclose(pipe);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(DemoListing, TheDemoPrintsOnlyTheJsonListingOnStandardOutput) {
  int exitCode = -1;
  std::string const printed = runDemo("--json", exitCode);
  EXPECT_EQ(exitCode, 0);
  // The demo runs in its own process; names and UUIDs are fixed, so its listing is this one.
  EXPECT_EQ(printed, listingJson());
  EXPECT_NO_THROW(testjson::Reader::parse(printed));
}

TEST(DemoListing, TheDemoPrintsTablesByDefaultAndRefusesUnknownArguments) {
  int exitCode = -1;
  std::string const tables = runDemo("", exitCode);
  EXPECT_EQ(exitCode, 0);
  View const& view = *View::getInstance();
  // Only a sample of names is searched for, which leaves the layout of the tables free to change.
  for (meta::Class const* cls : {&view.class_BlockView, &view.class_SegmentEndView, &view.class_Style}) {
    EXPECT_NE(tables.find((*cls)->getQualifiedNameNarrow()), std::string::npos);
  }
  EXPECT_NE(tables.find(view.package_root->getUriNarrow()), std::string::npos);

  // exitCode still holds 0 from the run above, so the 2 must come from this one. Standard error is
  // discarded by runDemo and plays no part in the comparison.
  std::string const refused = runDemo("--yaml", exitCode);
  EXPECT_EQ(exitCode, 2);
  EXPECT_EQ(refused, "");
}

}  // namespace
