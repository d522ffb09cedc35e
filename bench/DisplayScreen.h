#pragma once

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"

#include <algorithm>
#include <cstdint>
#include <memory>

// The game's screen for the benches: a display image on a headless 32-bit display, opaque in
// theBackground, so that it draws in place.
struct DisplayScreen
{
    Lumo::LumoAppBase mApp;
    std::unique_ptr<Lumo::DDImage> mScreen;

    DisplayScreen(int theWidth, int theHeight, uint32_t theBackground)
    {
        mApp.mWidth = theWidth;
        mApp.mHeight = theHeight;
        mApp.mColorDepth = 32;
        mApp.mDDInterface = std::make_unique<Lumo::DDInterface>(&mApp);
        mApp.mDDInterface->SetDevice(std::make_unique<Lumo::HeadlessDisplayDevice>(Lumo::HeadlessDisplayParams()));
        mApp.mDDInterface->Init(nullptr, false);
        mScreen = std::make_unique<Lumo::DDImage>(mApp.mDDInterface.get());
        mScreen->Create(theWidth, theHeight);
        std::fill_n(mScreen->GetBits(), theWidth * theHeight, theBackground);
        mScreen->BitsChanged();
    }
    ~DisplayScreen()
    {
        mScreen.reset();
        mApp.mDDInterface.reset();
    }
};
