/*
 * Tests for the navigation room's hot-spot model. They cover polygon hit testing, reading and
 * writing the hot-spot XML layer, cursor words, enabling by action name, the editor's geometry
 * helpers, hot spots brought in by a room layout, and particle sparkles over hot spots. The
 * helpers build HotSpot values and XML fragments. The fixture writes each layer text to a fresh,
 * numbered file in the temp folder and points a new model at it. The model's hot spots are then
 * read straight back, with no further call. The sparkle tests write particle files at a chosen
 * rate and tick HOParticleSpot directly.
 */
#include "../RoomTestSupport.h"

#include "animation/ParticleEmitter.h"
#include "animation/ParticleFile.h"
#include "game/rooms/nav/HOParticleSpot.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "support/CapturedStderr.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace
{
using GameState::HotSpot;
using GameState::NavRoomModel;
using Point = Lumo::TPoint<int>;

// Builds a hot spot from a polygon, an action and a cursor code; every other field keeps HotSpot's
// own default.
HotSpot Spot(std::vector<Point> polygon, const std::string& action = "", int cursor = 0)
{
    HotSpot spot;
    spot.mPolygon = std::move(polygon);
    spot.mAction = action;
    spot.mCursor = cursor;
    return spot;
}

// The attributes go in verbatim, so the caller supplies the quoting. For example, kSquare yields
// four Point elements inside one HotSpot element.
std::string HotSpotXML(const std::string& attributes, const std::vector<Point>& points)
{
    std::string text = "<HotSpot " + attributes + ">";
    for (const Point& p : points)
        text += "<Point x=\"" + std::to_string(p.mX) + "\" y=\"" + std::to_string(p.mY) + "\"/>";
    return text + "</HotSpot>";
}

// A 10 by 10 square with its corners in order. (5,5) lies inside it, while (15,5) and (5,-1) lie
// outside.
const std::vector<Point> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

class NavRoomModelTest : public RoomTest::RoomFixture
{
protected:
    // mCount gives each call its own file, so two layers in one test never share a path. The hot
    // spots are read as part of SetNavLayerPath; the writer test shows that a path with no file
    // yields an empty list.
    std::unique_ptr<NavRoomModel> WithLayer(const std::string& text)
    {
        auto model = std::make_unique<NavRoomModel>();
        model->SetNavLayerPath(Write("layer" + std::to_string(mCount++) + ".xml", text));
        return model;
    }

    // Keeps the model's order, so comparing against a vector also checks the order in which hot
    // spots were read.
    static std::vector<std::string> Actions(NavRoomModel& model)
    {
        std::vector<std::string> actions;
        for (const HotSpot& spot : model.GetHotSpots())
            actions.push_back(spot.mAction);
        return actions;
    }

    int mCount = 0;
};
} // namespace

// Each case sets mEnabled explicitly, so the disabled case differs from "inside a square" only in
// that flag.
TEST(HotSpot, HitTestByTheNonZeroWindingRule)
{
    // A figure eight: its two lobes wind opposite ways, and both count as inside.
    const std::vector<Point> eight = {{0, 0}, {20, 20}, {20, 0}, {0, 20}};
    // The corners fit in an int, but the spans between them (about 2 * big) do not. These cases
    // check that the hit test still answers correctly at the edges of the int range.
    const int big = INT_MAX - 10;
    const std::vector<Point> huge = {{-big, -big}, {big, -big}, {big, big}, {-big, big}};
    const struct
    {
        const char* name;
        std::vector<Point> polygon;
        bool enabled;
        int x, y;
        bool inside;
    } cases[] = {
        {"inside a square", kSquare, true, 5, 5, true},
        {"beside a square", kSquare, true, 15, 5, false},
        {"above a square", kSquare, true, 5, -1, false},
        {"disabled", kSquare, false, 5, 5, false},
        {"two points", {{0, 0}, {10, 10}}, true, 5, 5, false},
        {"left lobe", eight, true, 3, 10, true},
        {"right lobe", eight, true, 17, 10, true},
        {"between the lobes", eight, true, 10, 3, false},
        {"huge square, centre", huge, true, 0, 0, true},
        {"huge square, far corner", huge, true, big - 1, big - 1, true},
        {"outside a huge square", huge, true, INT_MAX, 0, false},
    };
    // Each case checks that ContainsPoint and HitTestForward agree, that the test leaves the
    // polygon's size alone, and that a copy of the spot gives the same answer.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HotSpot spot = Spot(c.polygon);
        spot.mEnabled = c.enabled;
        EXPECT_EQ(spot.ContainsPoint(c.x, c.y), c.inside);
        EXPECT_EQ(spot.HitTestForward(Point(c.x, c.y)), c.inside);
        EXPECT_EQ(spot.mPolygon.size(), c.polygon.size());
        HotSpot copy = spot;
        EXPECT_EQ(copy.ContainsPoint(c.x, c.y), c.inside);
    }
}

// Cursor words are matched without regard to case and map to codes 0 to 9. An unknown or empty
// word reads as 0, which writes back as "none". CursorWord gives an empty string outside 0 to 9,
// for example 10 and -1.
TEST_F(NavRoomModelTest, CursorWordsReadInAnyCaseAndWriteBackInLowerCase)
{
    const struct
    {
        const char* word;
        int code;
        const char* written;
    } cases[] = {
        {"none", 0, "none"},       {"LEFT", 1, "left"},         {"Right", 2, "right"},
        {"up", 3, "up"},           {"dOwN", 4, "down"},         {"back", 5, "back"},
        {"Forward", 6, "forward"}, {"PICKUP", 7, "pickup"},     {"interact", 8, "interact"},
        {"Disabled", 9, "disabled"}, {"sideways", 0, "none"},   {"", 0, "none"},
    };
    // One hot spot per case, all on kSquare, so hot spot i corresponds to case i.
    std::string layer = "<NavLayer><HotSpots>";
    for (const auto& c : cases)
        layer += HotSpotXML(std::string("action=\"a\" cursor=\"") + c.word + "\"", kSquare);
    auto model = WithLayer(layer + "</HotSpots></NavLayer>");
    ASSERT_EQ(model->GetHotSpots().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].word);
        EXPECT_EQ(model->GetHotSpots()[i].mCursor, cases[i].code);
        EXPECT_EQ(HotSpot::CursorWord(model->GetHotSpots()[i].mCursor), cases[i].written);
    }
    EXPECT_EQ(HotSpot::CursorWord(10), "");
    EXPECT_EQ(HotSpot::CursorWord(-1), "");
}

// The first hot spot in file order wins where two overlap, for the cursor, the action and the index.
TEST_F(NavRoomModelTest, TheFirstHotSpotInFileOrderWins)
{
    // "Door" covers 0..10 and "rug" covers 5..30, so (7,7) lies in both and index 0 wins. (20,20)
    // is only in the rug. (50,50) is in neither and gives -1, an empty action and cursor 0. The
    // lower-case root has no HotSpots wrapper, yet both spots are read.
    auto model = WithLayer("<navlayer>" + HotSpotXML("action=\"Door\" cursor=\"up\" mouseover_text=\"Hall\"", kSquare) +
                           HotSpotXML("action=\"rug\" cursor=\"pickup\"", {{5, 5}, {30, 5}, {30, 30}, {5, 30}}) +
                           "</navlayer>");
    EXPECT_EQ(model->HotSpotAt(7, 7), 0);
    EXPECT_EQ(model->GetActionAt(7, 7), "Door");
    EXPECT_EQ(model->GetCursorAt(Point(7, 7)), HotSpot::kUp);
    EXPECT_EQ(model->HotSpotAt(20, 20), 1);
    EXPECT_EQ(model->GetActionAt(Point(20, 20)), "rug");
    EXPECT_EQ(model->HotSpotAt(50, 50), -1);
    EXPECT_EQ(model->GetActionAt(50, 50), "");
    EXPECT_EQ(model->GetCursorAt(50, 50), 0);
    EXPECT_EQ(model->GetHotSpots()[0].mMouseOverText, "Hall");

    // Disabled by name (letter case aside), the first gives way to the second.
    model->SetHotSpotEnabled("DOOR", false);
    EXPECT_EQ(model->HotSpotAt(7, 7), 1);
    // Enabling again under a different case brings the first spot back in front.
    model->SetHotSpotEnabled("door", true);
    EXPECT_EQ(model->HotSpotAt(7, 7), 0);
}

// "gate" and "Gate" both match the lower-case name, so one call disables both of them.
TEST_F(NavRoomModelTest, SetHotSpotEnabledChangesEveryHotSpotOfTheAction)
{
    auto model = WithLayer("<NavLayer>" + HotSpotXML("action=\"gate\"", kSquare) +
                           HotSpotXML("action=\"Gate\"", {{20, 0}, {30, 0}, {30, 10}}) + "</NavLayer>");
    model->SetHotSpotEnabled("gate", false);
    EXPECT_FALSE(model->GetHotSpots()[0].mEnabled);
    EXPECT_FALSE(model->GetHotSpots()[1].mEnabled);
}

TEST_F(NavRoomModelTest, TheWriterWritesWhatTheReaderReads)
{
    // A model that was never given a path has nowhere to write, so SaveNavLayer returns false.
    auto model = std::make_unique<NavRoomModel>();
    EXPECT_FALSE(model->SaveNavLayer()) << "no path, nothing written";

    const std::string path = mFolder / "written.xml";
    model->SetNavLayerPath(path);  // no file yet: no hot spots
    EXPECT_TRUE(model->GetHotSpots().empty());
    // The three spots test different things. The first has a real cursor code. The second has no
    // action, a negative x and a y of 60000. The third has cursor 42, which lies outside the known
    // codes.
    model->GetHotSpots() = {Spot(kSquare, "go_hall", HotSpot::kLeft), Spot({{1, 2}, {3, 4}, {-5, 60000}}),
                            Spot({{0, 0}, {4, 0}, {0, 4}}, "odd", 42)};
    // Quotes, angle brackets and the ampersand must be escaped on write for the reread below to
    // match the text exactly.
    model->GetHotSpots()[1].mMouseOverText = "a \"quoted\" <text> & more";
    ASSERT_TRUE(model->SaveNavLayer());
    const std::string text = TestSupport::TempFolder::ReadFile(path);
    EXPECT_NE(text.find("<HotSpots>"), std::string::npos);
    // This search also fixes the attribute order: action first, then mouseover_text.
    EXPECT_NE(text.find("action=\"\" mouseover_text=\"a"), std::string::npos) << text;
    // For code 42 no cursor attribute is written, which is why the reread gives 0 for that spot.
    EXPECT_NE(text.find("action=\"odd\" mouseover_text=\"\">"), std::string::npos) << "no cursor word outside the codes";

    auto again = WithLayer(text);
    ASSERT_EQ(again->GetHotSpots().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(again->GetHotSpots()[i].mAction, model->GetHotSpots()[i].mAction);
        EXPECT_EQ(again->GetHotSpots()[i].mMouseOverText, model->GetHotSpots()[i].mMouseOverText);
        EXPECT_EQ(again->GetHotSpots()[i].mPolygon, model->GetHotSpots()[i].mPolygon);
    }
    EXPECT_EQ(again->GetHotSpots()[0].mCursor, HotSpot::kLeft);
    EXPECT_EQ(again->GetHotSpots()[2].mCursor, 0);

    // The folder does not exist, so the write fails and SaveNavLayer reports false.
    model->SetNavLayerPath(mFolder / "no/such/folder/layer.xml");
    EXPECT_FALSE(model->SaveNavLayer());
}

// The reader takes the leading integer and ignores the rest. "12abc" gives 12, " -7" gives -7 and
// "3.9" gives 3. A missing attribute or a value like "z" gives 0. Eleven-digit values clamp to
// INT_MAX or INT_MIN. A HotSpot directly under the root with no action attribute is still read.
TEST_F(NavRoomModelTest, PointsReadAsSaturatedLeadingIntegers)
{
    auto model = WithLayer("<NavLayer><HotSpot>"
                           "<Point x=\"12abc\" y=\" -7\"/><Point/><Point x=\"99999999999\" y=\"-99999999999\"/>"
                           "<Point x=\"z\" y=\"3.9\"/></HotSpot></NavLayer>");
    ASSERT_EQ(model->GetHotSpots().size(), 1u);
    EXPECT_EQ(model->GetHotSpots()[0].mPolygon,
              (std::vector<Point>{{12, -7}, {0, 0}, {INT_MAX, INT_MIN}, {0, 3}}));
}

// A damaged file keeps the hot spots before the damage and reports the parser's text.
TEST_F(NavRoomModelTest, DamagedFilesKeepWhatPrecedesTheDamage)
{
    // One complete hot spot placed before the damage in every case, so each case shows what
    // survives.
    const std::string good = HotSpotXML("action=\"one\"", kSquare);
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::string> actions;
        bool error;
    } cases[] = {
        {"cut inside a point", "<NavLayer>" + good + "<HotSpot action=\"two\"><Point x=\"1", {"one"}, true},
        {"broken tag", "<NavLayer>" + good + "<HotSpot action=\"two\"><<Point/></HotSpot>", {"one"}, true},
        {"never closed", "<NavLayer>" + good + "<HotSpot action=\"two\"><Point x=\"1\"/>", {"one", "two"}, false},
        {"any root name", "<Other>" + good + "</Other>", {"one"}, false},
        {"empty file", "", {}, false},
        {"not XML", "\x01\x02garbage", {}, true},
    };
    // Stderr is captured around the load because the model reports a damaged file there.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::CaptureStderr();
        auto model = WithLayer(c.text);
        const std::string log = TestSupport::GetCapturedStderr();
        EXPECT_EQ(Actions(*model), c.actions);
        EXPECT_EQ(model->HasError(), c.error);
        if (c.error)
            EXPECT_FALSE(model->GetErrorText().empty());
        // A damaged file is named in the log, once, with the reason.
        const std::string line = "Hot-spot file " + model->GetNavLayerPath() + ": " + model->GetErrorText();
        // For a damaged file the log holds exactly one line, containing the path and the error
        // text. A clean or empty file logs nothing at all.
        EXPECT_EQ(log.find(line) != std::string::npos, c.error) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.error ? 1 : 0) << log;
    }
}

TEST_F(NavRoomModelTest, EditorGeometry)
{
    NavRoomModel model;
    // Spot 0 is a right triangle with legs of 100. Spot 1 has only two points and so has no edges
    // to find.
    model.GetHotSpots() = {Spot({{0, 0}, {100, 0}, {0, 100}}), Spot({{0, 0}, {50, 0}})};
    // The value DistanceToSegment returns when the perpendicular foot falls outside the segment.
    // (11,0) and (-1,0) get it, while the end point (10,4) still counts and gives 4.
    const float far = std::numeric_limits<float>::max();
    const struct
    {
        const char* name;
        int x1, y1, x2, y2, px, py;
        float distance;
    } segments[] = {
        {"above the middle", 0, 0, 10, 0, 5, 3, 3.0f},
        {"at an end", 0, 0, 10, 0, 10, 4, 4.0f},
        {"past the end", 0, 0, 10, 0, 11, 0, far},
        {"before the start", 0, 0, 10, 0, -1, 0, far},
        {"zero length", 4, 4, 4, 4, 7, 8, 5.0f},
    };
    for (const auto& s : segments)
    {
        SCOPED_TRACE(s.name);
        // For the zero-length case the answer is the plain distance from (4,4) to (7,8), which is
        // sqrt(9 + 16) = 5.
        EXPECT_FLOAT_EQ(model.DistanceToSegment(s.x1, s.y1, s.x2, s.y2, s.px, s.py), s.distance);
    }

    // EdgeNear numbers the edge from point k-1 to point k as k, and gives the closing edge the
    // point count, which is 3 here. At (1,1) two edges meet and the later one, 3, wins.
    const struct
    {
        const char* name;
        int hotSpot;
        Point point;
        int edge;
        int pointNear;  // radius 6
    } queries[] = {
        {"first edge", 0, {50, 2}, 1, -1},
        {"second edge", 0, {52, 52}, 2, -1},
        {"closing edge", 0, {1, 50}, 3, -1},
        {"at a corner, two edges: the last wins", 0, {1, 1}, 3, 0},
        {"exactly 6 away", 0, {106, 0}, -1, -1},
        {"inside, far from edges", 0, {20, 20}, -1, -1},
        {"two points", 1, {25, 0}, -1, -1},
        {"bad index", 2, {0, 0}, -1, -1},
        {"negative index", -1, {0, 0}, -1, -1},
    };
    // Point 1 is (100,0). The point (106,0) is exactly 6 from it, and the radius excludes that
    // distance. The extra check after the loop shows that 5 away, at (105,0), is found.
    for (const auto& q : queries)
    {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(model.EdgeNear(q.hotSpot, q.point), q.edge);
        EXPECT_EQ(model.PointNear(q.hotSpot, q.point, 6.0f), q.pointNear);
    }
    EXPECT_EQ(model.PointNear(0, Point(105, 0), 6.0f), 1);

    // InsertPoint accepts an index from 0 up to the current size and returns it, so 3 on a
    // three-point polygon appends. After two inserts the size is 5, so index 6 is refused, as are
    // -1 and the missing spot 5, each returning -1.
    EXPECT_EQ(model.InsertPoint(0, 3, Point(-1, -1)), 3);
    EXPECT_EQ(model.InsertPoint(0, 0, Point(-2, -2)), 0);
    EXPECT_EQ(model.InsertPoint(0, 6, Point(9, 9)), -1);
    EXPECT_EQ(model.InsertPoint(0, -1, Point(9, 9)), -1);
    EXPECT_EQ(model.InsertPoint(5, 0, Point(9, 9)), -1);
    EXPECT_EQ(model.GetHotSpots()[0].mPolygon, (std::vector<Point>{{-2, -2}, {0, 0}, {100, 0}, {0, 100}, {-1, -1}}));
}

// Hot spots come from the layout's own "NavLayer" child and from its "navlayer_path" file, read
// on the loading thread; a layout loaded again replaces them.
TEST_F(NavRoomModelTest, TheLayoutBringsItsHotSpots)
{
    const std::string file = Write("file_layer.xml", "<NavLayer>" + HotSpotXML("action=\"from_file\"", kSquare) + "</NavLayer>");
    NavRoomModel model;
    // The inline layer's root is spelled in mixed case, and the layout also names the file through
    // navlayer_path. The expected order puts the file's spots before the inline ones.
    model.LoadInBackground(Write("scene.xml", RoomTest::Layout("<navLAYER>" + HotSpotXML("action=\"inline\"", kSquare) +
                                                                   "</navLAYER>\n",
                                                               " navlayer_path=\"" + file + "\"")),
                           nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(&model));
    // The test brings the load to its end with UpdateFraction(1.0f) before looking at the hot
    // spots.
    model.UpdateFraction(1.0f);
    EXPECT_EQ(Actions(model), (std::vector<std::string>{"from_file", "inline"}));

    // A layout with neither an inline layer nor a file leaves the list empty rather than keeping
    // the previous room's hot spots.
    model.LoadInBackground(Write("plain.xml", RoomTest::Layout("")), nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(&model));
    model.UpdateFraction(1.0f);
    EXPECT_TRUE(model.GetHotSpots().empty());
}

namespace
{
// Writes a particle file whose rate is the only value that varies. Every particle gets the same
// life of 100, and size and alpha stay constant. The path is returned for HOParticleSpot to load.
std::string SparkleFile(const TestSupport::TempFolder& folder, const std::string& name, int rate)
{
    LumoAnimation::ParticleParams params;
    params.mRate = rate;
    params.mLifetime = -1.0f;
    params.mLifeMin = params.mLifeMax = 100.0f;
    params.mSizeStart = params.mSizeEnd = 4.0f;
    params.mAlphaStart = params.mAlphaEnd = 1.0f;
    LumoAnimation::ParticleFileWriter writer(params);
    const std::string path = folder / name;
    EXPECT_TRUE(writer.Save(path));
    return path;
}
} // namespace

// One particle every 100 / rate ticks, each at a point inside the polygon; degenerate sparkles
// end at once and spawn nothing.
TEST_F(NavRoomModelTest, SparklesSpawnInsideTheirPolygonAndDegenerateOnesNothing)
{
    // At rate 20 a particle comes every 100 / 20 = 5 ticks, so 50 ticks give 10. Rate 0 gives
    // none.
    const std::string rate20 = SparkleFile(mFolder, "twenty.psi", 20);
    const std::string rate0 = SparkleFile(mFolder, "zero.psi", 0);
    // The L is not convex. (30,30) lies within its bounding box but outside the shape, so the
    // Inside check below catches any spawn point that was only drawn from the box.
    const std::vector<Point> ell = {{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}};
    const struct
    {
        const char* name;
        std::vector<Point> polygon;
        std::string file;
        int particles;  // after 50 ticks
    } cases[] = {
        {"an L shape", ell, rate20, 10},
        {"a diagonal line", {{0, 0}, {20, 20}, {40, 40}}, rate20, 0},
        {"zero wide", {{5, 0}, {5, 10}, {5, 20}}, rate20, 0},
        {"two points", {{0, 0}, {10, 10}}, rate20, 0},
        {"no points", {}, rate20, 0},
        {"rate 0", ell, rate0, 0},
        {"missing file", ell, mFolder / "none.psi", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameState::HOParticleSpot sparkle(c.polygon, c.file);
        for (int i = 0; i < 50; ++i)
            sparkle.Update(1.0f);
        // The emitter is dereferenced in every case, including the degenerate polygons and the
        // missing file.
        const LumoAnimation::ParticleEmitter& emitter = *sparkle.GetEmitter();
        EXPECT_EQ(emitter.mCount, c.particles);
        for (int i = 0; i < emitter.mCount; ++i)
        {
            const auto& p = emitter.mParticles[static_cast<size_t>(i)];
            // Each started inside; with no speed the particle stays where it was placed.
            EXPECT_TRUE(sparkle.Inside(static_cast<int>(p.mX), static_cast<int>(p.mY))) << p.mX << "," << p.mY;
        }
    }

    // Deactivated before its first update, the sparkle spawns nothing over the same 50 ticks.
    GameState::HOParticleSpot stopped(ell, rate20);
    stopped.SetActive(false);
    for (int i = 0; i < 50; ++i)
        stopped.Update(1.0f);
    EXPECT_EQ(stopped.GetEmitter()->mCount, 0);
}

// The sparkle goes over the later of two hot spots of one action and stays for good.
TEST_F(NavRoomModelTest, SetHOParticlesSparklesOverTheLastHotSpotOfTheAction)
{
    // Both spots belong to one action under different cases. The sparkle is expected over the
    // second spot, the square from 100 to 140.
    auto model = WithLayer("<NavLayer>" + HotSpotXML("action=\"door\"", kSquare) +
                           HotSpotXML("action=\"Door\"", {{100, 100}, {140, 100}, {140, 140}, {100, 140}}) +
                           "</NavLayer>");
    // An action with no hot spot gets no sparkle.
    model->SetHOParticles("nothing", true);
    EXPECT_EQ(model->GetSparkle("nothing"), nullptr);
    model->SetHOParticles("DOOR", true);
    GameState::HOParticleSpot* sparkle = model->GetSparkle("door");
    ASSERT_NE(sparkle, nullptr);
    EXPECT_TRUE(sparkle->Inside(120, 120));
    EXPECT_FALSE(sparkle->Inside(5, 5));
    // Switching the sparkle off keeps the very same object and only marks it inactive.
    model->SetHOParticles("door", false);
    EXPECT_EQ(model->GetSparkle("door"), sparkle);
    EXPECT_FALSE(sparkle->IsActive());
}
