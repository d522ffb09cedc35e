#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tools/samplegame/SampleGame.h"

namespace SampleGame
{
// A click the player makes in a room whose moves the data fixes: a point of the 1024x768 screen,
// made in the navigation scene `scene` ("" in a room without scenes), with the inventory item
// `item` (its key, as the level script adds it) selected first when it is not empty.
struct WalkClick
{
    std::string scene;
    int x = 0;
    int y = 0;
    std::string item;
};

// Whether a point lies in a hot spot's polygon by the game's rule (non-zero winding number).
inline bool HotSpotContains(const std::vector<Point>& polygon, int x, int y)
{
    if (polygon.size() < 3)
        return false;
    std::vector<Point> closed = polygon;
    closed.push_back(polygon.front());
    int winding = 0;
    for (size_t i = 0; i + 1 < closed.size(); ++i)
    {
        const Point a = closed[i], b = closed[i + 1];
        const long long isLeft = static_cast<long long>(b.x - a.x) * (y - a.y) - static_cast<long long>(x - a.x) * (b.y - a.y);
        if (a.y <= y && b.y > y && isLeft > 0)
            ++winding;
        else if (a.y > y && b.y <= y && isLeft < 0)
            --winding;
    }
    return winding != 0;
}

// Where a click on a polygon goes: the middle of its box, or, where the middle lies outside (a
// bow tie crosses there), the inner point nearest to it.
inline Point ClickPoint(const std::vector<Point>& polygon)
{
    int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
    for (const Point& p : polygon)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const Point middle = {(minX + maxX) / 2, (minY + maxY) / 2};
    if (HotSpotContains(polygon, middle.x, middle.y))
        return middle;
    Point best = middle;
    long long bestDistance = -1;
    for (int y = minY; y <= maxY; y += 4)
        for (int x = minX; x <= maxX; x += 4)
        {
            const long long distance = 1LL * (x - middle.x) * (x - middle.x) + 1LL * (y - middle.y) * (y - middle.y);
            if (HotSpotContains(polygon, x, y) && distance >= 64 && (bestDistance < 0 || distance < bestDistance))
            {
                best = {x, y};
                bestDistance = distance;
            }
        }
    return best;
}

// The click of one step of a walk: a hot spot of the navigation level, or a REP room's object.
inline WalkClick StepClick(const NavLevel* level, const REPRoom* room, const Step& step)
{
    WalkClick click{step.mScene, 0, 0, step.mItem};
    if (level)
        for (const Scene& scene : level->mScenes)
            for (const HotSpot& spot : scene.mSpots)
                if (scene.mName == step.mScene && spot.mAction == step.mTarget)
                {
                    const Point p = ClickPoint(spot.mPoints);
                    click.x = p.x;
                    click.y = p.y;
                }
    if (room)
        for (const Thing& object : room->mObjects)
            if (object.mName == step.mTarget)
            {
                click.x = object.mAt.x;
                click.y = object.mAt.y;
            }
    return click;
}

// The clicks that finish each navigation level and REP room, in order, by the room's name on the
// room stack (its file's stem, e.g. "quarry_lane", "harbour_office"). A click that opens another
// room (a sparkle, a door) is followed by that room being played to its end before the next click;
// so is one that opens a story (the signpost's pages in the lane, a logbook's story dialog, which
// ends its level). The click that brings the shells to forty shows the bonus notice, which waits
// for its OK.
inline const std::map<std::string, std::vector<WalkClick>>& RoomWalks()
{
    static const std::map<std::string, std::vector<WalkClick>> walks = [] {
        std::map<std::string, std::vector<WalkClick>> made;
        const NavLevel& lane = QuarryLane();
        for (const Step& step : lane.mWalk)
            made[lane.mName].push_back(StepClick(&lane, nullptr, step));
        for (const REPRoom& room : REPRooms())
            for (const Step& step : room.mWalk)
                made[room.mName].push_back(StepClick(nullptr, &room, step));
        return made;
    }();
    return walks;
}
} // namespace SampleGame
