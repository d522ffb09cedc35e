#pragma once

#include "animation/CAnimationObject.h"

#include <memory>
#include <string>

namespace Lumo
{
class DDImage;
class XMLParser;
} // namespace Lumo

namespace GameState
{
// Where a room model's layout load reads from: the layout file, the background picture and the
// scene objects' shared images. The application's by default; a test puts one of its own in its
// place. Every call may come from the loading thread, so an implementation must be safe there.
class RoomFileSource : public LumoAnimation::CAnimationImageSource
{
public:
    // The process's own source: files through the pack layer, images through the application.
    static RoomFileSource& Default();

    // The file opens through the pack layer.
    virtual bool Exists(const std::string& path);
    // Opens the layout file in the parser; false when it cannot be opened.
    virtual bool OpenLayout(Lumo::XMLParser& parser, const std::string& path);
    // A display image of its own with the file's pixels, or null.
    virtual std::unique_ptr<Lumo::DDImage> LoadBackground(const std::string& path);
    Lumo::SharedImageHandle GetSharedImage(const std::string& key) override;
};
} // namespace GameState
