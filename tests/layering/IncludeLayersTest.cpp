/*
 * Runs the floor check on the real source tree, then on small trees built once for each case,
 * where each case adds a single include that is either wrong or allowed.
 */
#include "layering/IncludeLayers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using TestSupport::CheckIncludeLayers;
using TestSupport::DescribeViolations;

TEST(IncludeLayers, SourceTreeKeepsItsFloors)
{
    // The tree at LUMO_SOURCE_DIR is checked, and any violation fails the test with every
    // violation printed.
    const auto violations = CheckIncludeLayers(LUMO_SOURCE_DIR);
    EXPECT_TRUE(violations.empty()) << DescribeViolations(violations);
}

// A fixture tree of a few files that keep the floors, plus one file with one include.
TEST(IncludeLayers, FixtureTreeFailsOnOneWrongWayInclude)
{
    struct Case
    {
        const char* mFile;
        const char* mInclude;
        bool mWrong;
    };
    // Wrong cases cover a floor above, a game file on platform/, outside headers beyond platform/,
    // and a file on no floor. Allowed cases cover lower floors, listed libraries, platform/ on
    // SDL, and folders that are never read.
    const Case cases[] = {
        {"framework/graphics/Blit.cpp", "\"framework/widgets/Widget.h\"", true},
        {"framework/media/Font.cpp", "\"framework/app/LumoAppBase.h\"", true},
        {"framework/app/crash/Crash.cpp", "\"framework/app/LumoAppBase.h\"", true},
        {"framework/app/net/Get.cpp", "\"framework/app/crash/Crash.h\"", true},
        {"framework/base/util/Text.h", "\"framework/rasteriser/Span.h\"", true},
        {"scripting/Host.cpp", "\"animation/Sprite.h\"", true},
        {"game/rooms/Room.cpp", "\"game/screens/Menu.h\"", true},
        {"game/base/Stage.cpp", "\"platform/Files.h\"", true},
        {"framework/media/Sound.cpp", "<SDL.h>", true},
        {"framework/media/Sound.cpp", "<unistd.h>", true},
        {"framework/widgets/Text.cpp", "<ft2build.h>", true},
        {"game/misc/Thing.cpp", "<string>", true},
        {"framework/app/LumoApp.cpp", "\"framework/app/crash/Crash.h\"", false},
        {"framework/app/crash/Crash.cpp", "\"framework/app/net/Get.h\"", false},
        {"framework/media/Png.cpp", "<png.h>", false},
        {"framework/media/Ogg.cpp", "<tremor/ivorbisfile.h>", false},
        {"scripting/Persist.cpp", "\"lstate.h\"", false},
        {"framework/graphics/Blit.cpp", "<emmintrin.h>", false},
        {"framework/graphics/Blit.cpp", "<immintrin.h>", false},
        {"framework/graphics/Blit.cpp", "\"framework/rasteriser/Span.h\"", false},
        {"platform/Video.cpp", "<SDL.h>", false},
        {"tests/framework/graphics/BlitTest.cpp", "\"framework/app/LumoAppBase.h\"", false},
        {"bench/Blit.cpp", "<SDL.h>", false},
        {"tools/makedata.cpp", "<unistd.h>", false},
    };
    for (const Case& c : cases)
    {
        // A fresh tree for each case keeps one case's file out of the next, since several cases
        // reuse Blit.cpp and Sound.cpp.
        TestSupport::TempFolder tree;
        // These files keep the floors, so in a wrong case the only violation is the case's own;
        // the indented "  #  include" in App.cpp checks that spaces are tolerated.
        tree.WriteFile("platform/Files.h", "#pragma once\n#include <string>\n#include <sys/stat.h>\n");
        tree.WriteFile("framework/base/util/Text.cpp", "#include \"framework/base/util/Text.h\"\n#include \"platform/Files.h\"\n");
        tree.WriteFile("framework/app/App.cpp", "#include <vector>\n  #  include \"framework/widgets/Widget.h\"\n");
        tree.WriteFile("game/flow/GameApp.cpp", "#include \"framework/app/App.h\"\n#include \"game/base/Stage.h\"\n");
        tree.WriteFile(c.mFile, std::string("// one include\n#include ") + c.mInclude + "\n");
        const auto violations = CheckIncludeLayers(tree.Path());
        if (!c.mWrong)
        {
            EXPECT_TRUE(violations.empty()) << c.mFile << " " << c.mInclude << "\n" << DescribeViolations(violations);
            continue;
        }
        // ASSERT ends the whole test at the first wrong case that does not give exactly one
        // violation.
        ASSERT_EQ(violations.size(), 1u) << c.mFile << " " << c.mInclude << "\n" << DescribeViolations(violations);
        EXPECT_EQ(violations[0].mFile, c.mFile);
        if (std::string(c.mFile) != "game/misc/Thing.cpp")
            EXPECT_EQ(violations[0].mLine, 2) << c.mFile;
    }
}
} // namespace
