#include "framework/app/LumoAppBase.h"

#include "framework/base/util/FileUtils.h"
#include "framework/base/xml/PropertiesParser.h"

#include <algorithm>

namespace Lumo
{
bool LumoAppBase::LoadProperties(const std::string& fileName, bool required, bool checkSignature)
{
    Buffer buffer;
    if (!ReadBufferFromFile(fileName, &buffer))
    {
        if (!required)
            return true;
        // The file as this system writes names, in the data folder a relative name is read from,
        // and what is wrong with that folder when it is known.
        std::string shown = fileName;
        std::replace(shown.begin(), shown.end(), '\\', '/');
        if (IsContainedPath(fileName))
            shown += " in the data folder " + GetCurDir();
        Popup(GetString("UNABLE_OPEN_PROPERTIES", "Unable to open properties file ") + shown +
              (mDataFolderProblem.empty() ? "" : "\r\n" + mDataFolderProblem));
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
