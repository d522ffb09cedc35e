// Writes a particle file from a text description, one setting per line, chunks in the order
// their lines come:
//
//   makepsi DESCRIPTION PSI
//
//   rate 30                      life 0.5 1.5           direction 0       spread 0.6
//   lifetime -1                  speed 1 2              gravity 0 0       radial 0 0
//   tangential 0 0               size 1 0.2 0.5         spin 0 3 0        align 0
//   color_start 1 1 1 1          color_end 1 0.5 0 0    variation 0.1 0   (colour, alpha)
//   additive 1                   position 100 200       image ./images/spark.png
//   clip 0,0 100,0 100,100       path 0,0 50,50 100,0   path_timing 2 1   (seconds, mode)
//
// Lines starting with '#' and blank lines are ignored.

#include "animation/ParticleFile.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using LumoAnimation::ParticleParams;

// Reads one number per field, in order, from the rest of the line and stops at the first that
// fails. Fields read before the failure keep their new values, so "size 1 0.2" sets start and end
// but returns false. Tokens after the last field are ignored.
bool ReadFloats(std::istringstream& in, std::vector<float*> fields)
{
    for (float* field : fields)
    {
        if (!(in >> *field))
            return false;
    }
    return true;
}

// Appends each remaining "x,y" token to points and returns false at the first token without two
// integers, keeping the points already appended. A line with no pairs leaves the list empty and
// returns true.
bool ReadPoints(std::istringstream& in, std::vector<Lumo::Point>& points)
{
    std::string pair;
    while (in >> pair)
    {
        int x = 0;
        int y = 0;
        if (std::sscanf(pair.c_str(), "%d,%d", &x, &y) != 2)
            return false;
        points.emplace_back(x, y);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means a usage error; 1 means the description could not be read, a value was bad,
    // or the output could not be written.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: makepsi DESCRIPTION PSI\n");
        return 2;
    }
    std::ifstream description(argv[1]);
    if (!description)
    {
        std::fprintf(stderr, "makepsi: cannot read %s\n", argv[1]);
        return 1;
    }

    // The block first, as every chunk line may follow any block line.
    ParticleParams p;
    // Holds the lines whose key is neither a block field, "rate" nor "align", in file order. They
    // are written only after the whole block has been read.
    std::vector<std::string> chunkLines;
    const std::map<std::string, std::vector<float*>> blockFields = {
        {"lifetime", {&p.mLifetime}},
        {"life", {&p.mLifeMin, &p.mLifeMax}},
        {"direction", {&p.mDirection}},
        {"spread", {&p.mSpread}},
        {"speed", {&p.mSpeedMin, &p.mSpeedMax}},
        {"gravity", {&p.mGravityMin, &p.mGravityMax}},
        {"radial", {&p.mRadialMin, &p.mRadialMax}},
        {"tangential", {&p.mTangentialMin, &p.mTangentialMax}},
        {"size", {&p.mSizeStart, &p.mSizeEnd, &p.mSizeVariation}},
        {"spin", {&p.mSpinStart, &p.mSpinEnd, &p.mSpinVariation}},
        {"color_start", {&p.mRedStart, &p.mGreenStart, &p.mBlueStart, &p.mAlphaStart}},
        {"color_end", {&p.mRedEnd, &p.mGreenEnd, &p.mBlueEnd, &p.mAlphaEnd}},
        {"variation", {&p.mColorVariation, &p.mAlphaVariation}},
    };
    std::string line;
    int lineNumber = 0;
    bool ok = true;
    while (std::getline(description, line))
    {
        ++lineNumber;
        std::istringstream in(line);
        std::string key;
        // A blank or whitespace-only line fails the extraction and is skipped. Once extraction
        // succeeds, key is non-empty, so key[0] is always a real character.
        if (!(in >> key) || key[0] == '#')
            continue;
        const auto field = blockFields.find(key);
        bool good = true;
        // A repeated block key simply overwrites the values from the earlier line.
        if (field != blockFields.end())
            good = ReadFloats(in, field->second);
        else if (key == "rate")
            good = static_cast<bool>(in >> p.mRate);
        else if (key == "align")
        {
            int align = 0;
            good = static_cast<bool>(in >> align);
            p.mAlign = align != 0;
        }
        else
            chunkLines.push_back(line);
        // Parsing goes on after a bad line so that every bad line is reported, each with its line
        // number.
        if (!good)
        {
            std::fprintf(stderr, "makepsi: %s:%d: bad values for %s\n", argv[1], lineNumber, key.c_str());
            ok = false;
        }
    }

    // The writer gets p only after every line is read, so block lines that come after chunk lines
    // still take effect.
    LumoAnimation::ParticleFileWriter writer(p);
    for (const std::string& chunkLine : chunkLines)
    {
        std::istringstream in(chunkLine);
        std::string key;
        in >> key;
        bool good = true;
        // Each chunk is added even when its values fail to parse, but ok then turns false and Save
        // is never reached.
        if (key == "additive")
        {
            int additive = 0;
            good = static_cast<bool>(in >> additive);
            writer.AddAdditive(additive != 0);
        }
        else if (key == "position")
        {
            float x = 0, y = 0;
            good = ReadFloats(in, {&x, &y});
            writer.AddPosition(x, y);
        }
        else if (key == "image")
        {
            std::string name;
            good = static_cast<bool>(in >> name);
            writer.AddImageName(name);
        }
        else if (key == "clip" || key == "path")
        {
            std::vector<Lumo::Point> points;
            good = ReadPoints(in, points);
            if (key == "clip")
                writer.AddClipPolygon(points);
            else
                writer.AddPath(points);
        }
        else if (key == "path_timing")
        {
            float duration = 0;
            int mode = 0;
            good = ReadFloats(in, {&duration}) && static_cast<bool>(in >> mode);
            writer.AddPathTiming(duration, mode);
        }
        else
        {
            // Chunk lines keep no line number, so this message names only the key.
            std::fprintf(stderr, "makepsi: unknown setting %s\n", key.c_str());
            good = false;
        }
        ok = ok && good;
    }
    // Nothing is written unless every block and chunk line parsed.
    if (!ok)
        return 1;
    if (!writer.Save(argv[2]))
    {
        std::fprintf(stderr, "makepsi: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
