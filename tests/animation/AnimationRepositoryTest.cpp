/*
 * Tests the sprite and shader factories and the prototype repository that reads sprite
 * descriptions from XML files. The factory test checks which keys in the two registries build
 * objects. The repository tests write files into the fixture's temporary folder, load them, and
 * then create sprites by name. A sprite comes either as a deep clone of a stored prototype or,
 * when no prototype has that name, from the factory. They cover the order in which referenced
 * files are read, the first definition of a name winning, files that reference each other,
 * drawing, a write-and-reload round trip and randomly damaged input.
 */
#include "SpriteTestSupport.h"

#include "animation/AnimationRepository.h"
#include "animation/SpriteDecorator.h"
#include "animation/SpriteFactory.h"
#include "animation/SpriteShader.h"
#include "animation/TextSprite.h"

#include <memory>
#include <random>

using namespace LumoAnimation;
using SpriteTest::Solid;

namespace
{
// Gives each test an empty repository and two helpers. One writes a file into the temporary folder
// and returns its path; the other wraps Create's raw pointer so the test owns the sprite.
class Repository : public SpriteTest::SpriteFixture
{
protected:
    CAnimationRepository mRepository;

    std::string File(const std::string& name, const std::string& text) { return mFolder.WriteFile(name, text); }
    // byFactory reports whether the sprite came from the factory rather than from a prototype;
    // several tests pass nullptr when they do not need to know.
    std::unique_ptr<CSprite> Create(const std::string& name, bool* byFactory = nullptr)
    {
        return std::unique_ptr<CSprite>(mRepository.Create(name, byFactory));
    }
};

// A screen's worth of the vocabulary: nested sprites with images, a decorator, a text sprite.
const char* const kScene = R"(<?xml version="1.0"?>
<!-- scene -->
<Other><Sprite name="ignored"/></Other>
<Repository>
  <Sprite name="Star" path="red.png" rows="2" cols="2" total="3" anim="loop" framedelay="3" position="10,10">
    <Sprite name="glow" path="green.png" position="4,0" alpha="128"/>
    <MarkDirtyDecorator><Sprite name="ring" path="red.png" position="0,8" additive="true"/></MarkDirtyDecorator>
  </Sprite>
  <TextSprite name="Label" text="^FF0000^Hi" position="2,30" text_align="0"/>
  <Star name="BigStar" scale_x="2"><Glow alpha="255"/></Star>
</Repository>)";
} // namespace

// Each case only checks whether an object came back. Keys match with case, the class name CSprite
// is no key, and the mesh decorators answer to both their short and their C-prefixed names.
TEST(SpriteFactories, OnlyTheTableKeysMakeObjects)
{
    struct Case
    {
        const char* key;
        bool made;
    };
    const Case cases[] = {{"Sprite", true},
                          {"sprite", false},
                          {"TextSprite", true},
                          {"PassThroughDecorator", true},
                          {"MarkDirtyDecorator", true},
                          {"Animation", true},
                          {"animation", false},
                          {"CSprite", false},
                          {"BoxDMeshDecorator", true},
                          {"DistortionMeshDecorator", true},
                          // The element names the meshes write read back as meshes.
                          {"CBoxDMeshDecorator", true},
                          {"CDistortionMeshDecorator", true},
                          {"distortionmeshdecorator", false},
                          {"", false}};
    for (const Case& c : cases)
    {
        std::unique_ptr<CSprite> sprite(CreateSprite(c.key));
        EXPECT_EQ(sprite != nullptr, c.made) << c.key;
    }
    // A factory-made sprite has no name set, so it reads back as the default name the test
    // expects.
    std::unique_ptr<CSprite> sprite(CreateSprite("Sprite"));
    EXPECT_EQ(sprite->GetName(), "(null)");
    std::unique_ptr<CSprite> text(CreateSprite("TextSprite"));
    EXPECT_NE(dynamic_cast<CTextSprite*>(text.get()), nullptr);
    // A decorator from the factory wraps nothing until a sprite is given to it.
    std::unique_ptr<CSprite> decorator(CreateSprite("MarkDirtyDecorator"));
    auto* markDirty = dynamic_cast<CSpriteMarkDirtyDecorator*>(decorator.get());
    ASSERT_NE(markDirty, nullptr);
    EXPECT_EQ(markDirty->GetDecorated(), nullptr);
    // Nine registered keys match the nine keys above that make objects, so no further key is
    // accepted.
    EXPECT_EQ(SpriteCreatorRegistry().size(), 9u);
    // The shader registry is checked the same way: five exact keys, and a sprite key builds no
    // shader.
    for (const char* key : {"BoxMeshShader", "CBoxDMeshShader", "ResetMesh", "UnderwaterShader", "WaterShader"})
        EXPECT_NE(std::unique_ptr<CSpriteShader>(CreateShader(key)), nullptr) << key;
    EXPECT_EQ(CreateShader("boxmeshshader"), nullptr);
    EXPECT_EQ(CreateShader("Sprite"), nullptr);
    EXPECT_EQ(ShaderCreatorRegistry().size(), 5u);
}

TEST_F(Repository, PrototypesCloneAndDerive)
{
    AddImage("red.png", Solid(4, 4, 0xFFFF0000));
    AddImage("green.png", Solid(4, 4, 0xFF00FF00));
    // Three prototypes are read: Star, Label and BigStar. The sprite under Other lies outside the
    // Repository element, and glow and ring are nested children, so none of them becomes a
    // prototype.
    mRepository.LoadFile(File("scene.xml", kScene));
    EXPECT_EQ(mRepository.GetPrototypeCount(), 3u);

    bool byFactory = true;
    // Star is a prototype, so Create clones it and clears byFactory.
    std::unique_ptr<CSprite> star = Create("Star", &byFactory);
    EXPECT_FALSE(byFactory);
    ASSERT_EQ(star->GetChildCount(), 2);
    EXPECT_EQ(star->GetChild(0)->GetAlpha(), 128);
    EXPECT_NE(dynamic_cast<CSpriteMarkDirtyDecorator*>(star->GetChild(1)), nullptr);
    std::unique_ptr<CSprite> again = Create("Star");
    EXPECT_NE(again->GetChild(0), star->GetChild(0)); // a deep clone each time

    // BigStar's element is named Star, so it starts as a copy of that prototype. Its own
    // attributes and child element then adjust the copy: scale 2, and the first child's alpha
    // raised from 128 to 255.
    std::unique_ptr<CSprite> big = Create("BigStar");
    EXPECT_EQ(big->GetScaleX(), 2.0f);
    EXPECT_EQ(big->GetChild(0)->GetAlpha(), 255); // refined through the derived entry
    // The adjustment went into BigStar's copy only; Star still yields alpha 128.
    EXPECT_EQ(Create("Star")->GetChild(0)->GetAlpha(), 128);

    // No prototype is named TextSprite, so the factory makes one and sets byFactory.
    std::unique_ptr<CSprite> fresh = Create("TextSprite", &byFactory);
    EXPECT_TRUE(byFactory);
    EXPECT_NE(dynamic_cast<CTextSprite*>(fresh.get()), nullptr);
    EXPECT_EQ(Create("ignored"), nullptr);
    // Prototype names match with case, so the lowercase name finds nothing.
    EXPECT_EQ(mRepository.ClonePrototype("star"), nullptr);
}

TEST_F(Repository, FirstOfANameStaysAndFilesComeFirst)
{
    File("src.xml", "<Dictionary><Sprite name=\"A\" alpha=\"1\"/></Dictionary>");
    File("path.xml", "<repository><Sprite name=\"B\" alpha=\"2\"/><Sprite name=\"A\" alpha=\"3\"/></repository>");
    // The root tag is cased differently at its start and its end, and it names two other files by
    // attribute. The sprite after the closing tag lies outside it.
    const std::string main = File("main.xml", "<DICTIONARY src=\"" + (mFolder / "src.xml") + "\" path=\"" +
                                                  (mFolder / "path.xml") +
                                                  "\"><Sprite name=\"B\" alpha=\"4\"/><Sprite name=\"C\" alpha=\"5\"/>"
                                                  "</dictionary><Sprite name=\"outside\"/>");
    mRepository.LoadFile(main);
    // A is defined in src.xml (alpha 1) and in path.xml (alpha 3), and B in path.xml (2) and
    // main.xml (4). Getting 1 and 2 shows src is read first, then path, then the root's own
    // children, and the first definition of a name is kept.
    EXPECT_EQ(Create("A")->GetAlpha(), 1);
    EXPECT_EQ(Create("B")->GetAlpha(), 2);
    EXPECT_EQ(Create("C")->GetAlpha(), 5);
    // Only A, B and C are kept; outside is never read.
    EXPECT_EQ(mRepository.GetPrototypeCount(), 3u); // read until its own end tag only

    // Missing, empty and malformed files add nothing.
    mRepository.LoadFile(mFolder / "missing.xml");
    mRepository.LoadFile(File("empty.xml", ""));
    mRepository.LoadFile(File("bad.xml", "<Repository><Sprite name=\"D\" <<>>"));
    // D was in the malformed file and was not kept.
    EXPECT_EQ(Create("D", nullptr), nullptr);
}

TEST_F(Repository, FilesReachingThemselvesAreReadOnce)
{
    // a.xml names itself and b.xml, and b.xml names a.xml again through a differently spelled
    // path. Loading must end, and the count of two shows no sprite was added twice.
    const std::string a = mFolder / "a.xml";
    const std::string b = mFolder / "b.xml";
    File("a.xml", "<Repository src=\"" + a + "\" path=\"" + b + "\"><Sprite name=\"fromA\"/></Repository>");
    File("b.xml", "<Repository src=\"" + mFolder.Path() + "/./A.XML\"><Sprite name=\"fromB\"/></Repository>");
    mRepository.LoadFile(a);
    EXPECT_EQ(mRepository.GetPrototypeCount(), 2u);
    // Read again later, a file adds what it has once more (the names are taken already).
    mRepository.LoadFile(b);
    EXPECT_EQ(mRepository.GetPrototypeCount(), 2u);
}

TEST_F(Repository, SceneLoadsDrawsWritesAndReloadsAlike)
{
    AddImage("red.png", Solid(4, 4, 0xFFFF0000));
    AddImage("green.png", Solid(4, 4, 0xFF00FF00));
    mRepository.LoadFile(File("scene.xml", kScene));
    // The root takes over the created sprites, which is why the unique pointers are released.
    CSprite root;
    root.AddChild(Create("Star").release(), true);
    root.AddChild(Create("Label").release(), true);

    auto canvas = SpriteTest::MakeCanvas(32, 40);
    SpriteTest::TestFont font;
    Lumo::Graphics g(canvas.get());
    g.SetFont(&font);
    root.Draw(&g, false);
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 9, 9), 0xFFFF0000u);                // the star
    EXPECT_NEAR((SpriteTest::PixelAt(*canvas, 13, 9) >> 8) & 0xFF, 128, 2);    // the half-clear glow
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 9, 17), 0xFFFF0000u);               // the ring, added onto black
    // The label draws once through the test font. The test expects the text without its color
    // prefix, drawn in the color that prefix gives.
    ASSERT_EQ(font.mDraws.size(), 1u);
    EXPECT_EQ(font.mDraws[0].mText, "Hi");
    EXPECT_EQ(font.mDraws[0].mColor, Lumo::Color(255, 0, 0));

    // Written as a repository and read back, the tree writes the same again.
    auto writeAll = [this](CSprite& tree, const std::string& name) {
        // Writes the tree's children inside one Repository element to a named file and returns the
        // file's text, so two trees can be compared as strings.
        Lumo::XMLWriter writer;
        EXPECT_TRUE(writer.OpenFile(mFolder / name));
        writer.StartElement("Repository");
        for (int i = 0; i < tree.GetChildCount(); ++i)
            tree.GetChild(i)->WriteElement(&writer);
        EXPECT_TRUE(writer.CloseFile());
        return TestSupport::TempFolder::ReadFile(mFolder / name);
    };
    const std::string first = writeAll(root, "first.xml");
    // A fresh repository reads the written file, so nothing from the first load can answer. Label
    // must come back as a text sprite, and writing again must give the same text.
    CAnimationRepository reloaded;
    reloaded.LoadFile(mFolder / "first.xml");
    CSprite again;
    again.AddChild(reloaded.Create("Star", nullptr), true);
    again.AddChild(reloaded.Create("Label", nullptr), true);
    EXPECT_NE(dynamic_cast<CTextSprite*>(again.GetChild(1)), nullptr);
    EXPECT_EQ(writeAll(again, "second.xml"), first);
}

// Damaged repository files: flipped bits, cut and doubled bytes and extreme numbers, each loaded,
// cloned, drawn, hit-tested and written. Set LUMO_FUZZ_ITERATIONS for longer runs.
TEST_F(Repository, DamagedFilesNeverCrash)
{
    AddImage("red.png", Solid(4, 4, 0xFFFF0000));
    AddImage("green.png", Solid(4, 4, 0xFF00FF00));
    // Without the variable, 300 iterations run. atoi of a value that is not a number gives 0, and
    // then no iteration runs.
    const char* env = std::getenv("LUMO_FUZZ_ITERATIONS");
    const int iterations = env != nullptr ? std::atoi(env) : 300;
    // Attribute values that are out of range for int or float, not a number, zero, negative or in
    // hex form.
    const char* const numbers[] = {"nan", "-inf", "1e300", "-2147483649", "99999999999", "0", "-1", "0x7fffffff"};
    // The fixed seed makes every run make the same edits, so a crash can be repeated.
    std::mt19937 random(28);
    const std::string scene = kScene;
    for (int i = 0; i < iterations; ++i)
    {
        std::string text = scene;
        // One to six edits per iteration. The emptiness check stops once deletions have cleared
        // the text, because random() % text.size() would divide by zero.
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const size_t at = random() % text.size();
            // Five kinds of edit: flip one bit, erase up to 15 bytes, insert a copy of up to 31
            // bytes from elsewhere, insert an attribute-like fragment holding a number, or replace
            // the next attribute value.
            const unsigned kind = random() % 5;
            if (kind == 0)
                text[at] = static_cast<char>(text[at] ^ (1u << (random() % 8)));
            else if (kind == 1)
                text.erase(at, random() % 16);
            else if (kind == 2)
                text.insert(at, text.substr(random() % text.size(), random() % 32));
            else if (kind == 3)
                text.insert(at, std::string("=\"") + numbers[random() % 8] + "\"");
            else
            {
                // The next attribute value becomes an extreme number, or a list of them.
                const size_t open = text.find("=\"", at);
                // If no =" follows, close stays npos and the edit is skipped; otherwise close is
                // the quote that ends that value.
                const size_t close = open == std::string::npos ? open : text.find('"', open + 2);
                if (close != std::string::npos)
                {
                    std::string value = numbers[random() % 8];
                    if (random() % 2)
                        value = value + "," + numbers[random() % 8] + "," + numbers[random() % 8] + "," +
                                numbers[random() % 8];
                    // Replaces only the characters between the quotes. With open 10 and close 15,
                    // the three characters at 12 to 14 are replaced.
                    text.replace(open + 2, close - open - 2, value);
                }
            }
        }
        // A fresh repository for each iteration keeps one damaged file from affecting the next.
        CAnimationRepository repository;
        repository.LoadFile(File("fuzz.xml", text));
        CSprite root;
        // glow and ring are not prototypes, so their lookups test names that find nothing, while
        // the others may or may not survive the damage.
        for (const char* name : {"Star", "BigStar", "Label", "glow", "ring"})
            root.AddChild(repository.Create(name, nullptr), true);
        // Whatever was built goes through an update, a draw, a hit test and a write.
        root.Update(1.0f);
        auto canvas = SpriteTest::MakeCanvas(16, 16);
        SpriteTest::TestFont font;
        Lumo::Graphics g(canvas.get());
        g.SetFont(&font);
        root.Draw(&g, false);
        root.ChildAtPoint(9, 9, true);
        SpriteTest::WriteSprite(&root, mFolder);
    }
}
