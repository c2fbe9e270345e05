// Host demo: loads the library as a host does (dlopen, which builds and registers the metamodel,
// then the initialisation entry point), then prints the metamodel as read back from the meta
// registry: readable tables, or with --json one JSON array on standard output and nothing else.
#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "examples/metamodel_listing.h"

namespace {

// Loads the library from the build's library folder, beside the demo's own folder, and calls its
// initialisation entry point. The library stays loaded for the life of the process.
void loadLibraryAsAHostDoes() {
  std::filesystem::path const self = std::filesystem::read_symlink("/proc/self/exe");
  std::string const library = (self.parent_path().parent_path() / "lib" / "libjxdravik_lang_view.so").string();
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) throw std::runtime_error(std::string("cannot load the library: ") + ::dlerror());
  auto* initialize = reinterpret_cast<void (*)()>(::dlsym(handle, "NVInitialize_libjxdravik_lang_view"));
  if (initialize == nullptr) throw std::runtime_error("the library has no initialisation entry point");
  initialize();
}

}  // namespace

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
    loadLibraryAsAHostDoes();
    std::vector<view_demo::MetaRecord> const records = view_demo::readRegisteredMetamodel();
    std::ostringstream text;
    if (json) {
      view_demo::printJson(records, text);
    } else {
      view_demo::printTables(records, text);
    }
    std::cout << text.str() << std::flush;
    return std::cout ? 0 : 1;
  } catch (std::exception const& e) {
    std::cerr << "view-demo: " << e.what() << "\n";
    return 1;
  }
}
