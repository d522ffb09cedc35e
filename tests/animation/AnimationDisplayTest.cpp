/*
 * Tests that CAnimationDisplay reads display XML into an ordered list of layer entries plus a name
 * table, and that updating, drawing, hiding, freezing and sprite lookups behave as the assertions
 * expect. Before each test the Displays fixture registers three solid test images. Each test
 * writes XML into the fixture's temp folder and loads it with LoadFile. It then inspects
 * GetEntries, GetLayer and FindSprite, or updates the display and draws it onto a small canvas.
 * Two helpers support this: a screen whose paint callback records each call, and a sprite subclass
 * with a static counter for Update calls that the freeze test resets before it counts.
 */
#include "SpriteTestSupport.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/DistortionMeshDecorator.h"
#include "animation/SpriteLayer.h"
#include "platform/CRandom.h"
#include "support/CapturedStderr.h"

#include <memory>
#include <random>

using namespace LumoAnimation;
using SpriteTest::PixelAt;
using SpriteTest::Solid;

namespace
{
class Displays : public SpriteTest::SpriteFixture
{
protected:
    // One display per test. LoadFile appends entries rather than replacing them: loading a
    // three-layer file twice gives six. So tests that need a fresh count call Clear first.
    CAnimationDisplay mDisplay;

    // Images are registered by name so that XML path attributes can refer to them. The sky's 64x48
    // matches the canvas in the sample test, so it covers every pixel there.
    void SetUp() override
    {
        AddImage("sky.png", Solid(64, 48, 0xFF0000FF));
        AddImage("fish.png", Solid(8, 8, 0xFFFFFF00));
        AddImage("red.png", Solid(4, 4, 0xFFFF0000));
    }

    // Returns the full path in the temp folder, which is the form LoadFile is given.
    std::string File(const std::string& name, const std::string& text) { return mFolder.WriteFile(name, text); }

    // Names in entry order, duplicates and generated names included, for comparison with an
    // expected list.
    std::vector<std::string> EntryNames()
    {
        std::vector<std::string> names;
        for (const DisplayLayerEntry& entry : mDisplay.GetEntries())
            names.push_back(entry.mName);
        return names;
    }
};

// A screen that paints a white square where its custom-draw layer stands.
class PaintingScreen
{
public:
    int mCalls = 0;
    // The 4x4 square at 20,20 covers pixel 21,21, which the sample test reads once the water layer
    // above it is hidden.
    void Paint(Lumo::Graphics* g)
    {
        ++mCalls;
        g->SetColor(Lumo::Color(255, 255, 255));
        g->FillRect(20, 20, 4, 4);
    }
};

// Counts updates through a sprite's update.
class UpdateCounter : public CSprite
{
public:
    // Static because the sprites are created with new and added to layer cameras, so the test
    // keeps no handle on them. Reset it before the Update whose calls are counted.
    static int sUpdates;
    void Update(float elapsed) override
    {
        ++sUpdates;
        // Forwards to the base update so the sprite otherwise acts as a plain sprite.
        CSprite::Update(elapsed);
    }
};
int UpdateCounter::sUpdates = 0;
} // namespace

TEST_F(Displays, LayersAreNamedAndOrdered)
{
    // The expected names show the reading rules. An id is preferred over a name, and a layer with
    // neither gets a generated "Layer" name. An unknown element's children are read in its place,
    // and a second root element still adds its layer. The generated number is not the entry index:
    // the last layer is entry 6 but is named Layer5, and five distinct names were already in the
    // table before it.
    mDisplay.LoadFile(File("names.xml", R"(<DISPLAY>
  <Layer id="Menu" name="other"/>
  <Layer/>
  <CustomDrawLayer name="Game"><Layout><Sprite name="hidden"/></Layout></CustomDrawLayer>
  <Layer/>
  <Unknown><Layer name="nested"/></Unknown>
  <Layer name="Menu"><Layout><Sprite name="second"/></Layout></Layer>
</DISPLAY>
<AnimationDisplay><Layer/></AnimationDisplay>)"));
    EXPECT_EQ(EntryNames(),
              (std::vector<std::string>{"Menu", "Layer1", "Game", "Layer3", "nested", "Menu", "Layer5"}));
    // The count includes the duplicate "Menu" entry even though the table holds one "Menu".
    EXPECT_EQ(mDisplay.GetLayerCount(), 7);
    EXPECT_NE(mDisplay.GetLayer("Layer1"), nullptr);
    // Layer names are matched exactly, case included.
    EXPECT_EQ(mDisplay.GetLayer("menu"), nullptr);
    // The second "Menu" is drawn and updated through its entry; the table keeps the first.
    EXPECT_EQ(mDisplay.GetLayer("Menu"), mDisplay.GetEntries()[0].mLayer);
    // The duplicate is a separate layer object, not a second entry pointing at the first.
    EXPECT_NE(mDisplay.GetEntries()[5].mLayer, mDisplay.GetEntries()[0].mLayer);
    EXPECT_NE(mDisplay.GetEntries()[5].mLayer->FindSprite("second"), nullptr);
    EXPECT_EQ(mDisplay.FindSprite("second"), nullptr); // lookups go through the table
    EXPECT_EQ(mDisplay.FindSprite("hidden"), nullptr); // custom-draw layers read no content

    // Every layer, the shadowed one too, is deleted once (the sanitizer build checks).
    mDisplay.Clear();
    EXPECT_EQ(mDisplay.GetLayerCount(), 0);
    EXPECT_EQ(mDisplay.GetLayer("Menu"), nullptr);
    // After Clear, the same file yields the same seven entries again.
    mDisplay.LoadFile(mFolder / "names.xml");
    EXPECT_EQ(mDisplay.GetLayerCount(), 7);
}

TEST_F(Displays, LayersHideShowAndFreeze)
{
    // Three entries: the generated Layer0 and Layer1, and the named Top.
    mDisplay.LoadFile(File("three.xml", R"(<Display><Layer/><Layer/><Layer name="Top"/></Display>)"));
    // Puts one counting sprite under the camera of the given entry. The test never deletes these
    // sprites itself.
    auto counter = [&](int index) {
        auto* sprite = new UpdateCounter;
        mDisplay.GetEntries()[index].mLayer->GetCamera()->AddChild(sprite, true);
    };
    for (int i = 0; i < 3; ++i)
        counter(i);
    // Each step runs one action and then states the expected visible and updating flags of entries
    // 0 and 1.
    struct Step
    {
        std::function<void()> act;
        bool visible0, updating0, visible1, updating1;
    };
    // The bool argument works as follows. True stops updating for both Hide and Show. Hide with
    // false turns updating back on, as the Layer1 step shows. Show with false leaves a frozen
    // layer frozen. A name differing only in case, and the indexes 3 and -1 outside the three
    // entries, change nothing.
    const Step steps[] = {
        {[&] { mDisplay.HideLayerAt(0, false); }, false, true, true, true},
        {[&] { mDisplay.HideLayerAt(0, true); }, false, false, true, true},
        {[&] { mDisplay.ShowLayerAt(1, true); }, false, false, true, false},
        {[&] { mDisplay.ShowLayerAt(0, false); }, true, false, true, false}, // stays frozen
        {[&] { mDisplay.SetLayerFrozen("Layer0", false); }, true, true, true, false},
        {[&] { mDisplay.HideLayer("layer1", true); }, true, true, true, false}, // names compare exactly
        {[&] { mDisplay.HideLayer("Layer1", false); }, true, true, false, true},
        {[&] { mDisplay.ShowLayer("Layer1", false); }, true, true, true, true},
        {[&] { mDisplay.HideLayerAt(3, true); }, true, true, true, true},
        {[&] { mDisplay.HideLayerAt(-1, true); }, true, true, true, true},
    };
    // Step index, streamed into failure messages to identify the step.
    int line = 0;
    for (const Step& step : steps)
    {
        step.act();
        const std::vector<DisplayLayerEntry>& e = mDisplay.GetEntries();
        EXPECT_EQ(e[0].mVisible, step.visible0) << line;
        EXPECT_EQ(e[0].mUpdating, step.updating0) << line;
        EXPECT_EQ(e[1].mVisible, step.visible1) << line;
        EXPECT_EQ(e[1].mUpdating, step.updating1) << line;
        ++line;
    }
    // Final state: Top is frozen, layer 0 is hidden but still updating, and Layer1 is visible and
    // updating. So exactly two counters advance.
    mDisplay.HideLayer("Top", true);
    mDisplay.HideLayerAt(0, false);
    UpdateCounter::sUpdates = 0;
    mDisplay.Update(1);
    EXPECT_EQ(UpdateCounter::sUpdates, 2); // the hidden layer 0 still updates; Top is frozen
}

TEST_F(Displays, SpritePathsSearchOneLayerOrAll)
{
    // Back holds a sprite literally named "a/b" as well as a "_root". FolderLayer nests a
    // NextButton three levels deep and also has a NextButton at the top level.
    mDisplay.LoadFile(File("paths.xml", R"(<Display>
  <Layer id="Back"><Layout><Sprite name="_root"/><Sprite name="a/b"/></Layout></Layer>
  <Layer id="FolderLayer"><Layout>
    <Sprite name="_root"><Sprite name="Cover"><Sprite name="FrontPage"><Sprite name="NextButton"/></Sprite></Sprite></Sprite>
    <Sprite name="NextButton"/>
  </Layout></Layer>
</Display>)"));
    CSpriteLayer* folder = mDisplay.GetLayer("FolderLayer");
    // The path leaves out Cover, yet it still reaches the nested button rather than the top-level
    // one. So the names after the layer part need not form a direct parent chain.
    CSprite* button = mDisplay.FindSprite("FolderLayer/_root/FrontPage/NextButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetParent()->GetName(), "FrontPage");
    // The layer part is matched exactly, but the sprite names after it match in any case. The
    // lowercase "folderlayer" below finds nothing.
    EXPECT_EQ(mDisplay.FindSprite("FolderLayer/_ROOT/frontpage/nextbutton"), button);
    // "_root" alone: all layers in name order, "Back" first.
    EXPECT_EQ(mDisplay.FindSprite("_root"), mDisplay.GetLayer("Back")->FindSprite("_root"));
    // "Camera" after a layer name yields that layer's camera sprite.
    EXPECT_EQ(mDisplay.FindSprite("FolderLayer/Camera"), folder->GetCamera());
    // Unknown layer or a missing part: the whole path as one name everywhere.
    EXPECT_EQ(mDisplay.FindSprite("a/b"), mDisplay.GetLayer("Back")->FindSprite("a/b"));
    EXPECT_EQ(mDisplay.FindSprite("FolderLayer/none"), nullptr);
    EXPECT_EQ(mDisplay.FindSprite("folderlayer/_root"), nullptr);
    // An empty path, a bare slash, and a layer name with nothing after its slash all return null.
    EXPECT_EQ(mDisplay.FindSprite(""), nullptr);
    EXPECT_EQ(mDisplay.FindSprite("/"), nullptr);
    EXPECT_EQ(mDisplay.FindSprite("FolderLayer/"), nullptr);
}

TEST_F(Displays, FilesReadSrcThenPathOnceEach)
{
    // src.xml supplies the Dot prototype that path.xml clones. path.xml's own src points back at
    // main.xml, making a cycle.
    File("src.xml", R"(<Display><Repository><Sprite name="Dot" path="red.png"/></Repository><Layer id="FromSrc"/></Display>)");
    File("path.xml", "<Display src=\"" + mFolder / "main.xml" + R"("><Layer id="FromPath"><Layout><Dot name="d"/></Layout></Layer></Display>)");
    // main.xml has both a path and a src attribute. The expected order FromSrc, FromPath, Own
    // shows src is read first, then path, then the file's own layers.
    const std::string main = File("main.xml", "<Display path=\"" + mFolder / "path.xml" + "\" src=\"" +
                                                  mFolder / "src.xml" + R"("><Layer id="Own"/></Display>)");
    TestSupport::CaptureStderr();
    mDisplay.LoadFile(main);
    const std::string errors = TestSupport::GetCapturedStderr();
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"FromSrc", "FromPath", "Own"}));
    // The cycle back into main.xml is reported on stderr instead of being read again.
    EXPECT_NE(errors.find("already being read"), std::string::npos) << errors;
    EXPECT_EQ(mDisplay.GetRepository()->GetPrototypeCount(), 1u);
    CSprite* dot = mDisplay.FindSprite("FromPath/d");
    ASSERT_NE(dot, nullptr);
    // The clone "d" in path.xml got its image through the Dot prototype read from src.xml.
    EXPECT_NE(dot->GetImage().GetImage(), nullptr);

    // The main file may be read again afterwards: the guard holds only while reading.
    mDisplay.LoadFile(main);
    // The second load appends another three entries, so 3 + 3 = 6.
    EXPECT_EQ(mDisplay.GetLayerCount(), 6);
    mDisplay.LoadFile(mFolder / "none.xml");
    // A missing file adds nothing and leaves the existing layers in place.
    EXPECT_EQ(mDisplay.GetLayerCount(), 6);
}

TEST_F(Displays, ASampleScreenComposesItsFrames)
{
    // Seeded so that every run draws the same frames.
    Platform::CSeedRand(3);
    // Three layers. Background is a screen-space layer with the sky and a Fish clone at 56,8.
    // GameLayer is a custom-draw layer. Water holds a shaded pond inside a 4x4 distortion mesh,
    // with an underwater shader targeting the pond.
    const std::string path = File("sample_layout.xml", R"(<?xml version="1.0"?>
<AnimationDisplay>
  <Repository><Sprite name="Fish" path="fish.png"/></Repository>
  <Layer id="Background" coordsystem="Screen"><Layout><Sprite name="sky" path="sky.png" position="32,24"/><Fish name="still" position="56,8"/></Layout></Layer>
  <CustomDrawLayer id="GameLayer"/>
  <Layer id="Water" coordsystem="Screen">
    <Layout>
      <DistortionMeshDecorator rows="4" cols="4">
        <Sprite name="pond" path="sky.png" position="32,24" shade="128">
          <Sprite name="fish" path="fish.png" position="-16,0"/>
        </Sprite>
      </DistortionMeshDecorator>
    </Layout>
    <Effects><UnderwaterShader target="pond"/></Effects>
  </Layer>
</AnimationDisplay>)");
    mDisplay.LoadFile(path);
    ASSERT_EQ(mDisplay.GetLayerCount(), 3);
    PaintingScreen screen;
    // Only a custom-draw layer accepts a callback; a normal layer or an unknown name returns
    // false.
    EXPECT_FALSE(mDisplay.SetCustomDrawCallback("Background", nullptr));
    EXPECT_FALSE(mDisplay.SetCustomDrawCallback("None", nullptr));
    EXPECT_TRUE(mDisplay.SetCustomDrawCallback(
        "GameLayer", new MakeCustomDrawLayerCallback<PaintingScreen>(&screen, &PaintingScreen::Paint)));

    // The canvas matches the sky's 64x48, so the sky fills it.
    auto canvas = SpriteTest::MakeCanvas(64, 48);
    Lumo::Graphics g(canvas.get());
    auto frame = [&] {
        mDisplay.Update(2.5f);
        mDisplay.Draw(&g);
    };
    frame();
    // The water layer's pond is the darker blue over the sky; the fish swims in it; the custom
    // layer's square lies under the water.
    const uint32_t pond = PixelAt(*canvas, 50, 40);
    // Full alpha with red and green zero, and blue between 0x70 and 0x90. That is near half of
    // full blue, in line with shade 128.
    EXPECT_EQ(pond & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_GT(pond & 0xFFu, 0x70u);
    EXPECT_LT(pond & 0xFFu, 0x90u);
    // The pond is centred at 32,24, and the fish's offset of -16,0 puts it at 16,24. Two
    // neighbouring pixels there are equal, so the fish is one flat colour.
    EXPECT_EQ(PixelAt(*canvas, 16, 24), PixelAt(*canvas, 17, 25)); // the fish: yellow, shaded
    EXPECT_GT(PixelAt(*canvas, 16, 24) & 0x00FF0000u, 0x00700000u);
    EXPECT_EQ(screen.mCalls, 1);
    auto* mesh = FindMeshDecorator(mDisplay.FindSprite("Water/Camera")->GetChild(0));
    ASSERT_NE(mesh, nullptr);
    // One update has already moved the distortion mesh off its resting grid.
    EXPECT_TRUE(mesh->IsModified());

    // Hiding the water shows the custom square over the sky.
    mDisplay.HideLayer("Water", true);
    frame();
    // With Water hidden, three things show: the callback's white square at 21,21, the unshaded sky
    // at 50,40, and the Fish prototype's clone at 56,8.
    EXPECT_EQ(PixelAt(*canvas, 21, 21), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(*canvas, 50, 40), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(*canvas, 56, 8), 0xFFFFFF00u); // a prototype's clone on the background
    EXPECT_EQ(screen.mCalls, 2);
}

// good is a valid file using two kinds of mesh decorator, a shader chain, shaders and a
// custom-draw layer. Each round damages a copy and runs it through the display. It also runs it
// through a plain sprite layer, which saves the file and reads it back.
TEST_F(Displays, DamagedFilesKeepWhatPrecedesTheDamage)
{
    const std::string good = R"(<Display>
  <Repository><Sprite name="Fish" path="fish.png"/></Repository>
  <Layer id="Back" coordsystem="Screen"><Layout><Sprite name="sky" path="sky.png" position="32,24" scale_x="1.5"/></Layout></Layer>
  <Layer id="Water"><Layout>
    <DistortionMeshDecorator rows="6" cols="5"><Sprite name="pond" path="sky.png" position="10,10" rotation="0.3"><Fish name="f"/></Sprite></DistortionMeshDecorator>
    <BoxDMeshDecorator granularity="5" stretch_width="120" stretch_height="30"><Sprite name="box" path="fish.png" position="5,5"/></BoxDMeshDecorator>
  </Layout>
  <Effects>
    <ShaderChain target="box"><BoxMeshShader target_width="10" target_height="200" speed="7"/></ShaderChain>
    <WaterShader target="pond"/><UnderwaterShader target="f"/>
  </Effects></Layer>
  <CustomDrawLayer id="Game"/>
</Display>)";
    // Quoted attribute values are sometimes replaced by these: non-finite values, values too large
    // for a float or int, the lowest int, zero, and -1.
    const char* const numbers[] = {"nan", "inf", "-inf", "1e30", "-1e30", "99999999999", "-2147483648", "0", "-1", "3.4e38"};
    // A fixed seed, so a failing round can be reproduced.
    std::mt19937 random(20261214u);
    auto canvas = SpriteTest::MakeCanvas(64, 48);
    for (int round = 0; round < 150; ++round)
    {
        std::string text = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const size_t at = random() % text.size();
            // Four kinds of edit: replace the next quoted value, overwrite one character with a
            // 7-bit value, erase up to 11 characters, or truncate.
            const unsigned kind = random() % 4;
            if (kind == 0)
            {
                // Takes the first quote at or after position at. If at lies inside a value, that
                // value's closing quote is taken as an opening quote, so text between two
                // attributes gets replaced.
                const size_t quote = text.find('"', at);
                if (quote != std::string::npos)
                {
                    const size_t end = text.find('"', quote + 1);
                    if (end != std::string::npos)
                        text.replace(quote + 1, end - quote - 1, numbers[random() % 10]);
                }
            }
            else if (kind == 1)
                text[at] = static_cast<char>(random() % 128);
            else if (kind == 2)
                text.erase(at, random() % 12);
            else
                text.resize(at);
        }
        // Cleared each round, because LoadFile appends and entries would otherwise pile up across
        // rounds.
        mDisplay.Clear();
        const std::string path = File("damaged.xml", text);
        // Keeps the parse errors of damaged files out of the test output; the capture is discarded
        // once the layer passes are done.
        TestSupport::CaptureStderr();
        mDisplay.LoadFile(path);
        Lumo::Graphics g(canvas.get());
        // Several update and draw passes, so effects and meshes run more than once on damaged
        // values.
        for (int i = 0; i < 3; ++i)
        {
            mDisplay.Update(1.0f);
            mDisplay.Draw(&g);
        }
        // The same text as a layer file, saved and read back.
        CSpriteLayer layer;
        // The display file read as a single layer's file. Whatever the layer accepts is saved,
        // then loaded and drawn again.
        layer.LoadFile(path);
        layer.Update(1.0f);
        layer.Draw(&g);
        layer.SaveFile(mFolder / "resaved.xml");
        CSpriteLayer reloaded;
        reloaded.LoadFile(mFolder / "resaved.xml");
        reloaded.Update(1.0f);
        reloaded.Draw(&g);
        TestSupport::GetCapturedStderr();
        // Whatever rows and cols survive the damage, each mesh's vertex count stays within
        // kMaxGridVertices.
        for (const DisplayLayerEntry& entry : mDisplay.GetEntries())
        {
            for (CDistortionMeshDecorator* mesh : [&] {
                     std::vector<CDistortionMeshDecorator*> list;
                     CollectMeshDecorators(entry.mLayer->GetCamera(), list);
                     return list;
                 }())
                EXPECT_LE(mesh->GetVertexCount(), CDistortionMeshDecorator::kMaxGridVertices);
        }
    }

    // A file cut short keeps the layers before the cut and says so.
    const std::string cut = File("cut.xml", good.substr(0, good.find("<CustomDrawLayer") + 10));
    mDisplay.Clear();
    TestSupport::CaptureStderr();
    mDisplay.LoadFile(cut);
    const std::string errors = TestSupport::GetCapturedStderr();
    // Back and Water come before the cut and are kept; Game is lost.
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"Back", "Water"}));
    EXPECT_NE(errors.find("kept what came before"), std::string::npos) << errors;
}
