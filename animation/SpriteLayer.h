#pragma once

#include "animation/SpriteShader.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class Graphics;
class XMLItem;
class XMLParser;
class XMLWriter;
} // namespace Lumo

namespace LumoAnimation
{
class CAnimationRepository;
class CSprite;

// One plane of a screen: a sprite tree under a camera sprite named "Camera" (moving the camera
// moves the whole tree), the shader chains that bend the meshes in it, and a reset shader that
// puts every mesh back before the chains run.
class CSpriteLayer
{
public:
    // The repository (not owned, may be null) supplies sprites by name while reading.
    explicit CSpriteLayer(CAnimationRepository* repository = nullptr);
    CSpriteLayer(const CSpriteLayer&) = delete;
    CSpriteLayer& operator=(const CSpriteLayer&) = delete;
    virtual ~CSpriteLayer();

    // The tree, then the reset shader, then every chain in order.
    virtual void Update(float elapsed);
    virtual void Draw(Lumo::Graphics* g);
    virtual CSprite* FindSprite(const std::string& name);
    virtual void FindAllSprites(const std::string& name, std::list<CSprite*>& list);
    virtual CSprite* GetCamera();
    virtual CSprite* GetRoot();
    // Discards the tree and every chain and makes the camera anew.
    virtual void ResetCamera();
    virtual void MoveCamera(float dx, float dy);
    virtual void SetCameraCenter(float x, float y);
    virtual void SetCameraScale(float scale);
    virtual void SetCameraClipRect(int x, int y, int width, int height);
    virtual void SetCameraMirrorX(bool mirror);
    virtual void SetCameraMirrorY(bool mirror);
    // The layer keeps the chains.
    virtual std::vector<CSpriteShaderChain*> GetShaderChains();
    // The layer takes the shader (and the callback); a null or unknown target means the camera.
    // The shader joins the first chain on that target, or a new one. Null for a null shader.
    virtual CSpriteShaderChain* AddShaderByName(CSpriteShader* shader, ShaderDoneCallback* callback,
                                                const std::string& targetName);
    virtual CSpriteShaderChain* AddShader(CSpriteShader* shader, ShaderDoneCallback* callback, CSprite* target);
    virtual CSpriteShaderChain* AddShaderByName(CSpriteShader* shader, const std::string& targetName);
    virtual CSpriteShaderChain* AddShader(CSpriteShader* shader, CSprite* target);
    // Every "Layer" element of the file, into a freshly reset layer.
    virtual void LoadFile(const std::string& path);
    virtual void ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void ReadLayout(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void ReadEffects(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void ReadShaderChain(CSpriteShaderChain* chain, Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual bool HasAttribute(Lumo::XMLItem* element, const std::string& name);
    virtual void SaveFile(const std::string& path);
    virtual void WriteElement(Lumo::XMLWriter* writer, const std::string& id);

protected:
    std::unique_ptr<CSprite> mCamera;
    std::vector<std::unique_ptr<CSpriteShaderChain>> mChains;
    CResetMeshShader mResetShader;
    CAnimationRepository* mRepository;

    void WriteHeaderComment(Lumo::XMLWriter* writer);

private:
    void MakeCamera();
    CSpriteShaderChain* ChainFor(CSprite* target);
};

// A screen's own drawing, called with the drawing context.
class CustomDrawLayerCallbackFunctor
{
public:
    virtual ~CustomDrawLayerCallbackFunctor() = default;
    virtual void operator()(Lumo::Graphics* g) = 0;
};

// Calls a drawing member of a screen; the screen hands it to its display, which owns it then.
template <typename Screen>
class MakeCustomDrawLayerCallback : public CustomDrawLayerCallbackFunctor
{
public:
    using DrawMember = void (Screen::*)(Lumo::Graphics*);
    MakeCustomDrawLayerCallback(Screen* screen, DrawMember member) : mScreen(screen), mMember(member) {}
    void operator()(Lumo::Graphics* g) override { (mScreen->*mMember)(g); }

private:
    Screen* mScreen;
    DrawMember mMember;
};

// A layer drawn by a screen's code in place of its tree; the tree and shaders still update.
class CCustomDrawLayer : public CSpriteLayer
{
public:
    explicit CCustomDrawLayer(CAnimationRepository* repository = nullptr);
    ~CCustomDrawLayer() override;

    void Draw(Lumo::Graphics* g) override;
    void LoadFile(const std::string& path) override;
    // The element has no content: everything up to its end tag is skipped.
    void ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element) override;
    void SaveFile(const std::string& path) override;
    void WriteElement(Lumo::XMLWriter* writer, const std::string& id) override;

    // The layer owns the functor; the one it replaces is deleted.
    virtual void SetCallback(CustomDrawLayerCallbackFunctor* callback);

private:
    std::unique_ptr<CustomDrawLayerCallbackFunctor> mCallback;
};
} // namespace LumoAnimation
