// The animation object's external forms: its room-file element, its Lua text and the Lua table
// constructor that reads that text back.
#include "animation/CAnimationObject.h"
#include "animation/CAnimationObjectLua.h"
#include "animation/SpriteMath.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"

#include <luabind/object.hpp>

#include <ostream>

namespace LumoAnimation
{
namespace
{
// These names both start the object's attributes and, when closing, end ReadXML's walk.
bool IsObjectElementName(const std::string& name) { return name == "CAnimationObject" || name == "Image" || name == "Item"; }
} // namespace

bool CAnimationObject::ReadXML(Lumo::XMLParser* parser, Lumo::XMLItem* item)
{
    // Fields are reset before the null check, so even a failed read leaves defaults rather than
    // old values.
    mRedShade = mGreenShade = mBlueShade = 255;
    mDecoration = false;
    SetSceneTime(0.0f);
    mKeyFrames.clear();
    if (parser == nullptr || item == nullptr)
        return false;
    // The item stream is walked flat: the first closing object name ends the element, whatever
    // it closes.
    Lumo::XMLItem next;
    // The first pass looks at the given item, later ones at the reusable next buffer.
    for (Lumo::XMLItem* current = item;; current = &next)
    {
        if (current->mType == Lumo::XMLItem::Start)
        {
            if (current->mValue == "CAnimationObject_KeyFrame")
            {
                CAnimationObjectState frame;
                // Frames read here are not handed to the tween; SyncTween, which ResolveImages
                // calls, does that.
                frame.ReadXML(parser, current);
                mKeyFrames.push_back(frame);
            }
            else if (IsObjectElementName(current->mValue))
            {
                // Shared state attributes are read first, then the object-only ones; a missing
                // attribute keeps its reset value, so no r_shade means 255.
                ReadKeyFrameAttributes(current);
                auto& attributes = current->mAttributes;
                if (HasAttribute(current, "path"))
                    mPath = attributes["path"];
                if (HasAttribute(current, "r_shade"))
                    mRedShade = ReadInteger(attributes["r_shade"]);
                if (HasAttribute(current, "g_shade"))
                    mGreenShade = ReadInteger(attributes["g_shade"]);
                if (HasAttribute(current, "b_shade"))
                    mBlueShade = ReadInteger(attributes["b_shade"]);
                if (HasAttribute(current, "name"))
                    mName = attributes["name"];
                if (HasAttribute(current, "decoration"))
                    mDecoration = Lumo::ToLowerCase(attributes["decoration"]) == "true";
            }
        }
        else if (current->mType == Lumo::XMLItem::End && IsObjectElementName(current->mValue))
        {
            break;
        }
        if (!parser->NextElement(&next))
            break;
    }
    // The walk also ends when the parser runs out of items; the result is the parser's failure
    // state.
    return !parser->HasFailed();
}

bool CAnimationObject::WriteXML(Lumo::XMLWriter* writer)
{
    if (writer == nullptr)
        return false;
    // Name, path and position are always written; other attributes only when they differ from
    // their defaults. The loop flag has no attribute here, unlike WriteLua.
    writer->StartElement("CAnimationObject");
    writer->WriteAttribute("name", mName);
    if (mDecoration)
        writer->WriteAttribute("decoration", "true");
    writer->WriteAttribute("path", mPath);
    if (mRotation != 0.0)
        writer->WriteAttributeFloat("rotation", NarrowToFloat(mRotation));
    if (mRotationCenter.mX != 0.0 || mRotationCenter.mY != 0.0)
        writer->WriteAttribute("rotation_center", FormatPoint(mRotationCenter.mX, mRotationCenter.mY));
    if (mAlpha != 255)
        writer->WriteAttributeInt("alpha", mAlpha);
    writer->WriteAttribute("position", FormatPoint(mPosition.mX, mPosition.mY));
    if (mShade != 255)
        writer->WriteAttributeInt("shade", mShade);
    if (mHighlight != 0)
        writer->WriteAttributeInt("highlight", mHighlight);
    if (mRedShade != 255)
        writer->WriteAttributeInt("r_shade", mRedShade);
    if (mGreenShade != 255)
        writer->WriteAttributeInt("g_shade", mGreenShade);
    if (mBlueShade != 255)
        writer->WriteAttributeInt("b_shade", mBlueShade);
    if (mScaleX != 1.0)
        writer->WriteAttributeFloat("scale_x", NarrowToFloat(mScaleX));
    if (mScaleY != 1.0)
        writer->WriteAttributeFloat("scale_y", NarrowToFloat(mScaleY));
    if (mMirrorX)
        writer->WriteAttribute("mirror_x", "true");
    if (mMirrorY)
        writer->WriteAttribute("mirror_y", "true");
    if (mAdditive)
        writer->WriteAttribute("additive", "true");
    if (!mVisible)
        writer->WriteAttribute("visible", "false");
    // Key frames are written nested inside the element, after its attributes.
    for (CAnimationObjectState& frame : mKeyFrames)
        frame.WriteXML(writer);
    return writer->StopElement();
}

void CAnimationObject::WriteLua(std::ostream& stream)
{
    if (!IsWritableStream(stream))
        return;
    const ClassicLocaleScope classic(stream);
    // The output is one table constructor, such as a CAnimationObject{ ... visible = true } entry
    // followed by each extra key frame after ",", a line break and its own text.
    stream << "\tCAnimationObject{ ";
    stream << "decoration = " << (mDecoration ? "true" : "false") << ", ";
    stream << "name = " << LuaQuote(mName) << ", ";
    stream << "path = " << LuaQuote(mPath) << ", ";
    stream << "position = " << LuaQuote(FormatPoint(mPosition.mX, mPosition.mY)) << ", ";
    if (mTween->GetLoop())
        stream << "loop = true, ";
    WriteLuaTurnAndColourPieces(stream);
    if (mRedShade != 255)
        stream << "r_shade = " << mRedShade << ", ";
    if (mGreenShade != 255)
        stream << "g_shade = " << mGreenShade << ", ";
    if (mBlueShade != 255)
        stream << "b_shade = " << mBlueShade << ", ";
    WriteLuaScaleFlagAndImagePieces(stream);
    stream << "visible = " << (mVisible ? "true" : "false");
    // The first key frame is the object's own look.
    for (size_t i = 1; i < mKeyFrames.size(); ++i)
    {
        stream << "," << std::endl;
        mKeyFrames[i].WriteLua(stream);
    }
    stream << " }";
}

// The state base reads the shared keys; two passes then read the object-only keys and the key
// frames.
CAnimationObject::CAnimationObject(const luabind::object& table)
    : CAnimationObjectState(table), LuaComposite(table), mTween(std::make_unique<CAnimationImageTween>(this))
{
    SetSceneTime(0.0f);
    bool loop = false;
    ForEachTablePair(table, [&](const std::string& key, const luabind::object& value) {
        switch (LuaValueType(value))
        {
        case LuaValue::String:
            // No image is resolved yet, so SetPosition only stores the point.
            if (key == "position")
                SetPosition(ParsePoint(LuaString(value)));
            else if (key == "decoration")
                mDecoration = LuaString(value) == "true";
            break;
        case LuaValue::Boolean:
            if (key == "decoration")
                mDecoration = LuaBoolean(value);
            else if (key == "loop")
                loop = LuaBoolean(value);
            break;
        case LuaValue::Number:
            if (key == "rotation")
                mRotation = LuaNumber(value);
            else if (key == "r_shade")
                mRedShade = SaturateToInt(LuaNumber(value));
            else if (key == "g_shade")
                mGreenShade = SaturateToInt(LuaNumber(value));
            else if (key == "b_shade")
                mBlueShade = SaturateToInt(LuaNumber(value));
            break;
        default:
            break;
        }
    });
    ForEachTablePair(table, [&](const std::string&, const luabind::object& value) {
        if (LuaValueType(value) != LuaValue::Userdata)
            return;
        CAnimationObjectState* frame = nullptr;
        try
        {
            frame = luabind::object_cast<CAnimationObjectState*>(value);
        }
        catch (const luabind::cast_failed&)
        {
            return; // userdata of another class, such as Particles
        }
        if (frame == nullptr)
            return;
        // The object's own look becomes frame 0 before the first KeyFrame value, matching
        // WriteLua, which skips frame 0; a table with no KeyFrame values leaves mKeyFrames empty.
        if (mKeyFrames.empty())
            mKeyFrames.push_back(static_cast<const CAnimationObjectState&>(*this));
        // Frames are kept in the order the table walk yields them, not sorted by time.
        mKeyFrames.push_back(*frame);
    });
    // The loop flag is set before SyncTween so the tween starts with it.
    mTween->SetLoop(loop);
    SyncTween();
    mFirstKeyTime = 0.0f;
}
} // namespace LumoAnimation
