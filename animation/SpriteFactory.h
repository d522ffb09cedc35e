#pragma once

#include <map>
#include <string>

namespace LumoAnimation
{
class CSprite;
class CSpriteShader;

// Makes one sprite class for its factory key (the XML element name of the class).
class CSpriteCreator
{
public:
    virtual CSprite* Create() = 0;
    virtual ~CSpriteCreator() = default;
};

template <typename T>
class CSpriteConcreteCreator : public CSpriteCreator
{
public:
    explicit CSpriteConcreteCreator(const char* key) : mKey(key) {}
    CSprite* Create() override { return new T(); }
    const char* GetKey() const { return mKey; }

private:
    const char* mKey;
};

class CSpriteShaderCreator
{
public:
    virtual CSpriteShader* Create() = 0;
    virtual ~CSpriteShaderCreator() = default;
};

template <typename T>
class CSpriteShaderConcreteCreator : public CSpriteShaderCreator
{
public:
    explicit CSpriteShaderConcreteCreator(const char* key) : mKey(key) {}
    CSpriteShader* Create() override { return new T(); }
    const char* GetKey() const { return mKey; }

private:
    const char* mKey;
};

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
