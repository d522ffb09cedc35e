#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/base/util/StringUtils.h"

namespace Lumo
{
// The application's named values, above all its user-visible texts, in five tables keyed by a
// case-sensitive id. Ids of different kinds are independent. Filled by PropertiesParser; read
// and written on the main thread while loading, afterwards only read.
class PropertyTables
{
public:
    // The text narrowed to bytes, or the default when the id is absent (a text holding a
    // character above 255 narrows to "").
    std::string GetString(const std::string& id, const std::string& defaultText) const;
    std::string GetStringOrEmpty(const std::string& id) const;
    bool HasString(const std::string& id) const;

    void SetString(const std::string& id, const WString& value);
    void SetBoolean(const std::string& id, bool value);
    void SetInteger(const std::string& id, int value);
    void SetDouble(const std::string& id, double value);
    // Adds the array unless the id already has one, which then stays; true when it was added.
    bool AddStringArray(const std::string& id, const std::vector<std::string>& values);

    bool GetBoolean(const std::string& id, bool defaultValue) const;
    int GetInteger(const std::string& id, int defaultValue) const;
    double GetDouble(const std::string& id, double defaultValue) const;
    // The array under the id, or an empty one.
    std::vector<std::string> GetStringArray(const std::string& id) const;

private:
    std::map<std::string, WString> mStringProperties;
    std::map<std::string, bool> mBoolProperties;
    std::map<std::string, int> mIntProperties;
    std::map<std::string, double> mDoubleProperties;
    std::map<std::string, std::vector<std::string>> mStringVectorProperties;
};
} // namespace Lumo
