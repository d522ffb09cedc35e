#include "framework/app/LumoAppBase.h"

#include "framework/base/xml/PropertiesParser.h"

namespace Lumo
{
bool LumoAppBase::LoadProperties(const std::string& fileName, bool required, bool checkSignature)
{
    Buffer buffer;
    if (!ReadBufferFromFile(fileName, &buffer))
    {
        if (!required)
            return true;
        Popup(GetString("UNABLE_OPEN_PROPERTIES", "Unable to open properties file ") + fileName);
        return false;
    }
    if (checkSignature && !CheckSignature(buffer, fileName))
    {
        Popup(GetString("PROPERTIES_SIG_FAILED", "Signature check failed on ") + fileName + "'");
        return false;
    }
    PropertiesParser parser(mProperties);
    if (!parser.ParsePropertiesBuffer(buffer))
    {
        Popup(parser.GetErrorText());
        return false;
    }
    return true;
}

bool LumoAppBase::LoadDefaultProperties()
{
    return LoadProperties("properties\\default.xml", true, false);
}

bool LumoAppBase::CheckSignature(const Buffer& /*buffer*/, const std::string& /*fileName*/)
{
    return false;
}
} // namespace Lumo
