/*
 * Holds the values read from properties documents in one map per type, keyed by id. Each getter
 * returns its default when the id is absent. Strings are stored as 16-bit text and narrowed with
 * WideToString on the way out.
 */
#include "framework/base/xml/PropertyTables.h"

namespace Lumo
{
std::string PropertyTables::GetString(const std::string& id, const std::string& defaultText) const
{
    auto found = mStringProperties.find(id);
    if (found == mStringProperties.end())
        return defaultText;
    // A stored string holding any character above 255 comes back as "", not as the default.
    return WideToString(found->second);
}

std::string PropertyTables::GetStringOrEmpty(const std::string& id) const
{
    return GetString(id, std::string());
}

bool PropertyTables::HasString(const std::string& id) const
{
    return mStringProperties.count(id) != 0;
}

void PropertyTables::SetString(const std::string& id, const WString& value)
{
    // Setters replace any earlier value for the same id.
    mStringProperties[id] = value;
}

void PropertyTables::SetBoolean(const std::string& id, bool value)
{
    mBoolProperties[id] = value;
}

void PropertyTables::SetInteger(const std::string& id, int value)
{
    mIntProperties[id] = value;
}

void PropertyTables::SetDouble(const std::string& id, double value)
{
    mDoubleProperties[id] = value;
}

bool PropertyTables::AddStringArray(const std::string& id, const std::vector<std::string>& values)
{
    // insert keeps an existing array, so a repeated id changes nothing and returns false.
    return mStringVectorProperties.insert({id, values}).second;
}

bool PropertyTables::GetBoolean(const std::string& id, bool defaultValue) const
{
    auto found = mBoolProperties.find(id);
    return found == mBoolProperties.end() ? defaultValue : found->second;
}

int PropertyTables::GetInteger(const std::string& id, int defaultValue) const
{
    auto found = mIntProperties.find(id);
    return found == mIntProperties.end() ? defaultValue : found->second;
}

double PropertyTables::GetDouble(const std::string& id, double defaultValue) const
{
    auto found = mDoubleProperties.find(id);
    return found == mDoubleProperties.end() ? defaultValue : found->second;
}

std::vector<std::string> PropertyTables::GetStringArray(const std::string& id) const
{
    auto found = mStringVectorProperties.find(id);
    // Returns a copy, or an empty array when the id is absent.
    return found == mStringVectorProperties.end() ? std::vector<std::string>() : found->second;
}
} // namespace Lumo
