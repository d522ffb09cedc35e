/*
 * Keeps the hot spots of one navigation scene on top of the room model and answers the
 * controller's hit tests, cursor and action queries. Hot spots come from a NavLayer XML section,
 * either in the file set through SetNavLayerPath (LoadNavLayer, ReadNavLayer, ReadHotSpot,
 * ReadPoint) or as a child of the layout reached through ReadChild; WriteXML writes them back
 * through WriteNavLayer. Sparkles are keyed by lower-case action, made on first use, and drawn and
 * updated after the base room. The remaining geometry and drawing helpers serve the hot-spot
 * editor, and every hit test gives nothing while a load is running.
 */
#include "game/rooms/nav/NavRoomModel.h"

#include "animation/ParticleEmitter.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "game/base/GamePointer.h"
#include "game/rooms/nav/HOParticleSpot.h"
#include "game/rooms/nav/HotSpotEditor.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace GameState
{
namespace
{
// Compares names without regard to letter case, so "NavLayer" and "NAVLAYER" both match; the
// second argument must already be lower case.
bool NameIs(const Lumo::XMLItem& item, const char* lowerName)
{
    return Lumo::ToLowerCase(item.mValue) == lowerName;
}

// The leading integer of the text (0 when none), saturated to the int range.
int ReadSaturated(const std::string& text)
{
    // strtoll skips leading blanks and stops at the first non-digit, so "12px" gives 12 and "abc"
    // gives 0; "3000000000" is then clamped to INT_MAX.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
} // namespace

// The editor gets a back pointer to this model and is destroyed with it through the unique_ptr.
NavRoomModel::NavRoomModel() : mHotSpotEditor(std::make_unique<HotSpotEditor>(this)) {}

NavRoomModel::~NavRoomModel()
{
    // The loading thread may be in this model's own reader.
    StopLoading();
}

void NavRoomModel::Reset()
{
    RoomModel::Reset();
    // While a load is running the hot spots are left alone, because the loader may still be
    // appending to them.
    if (!IsLoading())
        mHotSpots.clear();
}

void NavRoomModel::Draw(Lumo::Graphics* g)
{
    RoomModel::Draw(g);
    // Drawn over the room in key order (lower-case action); a sparkle with no emitter is skipped.
    for (const auto& [name, sparkle] : mSparkles)
        if (sparkle->GetEmitter())
            sparkle->GetEmitter()->Draw(g);
}

void NavRoomModel::DrawOverlay(Lumo::Graphics* g)
{
    RoomModel::DrawOverlay(g);
    // Only in place of the system pointer: over a control that shows its own (a button's hand)
    // the scene's would be a second one.
    GameTheater::DrawGamePointer(g, mCursorImage);
}

void NavRoomModel::UpdateFraction(float delta)
{
    RoomModel::UpdateFraction(delta);
    // Sparkles advance by the same delta as the room.
    for (const auto& [name, sparkle] : mSparkles)
        sparkle->Update(delta);
}

void NavRoomModel::SetHOParticles(const std::string& action, bool active)
{
    // Lower-casing the key makes "Door" and "door" share one sparkle.
    const std::string key = Lumo::ToLowerCase(action);
    auto found = mSparkles.find(key);
    if (found == mSparkles.end())
    {
        // The loop keeps the last matching hot spot, while the hit tests pick the first one, so
        // with duplicates the sparkle can sit on a different polygon than the one that reacts to
        // clicks.
        const HotSpot* last = nullptr;
        for (const HotSpot& spot : mHotSpots)
            if (Lumo::ToLowerCase(spot.mAction) == key)
                last = &spot;
        // With no hot spot for the action, no sparkle is made, so even SetActive(false) on an
        // unknown action does nothing.
        if (!last)
            return;
        found = mSparkles.emplace(key, std::make_unique<HOParticleSpot>(last->mPolygon)).first;
    }
    found->second->SetActive(active);
}

HOParticleSpot* NavRoomModel::GetSparkle(const std::string& action) const
{
    const auto found = mSparkles.find(Lumo::ToLowerCase(action));
    return found == mSparkles.end() ? nullptr : found->second.get();
}

void NavRoomModel::DrawHotSpots(Lumo::Graphics* g, int selected)
{
    // Without an app or widget manager the mouse counts as being at (0,0).
    const Lumo::WidgetManager* manager = Lumo::gLumoApp ? Lumo::gLumoApp->mWidgetManager.get() : nullptr;
    const int mouseX = manager ? manager->mMouseX : 0;
    const int mouseY = manager ? manager->mMouseY : 0;
    for (size_t i = 0; i < mHotSpots.size(); ++i)
    {
        HotSpot& spot = mHotSpots[i];
        const bool hovered = spot.ContainsPoint(mouseX, mouseY);
        // The mouse darkens the two weaker channels from 170 to 17; the selected spot keeps green
        // at 255 and the others keep blue.
        const int light = hovered ? 17 : 170;
        if (static_cast<int>(i) == selected)
            g->SetColor(Lumo::Color(light, 255, light));
        else
            g->SetColor(Lumo::Color(light, light, 255));
        const std::vector<Lumo::TPoint<int>>& points = spot.mPolygon;
        // Consecutive points are joined first, and the closing edge is added only from three
        // points up, so a two-point spot draws one segment and a one-point spot draws nothing.
        for (size_t p = 1; p < points.size(); ++p)
            g->DrawLine(points[p - 1].mX, points[p - 1].mY, points[p].mX, points[p].mY);
        if (points.size() >= 3)
            g->DrawLine(points.back().mX, points.back().mY, points.front().mX, points.front().mY);
    }
}

void NavRoomModel::DrawPoints(int hotSpot, Lumo::Graphics* g, int selectedPoint)
{
    if (hotSpot < 0 || hotSpot >= static_cast<int>(mHotSpots.size()))
        return;
    const std::vector<Lumo::TPoint<int>>& points = mHotSpots[static_cast<size_t>(hotSpot)].mPolygon;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The caller's colour is restored after each point, so only the selected point is red;
        // each square runs from 3 pixels left and above the point to 2 pixels right and below it.
        const Lumo::Color color = g->GetColor();
        if (static_cast<int>(i) == selectedPoint)
            g->SetColor(Lumo::Color(255, 17, 17));
        g->FillRect(points[i].mX - 3, points[i].mY - 3, 6, 6);
        g->SetColor(color);
    }
}

void NavRoomModel::ReadXML(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    // Clearing first means a layout without a NavLayer child leaves no hot spots from the previous
    // one; a NavLayer child is filled in through ReadChild during the base read.
    mHotSpots.clear();
    RoomModel::ReadXML(parser, element);
}

void NavRoomModel::SetNavLayerPath(const std::string& path)
{
    mNavLayerPath = path;
    LoadNavLayer();
}

bool NavRoomModel::WriteXML(Lumo::XMLWriter* writer)
{
    // The hot-spot file is written whatever the room write returned, and its own result is
    // dropped, so the return value reports only the room file.
    const bool written = RoomModel::WriteXML(writer);
    SaveNavLayer();
    return written;
}

HotSpot* NavRoomModel::HotSpotPtrAt(int x, int y)
{
    const int index = HotSpotAt(x, y);
    // The pointer is into mHotSpots and is good only until that vector next changes.
    return index < 0 ? nullptr : &mHotSpots[static_cast<size_t>(index)];
}

int NavRoomModel::GetCursorAt(int x, int y)
{
    const HotSpot* spot = HotSpotPtrAt(x, y);
    return spot ? spot->mCursor : 0;
}

std::string NavRoomModel::GetActionAt(int x, int y)
{
    const HotSpot* spot = HotSpotPtrAt(x, y);
    return spot ? spot->mAction : std::string();
}

int NavRoomModel::HotSpotAt(int x, int y)
{
    // Refusing hits during a load also makes GetCursorAt give 0 and GetActionAt give "".
    if (IsLoading())
        return -1;
    // Vector order decides overlaps: the earliest hot spot in the file wins.
    for (size_t i = 0; i < mHotSpots.size(); ++i)
        if (mHotSpots[i].ContainsPoint(x, y))
            return static_cast<int>(i);
    return -1;
}

int NavRoomModel::PointNear(int hotSpot, int x, int y, float radius)
{
    if (hotSpot < 0 || hotSpot >= static_cast<int>(mHotSpots.size()))
        return -1;
    const std::vector<Lumo::TPoint<int>>& points = mHotSpots[static_cast<size_t>(hotSpot)].mPolygon;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The comparison is strict, and the first point in polygon order within the radius is
        // returned, not the nearest one.
        const double dx = double(points[i].mX) - x;
        const double dy = double(points[i].mY) - y;
        if (std::sqrt(dx * dx + dy * dy) < radius)
            return static_cast<int>(i);
    }
    return -1;
}

void NavRoomModel::LoadNavLayer()
{
    // Cleared before the checks, so an empty path or a missing file leaves the scene with no hot
    // spots.
    mHotSpots.clear();
    if (mNavLayerPath.empty() || !FileExists(mNavLayerPath))
        return;
    Lumo::XMLParser parser;
    Lumo::XMLItem element;
    if (OpenFirstElement(parser, mNavLayerPath, element))
        ReadNavLayer(&parser, &element);
    // ReadHotSpot drops the spot that the damage cut short, so the hot spots read before it stay
    // in place.
    if (parser.HasFailed())
    {
        ShowError(parser.GetErrorText());
        Lumo::DebugPrint("Hot-spot file %s: %s at line %d; kept the hot spots before it\n", mNavLayerPath.c_str(),
                         parser.GetErrorText().c_str(), parser.GetLineNumber());
    }
}

void NavRoomModel::ReadChild(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    // Only a navlayer child is taken up here.
    if (NameIs(*element, "navlayer"))
        ReadNavLayer(parser, element);
}

void NavRoomModel::ReadNavLayer(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (!parser || !element)
        return;
    Lumo::XMLItem item;
    // Reads to the matching end tag or the end of input. Only hotspot start tags count, so the
    // HotSpots wrapper that WriteNavLayer emits is passed over.
    while (parser->NextElement(&item))
    {
        if (item.mType == Lumo::XMLItem::End && NameIs(item, "navlayer"))
            return;
        if (item.mType == Lumo::XMLItem::Start && NameIs(item, "hotspot"))
            ReadHotSpot(parser, &item);
    }
}

void NavRoomModel::ReadHotSpot(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    HotSpot spot;
    // Gives null for a missing attribute, so the HotSpot defaults stay in place.
    auto attribute = [element](const char* name) -> const std::string* {
        const auto found = element->mAttributes.find(name);
        return found == element->mAttributes.end() ? nullptr : &found->second;
    };
    if (const std::string* action = attribute("action"))
        spot.mAction = *action;
    if (const std::string* text = attribute("mouseover_text"))
        spot.mMouseOverText = *text;
    if (const std::string* cursor = attribute("cursor"))
        spot.mCursor = HotSpot::CursorCode(*cursor);
    Lumo::XMLItem item;
    // Point children are collected up to this hot spot's end tag; other children are ignored.
    while (parser->NextElement(&item))
    {
        if (item.mType == Lumo::XMLItem::End && NameIs(item, "hotspot"))
            break;
        if (item.mType == Lumo::XMLItem::Start && NameIs(item, "point"))
            spot.mPolygon.push_back(ReadPoint(parser, &item));
    }
    // A hot spot the damage cut short is not one the file gave.
    if (!parser->HasFailed())
        mHotSpots.push_back(spot);
}

Lumo::TPoint<int> NavRoomModel::ReadPoint(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    Lumo::TPoint<int> point(0, 0);
    if (!element)
        return point;
    // A missing coordinate stays 0, so <Point y="5"/> gives (0,5).
    if (HasAttribute(element, "x"))
        point.mX = ReadSaturated(element->mAttributes["x"]);
    if (HasAttribute(element, "y"))
        point.mY = ReadSaturated(element->mAttributes["y"]);
    return point;
}

bool NavRoomModel::SaveNavLayer()
{
    // With no path nothing is written and the result is false.
    if (mNavLayerPath.empty())
        return false;
    Lumo::XMLWriter writer;
    if (!writer.OpenFile(mNavLayerPath) || writer.HasFailed())
        return false;
    WriteNavLayer(&writer);
    // CloseFile runs only when no write failed; the result is true only when writing and closing
    // both succeeded.
    return !writer.HasFailed() && writer.CloseFile();
}

void NavRoomModel::WriteNavLayer(Lumo::XMLWriter* writer)
{
    if (!writer)
        return;
    // Element names are written capitalised; the reader compares them in lower case, so a save and
    // reload round-trips.
    writer->StartElement("NavLayer");
    writer->StartElement("HotSpots");
    for (const HotSpot& spot : mHotSpots)
    {
        writer->StartElement("HotSpot");
        writer->WriteAttribute("action", spot.mAction);
        writer->WriteAttribute("mouseover_text", spot.mMouseOverText);
        // The cursor attribute is left out when CursorWord gives "", so reading the file back
        // leaves the HotSpot's default cursor.
        const std::string word = HotSpot::CursorWord(spot.mCursor);
        if (!word.empty())
            writer->WriteAttribute("cursor", word);
        for (const Lumo::TPoint<int>& point : spot.mPolygon)
        {
            writer->StartElement("Point");
            writer->WriteAttributeInt("x", point.mX);
            writer->WriteAttributeInt("y", point.mY);
            writer->StopElement();
        }
        writer->StopElement();
    }
    writer->StopElement();
    writer->StopElement();
}

void NavRoomModel::SetHotSpotEnabled(const std::string& action, bool enabled)
{
    // Every hot spot whose action matches without regard to case is changed; no match changes
    // nothing.
    const std::string key = Lumo::ToLowerCase(action);
    for (HotSpot& spot : mHotSpots)
        if (Lumo::ToLowerCase(spot.mAction) == key)
            spot.mEnabled = enabled;
}

float NavRoomModel::ProjectOnSegment(int x1, int y1, int x2, int y2, int px, int py)
{
    // t = ((P-A)·(B-A)) / |B-A|². For A(0,0), B(10,0), P(5,3): 50/100 = 0.5. A zero-length segment
    // gives 0, which is A itself.
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0.0)
        return 0.0f;
    return static_cast<float>((dy * (double(py) - y1) + dx * (double(px) - x1)) / length2);
}

float NavRoomModel::DistanceToSegment(int x1, int y1, int x2, int y2, int px, int py)
{
    const float t = ProjectOnSegment(x1, y1, x2, y2, px, py);
    // For A(0,0), B(10,0), P(12,0), t = 1.2 gives the float maximum, so a point past either end is
    // never near that edge.
    if (t < 0.0f || t > 1.0f)
        return std::numeric_limits<float>::max();
    const double nx = x1 + double(t) * (double(x2) - x1);
    const double ny = y1 + double(t) * (double(y2) - y1);
    return static_cast<float>(std::hypot(double(px) - nx, double(py) - ny));
}

int NavRoomModel::InsertPoint(int hotSpot, int position, const Lumo::TPoint<int>& point)
{
    if (hotSpot < 0 || hotSpot >= static_cast<int>(mHotSpots.size()))
        return -1;
    std::vector<Lumo::TPoint<int>>& points = mHotSpots[static_cast<size_t>(hotSpot)].mPolygon;
    // The position may equal the count: for a four-point polygon, position 4 appends.
    if (position < 0 || position > static_cast<int>(points.size()))
        return -1;
    points.insert(points.begin() + position, point);
    return position;
}

int NavRoomModel::EdgeNear(int hotSpot, const Lumo::TPoint<int>& point)
{
    if (hotSpot < 0 || hotSpot >= static_cast<int>(mHotSpots.size()))
        return -1;
    const std::vector<Lumo::TPoint<int>>& points = mHotSpots[static_cast<size_t>(hotSpot)].mPolygon;
    const size_t count = points.size();
    // Below three points there is no closed polygon, so there are no edges to hit.
    if (count < 3)
        return -1;
    int result = -1;
    // Edge i joins point i-1 to point i, and i is the insert position it gives; later edges
    // overwrite earlier ones. For a square, a click within 6 pixels of the edge from point 3 back
    // to point 0 gives 4, which InsertPoint appends.
    for (size_t i = 1; i <= count; ++i)
    {
        const Lumo::TPoint<int>& a = points[i - 1];
        const Lumo::TPoint<int>& b = points[i % count];  // edge count closes the polygon
        if (DistanceToSegment(a.mX, a.mY, b.mX, b.mY, point.mX, point.mY) < 6.0f)
            result = static_cast<int>(i);
    }
    return result;
}
} // namespace GameState
