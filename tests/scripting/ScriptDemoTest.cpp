// The demo's script, run in-process: the diagram it builds through the host reads back as the
// tree it set, and every host object and binding it made is gone afterwards.
#include "tests/scripting/ScriptingTestSupport.h"

#include <sstream>

#include "examples/script_demo.h"

namespace scripting_test {
namespace {

TEST_F(ScriptingTest, TheDemoScriptBuildsAndReadsBackTheDiagram) {
  std::ostringstream out;
  script_demo::runScriptDemo(out);
  std::string const tree = out.str();
  for (char const* line : {
           "GraphView #1\n  Graph = Graph #2\n  BlockViews:\n    BlockView #3\n",
           "      Rect = (Location (X 120, Y 40), Size (Width 80, Height 60))\n",
           "          Foreground = (Red 0.1, Green 0.2, Blue 0.6, Alpha 1)\n",
           "        PortView #8\n          Location = (X 80, Y 70)\n",
           "          SegmentView = SegmentView #10\n",
           "        SegmentView #10\n          NetworkView = NetworkView #28\n          Waypoints: (X 80, Y 70)\n",
           "  TerminatorView #33\n    Location = (X 400, Y 70)\n    SegmentView = SegmentView #27\n",
       }) {
    EXPECT_NE(tree.find(line), std::string::npos) << line << "\nin:\n" << tree;
  }
}

}  // namespace
}  // namespace scripting_test
