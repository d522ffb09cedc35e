#include "game/rooms/nav/HotSpotEditor.h"

#include "game/rooms/nav/NavRoomModel.h"

#include <utility>

namespace GameState
{
HotSpotEditor::HotSpotEditor(NavRoomModel* model) : mModel(model) {}

HotSpotEditor::~HotSpotEditor() = default;

void HotSpotEditor::SetActionList(std::vector<std::string> names)
{
    mActionNames = std::move(names);
}
} // namespace GameState
