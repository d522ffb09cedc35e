#pragma once

#include "framework/base/types/Rect.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/nav/HotSpot.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameState
{
class HOParticleSpot;
class HotSpotEditor;

// One scene of a navigation room: a room layout plus its hot spots, read from a hot-spot file
// ("NavLayer") named by the layout or set by the navigation controller, or from a "NavLayer"
// child of the layout itself. The first hot spot in file order wins where two overlap.
class NavRoomModel : public RoomModel
{
public:
    NavRoomModel();
    ~NavRoomModel() override;

    // The base reset; the hot spots go too.
    void Reset() override;
    // The base, then the sparkles by action name.
    void Draw(Lumo::Graphics* g) override;
    // The base, then the cursor image centred on the mouse while it is in the window.
    void DrawOverlay(Lumo::Graphics* g) override;
    void UpdateFraction(float delta) override;
    // A layout's hot spots replace those of the one before.
    void ReadXML(Lumo::XMLParser* parser, Lumo::XMLItem* element) override;
    // The path is stored and its file read at once.
    void SetNavLayerPath(const std::string& path) override;
    // The room file, then the hot-spot file (the editor's save).
    bool WriteXML(Lumo::XMLWriter* writer) override;

    // The first enabled hot spot containing the point: its cursor code (0), action ("") or index (-1).
    virtual int GetCursorAt(int x, int y);
    int GetCursorAt(const Lumo::TPoint<int>& p) { return GetCursorAt(p.mX, p.mY); }
    virtual std::string GetActionAt(int x, int y);
    std::string GetActionAt(const Lumo::TPoint<int>& p) { return GetActionAt(p.mX, p.mY); }
    virtual int HotSpotAt(int x, int y);
    int HotSpotAt(const Lumo::TPoint<int>& p) { return HotSpotAt(p.mX, p.mY); }
    // The first point of the hot spot closer than the radius; -1 for none or a bad index.
    virtual int PointNear(int hotSpot, int x, int y, float radius);
    int PointNear(int hotSpot, const Lumo::TPoint<int>& p, float radius) { return PointNear(hotSpot, p.mX, p.mY, radius); }

    // Reads the hot-spot file again (no file: no hot spots). A damaged file is reported through
    // ShowError with the parser's text and keeps the hot spots read before the damage.
    virtual void LoadNavLayer();
    // A sparkle over the last hot spot of the action (letter case aside), made on first use and
    // kept until the model goes; false stops its new particles. Nothing without such a hot spot.
    virtual void SetHOParticles(const std::string& action, bool active);
    // Every hot spot of the action (letter case aside).
    virtual void SetHotSpotEnabled(const std::string& action, bool enabled);
    // Writes the hot-spot file; false when there is no path or it could not be written.
    virtual bool SaveNavLayer();
    virtual void ReadNavLayer(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void ReadHotSpot(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    // "x" and "y" as leading integers, saturated to the int range; 0 when missing.
    virtual Lumo::TPoint<int> ReadPoint(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void WriteNavLayer(Lumo::XMLWriter* writer);
    // Not owned; drawn at the mouse. Null draws none.
    virtual void SetCursorImage(Lumo::Image* image) { mCursorImage = image; }
    Lumo::Image* GetCursorImage() const { return mCursorImage; }

    // The editor's geometry. The distance is to the nearest point of the segment when the
    // projection falls on it, the largest float otherwise; a segment of length 0 is its point.
    virtual float DistanceToSegment(int x1, int y1, int x2, int y2, int px, int py);
    virtual float ProjectOnSegment(int x1, int y1, int x2, int y2, int px, int py);
    // The editor's outlines (the selected one greener, the one under the mouse darker) and points.
    virtual void DrawHotSpots(Lumo::Graphics* g, int selected);
    virtual void DrawPoints(int hotSpot, Lumo::Graphics* g, int selectedPoint);
    // The point goes before the one at the position (at the end for the count); -1 when refused.
    virtual int InsertPoint(int hotSpot, int position, const Lumo::TPoint<int>& point);
    // Where a point inserted on the edge near the point belongs (the last edge within 6 pixels);
    // the closing edge gives the count. -1 when none or a bad index.
    virtual int EdgeNear(int hotSpot, const Lumo::TPoint<int>& point);

    std::vector<HotSpot>& GetHotSpots() { return mHotSpots; }
    HOParticleSpot* GetSparkle(const std::string& action) const;
    // The scene's hot-spot editor, made with the model and deleted with it.
    HotSpotEditor* GetHotSpotEditor() const { return mHotSpotEditor.get(); }

protected:
    void ReadChild(Lumo::XMLParser* parser, Lumo::XMLItem* element) override;

private:
    HotSpot* HotSpotPtrAt(int x, int y);

    std::vector<HotSpot> mHotSpots;
    Lumo::Image* mCursorImage = nullptr;
    std::map<std::string, std::unique_ptr<HOParticleSpot>> mSparkles;  // by lower-case action
    std::unique_ptr<HotSpotEditor> mHotSpotEditor;
};
} // namespace GameState
