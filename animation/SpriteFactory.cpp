#include "animation/SpriteFactory.h"

#include "animation/Animation.h"
#include "animation/Sprite.h"
#include "animation/SpriteDecorator.h"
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
// earlier one. The classes of the mesh and shader keys join this list where their key stands in
// the table ("BoxDMeshDecorator", "BoxMeshShader", "DistortionMeshDecorator" and "ResetMesh"
// before "Sprite"; "UnderwaterShader" and "WaterShader" last). A static library would drop creators that register themselves from files nothing else
// refers to, so the list lives here.
CreatorRegistries BuildRegistries()
{
    static CSpriteConcreteCreator<CAnimation> animation("Animation");
    static CSpriteConcreteCreator<CSprite> sprite("Sprite");
    static CSpriteConcreteCreator<CSpriteDecorator> passThrough("PassThroughDecorator");
    static CSpriteConcreteCreator<CSpriteMarkDirtyDecorator> markDirty("MarkDirtyDecorator");
    static CSpriteConcreteCreator<CTextSprite> textSprite("TextSprite");

    CreatorRegistries registries;
    registries.Enter(animation);
    registries.Enter(sprite);
    registries.Enter(passThrough);
    registries.Enter(markDirty);
    registries.Enter(textSprite);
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
