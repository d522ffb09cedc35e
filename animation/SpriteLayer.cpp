/*
 * Loads a layer from XML into a sprite tree rooted at a camera sprite, runs shader chains on
 * sprites of that tree each update, and writes both back out. Layout elements become children of
 * the camera, made by the repository or the factory. Effects elements become shader chains whose
 * targets are looked up by name in that tree. The chains point into the camera's tree, so
 * ResetCamera and the destructor discard them together with the camera. CCustomDrawLayer keeps the
 * base camera but ignores layer files and draws only through its callback.
 */
#include "animation/SpriteLayer.h"

#include "animation/AnimationRepository.h"
#include "animation/Sprite.h"
#include "animation/SpriteFactory.h"
#include "animation/SpriteServices.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"

#include <cstdio>

namespace LumoAnimation
{
namespace
{
bool IsStart(const Lumo::XMLItem& item) { return item.mType == Lumo::XMLItem::Start; }

// Hands every start tag up to the end tag of the element (names compared without case) to
// onStart, which may read the nested elements of the tag itself.
template <typename OnStart>
void ReadUntilEnd(Lumo::XMLParser* parser, const Lumo::XMLItem* element, OnStart onStart)
{
    // The end tag is matched in lower case, so a Layer element closed by a layer tag still ends
    // here. If the parser runs out first, the loop simply stops.
    const std::string endName = Lumo::ToLowerCase(element->mValue);
    Lumo::XMLItem item;
    while (parser->NextElement(&item))
    {
        // End tags of other elements, and items that are neither start nor end tags, fall through
        // and are ignored.
        if (item.mType == Lumo::XMLItem::End && Lumo::ToLowerCase(item.mValue) == endName)
            break;
        if (item.mType == Lumo::XMLItem::Start)
            onStart(item);
    }
}
} // namespace

// The camera is made here, so every other method can use mCamera without a null check.
CSpriteLayer::CSpriteLayer(CAnimationRepository* repository) : mRepository(repository) { MakeCamera(); }

CSpriteLayer::~CSpriteLayer()
{
    mCamera.reset();
    mChains.clear();
}

// The default camera sits at the screen centre by local position: an 800 by 600 screen puts it at
// (400, 300). The name Camera is what ReadLayout and FindSprite match.
void CSpriteLayer::MakeCamera()
{
    mCamera = std::make_unique<CSprite>();
    mCamera->SetName("Camera");
    const ScreenSize screen = GetScreenSize();
    mCamera->SetPosition(screen.mWidth * 0.5, screen.mHeight * 0.5, false);
}

// The camera's tree updates first, then mResetShader is applied to the camera, then each chain
// updates in the order it was added.
void CSpriteLayer::Update(float elapsed)
{
    mCamera->Update(elapsed);
    mResetShader.Apply(mCamera.get());
    for (const auto& chain : mChains)
        chain->Update(elapsed);
}

void CSpriteLayer::Draw(Lumo::Graphics* g) { mCamera->Draw(g, false); }

CSprite* CSpriteLayer::FindSprite(const std::string& name) { return LumoAnimation::FindSprite(mCamera.get(), name); }

void CSpriteLayer::FindAllSprites(const std::string& name, std::list<CSprite*>& list)
{
    LumoAnimation::FindAllSprites(mCamera.get(), name, list);
}

CSprite* CSpriteLayer::GetCamera() { return mCamera.get(); }
CSprite* CSpriteLayer::GetRoot() { return mCamera.get(); }

// The chains are cleared with the old tree because their targets lived in it. A fresh camera is
// then built at the screen centre.
void CSpriteLayer::ResetCamera()
{
    mCamera.reset();
    mChains.clear();
    MakeCamera();
}

// The offset is added to the local position: a camera at (400, 300) moved by (10, -5) ends at
// (410, 295).
void CSpriteLayer::MoveCamera(float dx, float dy)
{
    const Lumo::FPoint p = mCamera->GetPosition(false);
    mCamera->SetPosition(p.mX + dx, p.mY + dy, false);
}

// Unlike MoveCamera, this sets the world position.
void CSpriteLayer::SetCameraCenter(float x, float y) { mCamera->SetPosition(x, y, true); }

void CSpriteLayer::SetCameraScale(float scale)
{
    mCamera->SetScaleX(scale);
    mCamera->SetScaleY(scale);
}

void CSpriteLayer::SetCameraClipRect(int x, int y, int width, int height) { mCamera->SetClipRect(x, y, width, height); }
void CSpriteLayer::SetCameraMirrorX(bool mirror) { mCamera->SetMirrorX(mirror); }
void CSpriteLayer::SetCameraMirrorY(bool mirror) { mCamera->SetMirrorY(mirror); }

// The pointers are not owned and stay valid only until ResetCamera or LoadFile clears the chains.
std::vector<CSpriteShaderChain*> CSpriteLayer::GetShaderChains()
{
    std::vector<CSpriteShaderChain*> chains;
    chains.reserve(mChains.size());
    for (const auto& chain : mChains)
        chains.push_back(chain.get());
    return chains;
}

// A null target means the camera. The first chain whose target matches is reused, so several
// shaders for one sprite share a chain. ReadEffects can still leave more than one chain per
// target, and then only the first is found here.
CSpriteShaderChain* CSpriteLayer::ChainFor(CSprite* target)
{
    if (target == nullptr)
        target = mCamera.get();
    for (const auto& chain : mChains)
    {
        if (chain->GetTarget() == target)
            return chain.get();
    }
    mChains.push_back(std::make_unique<CSpriteShaderChain>(target));
    return mChains.back().get();
}

// With no shader, no chain is made and the callback is deleted here, since nothing else will take
// it.
CSpriteShaderChain* CSpriteLayer::AddShader(CSpriteShader* shader, ShaderDoneCallback* callback, CSprite* target)
{
    if (shader == nullptr)
    {
        delete callback;
        return nullptr;
    }
    CSpriteShaderChain* chain = ChainFor(target);
    chain->AddShader(shader, callback, true);
    return chain;
}

CSpriteShaderChain* CSpriteLayer::AddShader(CSpriteShader* shader, CSprite* target)
{
    if (shader == nullptr)
        return nullptr;
    CSpriteShaderChain* chain = ChainFor(target);
    chain->AddShader(shader, true);
    return chain;
}

// An unknown name gives a null target, so the shader lands on the camera's chain rather than being
// dropped.
CSpriteShaderChain* CSpriteLayer::AddShaderByName(CSpriteShader* shader, ShaderDoneCallback* callback,
                                                  const std::string& targetName)
{
    return AddShader(shader, callback, FindSprite(targetName));
}

CSpriteShaderChain* CSpriteLayer::AddShaderByName(CSpriteShader* shader, const std::string& targetName)
{
    return AddShader(shader, FindSprite(targetName));
}

bool CSpriteLayer::HasAttribute(Lumo::XMLItem* element, const std::string& name)
{
    return HasXMLAttribute(element, name);
}

// The reset comes first, so a file that fails to open leaves an empty layer with a fresh camera.
// Every Layer start tag met adds to the same camera. On a parse error, what was read so far is
// kept and a message goes to stderr.
void CSpriteLayer::LoadFile(const std::string& path)
{
    ResetCamera();
    Lumo::XMLParser parser;
    if (!parser.OpenFile(path) || parser.HasFailed())
        return;
    Lumo::XMLItem item;
    while (parser.NextElement(&item))
    {
        if (IsStart(item) && Lumo::ToLowerCase(item.mValue) == "layer")
            ReadElement(&parser, &item);
    }
    if (parser.HasFailed())
        std::fprintf(stderr, "Layer file %s: %s at line %d; kept what came before\n", path.c_str(),
                     parser.GetErrorText().c_str(), parser.GetLineNumber());
}

// A Screen coordinate system moves the camera to the world origin, undoing the screen-centred
// default. WriteElement writes this attribute for a camera at the origin.
void CSpriteLayer::ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (parser == nullptr || element == nullptr)
        return;
    const std::string* coords = FindXMLAttribute(element, "coordsystem");
    if (coords != nullptr && Lumo::ToLowerCase(*coords) == "screen")
        SetCameraCenter(0.0f, 0.0f);
    ReadUntilEnd(parser, element, [this, parser](Lumo::XMLItem& item) {
        const std::string name = Lumo::ToLowerCase(item.mValue);
        if (name == "layout")
            ReadLayout(parser, &item);
        else if (name == "effects")
            ReadEffects(parser, &item);
    });
}

// The element name is compared without case, but the name attribute must be exactly Camera.
// Factory keys also compare exactly.
void CSpriteLayer::ReadLayout(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (parser == nullptr || element == nullptr)
        return;
    ReadUntilEnd(parser, element, [this, parser](Lumo::XMLItem& item) {
        const std::string* name = FindXMLAttribute(&item, "name");
        if (Lumo::ToLowerCase(item.mValue) == "camera" || (name != nullptr && *name == "Camera"))
        {
            mCamera->ReadAttributes(parser, &item);
            return;
        }
        CSprite* sprite = mRepository != nullptr ? mRepository->Create(item.mValue, nullptr) : CreateSprite(item.mValue);
        // An unknown element is passed over: its children are met here as if they stood in Layout.
        if (sprite == nullptr)
            return;
        sprite->ReadAttributes(parser, &item);
        mCamera->AddChild(sprite, true);
    });
}

// Targets are searched in the tree built so far, so a target only resolves if its Layout sprite
// was read before the Effects element. An element with no target attribute is skipped, but its
// nested start tags still reach this lambda.
void CSpriteLayer::ReadEffects(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (parser == nullptr || element == nullptr)
        return;
    ReadUntilEnd(parser, element, [this, parser](Lumo::XMLItem& item) {
        const std::string* targetName = FindXMLAttribute(&item, "target");
        if (targetName == nullptr)
            return;
        CSprite* target = LumoAnimation::FindSprite(mCamera.get(), *targetName);
        if (Lumo::ToLowerCase(item.mValue) == "shaderchain")
        {
            // Without its target the chain's shaders are met here, one by one.
            if (target == nullptr)
                return;
            auto chain = std::make_unique<CSpriteShaderChain>(target);
            ReadShaderChain(chain.get(), parser, &item);
            mChains.push_back(std::move(chain));
            return;
        }
        if (target == nullptr)
            return;
        // Any element other than a shader chain is a single shader and gets a chain of its own.
        CSpriteShader* shader = CreateShader(item.mValue);
        if (shader == nullptr)
            return;
        shader->ReadElement(&item);
        auto chain = std::make_unique<CSpriteShaderChain>(target);
        chain->AddShader(shader, true);
        mChains.push_back(std::move(chain));
    });
}

// Unknown element names are passed over; shaders join the chain in document order.
void CSpriteLayer::ReadShaderChain(CSpriteShaderChain* chain, Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (chain == nullptr || parser == nullptr || element == nullptr)
        return;
    ReadUntilEnd(parser, element, [chain](Lumo::XMLItem& item) {
        if (CSpriteShader* shader = CreateShader(item.mValue))
        {
            shader->ReadElement(&item);
            chain->AddShader(shader, true);
        }
    });
}

void CSpriteLayer::WriteHeaderComment(Lumo::XMLWriter* writer)
{
    writer->WriteComment("Generated automatically by the layer writer; edits may be overwritten.");
}

// Layout is written before Effects, which ReadEffects needs to resolve its targets. Chains without
// a target are left out.
void CSpriteLayer::WriteElement(Lumo::XMLWriter* writer, const std::string& id)
{
    WriteHeaderComment(writer);
    writer->StartElement("Layer");
    if (!id.empty())
        writer->WriteAttribute("id", id);
    // A camera at the origin writes no position and would read back centred on the screen.
    if (mCamera->GetPosition(false) == Lumo::FPoint(0, 0))
        writer->WriteAttribute("coordsystem", "Screen");
    writer->WriteComment("Layout is the Composition Tree.");
    writer->StartElement("Layout");
    writer->WriteComment("The Camera is the Root object.  Transforming the Camera affects the entire composition tree.");
    mCamera->WriteElement(writer);
    writer->StopElement();
    writer->WriteComment("Effects and shaders that reference the Layout tree.");
    writer->StartElement("Effects");
    for (const auto& chain : mChains)
    {
        if (chain->GetTarget() != nullptr)
            chain->WriteElement(writer);
    }
    writer->StopElement();
    writer->StopElement();
}

// If the file cannot be opened, nothing is written and no message is given.
void CSpriteLayer::SaveFile(const std::string& path)
{
    Lumo::XMLWriter writer;
    if (writer.OpenFile(path) && !writer.HasFailed())
        WriteElement(&writer, std::string());
}

CCustomDrawLayer::CCustomDrawLayer(CAnimationRepository* repository) : CSpriteLayer(repository) {}

CCustomDrawLayer::~CCustomDrawLayer() { mCallback.reset(); }

// The camera's tree is never drawn here; with no callback nothing is drawn at all.
void CCustomDrawLayer::Draw(Lumo::Graphics* g)
{
    if (mCallback)
        (*mCallback)(g);
}

// Unlike the base class, the camera and chains are left untouched.
void CCustomDrawLayer::LoadFile(const std::string&) {}

// The element's contents are read and discarded, so the parser resumes after its end tag.
void CCustomDrawLayer::ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (parser == nullptr || element == nullptr)
        return;
    ReadUntilEnd(parser, element, [](Lumo::XMLItem&) {});
}

void CCustomDrawLayer::SaveFile(const std::string&) {}

void CCustomDrawLayer::WriteElement(Lumo::XMLWriter* writer, const std::string& id)
{
    WriteHeaderComment(writer);
    writer->StartElement("CustomDrawLayer");
    if (!id.empty())
        writer->WriteAttribute("id", id);
    writer->StopElement();
}

// The layer keeps the functor, and the reset lets go of the one held before.
void CCustomDrawLayer::SetCallback(CustomDrawLayerCallbackFunctor* callback) { mCallback.reset(callback); }
} // namespace LumoAnimation
