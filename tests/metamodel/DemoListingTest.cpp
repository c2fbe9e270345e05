// The demo's listing of the registered metamodel: its JSON form is one well-formed array holding
// every package, class, datatype and property with the values the registry holds, the demo
// binary prints exactly that on standard output, and any name reads back unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "examples/metamodel_listing.h"
#include "tests/metamodel/RegistryHelpers.h"

namespace {

using namespace metamodel_test;
using Json = nlohmann::json;

// Obtains the View singleton before reading, because readRegisteredMetamodel() takes no view to
// read from and lists whatever is registered at that moment.
std::string listingJson() {
  View::getInstance();
  std::ostringstream out;
  view_demo::printJson(view_demo::readRegisteredMetamodel(), out);
  return out.str();
}

std::string uuidOf(vx::zero::ElementImpl const& element) { return boost::uuids::to_string(element.getUuid()); }

// Joins the owning type's qualified name and the property's own name with a dot, so owner "a.B"
// and property "c" give "a.B.c". The same form serves as lookup key and as the expected "opposite"
// value.
std::string qualifiedNameOf(meta::Property const& property) {
  return property->getOwningType()->getQualifiedNameNarrow() + "." + property->getNameNarrow();
}

// Comparing key sets makes the checks exact in both directions: a missing key and an unexpected
// extra key both fail, while key order does not matter.
std::set<std::string> keysOf(Json const& object) {
  std::set<std::string> keys;
  for (auto const& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// Every entry of the listing must match the registry's object held by the singleton's member.
void expectEntryMatches(Json const& entry, meta::Package const& package) {
  EXPECT_EQ(entry.at("kind").get<std::string>(), "package");
  EXPECT_EQ(entry.at("name").get<std::string>(), package->getNameNarrow());
  EXPECT_EQ(entry.at("uri").get<std::string>(), package->getUriNarrow());
  EXPECT_EQ(keysOf(entry), (std::set<std::string>{"kind", "name", "qualifiedName", "uuid", "uri"}));
}

// Expects the class to have a superclass, whose qualified name is read directly.
void expectEntryMatches(Json const& entry, meta::Class const& cls) {
  EXPECT_EQ(entry.at("kind").get<std::string>(), "class");
  EXPECT_EQ(entry.at("name").get<std::string>(), cls->getNameNarrow());
  EXPECT_EQ(entry.at("abstract").get<bool>(), cls->isAbstract());
  EXPECT_EQ(entry.at("superclass").get<std::string>(), cls->getSuperclass()->getQualifiedNameNarrow());
  EXPECT_EQ(keysOf(entry), (std::set<std::string>{"kind", "name", "qualifiedName", "uuid", "abstract", "superclass"}));
}

void expectEntryMatches(Json const& entry, meta::DataType const& dataType) {
  EXPECT_EQ(entry.at("kind").get<std::string>(), "datatype");
  EXPECT_EQ(entry.at("name").get<std::string>(), dataType->getNameNarrow());
  EXPECT_EQ(keysOf(entry), (std::set<std::string>{"kind", "name", "qualifiedName", "uuid"}));
}

// The at() calls throw on a missing key, which ends the test with an exception; the key set
// compared at the end catches surplus keys.
void expectEntryMatches(Json const& entry, meta::Property const& property) {
  EXPECT_EQ(entry.at("kind").get<std::string>(), "property");
  EXPECT_EQ(entry.at("name").get<std::string>(), property->getNameNarrow());
  EXPECT_EQ(entry.at("owner").get<std::string>(), property->getOwningType()->getQualifiedNameNarrow());
  EXPECT_EQ(entry.at("type").get<std::string>(), property->getType()->getQualifiedNameNarrow());
  EXPECT_EQ(entry.at("valueFlags").get<unsigned>(), static_cast<unsigned>(property->getValueFlags()));
  EXPECT_EQ(entry.at("composite").get<bool>(), property->isComposite());
  EXPECT_EQ(entry.at("ordered").get<bool>(), property->isOrdered());
  EXPECT_EQ(entry.at("unique").get<bool>(), property->isUnique());
  EXPECT_EQ(entry.at("sparse").get<bool>(), property->isSparse());
  EXPECT_EQ(entry.at("transient").get<bool>(), property->isTransient());
  // The "opposite" key is present either way: the opposite's qualified name, or JSON null when
  // there is none.
  if (property->getOpposite()) {
    EXPECT_EQ(entry.at("opposite").get<std::string>(), qualifiedNameOf(property->getOpposite()));
  } else {
    EXPECT_TRUE(entry.at("opposite").is_null());
  }
  // Keys every property entry has; "default" and "index" join the set below only when the property
  // calls for them.
  std::set<std::string> keys{"kind",      "name",    "qualifiedName", "uuid",   "owner",     "type",    "valueFlags",
                             "composite", "ordered", "unique",        "sparse", "transient", "opposite"};
  // The three default states stay distinguishable in the JSON: NeverSet has no "default" key,
  // SetToNone has the key with null, SetToValue has the value as a UTF-8 string.
  switch (property->getDefaultState()) {
    case meta::PropertyImpl::DefaultState::NeverSet:
      break;
    case meta::PropertyImpl::DefaultState::SetToNone:
      keys.insert("default");
      EXPECT_TRUE(entry.at("default").is_null());
      break;
    case meta::PropertyImpl::DefaultState::SetToValue:
      keys.insert("default");
      EXPECT_EQ(entry.at("default").get<std::string>(), vx::zero::toUtf8(*property->getDefaultValue()));
      break;
  }
  // A property without an index must have no "index" key at all, rather than one holding the
  // sentinel.
  if (property->getIndex() != meta::PropertyImpl::NO_PROPERTY_INDEX) {
    keys.insert("index");
    EXPECT_EQ(entry.at("index").get<int>(), property->getIndex());
  }
  EXPECT_EQ(keysOf(entry), keys);
}

TEST(DemoListing, JsonIsOneArrayWithEveryMetaObjectAsRegistered) {
  // Parsing throws on trailing text, so a second array after the first fails here.
  Json const listing = Json::parse(listingJson());
  ASSERT_TRUE(listing.is_array());

  std::map<std::string, Json> entries;  // by qualified name; kinds do not share names here
  std::map<std::string, int> kinds;
  for (Json const& entry : listing) {
    ASSERT_TRUE(entry.is_object());
    ++kinds[entry.at("kind").get<std::string>()];
    // emplace() leaves the first entry in place and returns false for a repeated name, which is
    // how a double listing shows up.
    EXPECT_TRUE(entries.emplace(entry.at("qualifiedName").get<std::string>(), entry).second)
        << "listed twice: " << entry.at("qualifiedName").get<std::string>();
  }
  // Comparing the whole map also rejects an unknown kind. The listing therefore has 6 + 10 + 4 +
  // 35 = 55 entries.
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"package", 6}, {"class", 10}, {"datatype", 4}, {"property", 35}}));

  View const& view = *View::getInstance();
  // The handle's type selects the expectEntryMatches() overload. A failed ASSERT_NE returns only
  // from this lambda, so the remaining members are still checked.
  auto check = [&](std::string const& qualifiedName, auto const& handle) {
    SCOPED_TRACE(qualifiedName);
    auto it = entries.find(qualifiedName);
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->second.at("uuid").get<std::string>(), uuidOf(*handle));
    expectEntryMatches(it->second, handle);
  };
  // Builds the lookup key at compile time per handle type, since packages, properties and the
  // other types give their qualified names through different calls.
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
// Each entry of the included list expands to one check() call on the view member it names; the
// handleType argument is not needed here.
#define DRAVIK_VIEW_META_MEMBER(handleType, name) check(qualifiedNameOfMember(view.name), view.name);
#include "metamodel/ViewMetamodel.def"
}

TEST(DemoListing, NamesReadBackUnchangedFromTheJson) {
  // The nul is appended as a char because constructing from a literal would stop at it. The last
  // text has UTF-8 sequences of two, three and four bytes.
  std::string const texts[] = {
      "plain",
      "quote \" and backslash \\",
      "slash / stays",
      std::string("controls \b\f\n\r\t and \x01\x1f and nul ") + '\0' + " end",
      "non-ASCII \xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82",
  };
  std::vector<view_demo::MetaRecord> records;
  for (std::string const& text : texts) {
    view_demo::MetaRecord r;
    r.kind = "class";
    r.name = text;
    r.superclass = "";
    records.push_back(r);
  }
  std::ostringstream out;
  view_demo::printJson(records, out);
  Json const listing = Json::parse(out.str());  // strict: a raw control character in a string fails
  // Fatal on a mismatch, because the loop indexes the listing by position in texts.
  ASSERT_EQ(listing.size(), std::size(texts));
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(listing[i].at("name").get<std::string>(), texts[i]) << out.str();
    EXPECT_TRUE(listing[i].at("superclass").is_null());
  }
}

// Runs the built demo with `arguments` and returns what it wrote on standard output.
std::string runDemo(std::string const& arguments, int& exitCode) {
  // The link resolves to the running test binary, so the demo is found beside it whatever the
  // working directory is.
  std::filesystem::path const demo = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "view-demo";
  if (!std::filesystem::exists(demo)) {
    // Records the failure without throwing; exitCode keeps the caller's value on this early
    // return.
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
  // Reads until fread() returns 0. Appending by count keeps any nul bytes in the output.
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
  int const status = ::pclose(pipe);
  // pclose() returns a wait status, not the exit code: a demo that exits with 2 yields 2 here, one
  // killed by a signal yields -1.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(DemoListing, TheDemoPrintsOnlyTheJsonListingOnStandardOutput) {
  // Starts at -1 so that a run that never started cannot pass for exit code 0.
  int exitCode = -1;
  std::string const printed = runDemo("--json", exitCode);
  EXPECT_EQ(exitCode, 0);
  // The demo runs in its own process; names and UUIDs are fixed, so its listing is this one.
  EXPECT_EQ(printed, listingJson());
  EXPECT_TRUE(Json::accept(printed));
}

TEST(DemoListing, TheDemoPrintsTablesByDefaultAndRefusesUnknownArguments) {
  int exitCode = -1;
  std::string const tables = runDemo("", exitCode);
  EXPECT_EQ(exitCode, 0);
  View const& view = *View::getInstance();
  for (meta::Class const* cls : {&view.class_BlockView, &view.class_SegmentEndView, &view.class_Style}) {
    EXPECT_NE(tables.find((*cls)->getQualifiedNameNarrow()), std::string::npos);
  }
  EXPECT_NE(tables.find(view.package_root->getUriNarrow()), std::string::npos);

  // exitCode still holds the first run's result, so expecting 2 also fails if this run never
  // starts.
  std::string const refused = runDemo("--yaml", exitCode);
  EXPECT_EQ(exitCode, 2);
  // A refused argument must leave standard output empty; runDemo() discards anything written to
  // standard error.
  EXPECT_EQ(refused, "");
}

}  // namespace
