/*
 * Tests sprite layers, whose root is a camera sprite that places the tree, with shader chains
 * attached to named sprites and the whole layer read from and saved to XML. A fresh camera sits at
 * 512,384 unless the screen coordinate system puts it at the origin, and ResetCamera returns it
 * there with no children. AddShader and AddShaderByName reuse one chain per target and fall back
 * to the camera when no name matches. Reading builds the tree from Layout and the chains from
 * Effects. A custom-draw layer hands drawing to a callback it owns instead of drawing its tree.
 */
#include "SpriteTestSupport.h"

#include "animation/AnimationRepository.h"
#include "animation/BoxDMeshDecorator.h"
#include "animation/DistortionMeshDecorator.h"
#include "animation/SpriteLayer.h"
#include "animation/SpriteShader.h"

#include <memory>

using namespace LumoAnimation;
using SpriteTest::Solid;

namespace
{
class SpriteLayers : public SpriteTest::SpriteFixture
{
protected:
    void SetUp() override
    {
        AddImage("red.png", Solid(4, 4, 0xFFFF0000));
        AddImage("frame.png", Solid(80, 80, 0xFF00FF00));
    }

    // A layer read from a "Layer" element.
    void Read(CSpriteLayer& layer, const std::string& text)
    {
        Lumo::XMLParser parser;
        Lumo::XMLItem item;
        // Fails the test and returns without reading when the text holds no element to open.
        ASSERT_TRUE(SpriteTest::OpenFirstElement(parser, &item, text));
        layer.ReadElement(&parser, &item);
    }
};

// Records each paint call and the graphics it was given, for use as the custom-draw callback.
class Drawing
{
public:
    int mCalls = 0;
    Lumo::Graphics* mLast = nullptr;
    void Paint(Lumo::Graphics* g)
    {
        ++mCalls;
        mLast = g;
    }
};

class CountedCallback : public CustomDrawLayerCallbackFunctor
{
public:
    explicit CountedCallback(int* deleted) : mDeleted(deleted) {}
    // Bumps the shared counter on destruction so the test can count which callbacks the layer
    // deleted.
    ~CountedCallback() override { ++*mDeleted; }
    void operator()(Lumo::Graphics*) override {}

private:
    int* mDeleted;
};
} // namespace

TEST_F(SpriteLayers, TheCameraCentresTheTreeUntilToldOtherwise)
{
    CSpriteLayer layer;
    EXPECT_EQ(layer.GetCamera()->GetName(), "Camera");
    EXPECT_EQ(layer.GetRoot(), layer.GetCamera());
    EXPECT_EQ(layer.GetCamera()->GetPosition(false), Lumo::FPoint(512, 384));
    auto* child = new CSprite;
    child->SetName("Child");
    layer.GetCamera()->AddChild(child, true);
    EXPECT_EQ(child->GetPosition(true), Lumo::FPoint(512, 384));
    EXPECT_EQ(layer.FindSprite("CHILD"), child);
    EXPECT_EQ(layer.FindSprite("camera"), layer.GetCamera());

    // Moves add up: two steps of 10,-5 carry the child from 512,384 to 532,374.
    layer.MoveCamera(10, -5);
    layer.MoveCamera(10, -5);
    EXPECT_EQ(child->GetPosition(true), Lumo::FPoint(532, 374));
    layer.SetCameraScale(2);
    EXPECT_EQ(layer.GetCamera()->GetScaleY(), 2.0f);
    layer.SetCameraMirrorX(true);
    EXPECT_TRUE(layer.GetCamera()->GetMirrorX());

    layer.ResetCamera();
    EXPECT_EQ(layer.GetCamera()->GetChildCount(), 0);
    EXPECT_EQ(layer.GetCamera()->GetPosition(false), Lumo::FPoint(512, 384));

    CSpriteLayer screen;
    // With the screen coordinate system the camera starts at the origin, so the dot's world
    // position is its own 7,9.
    Read(screen, R"(<Layer coordsystem="SCREEN"><Layout><Sprite name="dot" position="7,9"/></Layout></Layer>)");
    EXPECT_EQ(screen.FindSprite("dot")->GetPosition(true), Lumo::FPoint(7, 9));
}

TEST_F(SpriteLayers, ShadersJoinTheChainOfTheirTarget)
{
    CSpriteLayer layer;
    auto* child = new CSprite;
    child->SetName("Child");
    layer.GetCamera()->AddChild(child, true);

    // A null shader adds no chain. A shader with no target, or with a name that matches no sprite,
    // joins the camera's chain, and name matching ignores case.
    EXPECT_EQ(layer.AddShader(nullptr, nullptr), nullptr);
    CSpriteShaderChain* cameraChain = layer.AddShader(new CResetMeshShader, nullptr);
    ASSERT_NE(cameraChain, nullptr);
    EXPECT_EQ(cameraChain->GetTarget(), layer.GetCamera());
    EXPECT_EQ(layer.AddShader(new CUnderwaterDMeshShader, nullptr), cameraChain);
    EXPECT_EQ(layer.AddShaderByName(new CWaterDMeshShader, "nobody"), cameraChain);
    EXPECT_EQ(cameraChain->GetShaderCount(), 3);
    CSpriteShaderChain* childChain = layer.AddShaderByName(new CBoxDMeshShader, "child");
    EXPECT_EQ(childChain->GetTarget(), child);
    EXPECT_EQ(layer.GetShaderChains(), (std::vector<CSpriteShaderChain*>{cameraChain, childChain}));
    layer.Update(1);
}

TEST_F(SpriteLayers, ElementsBuildTheTreeAndTheChains)
{
    CAnimationRepository repository;
    {
        Lumo::XMLParser parser;
        Lumo::XMLItem item;
        ASSERT_TRUE(SpriteTest::OpenFirstElement(parser, &item,
                                                 R"(<Repository><Sprite name="Dot" path="red.png"/></Repository>)"));
        repository.ReadEntries(&parser, &item);
    }
    CSpriteLayer layer(&repository);
    Read(layer, R"(<Layer>
  <Layout>
    <Sprite name="Camera" position="1,2"/>
    <Dot name="d1" position="3,3"/>
    <Unknown><Sprite name="orphan"/></Unknown>
    <DistortionMeshDecorator><Sprite name="pic" path="frame.png"/></DistortionMeshDecorator>
  </Layout>
  <Effects>
    <ShaderChain><WaterShader target="pic"/><ResetMesh/></ShaderChain>
    <ShaderChain target="nobody"><UnderwaterShader target="d1"/></ShaderChain>
    <ShaderChain target="pic"><UnderwaterShader/><Nonsense/><ResetMesh/></ShaderChain>
    <BoxMeshShader target="missing"/>
    <NoSuchShader target="pic"/>
    <ResetMesh/>
  </Effects>
  <Layout><Sprite name="late"/></Layout>
</Layer><Sprite name="after"/>)");
    // The Sprite named Camera sets the camera's position instead of adding a child. The Unknown
    // element is dropped but its child is kept, the second Layout still adds "late", and nothing
    // after the closing Layer tag is read.
    CSprite* camera = layer.GetCamera();
    EXPECT_EQ(camera->GetPosition(false), Lumo::FPoint(1, 2));
    ASSERT_EQ(camera->GetChildCount(), 4);
    EXPECT_EQ(camera->GetChild(0)->GetName(), "d1");
    // d1 is made from the repository's Dot entry, so it carries that prototype's image.
    EXPECT_EQ(camera->GetChild(0)->GetImage().GetImage() != nullptr, true); // a clone of the prototype
    EXPECT_EQ(camera->GetChild(1)->GetName(), "orphan");
    EXPECT_NE(FindMeshDecorator(camera->GetChild(2)), nullptr);
    EXPECT_EQ(camera->GetChild(3)->GetName(), "late");
    EXPECT_EQ(layer.FindSprite("after"), nullptr);

    const std::vector<CSpriteShaderChain*> chains = layer.GetShaderChains();
    // The three chains come in order: pic with the water shader alone, then d1 from a shader whose
    // own target replaces its chain's unmatched one, then the last chain's two shaders, since
    // Nonsense is skipped. The remaining effects add no chain.
    ASSERT_EQ(chains.size(), 3u);
    EXPECT_EQ(chains[0]->GetTarget()->GetName(), "pic"); // the water shader of the untargeted chain
    EXPECT_EQ(chains[0]->GetShaderCount(), 1);
    EXPECT_EQ(chains[1]->GetTarget()->GetName(), "d1");
    EXPECT_EQ(chains[2]->GetShaderCount(), 2);
}

TEST_F(SpriteLayers, ASavedLayerReloadsWithItsEffects)
{
    CSpriteLayer layer;
    const std::string source = mFolder.WriteFile("source.xml", R"(<?xml version="1.0"?>
<Layer id="ignored-on-load" coordsystem="Screen"><Layout>
  <DistortionMeshDecorator rows="20"><Sprite name="pic" path="frame.png" position="100,100"/></DistortionMeshDecorator>
  <BoxDMeshDecorator granularity="4" stretch_width="120"><Sprite name="box" path="frame.png" position="300,100"/></BoxDMeshDecorator>
</Layout><Effects>
  <WaterShader target="pic"/>
  <ShaderChain target="box"><BoxMeshShader target_width="150" speed="3"/><ResetMesh/></ShaderChain>
</Effects></Layer>)");
    // The layer is loaded, saved, reloaded and saved again, and matching saves show that writing
    // and reading round-trip.
    layer.LoadFile(source);
    ASSERT_EQ(layer.GetShaderChains().size(), 2u);
    const std::string saved = mFolder / "saved.xml";
    layer.SaveFile(saved);

    CSpriteLayer reloaded;
    reloaded.LoadFile(saved);
    const std::string again = mFolder / "again.xml";
    reloaded.SaveFile(again);
    const std::string text = TestSupport::TempFolder::ReadFile(saved);
    EXPECT_EQ(TestSupport::TempFolder::ReadFile(again), text);
    EXPECT_NE(text.find("The Camera is the Root object.  Transforming"), std::string::npos) << text;
    // The camera at the origin writes no position: the layer says so, or it would reload centred.
    EXPECT_NE(text.find("<Layer coordsystem=\"Screen\">"), std::string::npos) << text;
    EXPECT_EQ(reloaded.GetCamera()->GetPosition(false), Lumo::FPoint(0, 0));
    // Decorators and shaders are written under their class names, such as CDistortionMeshDecorator
    // and CBoxDMeshShader.
    EXPECT_NE(text.find("<CDistortionMeshDecorator rows=\"20\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<WaterShader target=\"pic\""), std::string::npos) << text;
    EXPECT_NE(text.find("<ShaderChain target=\"box\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<CBoxDMeshShader target_width=\"150"), std::string::npos) << text;

    auto* mesh = FindMeshDecorator(reloaded.GetCamera()->GetChild(0));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetRows(), 20);
    auto* box = FindBoxMeshDecorator(reloaded.GetCamera()->GetChild(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetStretchWidth(), 120.0f);
    const std::vector<CSpriteShaderChain*> chains = reloaded.GetShaderChains();
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[1]->GetShaderCount(), 2);
    // Ten updates of 1 at speed 3 are enough to bring the stretch width from 120 to the target
    // 150, and the water shader leaves the distortion mesh modified.
    for (int i = 0; i < 10; ++i)
        reloaded.Update(1);
    EXPECT_EQ(box->GetStretchWidth(), 150.0f);
    EXPECT_TRUE(mesh->IsModified());

    // A file that does not open leaves a freshly reset layer.
    reloaded.LoadFile(mFolder / "missing.xml");
    EXPECT_EQ(reloaded.GetCamera()->GetChildCount(), 0);
    EXPECT_TRUE(reloaded.GetShaderChains().empty());
}

TEST_F(SpriteLayers, CustomDrawLayersCallTheScreen)
{
    Drawing screen;
    CCustomDrawLayer layer;
    auto canvas = SpriteTest::MakeCanvas(8, 8);
    Lumo::Graphics g(canvas.get());
    layer.Draw(&g); // no callback: nothing
    layer.SetCallback(new MakeCustomDrawLayerCallback<Drawing>(&screen, &Drawing::Paint));
    auto* tree = new CSprite;
    tree->SetImage(Image("red.png"));
    layer.GetCamera()->AddChild(tree, true);
    layer.SetCameraCenter(4, 4);
    layer.Update(1);
    layer.Draw(&g);
    // Draw passes its own graphics to the callback exactly once.
    EXPECT_EQ(screen.mCalls, 1);
    EXPECT_EQ(screen.mLast, &g);
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 4, 4), 0xFF000000u); // the tree is not drawn

    int deleted = 0;
    layer.SetCallback(new CountedCallback(&deleted));
    layer.SetCallback(new CountedCallback(&deleted));
    // Setting a callback deletes the one it replaces, and destroying a layer deletes its current
    // callback, which takes the count to 2.
    EXPECT_EQ(deleted, 1);
    {
        CCustomDrawLayer owner;
        owner.SetCallback(new CountedCallback(&deleted));
    }
    EXPECT_EQ(deleted, 2);

    const std::string path = mFolder / "custom.xml";
    {
        Lumo::XMLWriter writer;
        ASSERT_TRUE(writer.OpenFile(path));
        layer.WriteElement(&writer, "GameLayer");
        writer.CloseFile();
    }
    // The layer writes itself as a CustomDrawLayer element, with the given name as its id.
    EXPECT_NE(TestSupport::TempFolder::ReadFile(path).find("<CustomDrawLayer id=\"GameLayer\""), std::string::npos);
}
