// The room model's layout: the background load on its own thread, the room file reader and writer.
#include "game/rooms/RoomModel.h"

#include "animation/ParticleEmitter.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "framework/graphics/DDImage.h"
#include "game/rooms/RoomFileSource.h"

#include <exception>

namespace GameState
{
namespace
{
// The extension of the path's file name, lower case; empty when it has none.
std::string Extension(const std::string& path)
{
    return Lumo::ToLowerCase(Lumo::GetFileExtension(path));
}
} // namespace

// Sets the application's mYieldMainThread flag when an application exists; LoadInBackground raises
// it and StopLoading lowers it.
void RoomModel::SetLoaderBusy(bool busy)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->mYieldMainThread = busy;
}

void RoomModel::LoadInBackground(const std::string& path, std::function<void()> completion)
{
    // Stored before the running-load check, so a call during a load swaps in the newest
    // completion; the thread reads mLoadPath, which stays as it was.
    mLayoutPath = path;
    mCompletion = std::move(completion);
    // Marked here, not on the thread: a second call before the thread runs starts no second one.
    if (mLoadBegun && !mFinished)
        return;
    // A finished load's thread is still joinable and must be joined before mThread is assigned
    // again; assigning to a joinable std::thread calls std::terminate.
    if (mThread.joinable())
        mThread.join();
    // Set before the thread exists, so IsLoading is true from this call on.
    mLoadBegun = true;
    mFinished = false;
    mStop = false;
    mLoading = true;
    mLoadPath = path;
    SetLoaderBusy(true);
    mThread = std::thread(&RoomModel::RunLoad, this, path);
    // A demo replays by update counts: the load must take the same updates in the recording and
    // the replay, so it ends before the next update.
    if (Lumo::gLumoApp && (Lumo::gLumoApp->IsRecordingDemo() || Lumo::gLumoApp->IsPlayingDemo()))
        mThread.join();
}

// An exception from the reader becomes an error text through ShowError; one escaping the thread's
// function would call std::terminate.
void RoomModel::RunLoad(std::string path)
{
    try
    {
        LoadFile();
    }
    catch (const std::exception& e)
    {
        ShowError(Lumo::FormatString("Couldn't load: %s (%s).", path.c_str(), e.what()));
    }
    catch (...)
    {
        ShowError(Lumo::FormatString("Couldn't load: %s.", path.c_str()));
    }
    // Finished before loading ends, so the main thread never sees neither.
    if (!mStop)
        mFinished = true;
    // A stopped load clears mLoading without setting mFinished, so its completion never runs.
    mLoading = false;
}

void RoomModel::StopLoading()
{
    if (!mThread.joinable())
        return;
    // mStop makes the loops of ReadChildren and ReadXML return early, shortening the join.
    mStop = true;
    mThread.join();
    if (mLoadBegun)
        SetLoaderBusy(false);
    mLoadBegun = false;
    mFinished = false;
    mStop = false;
}

// The extension is lower-cased: "a/room.XML" is parsed as is, "a/room" is tried as "a/room.xml",
// and "a/room.txt" is an error without any open.
void RoomModel::LoadFile()
{
    const std::string& path = mLoadPath;
    const std::string extension = Extension(path);
    if (extension == ".xml")
        ParseLayout(path);
    else if (!extension.empty())
        ShowError(Lumo::FormatString("Couldn't open: %s.", path.c_str()));
    else if (FileExists(path + ".xml"))
        ParseLayout(path + ".xml");
    else
        ShowError(Lumo::FormatString("Couldn't open: %s.", path.c_str()));
}

// If the file cannot be opened or has no start element, ReadXML never runs and the scene stays as
// it was; a later parser failure keeps the partly built scene.
void RoomModel::ParseLayout(const std::string& path)
{
    Lumo::XMLParser parser;
    Lumo::XMLItem element;
    if (OpenFirstElement(parser, path, element))
        ReadXML(&parser, &element);
    // The scene keeps what came before the damage; whoever edits the data hears where it is.
    if (parser.HasFailed())
        Lumo::DebugPrint("Room layout %s: %s at line %d; kept what came before\n", path.c_str(),
                         parser.GetErrorText().c_str(), parser.GetLineNumber());
}

// Non-start items before the first start element are skipped, and that element's name is not
// checked: any root is read as the room.
bool RoomModel::OpenFirstElement(Lumo::XMLParser& parser, const std::string& path, Lumo::XMLItem& element)
{
    if (!mSource->OpenLayout(parser, path))
        return false;
    while (parser.NextElement(&element))
        if (element.mType == Lumo::XMLItem::Start)
            return !parser.HasFailed();
    return false;
}

void RoomModel::ReadXML(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    // The fired effects are the main thread's: a layout replaces only what layouts build.
    ClearScene();
    if (!parser || !element)
        return;
    if (HasAttribute(element, "items_needed"))
        mItemsNeeded = LumoAnimation::ReadInteger(element->mAttributes["items_needed"]);
    if (HasAttribute(element, "background_path"))
    {
        mBackgroundPath = element->mAttributes["background_path"];
        // If LoadBackground returns null, mBackgroundPath still keeps the path and WriteXML writes
        // it back.
        mBackground = mSource->LoadBackground(mBackgroundPath);
        if (mBackground)
            mBackground->mTextureFlags |= Lumo::TextureFlagA8R8G8B8;
    }
    if (HasAttribute(element, "navlayer_path"))
        SetNavLayerPath(element->mAttributes["navlayer_path"]);
    ReadChildren(parser);
    // Images after the reading: the objects were copied as the list grew.
    for (LumoAnimation::CAnimationObject& object : mObjects)
    {
        if (mStop)
            return;
        object.ResolveImages(mSource);
    }
}

void RoomModel::ReadChildren(Lumo::XMLParser* parser)
{
    Lumo::XMLItem item;
    // Ends at the "Room" end tag, the parser's end or a stop. The base ReadChild reads nothing, so
    // an unknown element's children come to this loop next and are read as the room's own.
    while (!mStop && parser->NextElement(&item))
    {
        if (item.mType == Lumo::XMLItem::End && item.mValue == "Room")
            return;
        if (item.mType != Lumo::XMLItem::Start)
            continue;
        if (item.mValue == "Item" || item.mValue == "CAnimationObject")
        {
            LumoAnimation::CAnimationObject object;
            object.ReadXML(parser, &item);
            mObjects.push_back(object);
        }
        else if (item.mValue == "Particle")
        {
            ReadParticle(parser, &item);
        }
        else
        {
            ReadChild(parser, &item);
        }
    }
}

void RoomModel::ReadParticle(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    const std::string path = HasAttribute(element, "path") ? element->mAttributes["path"] : std::string();
    if (path.empty())
        return;
    // Layer 2 goes to the overlay lists, any other value or none to the scene lists, which
    // WriteXML writes as layer 1: a layer of 0 reads back as 1.
    const int layer = HasAttribute(element, "layer") ? LumoAnimation::ReadInteger(element->mAttributes["layer"]) : 0;
    std::unique_ptr<LumoAnimation::ParticleEmitter> emitter = NewEmitter(path);
    // Present at all, whatever its value, the attribute sets the effect on its path.
    if (HasAttribute(element, "animated"))
        emitter->StartPath(3);
    else
        emitter->Restart();
    PreRun(*emitter);
    // Path and emitter are pushed together, keeping both lists index-aligned; WriteXML finds each
    // path's emitter by that index.
    if (layer == 2)
    {
        mOverlayEmitterPaths.push_back(path);
        mOverlayEmitters.push_back(std::move(emitter));
    }
    else
    {
        mEmitterPaths.push_back(path);
        mEmitters.push_back(std::move(emitter));
    }
}

bool RoomModel::WriteXML(Lumo::XMLWriter* writer)
{
    // Refused while loading, since objects and emitters are the loading thread's; fired effects
    // are not written.
    if (!writer || IsLoading())
        return false;
    writer->StartElement("Room");
    writer->WriteAttribute("background_path", mBackgroundPath);
    writer->WriteAttribute("navlayer_path", mNavLayerPath);
    writer->WriteAttributeInt("items_needed", mItemsNeeded);
    for (LumoAnimation::CAnimationObject& object : mObjects)
        object.WriteXML(writer);
    auto writeParticles = [writer](const std::vector<std::string>& paths, const EmitterList& emitters,
                                   const char* layer) {
        for (size_t i = 0; i < paths.size(); ++i)
        {
            writer->StartElement("Particle");
            writer->WriteAttribute("path", paths[i]);
            writer->WriteAttribute("layer", layer);
            // An empty value suffices: ReadParticle only checks that the attribute is there, so
            // the effect starts on its path again.
            if (i < emitters.size() && emitters[i] && !emitters[i]->mPath.empty())
                writer->WriteAttribute("animated", "");
            writer->StopElement();
        }
    };
    writeParticles(mEmitterPaths, mEmitters, "1");
    writeParticles(mOverlayEmitterPaths, mOverlayEmitters, "2");
    writer->StopElement();
    return !writer->HasFailed();
}

void RoomModel::SaveLayout()
{
    SaveFile(mLayoutPath);
}

bool RoomModel::SaveFile(const std::string& path)
{
    if (IsLoading())
        return false;
    // Any other extension is replaced: "a/room" and "a/room.txt" write "a/room.xml", while
    // "a/room.XML" keeps its name.
    const std::string extension = Extension(path);
    std::string target = path;
    if (extension != ".xml")
        target = path.substr(0, path.size() - extension.size()) + ".xml";
    Lumo::XMLWriter writer;
    if (!writer.OpenFile(target) || writer.HasFailed())
        return false;
    return WriteXML(&writer) && writer.CloseFile();
}

bool RoomModel::HasAttribute(const Lumo::XMLItem* element, const std::string& name) const
{
    return element && element->mAttributes.count(name) != 0;
}

bool RoomModel::FileExists(const std::string& path)
{
    return mSource->Exists(path);
}

void RoomModel::ShowError(const std::string& text)
{
    // Called from the loading thread too: the text is set under mErrorLock before mError is
    // raised, so whoever sees HasError can fetch it; a later error replaces it.
    std::lock_guard<std::mutex> lock(mErrorLock);
    mErrorText = text;
    mError = true;
}

std::string RoomModel::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    return mErrorText;
}
} // namespace GameState
