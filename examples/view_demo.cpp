// Host demo: builds the dravik.lang.view metamodel, then prints it as read back from the meta
// registry as readable tables, followed by a small diagram built, edited, undone and redone
// through the element classes and printed as a tree; with --json only the metamodel, as one JSON
// array on standard output and nothing else.
#include <exception>
#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "examples/diagram_demo.h"
#include "examples/metamodel_listing.h"
#include "metamodel/MetaPackageDravik_lang_view.h"

int main(int argc, char** argv) {
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view const arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else {
      std::cerr << "usage: view-demo [--json]\n";
      return 2;
    }
  }
  try {
    MetaPackageDravik_lang_view::getInstance();  // builds the metamodel unless loading already did
    std::vector<view_demo::MetaRecord> const records = view_demo::readRegisteredMetamodel();
    std::ostringstream text;
    if (json) {
      view_demo::printJson(records, text);
    } else {
      view_demo::printTables(records, text);
      text << "\n";
      view_demo::runDiagramDemo(text);
    }
    std::cout << text.str() << std::flush;
    return std::cout ? 0 : 1;
  } catch (std::exception const& e) {
    std::cerr << "view-demo: " << e.what() << "\n";
    return 1;
  }
}
