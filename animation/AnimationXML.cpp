// The "Animation" element: sequences of key frames, the play list, the chains and the decorated
// sprite, read and written.
#include "animation/Animation.h"
#include "animation/SpriteFactory.h"
#include "animation/SpriteMath.h"
#include "animation/SpriteServices.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"

#include <cstdio>
#include <set>
#include <utility>

namespace LumoAnimation
{
namespace
{
// The attribute name is matched exactly, case included; the value comes back as a copy, or as
// fallback (empty by default) when the attribute is absent.
std::string XmlAttributeOr(const Lumo::XMLItem& item, const char* name, const std::string& fallback = std::string())
{
    const auto found = item.mAttributes.find(name);
    return found != item.mAttributes.end() ? found->second : fallback;
}

// Only the item's name is lowered, so loweredName must already be lower case: a "keyframe"
// argument matches "KeyFrame", but a "KeyFrame" argument never matches.
bool IsStart(const Lumo::XMLItem& item, const char* loweredName)
{
    return item.mType == Lumo::XMLItem::Start && Lumo::ToLowerCase(item.mValue) == loweredName;
}

// Unlike IsStart, this compares case exactly, so an end tag whose case differs from the name taken
// from its start tag is never seen as closing it.
bool IsEndOf(const Lumo::XMLItem& item, const std::string& name)
{
    return item.mType == Lumo::XMLItem::End && item.mValue == name;
}

// The text of the item after a "Script" or "Directive" start tag; nothing read is put back.
bool ReadText(Lumo::XMLParser* parser, std::string& text)
{
    Lumo::XMLItem item;
    if (!parser->NextElement(&item) || item.mType != Lumo::XMLItem::Text)
        return false;
    text = Lumo::XMLDecodeEntities(item.mValue);
    return true;
}

// An element holding the text, entities encoded; nothing for empty text.
void WriteTextElement(Lumo::XMLWriter* writer, const char* name, const std::string& text)
{
    if (text.empty())
        return;
    writer->StartElement(name);
    writer->WriteElementText(Lumo::XMLEncodeEntities(text));
}

const char* BoolText(bool value) { return value ? "true" : "false"; }

// The animation files being read on this thread: a "src" leading back to one is not followed.
thread_local std::set<std::string> tFilesReading;

// Marks a file as being read for as long as the scope lives. mEntered is true only when this
// scope's insert added the key, so a nested scope for the same key neither goes on nor erases the
// outer scope's entry when it ends. Paths that FileReadingKey maps to one key count as one file.
struct FileReadingScope
{
    std::string mKey;
    bool mEntered;
    explicit FileReadingScope(const std::string& path)
        : mKey(FileReadingKey(path)), mEntered(tFilesReading.insert(mKey).second)
    {
    }
    ~FileReadingScope()
    {
        if (mEntered)
            tFilesReading.erase(mKey);
    }
};
} // namespace

void CAnimation::LoadFile(const std::string& path)
{
    // The scope must outlive the whole parse, because a "src" attribute inside the file can call
    // LoadFile again on this thread.
    FileReadingScope scope(path);
    if (!scope.mEntered)
    {
        std::fprintf(stderr, "Animation file %s is already being read; its \"src\" is not followed again\n",
                     path.c_str());
        return;
    }
    Lumo::XMLParser parser;
    if (!parser.OpenFile(path) || parser.HasFailed())
        return;
    Lumo::XMLItem item;
    // Only the first start tag named "animation", in any case, is read: earlier items are skipped,
    // and the loop stops after it.
    while (parser.NextElement(&item))
    {
        if (IsStart(item, "animation"))
        {
            ReadAttributes(&parser, &item);
            break;
        }
    }
    // A parse error inside ReadAttributes also ends that loop, so this one check after it reports
    // the error; whatever was read up to that point stays applied.
    if (parser.HasFailed())
        std::fprintf(stderr, "Animation file %s: %s at line %d; kept what came before\n", path.c_str(),
                     parser.GetErrorText().c_str(), parser.GetLineNumber());
}

void CAnimation::ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (element == nullptr)
        return;
    // The element's name and attributes are copied: reading the src file reuses no item, but the
    // caller's item is the one this loop reads into.
    const std::string elementName = element->mValue;
    const auto id = element->mAttributes.find("id");
    if (id != element->mAttributes.end())
        mName = id->second;
    // Any src, even an empty one, is loaded before the element's own children. Inline sequences,
    // chains and a sprite are read afterwards and replace file ones with the same id, while
    // play-list names are appended after the file's.
    const std::string src = XmlAttributeOr(*element, "src");
    if (element->mAttributes.count("src") != 0)
        LoadFile(src);
    if (parser == nullptr)
        return;

    Lumo::XMLItem item;
    // Every item passes through this loop, so the children of a start tag that is neither a known
    // section nor a sprite class are handled here as if they were direct children.
    while (parser->NextElement(&item))
    {
        if (item.mType == Lumo::XMLItem::Start)
        {
            const std::string lowered = Lumo::ToLowerCase(item.mValue);
            if (lowered == "sequences")
                ReadSequences(parser, &item);
            else if (lowered == "playlist")
                ReadPlayList(parser, &item);
            else if (lowered == "sequencechains")
                ReadSequenceChains(parser, &item);
            else if (CSprite* sprite = CreateSprite(item.mValue))
            {
                // A later sprite element takes the place of an earlier one, which goes.
                if (mDecorated != nullptr && mOwned)
                    DeleteViaVirtualDestructor(mDecorated);
                // The pointer is cleared after the delete, and also when an unowned sprite is just
                // dropped, so mDecorated never keeps a freed or stale sprite while the new one is
                // set.
                mDecorated = nullptr;
                SetDecorated(sprite, true);
                sprite->ReadAttributes(parser, &item);
                Invalidate();
            }
        }
        else if (IsEndOf(item, elementName))
        {
            // Indexing and the animation update run only on reaching the exact-case end tag; if
            // the parser fails or runs out first, the loop ends and neither of them runs.
            IndexSprites(mDecorated);
            UpdateAnimation();
            return;
        }
    }
}

void CAnimation::ReadSequences(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (parser == nullptr || element == nullptr)
        return;
    // Each "sequence" child, in any case, is stored under its id: a repeated id replaces the
    // earlier sequence, and one without an id goes under the empty key.
    ReadChildElements(parser, element->mValue, [this, parser](Lumo::XMLItem& item) {
        if (!IsStart(item, "sequence"))
            return;
        const std::string id = XmlAttributeOr(item, "id");
        CAnimationSequence sequence;
        sequence.ReadElement(parser, &item);
        mSequences[id] = std::move(sequence);
    });
}

void CAnimation::ReadPlayList(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (parser == nullptr || element == nullptr)
        return;
    ReadChildElements(parser, element->mValue, [this, parser](Lumo::XMLItem& item) {
        if (!IsStart(item, "sequence"))
            return;
        // The name comes from the id attribute, or else from the text item right after the start
        // tag, taken raw without entity decoding; an empty name is dropped, and repeated names are
        // kept in order.
        std::string name;
        if (item.mAttributes.count("id") != 0)
            name = item.mAttributes["id"];
        else
        {
            Lumo::XMLItem text;
            if (parser->NextElement(&text) && text.mType == Lumo::XMLItem::Text)
                name = text.mValue;
        }
        if (!name.empty())
            mPlayList.push_back(name);
    });
}

// A chain runs to the next item named "Chain" in any case: its end tag or the next chain's start.
void CAnimation::ReadSequenceChains(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (parser == nullptr || element == nullptr)
        return;
    const std::string elementName = element->mValue;
    const std::string loweredName = Lumo::ToLowerCase(elementName);
    Lumo::XMLItem item;
    while (parser->NextElement(&item))
    {
        if (IsEndOf(item, elementName))
            return;
        if (!IsStart(item, "chain"))
            continue;
        // Looking the chain up by id and clearing it makes a repeated id replace the earlier chain
        // instead of extending it; a chain without an id lives under the empty key.
        std::vector<std::string>& chain = mChains[XmlAttributeOr(item, "id")];
        chain.clear();
        while (parser->NextElement(&item))
        {
            const std::string lowered = Lumo::ToLowerCase(item.mValue);
            if (lowered == "chain")
                break;
            if (item.mType == Lumo::XMLItem::Start && item.mAttributes.count("id") != 0)
                chain.push_back(item.mAttributes["id"]);
            else if (item.mType == Lumo::XMLItem::Text)
                chain.push_back(item.mValue);
            else if (item.mType == Lumo::XMLItem::End && lowered == loweredName)
                return;
        }
    }
}

void CAnimation::WriteElement(Lumo::XMLWriter* writer)
{
    if (writer == nullptr)
        return;
    writer->StartElement("Animation");
    writer->WriteAttribute("id", mName);
    if (!mSequences.empty())
    {
        writer->StartElement("Sequences");
        for (auto& entry : mSequences)
            entry.second.WriteElement(writer);
        writer->StopElement();
    }
    if (mDecorated != nullptr)
        mDecorated->WriteElement(writer);
    writer->StopElement();
}

// Every key frame starts as a copy of the one before: key frames are cumulative.
void CAnimationSequence::ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (element == nullptr)
        return;
    const auto id = element->mAttributes.find("id");
    if (id != element->mAttributes.end())
        mName = id->second;
    if (parser == nullptr)
        return;
    ReadChildElements(parser, element->mValue, [this, parser](Lumo::XMLItem& item) {
        if (!IsStart(item, "keyframe"))
            return;
        // Only the records and the time carry over, because ReadElement clears the sound,
        // directive and script. Example: a first key frame at time 0.5 has "arm" and "leg" frames,
        // and the next has only an "arm" frame and no time. That second key frame starts with both
        // records and time 0.5, and only the arm record reads new attributes.
        CAnimationKeyFrame keyFrame = mKeyFrames.empty() ? CAnimationKeyFrame(0.0f) : mKeyFrames.back();
        keyFrame.ReadElement(parser, &item);
        mKeyFrames.push_back(std::move(keyFrame));
    });
}

void CAnimationSequence::WriteElement(Lumo::XMLWriter* writer)
{
    if (writer == nullptr)
        return;
    writer->StartElement("Sequence");
    if (!mName.empty())
        writer->WriteAttribute("id", mName);
    for (CAnimationKeyFrame& keyFrame : mKeyFrames)
        keyFrame.WriteElement(writer);
    writer->StopElement();
}

void CAnimationKeyFrame::ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    // The copied records and time are kept; the text fields are cleared, so each key frame holds
    // only its own sound, directive and script.
    mSound.clear();
    mDirective.clear();
    mScript.clear();
    // The records may change in place below, which a size check would not see.
    mTargetIndex.clear();
    if (element == nullptr)
        return;
    const auto time = element->mAttributes.find("time");
    // sscanf leaves mTime untouched when the text is not a number, so the time copied from the
    // previous key frame stays.
    if (time != element->mAttributes.end())
        std::sscanf(time->second.c_str(), "%f", &mTime);
    if (parser == nullptr)
        return;
    ReadChildElements(parser, element->mValue, [this, parser](Lumo::XMLItem& item) {
        // Child names are matched in any case and without checking the item type; a Sound child
        // counts only when it has an id attribute.
        const std::string lowered = Lumo::ToLowerCase(item.mValue);
        if (lowered == "frame")
            ReadFrame(parser, item);
        else if (lowered == "script")
            ReadText(parser, mScript);
        else if (lowered == "directive")
            ReadText(parser, mDirective);
        else if (lowered == "sound" && item.mAttributes.count("id") != 0)
            mSound = item.mAttributes["id"];
    });
}

// Every record of the target, in any case, reads the element; a target of none gets a new record.
void CAnimationKeyFrame::ReadFrame(Lumo::XMLParser* parser, Lumo::XMLItem& item)
{
    const std::string target = XmlAttributeOr(item, "target");
    const std::string loweredTarget = Lumo::ToLowerCase(target);
    bool matched = false;
    for (CSpriteState& frame : mFrames)
    {
        if (Lumo::ToLowerCase(frame.mName) == loweredTarget)
        {
            // The qualified call uses CSpriteState's own ReadAttributes without virtual dispatch;
            // since targets are matched ignoring case, records "Arm" and "arm" both read the
            // element.
            frame.CSpriteState::ReadAttributes(parser, &item);
            matched = true;
        }
    }
    if (matched)
        return;
    CSpriteState frame;
    frame.ReadAttributes(parser, &item);
    // The target is set after reading, so it names the record whatever reading put in mName; a
    // missing target gives an empty name, which later matches only records with empty names.
    frame.mName = target;
    AddFrame(frame);
}

// Every attribute of every record, defaults included, so that a key frame reads back whole.
void CAnimationKeyFrame::WriteElement(Lumo::XMLWriter* writer)
{
    if (writer == nullptr)
        return;
    writer->StartElement("KeyFrame");
    writer->WriteAttributeFloat("time", mTime);
    WriteTextElement(writer, "Directive", mDirective);
    WriteTextElement(writer, "Script", mScript);
    if (!mSound.empty())
    {
        writer->StartElement("Sound");
        writer->WriteAttribute("id", mSound);
        writer->StopElement();
    }
    // Records are written from mFrames in their stored order; mTargetIndex is not consulted.
    for (CSpriteState& frame : mFrames)
    {
        writer->StartElement("Frame");
        writer->WriteAttribute("target", frame.mName);
        // Double fields are narrowed to float for the file, so values finer than float precision
        // read back rounded.
        writer->WriteAttributeFloat("rotation", NarrowToFloat(frame.mRotation));
        writer->WriteAttribute("rotation_center", frame.FormatPoint(frame.mRotationCenter.mX, frame.mRotationCenter.mY));
        writer->WriteAttributeInt("alpha", frame.mAlpha);
        writer->WriteAttribute("position", frame.FormatPoint(frame.mPosition.mX, frame.mPosition.mY));
        writer->WriteAttributeInt("shade", frame.mShade);
        writer->WriteAttributeInt("highlight", frame.mHighlight);
        writer->WriteAttributeInt("r_shade", frame.mRShade);
        writer->WriteAttributeInt("g_shade", frame.mGShade);
        writer->WriteAttributeInt("b_shade", frame.mBShade);
        writer->WriteAttributeInt("anim_cel", frame.mAnimCel);
        writer->WriteAttributeFloat("scale_x", NarrowToFloat(frame.mScaleX));
        writer->WriteAttributeFloat("scale_y", NarrowToFloat(frame.mScaleY));
        writer->WriteAttribute("mirror_x", BoolText(frame.mMirrorX));
        writer->WriteAttribute("mirror_y", BoolText(frame.mMirrorY));
        writer->WriteAttribute("additive", BoolText(frame.mAdditive));
        writer->WriteAttribute("visible", BoolText(frame.mVisible));
        writer->StopElement();
    }
    writer->StopElement();
}
} // namespace LumoAnimation
