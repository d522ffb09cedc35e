// Loading properties files into the application's tables: absent, unreadable, refused and
// malformed files each end in one popup (or none when the file is optional).
#include "framework/app/TestApp.h"

#include "platform/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
class PropertiesApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;
    void Popup(const std::string& text) override { mPopups.push_back(text); }
    bool CheckSignature(const Lumo::Buffer& buffer, const std::string& fileName) override
    {
        return mAcceptSignature ? true : LumoAppBase::CheckSignature(buffer, fileName);
    }
    std::vector<std::string> mPopups;
    bool mAcceptSignature = false;
};

class LoadPropertiesTest : public ::testing::Test
{
protected:
    Platform::FakeClock mClock;
    PropertiesApp mApp{mClock};
    TestSupport::TempFolder mFolder;
};

TEST_F(LoadPropertiesTest, LoadsValuesAndReportsEachFailureOnce)
{
    const std::string good = mFolder.WriteFile(
        "good.xml", "<Properties><String id=\"HELLO\">Hi there</String><Integer id=\"N\">7</Integer></Properties>");
    EXPECT_TRUE(mApp.LoadProperties(good, true, false));
    EXPECT_EQ(mApp.GetString("HELLO", "none"), "Hi there");
    EXPECT_TRUE(mApp.mPopups.empty());

    const std::string missing = mFolder / "missing.xml";
    EXPECT_TRUE(mApp.LoadProperties(missing, false, false));
    EXPECT_TRUE(mApp.mPopups.empty());
    EXPECT_FALSE(mApp.LoadProperties(missing, true, false));
    ASSERT_EQ(mApp.mPopups.size(), 1u);
    EXPECT_EQ(mApp.mPopups.back(), "Unable to open properties file " + missing);

    EXPECT_FALSE(mApp.LoadProperties(good, true, true));  // the base trusts no signature
    EXPECT_EQ(mApp.mPopups.back(), "Signature check failed on " + good + "'");
    mApp.mAcceptSignature = true;
    EXPECT_TRUE(mApp.LoadProperties(good, true, true));

    const std::string bad = mFolder.WriteFile("bad.xml", "<Properties><Integer id=\"N\">x1</Integer></Properties>");
    const size_t before = mApp.mPopups.size();
    EXPECT_FALSE(mApp.LoadProperties(bad, true, false));
    ASSERT_EQ(mApp.mPopups.size(), before + 1);
    EXPECT_NE(mApp.mPopups.back().find("Invalid Integer Value"), std::string::npos);
}

// The text properties read from a data folder that lacks them (a "-changedir" to an empty
// folder): the message names the file as this system writes paths, and the folder.
TEST_F(LoadPropertiesTest, AMissingFileOfTheDataFolderIsNamedWithTheFolder)
{
    const std::string start = Platform::WorkingFolder();
    ASSERT_TRUE(Platform::SetWorkingFolder(mFolder.Path()));
    EXPECT_FALSE(mApp.LoadDefaultProperties());
    Platform::SetWorkingFolder(start);
    ASSERT_EQ(mApp.mPopups.size(), 1u);
    EXPECT_EQ(mApp.mPopups.back(),
              "Unable to open properties file properties/default.xml in the data folder " + mFolder.Path());
}

TEST_F(LoadPropertiesTest, TextPropertiesOverrideBuiltInTexts)
{
    mApp.SetString("UNABLE_OPEN_PROPERTIES", "Cannot read ");
    EXPECT_FALSE(mApp.LoadProperties(mFolder / "none.xml", true, false));
    EXPECT_EQ(mApp.mPopups.back(), "Cannot read " + (mFolder / "none.xml"));
}
} // namespace
