#pragma once
#include <map>
#include <string>
#include <vector>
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
// The clicks that finish each navigation level and REP room, in order, by the room's name on the
// room stack (its file's stem, e.g. "quarry_lane", "harbour_office"). A click that opens another
// room (a sparkle, a door) is followed by that room being played to its end before the next click.
const std::map<std::string, std::vector<WalkClick>>& RoomWalks();

// Until the generator's description writes these, the walks of the rooms it writes today.
inline const std::map<std::string, std::vector<WalkClick>>& RoomWalks()
{
    static const std::map<std::string, std::vector<WalkClick>> walks = {
        {"quarry_lane",
         {
             {"lane", 150, 300, ""},                          // the signpost tells the story
             {"lane", 930, 400, ""},                          // to the yard
             {"yard", 600, 480, ""},                          // the crowbar
             {"yard", 80, 400, ""},                           // back to the lane
             {"lane", 512, 300, ""},                          // to the gate
             {"gate", 400, 300, "images/items/crowbar.png"},  // the crowbar on the gate
             {"gate", 512, 300, ""},                          // the archive, a hidden-object room
             {"gate", 140, 530, ""},                          // back to the lane
             {"lane", 120, 530, ""},                          // the harbour ends the walk
         }},
        {"harbour_office",
         {
             {"", 410, 500, ""},  // the bell
             {"", 840, 450, ""},  // the door: the key turns
             {"", 840, 450, ""},  // the door again: in
         }},
    };
    return walks;
}
} // namespace SampleGame
