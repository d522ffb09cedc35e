// A composed screen: 500 sprites three deep (20 groups of 4 of 5), each showing a 64 x 64 cel of a
// 2 x 2 cel image; a third of them rotated and a third tinted. The tree is updated and drawn into
// a 1024 x 768 image, and drawn into a null context for the cost of the tree walk alone. Beside it
// pixman composites the same cels through the same world matrices: the pixel work without a tree.
#include "animation/Sprite.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace LumoAnimation;

// The screen matches the 1024 x 768 image that the tree and pixman draw into, and Cel is the side
// of one cel, so the sheet is 128 x 128.
constexpr int ScreenW = 1024;
constexpr int ScreenH = 768;
constexpr int Cel = 64;

// Each 64 x 64 quarter holds a disc about its own centre: alpha 255 within radius 30, 128 out to
// 32, and 0 beyond. Red comes from x * 2, green from y * 2 and blue is 0x40. For example, (96, 32)
// is the centre of the top-right cel (dx = dy = 0), so it has alpha 255 and red 192.
std::vector<uint32_t> MakeCels()
{
    // There are 128 * 128 = 16384 pixels in rows of Cel * 2 pixels, with no padding.
    std::vector<uint32_t> pixels(static_cast<size_t>(Cel * 2) * Cel * 2);
    for (int y = 0; y < Cel * 2; ++y)
        for (int x = 0; x < Cel * 2; ++x)
        {
            const int dx = x % Cel - Cel / 2;
            const int dy = y % Cel - Cel / 2;
            const uint32_t a = dx * dx + dy * dy < 30 * 30 ? 255u : (dx * dx + dy * dy < 32 * 32 ? 128u : 0u);
            pixels[static_cast<size_t>(y) * Cel * 2 + x] =
                (a << 24) | (static_cast<uint32_t>(x * 2) & 0xFF) << 16 | (static_cast<uint32_t>(y * 2) & 0xFF) << 8 | 0x40;
        }
    return pixels;
}

// Members are built in declaration order, so both pixel vectors are filled before the constructor
// body hands their storage to mCels and mScreen.
struct Scene
{
    std::vector<uint32_t> mCelPixels = MakeCels();
    Lumo::MemoryImage mCels{nullptr};
    // Every screen pixel starts as opaque 0xFF203040.
    std::vector<uint32_t> mScreenPixels = std::vector<uint32_t>(static_cast<size_t>(ScreenW) * ScreenH, 0xFF203040);
    Lumo::MemoryImage mScreen{nullptr};
    CSprite mRoot;
    std::vector<CSprite*> mSprites;

    Scene()
    {
        mCels.SetBits(mCelPixels.data(), Cel * 2, Cel * 2, true);
        // This marks the sheet as a 2 x 2 grid of 64-pixel cels, four in all, which SetAnimCel(n %
        // 4) chooses among.
        mCels.mCelRows = 2;
        mCels.mCelCols = 2;
        mCels.mCelCount = 4;
        mScreen.SetBits(mScreenPixels.data(), ScreenW, ScreenH, true);
        // n counts the sprites made so far. It picks each sprite's cel and whether the sprite is
        // rotated, tinted or plain.
        int n = 0;
        auto make = [&](CSprite* parent, double x, double y) {
            auto* sprite = new CSprite;
            sprite->mImage = &mCels; // held, not shared: handles do not copy such images
            sprite->SetAnimCel(n % 4);
            sprite->SetPosition(x, y, false);
            // For example, n = 4 shows cel 0 rotated 0.4 rad, and n = 5 shows cel 1 with alpha
            // 200. The rotation is 0.1 * (n % 17), so it is at most 1.6 rad.
            if (n % 3 == 1)
                sprite->SetRotationRadians(0.1f * static_cast<float>(n % 17));
            else if (n % 3 == 2)
                sprite->SetAlpha(200);
            ++n;
            parent->AddChild(sprite, true);
            mSprites.push_back(sprite);
            return sprite;
        };
        // There are 20 groups of (1 + 4 * (1 + 5)) = 500 sprites. Group x runs 100..900 in steps
        // of 200 and y runs 100..640 in steps of 180. Subgroups are offset by ±30, and the five
        // leaves by -24..24 in x and -16..16 in y.
        for (int g = 0; g < 20; ++g)
        {
            CSprite* group = make(&mRoot, 100 + (g % 5) * 200, 100 + (g / 5) * 180);
            for (int s = 0; s < 4; ++s)
            {
                CSprite* sub = make(group, (s % 2) * 60 - 30, (s / 2) * 60 - 30);
                for (int l = 0; l < 5; ++l)
                    make(sub, l * 12 - 24, l * 8 - 16);
            }
        }
    }
};

void BM_SpriteTree_Update(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.mRoot.Update(1.0f);
    // Each iteration counts as all 500 sprites processed.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.mSprites.size()));
}
BENCHMARK(BM_SpriteTree_Update);

void BM_SpriteTree_Draw(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        // The screen is never cleared between iterations, so each pass draws over the previous
        // one.
        Lumo::Graphics g(&scene.mScreen);
        scene.mRoot.Draw(&g, false);
        // This keeps the compiler from treating the pixel stores as dead.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.mSprites.size()));
}
BENCHMARK(BM_SpriteTree_Draw)->Unit(benchmark::kMicrosecond);

// The destination draws nothing: transforms, colours, clips and state saves only.
void BM_SpriteTree_DrawNull(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        Lumo::Graphics g(nullptr);
        scene.mRoot.Draw(&g, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.mSprites.size()));
}
BENCHMARK(BM_SpriteTree_DrawNull)->Unit(benchmark::kMicrosecond);

// pixman: each cel through the inverse of its sprite's world matrix, OVER the screen, tinted ones
// through a solid mask of their world alpha; matrices and colours come from the tree beforehand.
void BM_Pixman_Composite(benchmark::State& state)
{
    Scene scene;
    // Both images wrap the scene's own vectors, with strides in bytes: 128 * 4 for the sheet and
    // 1024 * 4 for the screen.
    pixman_image_t* cels =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, Cel * 2, Cel * 2, scene.mCelPixels.data(), Cel * 2 * 4);
    pixman_image_t* screen =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, ScreenW, ScreenH, scene.mScreenPixels.data(), ScreenW * 4);
    pixman_image_set_filter(cels, PIXMAN_FILTER_NEAREST, nullptr, 0);
    // One precomputed composite per sprite: a transform from screen space into the sheet, an
    // optional mask and the destination box.
    struct Item
    {
        pixman_transform_t mTransform;
        pixman_image_t* mMask;
        int mX, mY, mW, mH;
    };
    std::vector<Item> items;
    for (CSprite* sprite : scene.mSprites)
    {
        const Lumo::Matrix3 world = sprite->GetWorldTransform();
        const Lumo::Matrix3 inverse = world.Inverse();
        const Lumo::Rect cel = scene.mCels.GetCelRect(sprite->GetAnimCel());
        Item item{};
        // The corners are treated as ±32 around the sprite's origin, so local (0, 0) is the cel's
        // centre. Adding cel.mX + 32 and cel.mY + 32 moves local points into the sheet.
        const double offsetX = cel.mX + Cel / 2.0;
        const double offsetY = cel.mY + Cel / 2.0;
        pixman_transform_init_identity(&item.mTransform);
        // Only the top two rows of the inverse are copied, as 16.16 fixed point. The identity's
        // bottom row (0, 0, 1) keeps the transform affine.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                item.mTransform.matrix[r][c] = pixman_double_to_fixed(inverse.m[r][c]);
        item.mTransform.matrix[0][2] = pixman_double_to_fixed(inverse.m[0][2] + offsetX);
        item.mTransform.matrix[1][2] = pixman_double_to_fixed(inverse.m[1][2] + offsetY);
        // These are the screen bounds of the four transformed corners, floored and ceiled. For
        // example, an unrotated sprite at world (100, 100) gives mX = 68 and mW = 64.
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        static const float corners[4][2] = {{-32, -32}, {32, -32}, {-32, 32}, {32, 32}};
        for (const float* corner : corners)
        {
            const Lumo::Vector2 p = world.TransformPoint(corner[0], corner[1]);
            minX = std::min(minX, p.mX);
            minY = std::min(minY, p.mY);
            maxX = std::max(maxX, p.mX);
            maxY = std::max(maxY, p.mY);
        }
        item.mX = static_cast<int>(std::floor(minX));
        item.mY = static_cast<int>(std::floor(minY));
        item.mW = static_cast<int>(std::ceil(maxX)) - item.mX;
        item.mH = static_cast<int>(std::ceil(maxY)) - item.mY;
        const Lumo::Color color = sprite->GetWorldColor();
        // Item{} leaves mMask null, so opaque sprites composite with no mask.
        if (color.mAlpha != 255)
        {
            // Scaling by 257 widens 8-bit alpha to 16 bits: 200 becomes 51400, and 255 would give
            // 65535.
            pixman_color_t mask{0, 0, 0, static_cast<uint16_t>(color.mAlpha * 257)};
            item.mMask = pixman_image_create_solid_fill(&mask);
        }
        items.push_back(item);
    }
    for (auto _ : state)
    {
        for (const Item& item : items)
        {
            // All items share the one cels image, so each must set its transform before
            // compositing.
            pixman_image_set_transform(cels, &item.mTransform);
            // The source and destination origins are the same. The transform alone maps each
            // screen pixel of the box back into the cel.
            pixman_image_composite32(PIXMAN_OP_OVER, cels, item.mMask, screen, item.mX, item.mY, 0, 0, item.mX,
                                     item.mY, item.mW, item.mH);
        }
        benchmark::ClobberMemory();
    }
    for (const Item& item : items)
    {
        if (item.mMask)
            pixman_image_unref(item.mMask);
    }
    pixman_image_unref(cels);
    pixman_image_unref(screen);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items.size()));
}
BENCHMARK(BM_Pixman_Composite)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
