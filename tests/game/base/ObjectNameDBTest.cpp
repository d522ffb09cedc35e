/*
 * Tests the object-name database, which is read from and saved to an XML file of id-tagged
 * elements and prompts for names of unknown keys, plus the quip database's file round trip. The
 * fixture gives each test a temporary folder and can install an input box stub that records each
 * prompt and answers a fixed text. Name keys ignore letter case; quip ids keep it.
 */
#include "game/base/ObjectNameDB.h"
#include "game/base/QuipDatabase.h"

#include "StoreTestApp.h"
#include "framework/base/util/FileUtils.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using TestSupport::TempFolder;

namespace
{
class ObjectNameDBTest : public ::testing::Test
{
protected:
    // The stub captures this, so it is removed here; otherwise a later lookup would call into a
    // destroyed fixture.
    ~ObjectNameDBTest() override { ObjectNameDB::SetInputDialog(nullptr); }

    // Installs an input box that answers with the text and records its prompts.
    void InstallDialog(const std::string& answer)
    {
        ObjectNameDB::SetInputDialog([this, answer](const std::string& prompt, Lumo::Widget* parent) {
            mPrompts.push_back(prompt);
            // Name lookups pass no parent widget to the input box.
            EXPECT_EQ(parent, nullptr);
            return answer;
        });
    }

    TempFolder mTemp;
    std::vector<std::string> mPrompts;
};

TEST_F(ObjectNameDBTest, NamesByKeyInAnyLetterCaseWithAliases)
{
    const std::string startFolder = Lumo::GetCurDir();
    // The file holds an id repeated with different letter case and an entry with empty text. It
    // also holds a non-DBITEM element whose &amp; is decoded on reading.
    ObjectNameDB names(mTemp.WriteFile("namedb.xml", "<DBITEM id=\"Images/Lamp.PNG\">Oil Lamp</DBITEM>\n"
                                                     "<DBITEM id=\"images/lamp.png\">Second</DBITEM>\n"
                                                     "<DBITEM id=\"empty\"></DBITEM>\n"
                                                     "<OTHER id=\"Key\">Brass &amp; Key</OTHER>\n"));
    EXPECT_EQ(Lumo::GetCurDir(), startFolder);  // reading never moves the working folder
    EXPECT_EQ(names.GetName("IMAGES/LAMP.png"), "Oil Lamp");  // the first of an id stays
    EXPECT_EQ(names.GetName("key"), "Brass & Key");
    // Adding under a known key keeps and returns the stored name and makes the new text an alias.
    // Lookup maps the alias to the name, and ReverseLookup maps the name, in any case, back to the
    // alias.
    EXPECT_EQ(names.Add("images/LAMP.png", "Lantern"), "Oil Lamp");
    EXPECT_EQ(names.Lookup("Lantern"), "Oil Lamp");
    EXPECT_EQ(names.ReverseLookup("OIL LAMP"), "Lantern");
    EXPECT_EQ(names.Lookup("Nothing"), "Nothing");
    EXPECT_EQ(names.ReverseLookup("Nothing"), "Nothing");
    // An empty key stores nothing and returns the text given.
    EXPECT_EQ(names.Add("", "Unkeyed"), "Unkeyed");
    EXPECT_EQ(names.Add("NewKey", "New Thing"), "New Thing");

    // Saved back in lower case, where it was read, with names that read back whole.
    names.Add("odd", "a <b>  &c");
    // Ids are written in lower case, and neither the empty entry nor the empty key is written. <,
    // > and & are escaped, and the second of two spaces is written as &nbsp; so both spaces
    // survive a reread.
    names.Save();
    EXPECT_EQ(Lumo::GetCurDir(), startFolder);
    EXPECT_EQ(TempFolder::ReadFile(mTemp / "namedb.xml"),
              "<DBITEM id=\"images/lamp.png\">Oil Lamp</DBITEM>\n"
              "<DBITEM id=\"key\">Brass &amp; Key</DBITEM>\n"
              "<DBITEM id=\"newkey\">New Thing</DBITEM>\n"
              "<DBITEM id=\"odd\">a &lt;b&gt; &nbsp;&amp;c</DBITEM>\n");
    ObjectNameDB again(mTemp / "namedb.xml");
    EXPECT_EQ(again.GetName("ODD"), "a <b>  &c");
}

TEST_F(ObjectNameDBTest, OnlyADeveloperIsAskedForAName)
{
    ObjectNameDB names(mTemp / "missing.xml");
    InstallDialog("Typed Name");
    // Without an application nobody is asked, and the box says why.
    EXPECT_EQ(names.GetName("Unknown_Key"), "Unknown_Key");
    EXPECT_EQ(ShowInputDialog("Prompt", nullptr), "OPTION PANE ERROR! PASS in a valid LumoApp!");

    StoreTest::StoreTestApp app;
    struct Case { bool developer; bool dialog; const char* key; const char* name; size_t prompts; };
    const Case cases[] = {
        {false, true, "Chest", "Chest", 0},         // a player sees the key; nothing is stored
        {true, false, "Chest", "Chest", 0},         // no input box installed
        {true, true, "Chest", "Typed Name", 1},     // a developer names it, once
        {false, true, "CHEST", "Typed Name", 1},
    };
    // The cases share one database in order, so the fourth finds the third's typed name under an
    // upper-case key without asking again.
    for (const Case& c : cases)
    {
        app.mDebugKeysEnabled = c.developer;
        if (c.dialog)
            InstallDialog("Typed Name");
        else
            ObjectNameDB::SetInputDialog(nullptr);
        EXPECT_EQ(names.GetName(c.key), c.name) << c.key;
        EXPECT_EQ(mPrompts.size(), c.prompts) << c.key;
    }
    EXPECT_EQ(mPrompts[0], "Please provide a name for this Object:");

    // A cancelled box stores the empty answer, as typed.
    InstallDialog("");
    app.mDebugKeysEnabled = true;
    // A cancelled answer is stored, so a player later gets the empty name rather than the key.
    EXPECT_EQ(names.GetName("Barrel"), "");
    app.mDebugKeysEnabled = false;
    EXPECT_EQ(names.GetName("barrel"), "");
    ObjectNameDB::SetInputDialog(nullptr);
    // With an application present but no stub installed, the input box answers with the empty
    // string.
    EXPECT_EQ(ShowInputDialog("Prompt", nullptr), "");
}

TEST(QuipDatabase, TextsKeepTheirCharactersAndIdsTheirCase)
{
    TempFolder temp;
    {
        QuipDatabase quips(temp / "missing.xml");
        EXPECT_EQ(quips.GetQuip("lamp"), "");
        // The texts carry markup, entity text, quotes, a newline and two spaces; "Lamp" is an id
        // separate from "lamp".
        quips.SetQuip("lamp", "<&>  \"it's\" &amp; a\nlamp");
        quips.SetQuip("Lamp", "other");
        quips.SetQuip("", "never written");
        QuipDatabase target(temp / "quipdb.xml");
        target.SetQuip("lamp", quips.GetQuip("lamp"));
        target.SetQuip("Lamp", quips.GetQuip("Lamp"));
        // Only the target database is written to disk.
        target.Save();
    }
    QuipDatabase read(temp / "quipdb.xml");
    // Every character comes back verbatim, and "LAMP" stays unknown because quip ids keep their
    // case.
    EXPECT_EQ(read.GetQuip("lamp"), "<&>  \"it's\" &amp; a\nlamp");
    EXPECT_EQ(read.GetQuip("Lamp"), "other");
    EXPECT_EQ(read.GetQuip("LAMP"), "");
}
} // namespace
