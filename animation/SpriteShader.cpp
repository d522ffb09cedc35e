/*
 * Runs distortion effects on the meshes under a sprite. A chain keeps its shaders as entries
 * (pointer plus ownership flag) and a map of done callbacks keyed by shader; each chain update
 * gives every shader its Update and then its Apply on the chain's target, and retires the ones
 * that report done. The shaders reach meshes through the collect and find helpers for the
 * decorators under the target and rewrite their vertices. The underwater and water shaders add
 * offsets to vertices as they stand, so they rely on the reset shader having put the meshes back
 * earlier in the same update, as the layer does; both take their breakpoint grid from the screen
 * size once, at construction.
 */
#include "animation/SpriteShader.h"

#include "animation/BoxDMeshDecorator.h"
#include "animation/Sprite.h"
#include "animation/SpriteServices.h"
#include "animation/SpriteState.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "platform/CRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace LumoAnimation
{
namespace
{
constexpr float kPi = 3.1415927f;

// The element is left open so the caller can add its own attributes before stopping it; an empty
// name writes no target, as for shaders inside a "ShaderChain" element whose target sits on the
// chain.
void WriteShaderElement(Lumo::XMLWriter* writer, const char* name, const std::string& targetName)
{
    writer->StartElement(name);
    if (!targetName.empty())
        writer->WriteAttribute("target", targetName);
}

// "%f" into the field; text that is no number leaves it as it was.
void ReadFloatAttribute(Lumo::XMLItem* element, const char* name, float& field)
{
    // A missing attribute gives null and leaves the field as it was.
    const std::string* text = FindXMLAttribute(element, name);
    float value = 0.0f;
    if (text != nullptr && std::sscanf(text->c_str(), "%f", &value) == 1)
        field = value;
}
} // namespace

CSpriteShaderChain::CSpriteShaderChain(CSprite* target) : mTarget(target) {}

CSpriteShaderChain::~CSpriteShaderChain() { Clear(); }

void CSpriteShaderChain::Update(float elapsed)
{
    // The index is advanced only for a shader that stays; after an erase the next entry slides
    // into the same index.
    for (size_t i = 0; i < mEntries.size();)
    {
        CSpriteShader* shader = mEntries[i].mShader;
        shader->Update(elapsed);
        // A chain without a target still updates its shaders, so a timed shader can finish without
        // ever being applied.
        if (mTarget != nullptr)
            shader->Apply(mTarget);
        if (!shader->IsDone())
        {
            ++i;
            continue;
        }
        const auto callback = mCallbacks.find(shader);
        if (callback != mCallbacks.end())
        {
            // The callback leaves the map before it runs and is deleted when done goes out of
            // scope; the shader is deleted only after the call, so the callback runs while it
            // still exists.
            std::unique_ptr<ShaderDoneCallback> done = std::move(callback->second);
            mCallbacks.erase(callback);
            (*done)();
        }
        if (mEntries[i].mOwned)
            delete shader;
        mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CSpriteShaderChain::AddShader(CSpriteShader* shader, ShaderDoneCallback* callback, bool owned)
{
    // Taking the callback at once means every early return deletes it.
    std::unique_ptr<ShaderDoneCallback> held(callback);
    if (shader == nullptr)
        return;
    mEntries.push_back(Entry{shader, owned});
    // A shader added twice is entered twice, but only the first callback given for it is kept.
    if (held != nullptr && mCallbacks.count(shader) == 0)
        mCallbacks[shader] = std::move(held);
}

void CSpriteShaderChain::AddShader(CSpriteShader* shader, bool owned)
{
    if (shader != nullptr)
        mEntries.push_back(Entry{shader, owned});
}

CSpriteShader* CSpriteShaderChain::RemoveShader(CSpriteShader* shader)
{
    // Only the first entry is unlinked; its ownership flag is dropped, so the chain never deletes
    // this shader later.
    const auto found =
        std::find_if(mEntries.begin(), mEntries.end(), [shader](const Entry& e) { return e.mShader == shader; });
    if (found == mEntries.end())
        return nullptr;
    mEntries.erase(found);
    return shader;
}

void CSpriteShaderChain::Clear()
{
    // Callbacks are left in the map; the destructor deletes any still pending when the map goes.
    for (const Entry& entry : mEntries)
    {
        if (entry.mOwned)
            delete entry.mShader;
    }
    mEntries.clear();
}

CSprite* CSpriteShaderChain::GetTarget() { return mTarget; }
void CSpriteShaderChain::SetTarget(CSprite* target) { mTarget = target; }
int CSpriteShaderChain::GetShaderCount() { return static_cast<int>(mEntries.size()); }

void CSpriteShaderChain::WriteElement(Lumo::XMLWriter* writer)
{
    // A chain without a target or without shaders writes nothing at all.
    if (mTarget == nullptr || mEntries.empty())
        return;
    const std::string name = mTarget->GetName();
    // A single shader carries the target itself, so no "ShaderChain" wrapper is written.
    if (mEntries.size() == 1)
    {
        mEntries.front().mShader->WriteElement(writer, name);
        return;
    }
    writer->StartElement("ShaderChain");
    writer->WriteAttribute("target", name);
    for (const Entry& entry : mEntries)
        entry.mShader->WriteElement(writer, std::string());
    writer->StopElement();
}

void CResetMeshShader::Apply(CSprite* target)
{
    if (target == nullptr)
        return;
    std::vector<CDistortionMeshDecorator*> meshes;
    try
    {
        CollectMeshDecorators(target, meshes);
    }
    catch (const std::exception&)
    {
        // A tree that cannot be walked keeps what was collected.
    }
    for (CDistortionMeshDecorator* mesh : meshes)
        mesh->ResetMesh();
}

void CResetMeshShader::WriteElement(Lumo::XMLWriter* writer, const std::string& targetName)
{
    WriteShaderElement(writer, "ResetMesh", targetName);
    writer->StopElement();
}

void CBoxDMeshShader::Apply(CSprite* target)
{
    std::vector<CBoxDMeshDecorator*> boxes;
    // With no box meshes nothing moves, so a shader set to finish is done on its first apply.
    CollectBoxMeshDecorators(target, boxes);
    bool moved = false;
    for (CBoxDMeshDecorator* box : boxes)
    {
        const float w = box->GetStretchWidth();
        const float h = box->GetStretchHeight();
        // A negative target adds nothing to the distance, so the other side moves at the full
        // speed.
        const float dx = mTargetWidth >= 0.0f ? mTargetWidth - w : 0.0f;
        const float dy = mTargetHeight >= 0.0f ? mTargetHeight - h : 0.0f;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Strictly greater: with target width 100, height -1, width 90 and speed 4, the steps are
        // 94 and 98, then the distance 2 is below 4 and the width snaps to 100 without counting as
        // moved.
        if (mSpeed > distance)
        {
            if (mTargetWidth >= 0.0f)
                box->SetStretchWidth(mTargetWidth);
            if (mTargetHeight >= 0.0f)
                box->SetStretchHeight(mTargetHeight);
            continue;
        }
        // A zero distance with zero speed gives no direction instead of dividing by zero.
        const float nx = distance > 0.0f ? dx / distance : 0.0f;
        const float ny = distance > 0.0f ? dy / distance : 0.0f;
        if (mTargetWidth >= 0.0f)
            box->SetStretchWidth(w + mSpeed * nx);
        if (mTargetHeight >= 0.0f)
            box->SetStretchHeight(h + mSpeed * ny);
        moved = true;
    }
    // Done only once a whole apply moved no box, and only if a setter asked to finish.
    if (!moved && mFinish)
        mDone = true;
}

float CBoxDMeshShader::GetCurrentWidth(CSprite* sprite)
{
    CBoxDMeshDecorator* box = FindBoxMeshDecorator(sprite);
    // With no box mesh the target itself is reported.
    return box != nullptr ? box->GetStretchWidth() : mTargetWidth;
}

float CBoxDMeshShader::GetCurrentHeight(CSprite* sprite)
{
    CBoxDMeshDecorator* box = FindBoxMeshDecorator(sprite);
    return box != nullptr ? box->GetStretchHeight() : mTargetHeight;
}

void CBoxDMeshShader::SetTargetWidth(float width, float speed, bool finish)
{
    // Clamped to zero, so a target set here always moves that side; only the default of -1 or a
    // negative value read from a file leaves it alone.
    mTargetWidth = width < 0.0f ? 0.0f : width;
    mSpeed = speed;
    mFinish = finish;
}

void CBoxDMeshShader::SetTargetHeight(float height, float speed, bool finish)
{
    mTargetHeight = height < 0.0f ? 0.0f : height;
    mSpeed = speed;
    mFinish = finish;
}

void CBoxDMeshShader::ReadElement(Lumo::XMLItem* element)
{
    if (element == nullptr)
        return;
    ReadFloatAttribute(element, "target_width", mTargetWidth);
    ReadFloatAttribute(element, "target_height", mTargetHeight);
    ReadFloatAttribute(element, "speed", mSpeed);
}

void CBoxDMeshShader::WriteElement(Lumo::XMLWriter* writer, const std::string& targetName)
{
    WriteShaderElement(writer, "CBoxDMeshShader", targetName);
    // Zero values are left out and so read back as the defaults.
    if (mTargetWidth != 0.0f)
        writer->WriteAttributeFloat("target_width", mTargetWidth);
    if (mTargetHeight != 0.0f)
        writer->WriteAttributeFloat("target_height", mTargetHeight);
    if (mSpeed != 0.0f)
        writer->WriteAttributeFloat("speed", mSpeed);
    writer->StopElement();
}

CUnderwaterDMeshShader::CUnderwaterDMeshShader(bool firstOnly, int count) : mFirstOnly(firstOnly)
{
    // count + 1 breakpoints span the screen edge to edge: count 16 on a 1024 wide screen gives
    // columns 0, 64, ..., 1024.
    count = std::max(1, count);
    const size_t n = static_cast<size_t>(count) + 1;
    const ScreenSize screen = GetScreenSize();
    const float columnStep = static_cast<float>(screen.mWidth) / static_cast<float>(count);
    const float rowStep = static_cast<float>(screen.mHeight) / static_cast<float>(count);
    mPhases.resize(n);
    mColumns.resize(n);
    mRows.resize(n);
    for (size_t k = 0; k < n; ++k)
    {
        const int r = Platform::CRand();
        // With r = 0 and k = 0 the phase is -50.
        mPhases[k] = static_cast<float>(r) / 32767.0f * 100.0f + static_cast<float>(k) - 50.0f;
        mColumns[k] = static_cast<float>(k) * columnStep;
        mRows[k] = static_cast<float>(k) * rowStep;
    }
}

CUnderwaterDMeshShader::Bracket CUnderwaterDMeshShader::FindBracket(const std::vector<float>& breakpoints, float at)
{
    Bracket bracket{0, 0, 0.5f};
    const int n = static_cast<int>(breakpoints.size());
    // Both bounds are strict, so a coordinate exactly on a breakpoint or outside the grid keeps
    // lower == upper == 0 and weight 0.5, which blends one value with itself.
    for (int k = 0; k + 1 < n; ++k)
    {
        if (breakpoints[static_cast<size_t>(k)] < at && at < breakpoints[static_cast<size_t>(k) + 1])
        {
            bracket.mLower = k;
            bracket.mUpper = k + 1;
        }
    }
    if (bracket.mLower != bracket.mUpper)
    {
        const float low = breakpoints[static_cast<size_t>(bracket.mLower)];
        const float high = breakpoints[static_cast<size_t>(bracket.mUpper)];
        // Columns of 64: x = 100 falls between 64 and 128, giving lower 1, upper 2 and weight (100
        // - 64) / 64 = 0.5625.
        bracket.mWeight = (at - low) / (high - low);
    }
    return bracket;
}

CUnderwaterDMeshShader::Bracket CUnderwaterDMeshShader::FindColumn(float x) { return FindBracket(mColumns, x); }

CUnderwaterDMeshShader::Bracket CUnderwaterDMeshShader::FindRow(float y) { return FindBracket(mRows, y); }

// The clock counts raw ticks; Apply divides it by 100, which makes seconds of the 10 ms ticks.
void CUnderwaterDMeshShader::Update(float elapsed) { mClock += elapsed; }

template <typename Visit>
void CUnderwaterDMeshShader::ForEachMesh(CSprite* target, Visit visit)
{
    std::vector<CDistortionMeshDecorator*> meshes;
    CollectMeshDecorators(target, meshes);
    for (CDistortionMeshDecorator* mesh : meshes)
    {
        visit(mesh);
        if (mFirstOnly)
            break;
    }
}

void CUnderwaterDMeshShader::Apply(CSprite* target)
{
    // The row term runs from -2π at the top breakpoint to 2π at the bottom one, so the wave turns
    // over twice down the screen.
    const float rowSpan = static_cast<float>(mRows.size() - 1);
    const float seconds = mClock / 100.0f;
    auto angle = [&](int c, int r) {
        return mPhases[static_cast<size_t>(c)] + seconds + (static_cast<float>(r) / rowSpan - 0.5f) * 4.0f * kPi;
    };
    ForEachMesh(target, [&](CDistortionMeshDecorator* mesh) {
        const int count = mesh->GetVertexCount();
        for (int j = 0; j < count; ++j)
        {
            const Lumo::TriangleVertex v = mesh->GetVertex(j);
            const Bracket col = FindColumn(v.mX);
            const Bracket row = FindRow(v.mY);
            const float fx = col.mWeight;
            const float fy = row.mWeight;
            const float top = (1.0f - fx) * std::sin(angle(col.mLower, row.mLower)) +
                              fx * std::sin(angle(col.mUpper, row.mLower));
            const float bottom = (1.0f - fx) * std::sin(angle(col.mLower, row.mUpper)) +
                                 fx * std::sin(angle(col.mUpper, row.mUpper));
            // The four corner sines are blended bilinearly, so the sideways shift never exceeds
            // 1.5 pixels either way; only x changes.
            const float d = 1.5f * ((1.0f - fy) * top + fy * bottom);
            mesh->SetVertex(j, v.mX + d, v.mY, v.mU, v.mV, v.mColor);
        }
    });
}

void CUnderwaterDMeshShader::WriteElement(Lumo::XMLWriter* writer, const std::string& targetName)
{
    WriteShaderElement(writer, "UnderwaterShader", targetName);
    writer->StopElement();
}

void CWaterDMeshShader::Update(float elapsed)
{
    mClock += mSpeed * elapsed;
    CUnderwaterDMeshShader::Update(elapsed);
}

void CWaterDMeshShader::Apply(CSprite* target)
{
    const float rowCount = static_cast<float>(mRows.size());
    const float seconds = mClock / 100.0f;
    ForEachMesh(target, [&](CDistortionMeshDecorator* mesh) {
        const int cols = mesh->GetBuiltCols();
        const int count = mesh->GetVertexCount();
        // At least two built columns are needed, since the column fraction divides by cols - 1.
        if (cols < 2)
            return;
        for (int j = 0; j < count; ++j)
        {
            const Lumo::TriangleVertex v = mesh->GetVertex(j);
            // j % cols is taken as the vertex's column in the built grid, spread from -2π to 2π
            // across it.
            const float b = (static_cast<float>(j % cols) / static_cast<float>(cols - 1) - 0.5f) * 4.0f * kPi;
            const Bracket row = FindRow(v.mY);
            const float r0 = static_cast<float>(row.mLower);
            const float r1 = static_cast<float>(row.mUpper);
            // Each row's amplitude is r * r / rowCount / 2, zero at row 0 and growing towards the
            // bottom: with 17 breakpoints, row 16 gives about 7.5 pixels; the two rows are blended
            // by the bracket weight and only y changes.
            const float lift =
                std::sin(mPhases[static_cast<size_t>(row.mLower)] + seconds + b) * r0 * (r0 / rowCount) * 0.5f *
                    (1.0f - row.mWeight) +
                std::sin(mPhases[static_cast<size_t>(row.mUpper)] + seconds + b) * r1 * (r1 / rowCount) * 0.5f *
                    row.mWeight;
            mesh->SetVertex(j, v.mX, v.mY + lift, v.mU, v.mV, v.mColor);
        }
    });
}

void CWaterDMeshShader::WriteElement(Lumo::XMLWriter* writer, const std::string& targetName)
{
    WriteShaderElement(writer, "WaterShader", targetName);
    writer->StopElement();
}
} // namespace LumoAnimation
