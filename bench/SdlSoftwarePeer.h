#pragma once

#include "framework/graphics/MemoryImage.h"

#include <SDL.h>

#include <vector>

namespace BenchSupport
{
// The peer of a frame bench: SDL's software renderer drawing into a surface of the screen's size,
// with textures made from the same pixels the game draws. It owns what it made.
class SdlSoftwarePeer
{
public:
    SdlSoftwarePeer(int width, int height)
    {
        mTarget = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        mRenderer = mTarget ? SDL_CreateSoftwareRenderer(mTarget) : nullptr;
    }
    ~SdlSoftwarePeer()
    {
        for (SDL_Texture* texture : mTextures)
            SDL_DestroyTexture(texture);
        if (mRenderer)
            SDL_DestroyRenderer(mRenderer);
        if (mTarget)
            SDL_FreeSurface(mTarget);
    }
    SdlSoftwarePeer(const SdlSoftwarePeer&) = delete;
    SdlSoftwarePeer& operator=(const SdlSoftwarePeer&) = delete;

    SDL_Renderer* Renderer() const { return mRenderer; }
    void* Pixels() const { return mTarget ? mTarget->pixels : nullptr; }

    // A texture of the picture's pixels; null for a picture without them.
    SDL_Texture* Texture(const void* bits, int width, int height, SDL_BlendMode blend = SDL_BLENDMODE_BLEND)
    {
        if (!mRenderer || !bits || width <= 0 || height <= 0)
            return nullptr;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(bits), width, height, 32,
                                                                  width * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(mRenderer, surface) : nullptr;
        SDL_FreeSurface(surface);
        if (!texture)
            return nullptr;
        SDL_SetTextureBlendMode(texture, blend);
        mTextures.push_back(texture);
        return texture;
    }
    SDL_Texture* Texture(Lumo::MemoryImage* image, SDL_BlendMode blend = SDL_BLENDMODE_BLEND)
    {
        return image ? Texture(image->GetBits(), image->GetWidth(), image->GetHeight(), blend) : nullptr;
    }

private:
    SDL_Surface* mTarget = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    std::vector<SDL_Texture*> mTextures;
};
} // namespace BenchSupport
