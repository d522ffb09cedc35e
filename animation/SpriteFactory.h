#pragma once

#include <map>
#include <string>

namespace LumoAnimation
{
class CSprite;
class CSpriteShader;

// Makes one class of a registry's products (sprites or shaders) for its factory key, the XML
// element name of the class.
template <typename Product>
class TCreator
{
public:
    virtual Product* Create() = 0;
    virtual ~TCreator() = default;
};

template <typename Product, typename T>
class TConcreteCreator : public TCreator<Product>
{
public:
    explicit TConcreteCreator(const char* key) : mKey(key) {}
    Product* Create() override { return new T(); }
    const char* GetKey() const { return mKey; }

private:
    const char* mKey;
};

using CSpriteCreator = TCreator<CSprite>;
template <typename T>
using CSpriteConcreteCreator = TConcreteCreator<CSprite, T>;
using CSpriteShaderCreator = TCreator<CSpriteShader>;
template <typename T>
using CSpriteShaderConcreteCreator = TConcreteCreator<CSpriteShader, T>;

// Keys compare exactly. Both registries are filled from one list on first use and only read
// afterwards, so layouts may be read on loading threads without a lock.
using SpriteCreatorMap = std::map<std::string, CSpriteCreator*>;
using ShaderCreatorMap = std::map<std::string, CSpriteShaderCreator*>;
const SpriteCreatorMap& SpriteCreatorRegistry();
const ShaderCreatorMap& ShaderCreatorRegistry();

// A new object of the key's class, owned by the caller; null for a key that is not registered.
CSprite* CreateSprite(const std::string& key);
CSpriteShader* CreateShader(const std::string& key);
} // namespace LumoAnimation
