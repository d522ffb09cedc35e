// A key-frame animation of 100 targets in a tree of 200 sprites (10 groups of 19), key frames every
// half second moving, turning, fading and scaling every target: one Update of 10 ms. Beside it the
// same interpolation as key frames apply it on their own (each target looked up in the tree every
// time), and the floor: the same setters called on sprites already at hand.
#include "animation/Animation.h"
#include "framework/base/xml/XMLWriter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace LumoAnimation;

constexpr int Groups = 10;
constexpr int PerGroup = 19;
constexpr int Targets = 100;

// Every leaf but about one in ten of the 190 leaves is a target.
std::string TargetName(int i) { return "part_" + std::to_string(i * Groups * PerGroup / Targets); }

std::unique_ptr<CAnimation> MakeAnimation()
{
    auto* root = new CSprite;
    root->SetName("root");
    int n = 0;
    for (int g = 0; g < Groups; ++g)
    {
        auto* group = new CSprite;
        group->SetName("group_" + std::to_string(g));
        for (int i = 0; i < PerGroup; ++i)
        {
            auto* leaf = new CSprite;
            leaf->SetName("part_" + std::to_string(n++));
            group->AddChild(leaf, true);
        }
        root->AddChild(group, true);
    }
    CAnimationSequence sequence;
    sequence.SetName("Idle");
    for (int k = 0; k <= 4; ++k)
    {
        CAnimationKeyFrame keyFrame(0.5f * k);
        for (int t = 0; t < Targets; ++t)
        {
            CSpriteState state;
            state.mName = TargetName(t);
            state.mPosition = Lumo::FPoint(t * 3.0 + k * 10.0, k * 7.0);
            state.mRotation = 0.1 * k;
            state.mAlpha = 255 - k * 40;
            state.mScaleX = state.mScaleY = 1.0 + 0.1 * k;
            keyFrame.AddFrame(state);
        }
        if (k == 4)
            keyFrame.SetDirective("!loop");
        sequence.AddKeyFrame(keyFrame);
    }
    // Through the file reader's own path: a sequence table of one and the decorated tree.
    auto anim = std::make_unique<CAnimation>();
    anim->SetDecorated(root, true);
    const std::string path = "/tmp/lumo_keyframe_bench.xml";
    {
        Lumo::XMLWriter writer;
        writer.OpenFile(path);
        writer.StartElement("Animation");
        writer.StartElement("Sequences");
        sequence.WriteElement(&writer);
        writer.CloseFile();
    }
    anim->LoadFile(path);
    return anim;
}

void Update(benchmark::State& state)
{
    std::unique_ptr<CAnimation> anim = MakeAnimation();
    for (auto _ : state)
        anim->Update(1.0f);
}

void ApplyWithLookups(benchmark::State& state)
{
    std::unique_ptr<CAnimation> anim = MakeAnimation();
    CAnimationSequence sequence = anim->GetSequences().at("Idle");
    CAnimationKeyFrame from;
    CAnimationKeyFrame to;
    sequence.GetPreviousKeyFrame(from, 0.25f);
    sequence.GetNextKeyFrame(to, 0.25f);
    float f = 0.0f;
    for (auto _ : state)
    {
        from.Apply(anim->GetDecorated(), to, f);
        f = f < 0.99f ? f + 0.01f : 0.0f;
    }
}

void DirectSetters(benchmark::State& state)
{
    std::unique_ptr<CAnimation> anim = MakeAnimation();
    std::vector<CSprite*> sprites;
    for (int t = 0; t < Targets; ++t)
        sprites.push_back(FindSprite(anim->GetDecorated(), TargetName(t)));
    float f = 0.0f;
    for (auto _ : state)
    {
        for (CSprite* sprite : sprites)
        {
            sprite->SetRotationRadians(0.1f * f);
            sprite->SetAlpha(static_cast<int>(255 - 40 * f));
            sprite->SetScaleX(1.0f + 0.1f * f);
            sprite->SetScaleY(1.0f + 0.1f * f);
            sprite->SetShade(255);
            sprite->SetHighlight(0);
            sprite->SetRShade(255);
            sprite->SetGShade(255);
            sprite->SetBShade(255);
            sprite->SetAnimCel(0);
            sprite->SetPosition(10.0 * f, 7.0 * f, false);
        }
        f = f < 0.99f ? f + 0.01f : 0.0f;
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(Update)->Unit(benchmark::kMicrosecond);
BENCHMARK(ApplyWithLookups)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectSetters)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
