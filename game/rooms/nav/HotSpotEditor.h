#pragma once

#include "editor/IEditorPlugin.h"

#include <string>
#include <vector>

namespace GameState
{
class NavRoomModel;

// The developer's editor of a navigation scene's hot spots, owned by the scene's model and bound
// to F3 by the navigation room view.
class HotSpotEditor : public KorvoEdit::IEditorPlugin
{
public:
    explicit HotSpotEditor(NavRoomModel* model);
    ~HotSpotEditor() override;

    // The actions offered for a hot spot: those the room script registered, in name order.
    virtual void SetActionList(std::vector<std::string> names);
    const std::vector<std::string>& GetActionList() const { return mActionNames; }

private:
    NavRoomModel* mModel;  // not owned
    std::vector<std::string> mActionNames;
};
} // namespace GameState
