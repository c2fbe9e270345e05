// The demo's diagram as a module that the demo loads after the library (it uses the library's
// element classes, so it links the library).
#include <ostream>

#include "examples/diagram_demo.h"

extern "C" void view_demo_runDiagramDemo(std::ostream& out) { view_demo::runDiagramDemo(out); }
