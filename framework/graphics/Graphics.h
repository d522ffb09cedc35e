#pragma once

// May include: framework/graphics, framework/rasteriser, framework/base, platform/.

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/graphics/DrawTypes.h"

#include <list>
#include <string>

namespace Lumo
{
class Font;
class Image;
class Matrix3;
struct MatrixQuad;
class Transform;

// Everything a drawing context carries; copied by value when a state is saved.
class GraphicsState
{
public:
    Image* mDestImage = nullptr; // never null once a context is built
    float mTransX = 0.0f;
    float mTransY = 0.0f;
    // Read by callers that map points themselves (sprite outlines); the context's own operations
    // do not apply them.
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mScaleOrigX = 0.0f;
    float mScaleOrigY = 0.0f;
    Rect mClipRect;
    Color mColor{0, 0, 0, 255};
    Font* mFont = nullptr;
    DrawMode mDrawMode = DrawModeNormal;
    bool mColorizeImages = false;
    bool mFastStretch = false;
    bool mWriteColoredString = true;
    bool mLinearBlend = false;
    bool mIs3D = false;

    void CopyFrom(const GraphicsState* theState) { *this = *theState; }
};

// The drawing context every element draws through: it translates the caller's coordinates,
// clips, chooses the colour and calls one drawing operation of the destination image, which does
// the pixel work. It owns neither the image nor the font.
class Graphics : public GraphicsState
{
public:
    std::list<GraphicsState> mStateStack;

    // A null image draws into a shared empty image: every draw is silently empty.
    explicit Graphics(Image* theDestImage = nullptr);
    // Copies the current state, not the saved ones.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // A heap copy the caller deletes.
    Graphics* Create();

    void PushState();
    void PopState();

    void SetFont(Font* theFont) { mFont = theFont; }
    Font* GetFont() { return mFont; }
    void SetColor(const Color& theColor) { mColor = theColor; }
    const Color& GetColor() { return mColor; }
    void SetDrawMode(DrawMode theDrawMode) { mDrawMode = theDrawMode; }
    DrawMode GetDrawMode() { return mDrawMode; }
    void SetColorizeImages(bool colorizeImages) { mColorizeImages = colorizeImages; }
    bool GetColorizeImages() { return mColorizeImages; }
    void SetFastStretch(bool fastStretch) { mFastStretch = fastStretch; }
    void SetLinearBlend(bool linearBlend) { mLinearBlend = linearBlend; }
    void SetScale(float theScaleX, float theScaleY, float theOrigX, float theOrigY);

    void Translate(int theTransX, int theTransY);

    // The whole destination.
    void ClearClipRect();
    // The translated rectangle within the destination.
    void SetClipRect(int theX, int theY, int theWidth, int theHeight);
    void SetClipRect(const Rect& theRect);
    // The translated rectangle within the current clip: the clip only shrinks.
    void ClipRect(int theX, int theY, int theWidth, int theHeight);
    void ClipRect(const Rect& theRect);

    void FillRect(int theX, int theY, int theWidth, int theHeight);
    void FillRect(const Rect& theRect);
    // Outlines (width + 1) x (height + 1) pixels.
    void DrawRect(int theX, int theY, int theWidth, int theHeight);
    void DrawRect(const Rect& theRect);
    void DrawLine(int theStartX, int theStartY, int theEndX, int theEndY);
    // Moves the end points onto the clip; false when nothing of the line is inside it.
    bool ClipLine(double& theStartX, double& theStartY, double& theEndX, double& theEndY);

    // A source rectangle that does not lie inside its image draws nothing.
    void DrawImage(Image* theImage, int theX, int theY);
    void DrawImage(Image* theImage, int theX, int theY, const Rect& theSrcRect);
    // DrawImage of each place in turn, set up once; the places are rewritten to what is drawn
    // (translated and clipped, those left empty dropped).
    void DrawImagePlaces(Image* theImage, ImagePlace* thePlaces, int theCount);
    void DrawImage(Image* theImage, int theX, int theY, int theStretchedWidth, int theStretchedHeight);
    void DrawImage(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect);
    void DrawImageF(Image* theImage, float theX, float theY, const Rect& theSrcRect);
    void DrawImageMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect, bool mirror = true);
    void DrawImageMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, bool mirror = true);
    // The centre is relative to (theX, theY); no source rectangle means the whole image.
    void DrawImageRotatedF(Image* theImage, float theX, float theY, double theRot, float theRotCenterX,
                           float theRotCenterY, const Rect* theSrcRect = nullptr);
    void DrawImageRotated(Image* theImage, int theX, int theY, double theRot, int theRotCenterX,
                          int theRotCenterY, const Rect* theSrcRect = nullptr);
    // The source rectangle centred on the matrix's origin, placed at (x, y).
    void DrawImageMatrix(Image* theImage, const Matrix3& theMatrix, const Rect& theSrcRect, float x, float y);
    // DrawImageMatrix for each quad in order, each in its own colour where images are colourised:
    // one call for the rasteriser to share out among its workers.
    void DrawImageMatrices(Image* theImage, const MatrixQuad* theQuads, int theCount, const Rect& theSrcRect);
    void DrawTrianglesTex(Image* theTexture, const TriangleVertex (*theVertices)[3], int theNumTriangles);
    // The image centred on the transform's origin placed at (x, y): integer positions here, float
    // positions in the F forms.
    void DrawImageTransform(Image* theImage, const Transform& theTransform, float x, float y);
    // A hint that theRect (in this context's coordinates) is drawn next: nothing is drawn.
    void PrefetchRect(const Rect& theRect);
    void DrawImageTransformF(Image* theImage, const Transform& theTransform, float x, float y);
    void DrawImageTransformF(Image* theImage, const Transform& theTransform, const Rect& theSrcRect, float x,
                             float y);
    // A nine-part box: corners once, edges and centre tiled.
    void DrawImageBox(const Rect& theSrcRect, const Rect& theDestRect, Image* theImage);
    void DrawImageBox(const Rect& theDestRect, Image* theImage);

    // Text. Colour codes: "^^" a caret, "^RRGGBB^" a colour, "^oldclr^" the old colour.
    void DrawString(const std::string& theString, int theX, int theY);
    // The width of the characters theOffset .. theOffset + theLength (to the end when negative),
    // codes excluded; draws them unless drawString is false. theOldColor is 0xAARRGGBB, -1 for the
    // colour at the start. The colour of the last code stays set.
    int WriteString(const std::string& theString, int theX, int theY, int theWidth = -1, int theJustification = -1,
                    bool drawString = true, int theOffset = 0, int theLength = -1, int theOldColor = -1);
    void DrawColorCodedString(const std::string& theString, int theX, int theY, int theOldColor = -1);
    // Draws the text broken into lines within the rectangle's x and width from its top and returns
    // the height used. theMaxWidth receives the widest line; theMaxChars (-1 none) draws only that
    // many characters of the text, laid out as the whole text; theLastWidth gives the width already
    // taken on the first line and receives where the last line ends.
    int WriteWordWrapped(const Rect& theRect, const std::string& theLine, int theLineSpacing = -1,
                         int theJustification = -1, int* theMaxWidth = nullptr, int theMaxChars = -1,
                         int* theLastWidth = nullptr);
    int GetWordWrappedHeight(int theWidth, const std::string& theLine, int theLineSpacing = -1);

    // A point of the caller's coordinates in the destination's, as every operation maps it.
    int TransX(int theX) const;
    int TransY(int theY) const;

private:
    Color ImageColor() const;
    // The source rectangle placed at a point of the caller's coordinates, translated and cut to
    // the clip; false when nothing of it is left.
    bool PlaceClipped(int theX, int theY, const Rect& theSrcRect, ImagePlace& thePlace) const;
    void DrawTransformed(Image* theImage, const Transform& theTransform, const Rect& theSrcRect, float x, float y,
                         bool floatPositions);
};

// Saves the context's state for the life of a block and restores it on every way out.
class GraphicsStateScope
{
public:
    explicit GraphicsStateScope(Graphics* g) : mGraphics(g) { mGraphics->PushState(); }
    ~GraphicsStateScope() { mGraphics->PopState(); }
    GraphicsStateScope(const GraphicsStateScope&) = delete;
    GraphicsStateScope& operator=(const GraphicsStateScope&) = delete;

private:
    Graphics* mGraphics;
};
} // namespace Lumo
