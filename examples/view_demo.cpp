// Host demo: loads the library as a host does (dlopen, which builds and registers the metamodel,
// then the initialisation entry point), prints the metamodel as read back from the meta registry
// as readable tables, followed by the small diagram a script builds through the host's objects
// (the library's classes as the host sees them), read back through their properties and printed
// as a tree; with --json only the metamodel, as one JSON array on standard output and nothing else.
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
#include "examples/script_demo.h"

namespace {

// A shared object from the build's library folder, beside the demo's own folder; it stays loaded
// for the life of the process.
void* loadFromLibraryFolder(char const* fileName) {
  std::filesystem::path const self = std::filesystem::read_symlink("/proc/self/exe");
  std::string const path = (self.parent_path().parent_path() / "lib" / fileName).string();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) throw std::runtime_error(std::string("cannot load ") + fileName + ": " + ::dlerror());
  return handle;
}

template <class F>
F* entryPoint(void* handle, char const* name) {
  auto* entry = reinterpret_cast<F*>(::dlsym(handle, name));
  if (entry == nullptr) throw std::runtime_error(std::string("no entry point ") + name);
  return entry;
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
    void* library = loadFromLibraryFolder("libjxdravik_lang_view.so");
    entryPoint<void()>(library, "NVInitialize_libjxdravik_lang_view")();
    std::vector<view_demo::MetaRecord> const records = view_demo::readRegisteredMetamodel();
    std::ostringstream text;
    if (json) {
      view_demo::printJson(records, text);
    } else {
      view_demo::printTables(records, text);
      text << "\n";
      script_demo::runScriptDemo(text);
    }
    std::cout << text.str() << std::flush;
    return std::cout ? 0 : 1;
  } catch (std::exception const& e) {
    std::cerr << "view-demo: " << e.what() << "\n";
    return 1;
  }
}
