#include "animation/SpriteFactory.h"

#include "animation/Animation.h"
#include "animation/BoxDMeshDecorator.h"
#include "animation/DistortionMeshDecorator.h"
#include "animation/Sprite.h"
#include "animation/SpriteDecorator.h"
#include "animation/SpriteShader.h"
#include "animation/TextSprite.h"

namespace LumoAnimation
{
namespace
{
struct CreatorRegistries
{
    SpriteCreatorMap mSprites;
    ShaderCreatorMap mShaders;

    template <typename T>
    void Enter(TConcreteCreator<CSprite, T>& creator)
    {
        mSprites[creator.GetKey()] = &creator;
    }
    template <typename T>
    void Enter(TConcreteCreator<CSpriteShader, T>& creator)
    {
        mShaders[creator.GetKey()] = &creator;
    }
};

// Every creator, in the order of the key table; a later entry with the same key replaces an
// earlier one. The mesh classes and the box shader are also made under the element names they
// write, so that a saved layer reads back with its effects. A static library would drop creators
// that register themselves from files nothing else refers to, so the list lives here.
CreatorRegistries BuildRegistries()
{
    static CSpriteConcreteCreator<CAnimation> animation("Animation");
    static CSpriteConcreteCreator<CBoxDMeshDecorator> boxMesh("BoxDMeshDecorator");
    static CSpriteShaderConcreteCreator<CBoxDMeshShader> boxShader("BoxMeshShader");
    static CSpriteConcreteCreator<CDistortionMeshDecorator> mesh("DistortionMeshDecorator");
    static CSpriteShaderConcreteCreator<CResetMeshShader> resetMesh("ResetMesh");
    static CSpriteConcreteCreator<CSprite> sprite("Sprite");
    static CSpriteConcreteCreator<CSpriteDecorator> passThrough("PassThroughDecorator");
    static CSpriteConcreteCreator<CSpriteMarkDirtyDecorator> markDirty("MarkDirtyDecorator");
    static CSpriteConcreteCreator<CTextSprite> textSprite("TextSprite");
    static CSpriteShaderConcreteCreator<CUnderwaterDMeshShader> underwater("UnderwaterShader");
    static CSpriteShaderConcreteCreator<CWaterDMeshShader> water("WaterShader");
    static CSpriteConcreteCreator<CBoxDMeshDecorator> writtenBoxMesh("CBoxDMeshDecorator");
    static CSpriteShaderConcreteCreator<CBoxDMeshShader> writtenBoxShader("CBoxDMeshShader");
    static CSpriteConcreteCreator<CDistortionMeshDecorator> writtenMesh("CDistortionMeshDecorator");

    CreatorRegistries registries;
    registries.Enter(animation);
    registries.Enter(boxMesh);
    registries.Enter(boxShader);
    registries.Enter(mesh);
    registries.Enter(resetMesh);
    registries.Enter(sprite);
    registries.Enter(passThrough);
    registries.Enter(markDirty);
    registries.Enter(textSprite);
    registries.Enter(underwater);
    registries.Enter(water);
    registries.Enter(writtenBoxMesh);
    registries.Enter(writtenBoxShader);
    registries.Enter(writtenMesh);
    return registries;
}

const CreatorRegistries& Registries()
{
    static const CreatorRegistries registries = BuildRegistries();
    return registries;
}
} // namespace

const SpriteCreatorMap& SpriteCreatorRegistry() { return Registries().mSprites; }

const ShaderCreatorMap& ShaderCreatorRegistry() { return Registries().mShaders; }

CSprite* CreateSprite(const std::string& key)
{
    const SpriteCreatorMap& registry = SpriteCreatorRegistry();
    const auto found = registry.find(key);
    return found != registry.end() ? found->second->Create() : nullptr;
}

CSpriteShader* CreateShader(const std::string& key)
{
    const ShaderCreatorMap& registry = ShaderCreatorRegistry();
    const auto found = registry.find(key);
    return found != registry.end() ? found->second->Create() : nullptr;
}
} // namespace LumoAnimation
