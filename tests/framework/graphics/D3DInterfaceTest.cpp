/*
 * Tests the 3D renderer against a FakeDevice3D that records calls, draws, texture locks and
 * texture creations, and can be told to fail a named call. Each test builds a Display3DFixture,
 * optionally with a lambda that sets the fake's caps or offered formats before Init, then drives
 * the renderer and checks what reached the fake. The groups cover how images are cut into texture
 * pieces and which pixel format they get, re-upload and read-back, how blits and triangles map
 * onto pieces and vertices, clipping, and how device failures are reported, stored in settings and
 * sent back to 2D.
 */
#include "Display3DTestSupport.h"

#include "../app/TestApp.h"
#include "framework/base/types/Color.h"
#include "framework/base/types/Matrix.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

namespace
{
using Lumo::Color;
using Lumo::D3DVertexList;
using Lumo::MemoryImage;
using Lumo::Rect;
using Lumo::TextureSet;
using LumoTest::Display3DFixture;
using LumoTest::MakeImage;
using Platform::FakeDevice3D;
using Platform::Primitive;
using Platform::TLVertex;

// Full white at full alpha, the tint most draws below pass.
const Color kWhite(255, 255, 255, 255);

// Returns a setup step for the fixture that gives the fake square max and min texture sides and a
// max aspect ratio. It captures by value because it runs later, inside the fixture.
std::function<void(FakeDevice3D&)> Caps(int maxSide, int minSide, int ratio)
{
    return [=](FakeDevice3D& fake) {
        fake.mCaps.mMaxTextureWidth = fake.mCaps.mMaxTextureHeight = maxSide;
        fake.mCaps.mMinTextureWidth = fake.mCaps.mMinTextureHeight = minSide;
        fake.mCaps.mMaxTextureAspectRatio = ratio;
    };
}

// Runs PreDraw before creating the texture, then returns the TextureSet the upload leaves on the
// image.
TextureSet& Textures(Display3DFixture& f, MemoryImage& image)
{
    EXPECT_TRUE(f.Renderer().PreDraw());
    EXPECT_TRUE(f.Renderer().CreateImageTexture(&image));
    return *image.mTextureData;
}

// Gives each position its own opaque colour: red x*3, green y*5, blue 0x40, so (2, 1) gives
// 0xFF060540.
uint32_t Opaque(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>(x * 3) << 16 | static_cast<uint32_t>(y * 5) << 8 | 0x40;
}

// The table does not grow steadily: 300 gives 256 but 400 gives 128, and 640 gives 512, so each
// size is checked on its own.
TEST(TexturePieces, PreferredSizesFollowTheTable)
{
    const int cases[][2] = {{0, 1},    {100, 128}, {300, 256}, {400, 128},
                            {600, 64}, {640, 512}, {800, 256}, {1000, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(Lumo::TexturePieceSize(c[0]), c[1]) << c[0];
}

TEST(TexturePieces, LayoutsCutImagesIntoPiecesTheDeviceTakes)
{
    const struct
    {
        // Device max and min texture sides, max aspect ratio, then the image size.
        int mMax, mMin, mRatio, mWidth, mHeight;
        int mPieceWidth, mPieceHeight, mColumns, mRows;
        int mLastWidth, mLastHeight; // the corner piece
        // The horizontal texture scale; in the first case it is 300 / 256 = 1.171875.
        float mUScale;
    } cases[] = {
        {1024, 1, 8, 300, 300, 256, 256, 2, 2, 64, 64, 1.171875f},
        {1024, 1, 8, 64, 64, 64, 64, 1, 1, 64, 64, 1.0f},
        {1024, 1, 8, 1500, 20, 1024, 128, 2, 1, 512, 128, 1500.0f / 1024},
        {0, 0, 0, 300, 100, 64, 64, 5, 2, 64, 64, 300.0f / 64},
    };
    // The traces: 300 x 300 in 256 pieces takes 2 x 2, leaving a 44-pixel rest held in a 64 x 64
    // corner; 1500 x 20 takes two 1024 x 128 columns, the 476-pixel rest in a 512-wide piece; with
    // all caps zero, 300 x 100 is cut into 64 x 64 pieces, 5 columns by 2 rows.
    for (const auto& c : cases)
    {
        Display3DFixture f(Caps(c.mMax, c.mMin, c.mRatio));
        ASSERT_EQ(f.Init(), Lumo::RESULT_OK) << f.Display().mErrorText;
        auto image = MakeImage(&f.mApp, c.mWidth, c.mHeight, Opaque);
        TextureSet& set = Textures(f, *image);
        EXPECT_EQ(set.mPieceWidth, c.mPieceWidth) << c.mWidth << "x" << c.mHeight;
        EXPECT_EQ(set.mPieceHeight, c.mPieceHeight) << c.mWidth << "x" << c.mHeight;
        EXPECT_EQ(set.mColumns, c.mColumns);
        EXPECT_EQ(set.mRows, c.mRows);
        EXPECT_EQ(set.mPieces.back().mWidth, c.mLastWidth);
        EXPECT_EQ(set.mPieces.back().mHeight, c.mLastHeight);
        EXPECT_FLOAT_EQ(set.mUScale, c.mUScale);
        // Each piece's texture is exactly its recorded width, so edge pieces get smaller textures
        // of their own rather than full-size ones.
        for (const Lumo::TexturePiece& piece : set.mPieces)
            EXPECT_EQ(piece.mTexture->Width(), piece.mWidth);
    }
    // The 300 x 300 layout's edge pieces.
    Display3DFixture f(Caps(1024, 1, 8));
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    auto image = MakeImage(&f.mApp, 300, 300, Opaque);
    TextureSet& set = Textures(f, *image);
    // Pieces run row by row: index 1 is the top-right 64 x 256 piece and index 2 the bottom-left
    // 256 x 64 one.
    EXPECT_EQ(set.mPieces[1].mWidth, 64);
    EXPECT_EQ(set.mPieces[1].mHeight, 256);
    EXPECT_EQ(set.mPieces[2].mWidth, 256);
    EXPECT_EQ(set.mPieces[2].mHeight, 64);
}

TEST(TexturePieces, FormatsFollowTheImageAndTheDevice)
{
    const int k8888 = Lumo::TextureFormatA8R8G8B8, k4444 = Lumo::TextureFormatA4R4G4B4,
              k565 = Lumo::TextureFormatR5G6B5, kPalette = Lumo::TextureFormatPalette8;
    const struct
    {
        const char* mName;
        bool mAlpha, mPalette;
        int mFlags;
        std::vector<int> mOffered;
        // Whether the fake reports the alpha-palette cap; without it a palettized image falls back
        // to 32 bits.
        bool mAlphaPalette;
        int mExpected;
    } cases[] = {
        {"opaque", false, false, 0, {k8888, k4444, k565}, true, k565},
        {"opaque, wants 32 bits", false, false, Lumo::TextureFlagA8R8G8B8, {k8888, k4444, k565}, true, k8888},
        {"opaque, wants 32 bits, none", false, false, Lumo::TextureFlagA8R8G8B8, {k4444, k565}, true, k4444},
        {"alpha", true, false, 0, {k8888, k4444, k565}, true, k8888},
        {"alpha, wants 4444", true, false, Lumo::TextureFlagA4R4G4B4, {k8888, k4444}, true, k4444},
        {"alpha, no 32 bits", true, false, 0, {k4444, k565}, true, k4444},
        {"palette", true, true, 0, {k8888, kPalette}, true, kPalette},
        {"palette without alpha palettes", true, true, 0, {k8888, kPalette}, false, k8888},
    };
    // The cases show opaque images getting R5G6B5 unless flagged for 32 bits, a 32-bit request
    // falling back to A4R4G4B4 when the device lacks it, and alpha images taking 32 bits unless
    // flagged for A4R4G4B4 or it isn't offered.
    for (const auto& c : cases)
    {
        Display3DFixture f([&](FakeDevice3D& fake) {
            fake.mFormats = c.mOffered;
            fake.mCaps.mTextureCaps = c.mAlphaPalette ? Platform::kTextureCapsAlphaPalette : 0;
        });
        ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
        auto image =
            MakeImage(&f.mApp, 16, 16, [&](int x, int) { return c.mAlpha && x == 0 ? 0x80FF0000u : 0xFF00FF00u; });
        image->mTextureFlags = c.mFlags;
        if (c.mPalette)
            ASSERT_TRUE(image->Palettize());
        TextureSet& set = Textures(f, *image);
        // Texel (1, 0) is always opaque green; masking each channel to its top four bits lets the
        // one check hold in every format.
        EXPECT_EQ(set.mPixelFormat, c.mExpected) << c.mName;
        // The texels come from the colour table when the palette cannot be used.
        EXPECT_EQ(set.mPieces[0].mTexture->TexelArgb(1, 0) & 0xF0F0F0F0u, 0xF000F000u) << c.mName;
    }
}

TEST(TexturePieces, EdgePiecesRepeatTheLastColumnAndRowOnce)
{
    Display3DFixture f(Caps(1024, 1, 8));
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    // 100 x 50 fits one 128 x 64 piece, cut by the image's right and bottom edges.
    auto image = MakeImage(&f.mApp, 100, 50, [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
    });
    image->mTextureFlags = Lumo::TextureFlagA8R8G8B8;
    TextureSet& set = Textures(f, *image);
    const Platform::Texture3D& texture = *set.mPieces[0].mTexture;
    ASSERT_EQ(texture.Width(), 128);
    ASSERT_EQ(texture.Height(), 64);
    // At x = 99 the green byte is 0x63 and blue is the row, 10. Column 100 repeats column 99,
    // column 101 is never written, and row 50 repeats row 49 (x = 20 gives green 0x14).
    EXPECT_EQ(texture.TexelArgb(99, 10), 0xFF006300u | 10);
    EXPECT_EQ(texture.TexelArgb(100, 10), 0xFF006300u | 10); // the right pad
    EXPECT_EQ(texture.TexelArgb(101, 10), 0u);               // beyond it: untouched
    EXPECT_EQ(texture.TexelArgb(20, 50), 0xFF001400u | 49);  // the bottom pad
    EXPECT_EQ(texture.TexelArgb(20, 51), 0u);
}

TEST(TexturePieces, UnchangedImagesAreNotUploadedAgainAndChangedOnesOnlyRefilled)
{
    Display3DFixture f(Caps(1024, 1, 8));
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    auto image = MakeImage(&f.mApp, 300, 300, Opaque);
    f.Renderer().Blt(image.get(), 0, 0, Rect(0, 0, 300, 300), kWhite, 0);
    const int locks = f.Fake().mTextureLocks;
    const int created = f.Fake().mTexturesCreated;
    // 300 x 300 makes four pieces, so the first upload locks four textures; the second Blt of an
    // unchanged image locks none.
    EXPECT_EQ(locks, 4);
    f.Renderer().Blt(image.get(), 5, 5, Rect(0, 0, 300, 300), kWhite, 0);
    EXPECT_EQ(f.Fake().mTextureLocks, locks);

    image->GetBits()[0] = 0xFFFFFFFFu;
    image->BitsChanged();
    // After BitsChanged every piece is locked and refilled again, not only the one holding the
    // changed pixel, while the existing textures are kept.
    f.Renderer().Blt(image.get(), 5, 5, Rect(0, 0, 300, 300), kWhite, 0);
    EXPECT_EQ(f.Fake().mTextureLocks, 2 * locks);
    EXPECT_EQ(f.Fake().mTexturesCreated, created);
    EXPECT_EQ(image->mTextureData->mPieces[0].mTexture->TexelArgb(0, 0), 0xFFFFFFFFu);
}

TEST(TexturePieces, ReadBackGivesThePixelsInEveryFormat)
{
    const struct
    {
        int mFlags;
        bool mPalette;
        uint32_t mPixel, mBack;
    } cases[] = {
        {Lumo::TextureFlagA8R8G8B8, false, 0x80123456u, 0x80123456u},
        {Lumo::TextureFlagA4R4G4B4, false, 0x80123456u, 0x88103050u},
        // Transparent stays transparent: a purged image must not come back as a box.
        {Lumo::TextureFlagA4R4G4B4, false, 0x00FFFFFFu, 0x00F0F0F0u},
        {0, false, 0xFF123456u, 0xFF103450u},
        {0, true, 0x80123456u, 0x80123456u},
    };
    for (const auto& c : cases)
    {
        Display3DFixture f(Caps(1024, 1, 8));
        ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
        // Column 0 is opaque black and every other pixel is the case's colour.
        auto image = MakeImage(&f.mApp, 70, 3, [&](int x, int) { return x == 0 ? 0xFF000000u : c.mPixel; });
        image->mTextureFlags = c.mFlags;
        if (c.mPalette)
            ASSERT_TRUE(image->Palettize());
        Textures(f, *image);
        // Filled with a marker so entries RecoverBits never writes would show.
        std::vector<uint32_t> back(70 * 3, 0xDEADBEEFu);
        ASSERT_TRUE(f.Renderer().RecoverBits(image.get(), back.data()));
        EXPECT_EQ(back[0], 0xFF000000u);
        // Index 69 + 2 * 70 is the last pixel of the bottom row. In A4R4G4B4, 0x80123456 comes
        // back as 0x88103050: alpha 8 becomes 0x88 while colours keep only their high nibble;
        // R5G6B5 gives 0xFF103450.
        EXPECT_EQ(back[69 + 2 * 70], c.mBack) << std::hex << c.mPixel;

        image->BitsChanged();
        // Once the image is marked changed, the texture no longer matches it and read-back is
        // refused.
        EXPECT_FALSE(f.Renderer().RecoverBits(image.get(), back.data()));
    }
}

TEST(TexturePieces, RefilledPaletteImagesTakeTheirNewPaletteEverywhereAndCountItOnce)
{
    Display3DFixture f(Caps(64, 1, 8));
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    auto image = MakeImage(&f.mApp, 100, 10, [](int x, int) { return x < 50 ? 0x80FF0000u : 0xFF0000FFu; });
    ASSERT_TRUE(image->Palettize());
    // With 64-pixel pieces the 100 x 10 image needs two pieces sharing one palette.
    TextureSet& set = Textures(f, *image);
    ASSERT_EQ(set.mPixelFormat, Lumo::TextureFormatPalette8);
    const int memory = set.mTextureMemory;
    const Platform::Palette3D* first = set.mPalette.get();

    // Palette entry 0 holds the colour of every pixel left of x = 50, so texel (0, 0) of piece 0
    // must turn green after the refill.
    image->mPalette[0] = 0x8000FF00u; // the first colour turns green
    image->BitsChanged();
    ASSERT_TRUE(f.Renderer().CreateImageTexture(image.get()));
    // The refill neither grows nor shrinks the texture memory count, although a new palette object
    // replaces the old one on every piece.
    EXPECT_EQ(set.mTextureMemory, memory);
    EXPECT_NE(set.mPalette.get(), first);
    for (const Lumo::TexturePiece& piece : set.mPieces)
        EXPECT_EQ(piece.mTexture->GetPalette(), set.mPalette);
    EXPECT_EQ(set.mPieces[0].mTexture->TexelArgb(0, 0), 0x8000FF00u);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST(Renderer3DDraw, BltsWalkThePiecesEdgeToEdge)
{
    Display3DFixture f(Caps(64, 1, 8));
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    auto image = MakeImage(&f.mApp, 100, 10, Opaque);
    f.Renderer().Blt(image.get(), 10, 20, Rect(30, 0, 60, 10), kWhite, 0);
    // Source columns 30 .. 90 cross the piece boundary at 64: piece 0 draws 34 columns and piece 1
    // the remaining 26. Quads are shifted by half a pixel, so drawing at x = 10 starts at 9.5.
    ASSERT_EQ(f.Fake().mDraws.size(), 2u);
    const std::vector<TLVertex>& a = f.Fake().mDraws[0].mVertices;
    const std::vector<TLVertex>& b = f.Fake().mDraws[1].mVertices;
    EXPECT_FLOAT_EQ(a[0].mX, 9.5f);
    EXPECT_FLOAT_EQ(a[0].mY, 19.5f);
    EXPECT_FLOAT_EQ(a[2].mX, 9.5f + 34); // the first piece ends at image column 64
    EXPECT_FLOAT_EQ(b[0].mX, a[2].mX);
    EXPECT_FLOAT_EQ(b[2].mX, 9.5f + 60);
    EXPECT_FLOAT_EQ(a[0].mU, 30.0f / 64);
    EXPECT_FLOAT_EQ(b[0].mU, 0.0f);
    EXPECT_NE(f.Fake().mDraws[0].mTexture, f.Fake().mDraws[1].mTexture);
}

TEST(Renderer3DDraw, SourceRectanglesReachingOutsideTheImageAreCutFirst)
{
    Display3DFixture f(Caps(64, 1, 8));
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    auto image = MakeImage(&f.mApp, 64, 64, Opaque);
    // The source is cut to the image first: 10 columns are dropped on the left, so the quad starts
    // at 9.5 instead of -0.5 and spans the 64 columns to 73.5.
    f.Renderer().Blt(image.get(), 0, 0, Rect(-10, -10, 200, 200), kWhite, 0);
    ASSERT_EQ(f.Fake().mDraws.size(), 1u);
    EXPECT_FLOAT_EQ(f.Fake().mDraws[0].mVertices[0].mX, 9.5f);
    EXPECT_FLOAT_EQ(f.Fake().mDraws[0].mVertices[3].mX, 73.5f);

    f.Fake().mDraws.clear();
    Lumo::Matrix3 identity;
    // A source of 32 .. 96 on a 64-wide image is cut to 32 columns, so with the identity matrix
    // the far corner lands at 31.5.
    f.Renderer().BltTransformed(image.get(), nullptr, kWhite, 0, Rect(32, 32, 64, 64), identity, false, 0, 0, false);
    ASSERT_EQ(f.Fake().mDraws.size(), 1u);
    EXPECT_FLOAT_EQ(f.Fake().mDraws[0].mVertices[3].mX, 31.5f);
    f.Fake().mDraws.clear();
    // A source starting at the image's right edge leaves nothing, so no draw is made.
    f.Renderer().Blt(image.get(), 0, 0, Rect(64, 0, 10, 10), kWhite, 0);
    EXPECT_TRUE(f.Fake().mDraws.empty());
}

TEST(Renderer3DDraw, OnePieceTrianglesGoInListsOfAHundred)
{
    Display3DFixture f(Caps(1024, 1, 8));
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    auto image = MakeImage(&f.mApp, 32, 32, Opaque);
    std::vector<Lumo::TriangleVertex> flat(250 * 3);
    for (size_t i = 0; i < flat.size(); ++i)
        flat[i] = Lumo::TriangleVertex{static_cast<float>(i % 7), static_cast<float>(i % 5), 0.5f, 0.5f,
                                       i == 0 ? 0xFF112233u : 0};
    // 250 triangles go out in lists of 100, 100 and 50, i.e. 300, 300 and 150 vertices, each
    // shifted by (10, 20).
    f.Renderer().DrawTrianglesTex(reinterpret_cast<const Lumo::TriangleVertex(*)[3]>(flat.data()), 250,
                                  Color(1, 2, 3, 4), 0, image.get(), 10, 20, false);
    ASSERT_EQ(f.Fake().mDraws.size(), 3u);
    EXPECT_EQ(f.Fake().mDraws[0].mVertices.size(), 300u);
    EXPECT_EQ(f.Fake().mDraws[2].mVertices.size(), 150u);
    EXPECT_EQ(f.Fake().mDraws[0].mType, Primitive::TriangleList);
    const TLVertex& v0 = f.Fake().mDraws[0].mVertices[0];
    EXPECT_EQ(v0.mDiffuse, 0xFF112233u);
    // A vertex with diffuse 0 takes the call's colour, Color(1, 2, 3, 4) becoming 0x04010203 with
    // alpha on top, while vertex 0 keeps its own.
    EXPECT_EQ(f.Fake().mDraws[0].mVertices[1].mDiffuse, 0x04010203u);
    EXPECT_FLOAT_EQ(v0.mX, 10.0f); // no half-pixel offset for triangles
    EXPECT_FLOAT_EQ(v0.mU, 0.5f);  // 32 texels fill the 32 x 32 piece
}

TEST(Renderer3DDraw, TrianglesInsideOnePieceOfAManyPieceImageDrawOnce)
{
    Display3DFixture f(Caps(64, 1, 8));
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    auto image = MakeImage(&f.mApp, 128, 64, Opaque);
    // With 64-pixel pieces the 128 x 64 image has two columns; u from 0.6 to 0.9 lies wholly in
    // the right one, so one fan is drawn with piece 1's texture.
    const Lumo::TriangleVertex inside[1][3] = {{{0, 0, 0.6f, 0.1f, 0}, {10, 0, 0.9f, 0.1f, 0}, {0, 10, 0.6f, 0.9f, 0}}};
    f.Renderer().DrawTrianglesTex(inside, 1, kWhite, 0, image.get(), 0, 0, false);
    ASSERT_EQ(f.Fake().mDraws.size(), 1u);
    EXPECT_EQ(f.Fake().mDraws[0].mTexture, image->mTextureData->mPieces[1].mTexture.get());
    EXPECT_EQ(f.Fake().mDraws[0].mType, Primitive::TriangleFan);

    f.Fake().mDraws.clear();
    // u from 0.1 to 0.9 crosses the piece boundary, so the triangle is drawn once per piece.
    const Lumo::TriangleVertex across[1][3] = {{{0, 0, 0.1f, 0.1f, 0}, {10, 0, 0.9f, 0.1f, 0}, {0, 10, 0.1f, 0.9f, 0}}};
    f.Renderer().DrawTrianglesTex(across, 1, kWhite, 0, image.get(), 0, 0, false);
    EXPECT_EQ(f.Fake().mDraws.size(), 2u);
}

TEST(Renderer3DDraw, DrawModesSetTheDestinationBlend)
{
    Display3DFixture f;
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    // The state set by the draw mode is the third call from the end of the recorded calls.
    f.Renderer().FillRect(Rect(1, 2, 3, 4), Color(10, 20, 30, 40), Lumo::DrawModeAdditive);
    EXPECT_EQ(f.Fake().mCalls[f.Fake().mCalls.size() - 3], "SetRenderState 20 2");
    f.Renderer().FillRect(Rect(1, 2, 3, 4), Color(10, 20, 30, 40), Lumo::DrawModeNormal);
    EXPECT_EQ(f.Fake().mCalls[f.Fake().mCalls.size() - 3], "SetRenderState 20 6");
    const std::vector<TLVertex>& rect = f.Fake().mDraws.back().mVertices;
    // Rect(1, 2, 3, 4) is x, y, width, height: the left edge is 1 - 0.5 and the bottom 2 + 4 -
    // 0.5.
    EXPECT_FLOAT_EQ(rect[0].mX, 0.5f);
    EXPECT_FLOAT_EQ(rect[3].mY, 5.5f);
    EXPECT_EQ(rect[0].mDiffuse, 0x280A141Eu);
    // Filtering changes only when it differs.
    auto image = MakeImage(&f.mApp, 8, 8, Opaque);
    const int before = f.Fake().CountCalls("SetTextureStageState");
    // Two filtered Blts add three filter calls between them, so the second changes no filtering
    // state.
    f.Renderer().Blt(image.get(), 0, 0, Rect(0, 0, 8, 8), kWhite, 0, true);
    f.Renderer().Blt(image.get(), 0, 0, Rect(0, 0, 8, 8), kWhite, 0, true);
    EXPECT_EQ(f.Fake().CountCalls("SetTextureStageState") - before, 3);
}

TEST(Renderer3DDraw, CornersOnTheClipEdgeGoThroughTheClipper)
{
    const struct
    {
        Rect mClip;
        Primitive mType;
    } cases[] = {
        {Rect(0, 0, 100, 100), Primitive::TriangleStrip},
        // The corners lie at 9.5 .. 17.5: right at the edge counts as outside.
        {Rect(0, 0, 17, 100), Primitive::TriangleFan},
        {Rect(10, 0, 100, 100), Primitive::TriangleFan},
    };
    for (const auto& c : cases)
    {
        Display3DFixture f;
        ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
        auto image = MakeImage(&f.mApp, 8, 8, Opaque);
        // An 8 x 8 blit at 10 has corners from 9.5 to 17.5. Wholly inside the clip it stays a
        // strip; a clip ending at 17 or starting at 10 cuts it into a fan, every vertex within the
        // clip.
        f.Renderer().BltClipF(image.get(), 10, 10, Rect(0, 0, 8, 8), c.mClip, kWhite, 0);
        ASSERT_EQ(f.Fake().mDraws.size(), 1u);
        EXPECT_EQ(f.Fake().mDraws[0].mType, c.mType) << c.mClip.mX << "," << c.mClip.mWidth;
        for (const TLVertex& v : f.Fake().mDraws[0].mVertices)
        {
            EXPECT_GE(v.mX, c.mClip.mX);
            EXPECT_LE(v.mX, c.mClip.mX + c.mClip.mWidth);
        }
    }
}

TEST(Renderer3DDraw, PolygonsNeedThreePointsAndAreClippedWhenAsked)
{
    Display3DFixture f;
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    const Lumo::Point points[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Two points are not a polygon, so nothing is drawn.
    f.Renderer().FillPoly(points, 2, nullptr, kWhite, 0, 0, 0);
    EXPECT_TRUE(f.Fake().mDraws.empty());
    const Rect everything(0, 0, 100, 100);
    // A clip covering everything gives the same four-vertex fan as no clip at all.
    f.Renderer().FillPoly(points, 4, &everything, kWhite, 0, 5, 5);
    f.Renderer().FillPoly(points, 4, nullptr, kWhite, 0, 5, 5);
    ASSERT_EQ(f.Fake().mDraws.size(), 2u);
    EXPECT_EQ(f.Fake().mDraws[0].mType, Primitive::TriangleFan);
    ASSERT_EQ(f.Fake().mDraws[0].mVertices.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(f.Fake().mDraws[0].mVertices[i].mX, f.Fake().mDraws[1].mVertices[i].mX);
}

TEST(Renderer3DClip, SutherlandHodgmanCutsAndInterpolates)
{
    auto vertex = [](float x, float y, uint32_t color) {
        TLVertex v;
        v.mX = x;
        v.mY = y;
        v.mU = x / 10;
        v.mDiffuse = color;
        return v;
    };
    D3DVertexList square, out;
    square.Add(vertex(0, 0, 0xFF000000u));
    square.Add(vertex(10, 0, 0xFF0000FFu));
    square.Add(vertex(10, 10, 0xFF0000FFu));
    square.Add(vertex(0, 10, 0xFF000000u));
    // The square's right half is cut away at x = 5, leaving four vertices with none past 5.
    Lumo::ClipPolygonHigh(Lumo::ClipCoord::X, 5, square, out);
    ASSERT_EQ(out.Count(), 4);
    float maxX = 0;
    for (int i = 0; i < out.Count(); ++i)
        maxX = std::max(maxX, out[i].mX);
    EXPECT_FLOAT_EQ(maxX, 5);
    // Halfway between blue 0x00 and 0xFF gives 0x7F, truncated, and u runs from 0 to 1 to give
    // 0.5.
    const TLVertex middle = Lumo::InterpolateVertex(square[0], square[1], 0.5f);
    EXPECT_FLOAT_EQ(middle.mU, 0.5f);
    EXPECT_EQ(middle.mDiffuse, 0xFF00007Fu);
    // Fewer than two vertices give nothing; many go to the heap.
    D3DVertexList one, many;
    one.Add(vertex(1, 1, 0));
    // A single vertex has no edge to clip, so nothing comes out.
    Lumo::ClipPolygonLow(Lumo::ClipCoord::X, 0, one, out);
    EXPECT_EQ(out.Count(), 0);
    for (int i = 0; i < 250; ++i)
        many.Add(vertex(static_cast<float>(i), 0, 0));
    EXPECT_TRUE(many.OnHeap());
    EXPECT_FLOAT_EQ(many[249].mX, 249);
}

// ---------------------------------------------------------------------------------------------
// Errors

TEST(Renderer3DErrors, FailedCallsNameTheirContextAndSendTheDisplayTo2D)
{
    LumoTest::ScopedUserFolders folders;
    Display3DFixture f([](FakeDevice3D& fake) {
        fake.mFailCall = "DrawPrimitive";
        // Occurrence -1 makes every DrawPrimitive fail, as the repeated Blt below shows.
        fake.mFailOccurrence = -1;
    });
    // The registry key decides which settings file the error is stored in and read back from.
    f.mApp.mRegistryKey = "LumoTest\\Renderer3D";
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    auto image = MakeImage(&f.mApp, 8, 8, Opaque);
    f.Renderer().Blt(image.get(), 0, 0, Rect(0, 0, 8, 8), kWhite, 0);
    EXPECT_EQ(Lumo::gD3DLastError, "DrawPrimitive (Tri) 1: DSERR_GENERIC");
    Platform::SettingsStore store(Platform::SettingsStore::FileForKey(f.mApp.mRegistryKey));
    std::string stored;
    ASSERT_TRUE(store.ReadString("Test3D\\RuntimeError", stored));
    EXPECT_EQ(stored, Lumo::gD3DLastError);

    // The same failure again leaves the settings alone; the demo stream is never involved.
    store.DeleteValue("Test3D\\RuntimeError");
    // Failing again with the same text does not rewrite the deleted value; a failure in another
    // context, the FillRect below, writes its own text.
    f.Renderer().Blt(image.get(), 0, 0, Rect(0, 0, 8, 8), kWhite, 0);
    EXPECT_EQ(Lumo::gD3DLastError, "DrawPrimitive (Tri) 1: DSERR_GENERIC");
    EXPECT_FALSE(store.ReadString("Test3D\\RuntimeError", stored));
    f.Renderer().FillRect(Rect(0, 0, 2, 2), kWhite, 0);
    ASSERT_TRUE(store.ReadString("Test3D\\RuntimeError", stored));
    EXPECT_EQ(stored, "DrawPrimitive (Rect): DSERR_GENERIC");

    // After these failures Redraw fails and the display is no longer 3D.
    EXPECT_FALSE(f.Display().Redraw());
    EXPECT_FALSE(f.Display().mIs3D);
}

TEST(Renderer3DErrors, AStartThatFailsReportsResultSeven)
{
    const struct
    {
        const char* mCall;
        const char* mText;
    } cases[] = {
        {"SetRenderTarget", "3D init error: CreateDevice IID_IDirect3DHALDevice: DSERR_GENERIC"},
        {"GetCaps", "3D init error: : DSERR_GENERIC"},
    };
    for (const auto& c : cases)
    {
        // SetRenderTarget failing during Init reports the device creation step, while GetCaps
        // failing gives an empty context before the error name.
        Display3DFixture f([&](FakeDevice3D& fake) { fake.mFailCall = c.mCall; });
        EXPECT_EQ(f.Init(), Lumo::RESULT_3D_FAIL);
        EXPECT_EQ(f.Display().mErrorText, c.mText);
        // ResultName has no name of its own for this result.
        EXPECT_EQ(Lumo::DDInterface::ResultName(Lumo::RESULT_3D_FAIL), "RESULT_UNKNOWN");
    }
}

TEST(Renderer3DErrors, ATextureThatCannotBeMadeSkipsTheDrawUntilItCan)
{
    Display3DFixture f([](FakeDevice3D& fake) { fake.mFailCall = "CreateTexture"; });
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    auto image = MakeImage(&f.mApp, 8, 8, Opaque);
    // CreateTexture failing leaves the piece set with format 0 and the draw skipped.
    f.Renderer().Blt(image.get(), 0, 0, Rect(0, 0, 8, 8), kWhite, 0);
    EXPECT_TRUE(f.Fake().mDraws.empty());
    EXPECT_EQ(image->mTextureData->mPixelFormat, 0);
    // The next Blt tries again; only the first CreateTexture failed, so it draws.
    f.Renderer().Blt(image.get(), 0, 0, Rect(0, 0, 8, 8), kWhite, 0);
    EXPECT_EQ(f.Fake().mDraws.size(), 1u);
}

TEST(Renderer3DErrors, MinimisedWindowsDrawNothingAndLostTargetsAreFlagged)
{
    Display3DFixture f;
    ASSERT_EQ(f.Init(), Lumo::RESULT_OK);
    // The flag is global, so it is reset first to keep earlier tests from leaking into this one.
    Lumo::gRenderTargetFailed = false;
    f.mApp.mSizeMinimized = true;
    // A minimised window fails PreDraw without flagging a lost target.
    EXPECT_FALSE(f.Renderer().PreDraw());
    EXPECT_FALSE(Lumo::gRenderTargetFailed);
    f.mApp.mSizeMinimized = false;
    f.Fake().mFailCall = "SetRenderTarget";
    f.Fake().mFailOccurrence = -1;
    EXPECT_FALSE(f.Renderer().PreDraw());
    EXPECT_TRUE(Lumo::gRenderTargetFailed);
    f.Fake().mFailCall.clear();
    // Once SetRenderTarget works again, PreDraw succeeds and clears the flag.
    EXPECT_TRUE(f.Renderer().PreDraw());
    EXPECT_FALSE(Lumo::gRenderTargetFailed);
}
} // namespace
