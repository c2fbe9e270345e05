// The demo's listing of the registered dravik.lang.view metamodel: reads every package, class,
// datatype and property back from the framework's meta registry (not from the library's own
// tables) and writes them as readable tables or as one JSON array, through nlohmann-json.
// Header-only, so that tests can check the listing in-process.
#pragma once

#include <algorithm>
#include <boost/uuid/uuid_io.hpp>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vx0/vx0.h"

namespace view_demo {

namespace meta = vx::zero::meta;

// One meta object as read from the registry. Optional fields are those that do not apply to
// every kind; `defaultState` tells a default that was never given from one given as none.
struct MetaRecord {
  std::string kind;  // "package", "class", "datatype" or "property"
  std::string name;
  std::string qualifiedName;
  std::string uuid;
  std::optional<std::string> uri;
  std::optional<bool> isAbstract;
  std::optional<std::string> superclass;  // "" when the class has none
  std::optional<std::string> owner;
  std::optional<std::string> type;  // "" when the property has none
  std::optional<unsigned> valueFlags;
  std::optional<bool> composite, ordered, unique, sparse, transient;
  meta::PropertyImpl::DefaultState defaultState = meta::PropertyImpl::DefaultState::NeverSet;
  std::string defaultText;
  std::optional<int> index;
  std::optional<std::string> opposite;  // "" when the property has none
};

inline std::string narrow(std::u16string const& text) { return vx::zero::toUtf8(text); }

inline std::string qualifiedNameOf(meta::Property const& property) {
  if (!property) return {};
  meta::StructuredType const& owner = property->getOwningType();
  std::string ownerName = owner ? owner->getQualifiedNameNarrow() : std::string();
  return ownerName + "." + property->getNameNarrow();
}

inline MetaRecord readProperty(meta::Property const& property) {
  MetaRecord r;
  r.kind = "property";
  r.name = property->getNameNarrow();
  r.qualifiedName = qualifiedNameOf(property);
  r.uuid = boost::uuids::to_string(property->getUuid());
  meta::StructuredType const& owner = property->getOwningType();
  r.owner = owner ? owner->getQualifiedNameNarrow() : std::string();
  meta::Type const& type = property->getType();
  r.type = type ? type->getQualifiedNameNarrow() : std::string();
  r.valueFlags = static_cast<unsigned>(property->getValueFlags());
  r.composite = property->isComposite();
  r.ordered = property->isOrdered();
  r.unique = property->isUnique();
  r.sparse = property->isSparse();
  r.transient = property->isTransient();
  r.defaultState = property->getDefaultState();
  if (property->getDefaultValue()) r.defaultText = narrow(*property->getDefaultValue());
  if (property->getIndex() != meta::PropertyImpl::NO_PROPERTY_INDEX) r.index = property->getIndex();
  r.opposite = qualifiedNameOf(property->getOpposite());
  return r;
}

// Walks a package and everything under it: the package, its types each followed by their
// properties, then its subpackages.
inline void readPackage(meta::Package const& package, std::vector<MetaRecord>& out) {
  MetaRecord p;
  p.kind = "package";
  p.name = package->getNameNarrow();
  p.qualifiedName = narrow(package->getQualifiedName());
  p.uuid = boost::uuids::to_string(package->getUuid());
  p.uri = package->getUriNarrow();
  out.push_back(p);

  for (meta::Type const& type : package->getOwnedTypes()) {
    MetaRecord t;
    t.name = type->getNameNarrow();
    t.qualifiedName = type->getQualifiedNameNarrow();
    t.uuid = boost::uuids::to_string(type->getUuid());
    if (meta::Class const cls = vx::zero::handle_cast<meta::Class>(type)) {
      t.kind = "class";
      t.isAbstract = cls->isAbstract();
      meta::Class const& superclass = cls->getSuperclass();
      t.superclass = superclass ? superclass->getQualifiedNameNarrow() : std::string();
    } else if (vx::zero::handle_cast<meta::DataType>(type)) {
      t.kind = "datatype";
    } else {
      continue;  // primitive types are the framework's, not this metamodel's
    }
    out.push_back(t);
    if (meta::StructuredType const structured = vx::zero::handle_cast<meta::StructuredType>(type)) {
      for (meta::Property const& property : structured->getOwnedProperties()) out.push_back(readProperty(property));
    }
  }
  for (meta::Package const& sub : package->getSubpackages()) readPackage(sub, out);
}

// The registered metamodel, grouped by kind: packages, classes, datatypes, then properties.
inline std::vector<MetaRecord> readRegisteredMetamodel() {
  meta::MetaRegistry* registry = meta::MetaRegistry::getInstance();
  std::scoped_lock<std::recursive_mutex> lock(registry->getMutex());
  meta::Package const root = registry->getRootPackage(meta::uriSchemaHost() + u"/vx0/dravik_lang_view/19700101");
  if (!root) throw std::runtime_error("the meta registry holds no dravik.lang.view root package");
  std::vector<MetaRecord> walked;
  readPackage(root, walked);
  std::vector<MetaRecord> grouped;
  for (char const* kind : {"package", "class", "datatype", "property"}) {
    for (MetaRecord const& r : walked) {
      if (r.kind == kind) grouped.push_back(r);
    }
  }
  return grouped;
}

// ---- JSON -------------------------------------------------------------------------------------

// One record as a JSON object, its keys in a fixed order; an empty superclass, type or opposite
// is null, and a default is present only when one was given (null when given as none).
inline nlohmann::ordered_json toJson(MetaRecord const& r) {
  auto nameOrNull = [](std::string const& name) {
    return name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(name);
  };
  nlohmann::ordered_json o;
  o["kind"] = r.kind;
  o["name"] = r.name;
  o["qualifiedName"] = r.qualifiedName;
  o["uuid"] = r.uuid;
  if (r.uri) o["uri"] = *r.uri;
  if (r.isAbstract) o["abstract"] = *r.isAbstract;
  if (r.superclass) o["superclass"] = nameOrNull(*r.superclass);
  if (r.owner) o["owner"] = *r.owner;
  if (r.type) o["type"] = nameOrNull(*r.type);
  if (r.valueFlags) o["valueFlags"] = *r.valueFlags;
  if (r.composite) o["composite"] = *r.composite;
  if (r.ordered) o["ordered"] = *r.ordered;
  if (r.unique) o["unique"] = *r.unique;
  if (r.sparse) o["sparse"] = *r.sparse;
  if (r.transient) o["transient"] = *r.transient;
  if (r.defaultState == meta::PropertyImpl::DefaultState::SetToNone) o["default"] = nullptr;
  if (r.defaultState == meta::PropertyImpl::DefaultState::SetToValue) o["default"] = r.defaultText;
  if (r.index) o["index"] = *r.index;
  if (r.opposite) o["opposite"] = nameOrNull(*r.opposite);
  return o;
}

// The records as one JSON array, indented by two spaces, followed by a newline.
inline void printJson(std::vector<MetaRecord> const& records, std::ostream& out) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (MetaRecord const& r : records) array.push_back(toJson(r));
  out << array.dump(2) << "\n";
}

// ---- tables -----------------------------------------------------------------------------------

// Prints rows as left-aligned columns under a title and a header line.
inline void printTable(std::ostream& out, std::string const& title, std::vector<std::string> const& header,
                       std::vector<std::vector<std::string>> const& rows) {
  std::vector<std::size_t> widths(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) widths[c] = header[c].size();
  for (auto const& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  auto line = [&](std::vector<std::string> const& cells) {
    std::string text;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      text += cells[c];
      if (c + 1 < cells.size()) text += std::string(widths[c] - cells[c].size() + 2, ' ');
    }
    out << "  " << text << "\n";
  };
  out << title << " (" << rows.size() << ")\n";
  line(header);
  std::vector<std::string> rule;
  for (std::size_t w : widths) rule.push_back(std::string(w, '-'));
  line(rule);
  for (auto const& row : rows) line(row);
  out << "\n";
}

inline std::string orDash(std::string const& text) { return text.empty() ? "-" : text; }
inline std::string yesNo(std::optional<bool> flag) { return flag && *flag ? "yes" : "no"; }

inline void printTables(std::vector<MetaRecord> const& records, std::ostream& out) {
  std::vector<std::vector<std::string>> packages, classes, datatypes, properties;
  for (MetaRecord const& r : records) {
    if (r.kind == "package") {
      packages.push_back({r.qualifiedName.empty() ? "(root)" : r.qualifiedName, r.uuid, r.uri.value_or("")});
    } else if (r.kind == "class") {
      classes.push_back({r.qualifiedName, r.uuid, yesNo(r.isAbstract), orDash(r.superclass.value_or(""))});
    } else if (r.kind == "datatype") {
      datatypes.push_back({r.qualifiedName, r.uuid});
    } else {
      std::string defaultText = "-";
      if (r.defaultState == meta::PropertyImpl::DefaultState::SetToNone) defaultText = "(none)";
      if (r.defaultState == meta::PropertyImpl::DefaultState::SetToValue) defaultText = "\"" + r.defaultText + "\"";
      properties.push_back({r.owner.value_or(""), r.name, orDash(r.type.value_or("")),
                            std::to_string(r.valueFlags.value_or(0)), yesNo(r.composite), yesNo(r.ordered),
                            yesNo(r.unique), yesNo(r.sparse), yesNo(r.transient), defaultText,
                            r.index ? std::to_string(*r.index) : "-", orDash(r.opposite.value_or(""))});
    }
  }
  out << "Metamodel dravik.lang.view, as registered with the meta registry\n\n";
  printTable(out, "Packages", {"package", "uuid", "uri"}, packages);
  printTable(out, "Classes", {"class", "uuid", "abstract", "superclass"}, classes);
  printTable(out, "Datatypes", {"datatype", "uuid"}, datatypes);
  printTable(out, "Properties",
             {"owner", "property", "type", "flags", "composite", "ordered", "unique", "sparse", "transient", "default",
              "index", "opposite"},
             properties);
}

}  // namespace view_demo
