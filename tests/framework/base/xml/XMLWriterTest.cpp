/*
 * Exercises XMLWriter by writing into a temporary folder, then either comparing the file's exact
 * bytes or reading it back through XMLParser. Each test opens a file, makes nested StartElement,
 * attribute, text and StopElement calls, and ends with CloseFile. The new file reaches its target
 * path only when that close succeeds. The tests pin down the layout (tab indents, self-closing
 * tags, where comments and warnings land), the error texts and sticky failure after misuse, the
 * old file surviving failed or unfinished writes, and every byte of an attribute value reading
 * back unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/base/pak/PakTestHelpers.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "support/TempFolder.h"

using namespace Lumo;
using TestSupport::TempFolder;

namespace
{
// Each test gets a fresh TempFolder and writer, so no file or error state carries over between
// tests.
class XMLWriterFixture : public ::testing::Test
{
protected:
    // Every test that keeps or replaces an old file uses this one name, "out.xml", inside the
    // test's folder.
    std::string Path() const { return mFolder / "out.xml"; }
    // Reads whatever is on disk now, so a read before CloseFile shows the old contents, not the
    // write in progress.
    std::string Written() const { return TempFolder::ReadFile(Path()); }

    TempFolder mFolder;
    // Tests that need several writers, or a fresh one per case, make their own locals instead.
    XMLWriter mWriter;
};
} // namespace

TEST_F(XMLWriterFixture, WritesOneElementPerLineIndentedWithTabs)
{
    ASSERT_TRUE(mWriter.OpenFile(Path()));
    EXPECT_TRUE(mWriter.StartElement("Root"));
    // The expected text shows an attribute written on the open tag, before any child, so it ends
    // the line with ">" once Child follows.
    EXPECT_TRUE(mWriter.WriteAttributeInt("a", 1));
    EXPECT_TRUE(mWriter.StartElement("Child"));
    EXPECT_TRUE(mWriter.WriteAttribute("b", "2"));
    // Writes the bare name with no "=" or value, as flag appears on the Child line.
    EXPECT_TRUE(mWriter.WriteAttributeName("flag"));
    EXPECT_TRUE(mWriter.StopElement());
    EXPECT_TRUE(mWriter.StartElement("Text"));
    // Floats come out with six decimals: 0.5f is written as "0.500000".
    EXPECT_TRUE(mWriter.WriteAttributeFloat("f", 0.5f));
    // Element text goes out as given, so "&" and "<raw>" appear unescaped, unlike attribute values
    // in the next test, and the element stays on one line.
    EXPECT_TRUE(mWriter.WriteElementText("hello & <raw>"));
    EXPECT_TRUE(mWriter.StopElement());
    EXPECT_TRUE(mWriter.CloseFile());
    EXPECT_FALSE(mWriter.HasFailed());
    EXPECT_EQ("<Root a=\"1\">\n"
              "\t<Child b=\"2\" flag/>\n"
              "\t<Text f=\"0.500000\">hello & <raw></Text>\n"
              "</Root>\n",
              Written());
}

TEST_F(XMLWriterFixture, EncodesValuesAndPlacesWarningsAndComments)
{
    ASSERT_TRUE(mWriter.OpenFile(Path()));
    // The expected output has "second" above "first": comments written before any element come out
    // in reverse order, each with two spaces after "<!--".
    mWriter.WriteComment("first");
    mWriter.WriteComment("second");
    mWriter.StartElement("Root");
    // The newline becomes &cr;, the two spaces after it become a space then &nbsp;, and < & > " '
    // become their named entities.
    mWriter.WriteAttribute("v", "line\n  <&>\"'");
    // Names containing "-" are still written but draw WARNING comments; both land after the Root
    // start line, the node's warning before the attribute's, ahead of the child itself.
    mWriter.WriteAttribute("bad-attr", "x");
    mWriter.StartElement("bad-node");
    mWriter.StopElement();
    // A comment after the last element is written after "</Root>", in call order.
    mWriter.WriteComment("after");
    // Warnings are not failures, so the close still succeeds.
    EXPECT_TRUE(mWriter.CloseFile());
    EXPECT_EQ("<!--  second -->\n"
              "<!--  first -->\n"
              "<Root v=\"line&cr; &nbsp;&lt;&amp;&gt;&quot;&apos;\" bad-attr=\"x\">\n"
              "<!--  WARNING: bad-node is an Invalid Node Name. -->\n"
              "<!--  WARNING: bad-attr is an invalid Attribute Name. -->\n"
              "\t<bad-node/>\n"
              "</Root>\n"
              "<!--  after -->\n",
              Written());
}

TEST_F(XMLWriterFixture, MisuseFailsWithItsTextAndStaysFailed)
{
    struct Case
    {
        const char* what;
        // Only captureless lambdas convert to this plain function pointer, so no case may capture
        // anything.
        void (*calls)(XMLWriter&);
        const char* error;
    } cases[] = {
        {"attribute after a child", [](XMLWriter& w) { w.StartElement("Root"); w.StartElement("Child"); w.StopElement(); w.WriteAttribute("a", "1"); },
         "Attributes Section already closed for Root"},
        {"attribute with nothing open", [](XMLWriter& w) { w.WriteAttribute("a", "1"); },
         "No Element Nodes Open for Writing Attributes."},
        {"stop with nothing open", [](XMLWriter& w) { w.StopElement(); },
         "Stop Element Calls do not match StartElement Calls."},
        {"text with nothing open", [](XMLWriter& w) { w.WriteElementText("x"); },
         "No Element Nodes Open for Writing Text."},
    };
    // Each case gets its own writer, so one case's failure cannot hide another's.
    for (const Case& c : cases)
    {
        XMLWriter writer;
        ASSERT_TRUE(writer.OpenFile(Path()));
        c.calls(writer);
        EXPECT_TRUE(writer.HasFailed()) << c.what;
        EXPECT_EQ(c.error, writer.GetErrorText()) << c.what;
        // StartElement failing after the misuse shows the failure sticks, and the error text set
        // by the misuse is not replaced.
        EXPECT_FALSE(writer.StartElement("Later")) << c.what;
        EXPECT_FALSE(writer.CloseFile()) << c.what;
    }

    // A writer with no file fails its first write, and CloseFile then replaces the error with a
    // text of its own.
    XMLWriter unopened;
    EXPECT_FALSE(unopened.StartElement("Root"));
    EXPECT_EQ("No File Opened for writing", unopened.GetErrorText());
    EXPECT_FALSE(unopened.CloseFile());
    EXPECT_EQ("File not Open", unopened.GetErrorText());

    XMLWriter nowhere;
    // The parent folders don't exist and OpenFile does not create them; the error text is the
    // message followed by the full path.
    EXPECT_FALSE(nowhere.OpenFile(mFolder / "no/such/folder/out.xml"));
    EXPECT_EQ("Unable to open file " + (mFolder / "no/such/folder/out.xml"), nowhere.GetErrorText());
}

TEST_F(XMLWriterFixture, AFailedOrUnfinishedWriteLeavesTheOldFile)
{
    // Seeds the target so each step below can tell whether the file was replaced.
    mFolder.WriteFile("out.xml", "old contents");

    // Until it is closed, the new file is not in place.
    ASSERT_TRUE(mWriter.OpenFile(Path()));
    mWriter.StartElement("Root");
    EXPECT_EQ("old contents", Written());

    // A writer that has failed does not replace the file.
    mWriter.StopElement();
    // The second StopElement matches no StartElement and fails the writer, so the close below
    // returns false and leaves the file alone.
    mWriter.StopElement();
    EXPECT_FALSE(mWriter.CloseFile());
    EXPECT_EQ("old contents", Written());

    // A link planted under the old temporary name is not followed, and the write succeeds.
    if (std::filesystem::exists("/dev/full"))
    {
        // The link sits at the target path plus ".tmp" and points at a device where writes fail.
        // The write still succeeds and the link survives, so the writer does not write through
        // that name.
        std::filesystem::create_symlink("/dev/full", Path() + ".tmp");
        XMLWriter planted;
        ASSERT_TRUE(planted.OpenFile(Path()));
        planted.StartElement("Root");
        planted.StopElement();
        EXPECT_TRUE(planted.CloseFile()) << planted.GetErrorText();
        EXPECT_EQ("<Root/>\n", Written());
        EXPECT_TRUE(std::filesystem::is_symlink(Path() + ".tmp"));
        // Removes the link and restores the old text so the steps below start from the same state.
        std::filesystem::remove(Path() + ".tmp");
        mFolder.WriteFile("out.xml", "old contents");
    }

    // A target that is not a regular file is refused, never replaced.
    if (std::filesystem::exists("/dev/full"))
    {
        XMLWriter device;
        // Whether a device path can be opened is left open; if it can, the close must fail with
        // the write error, and the device must still be a character file afterwards.
        if (device.OpenFile("/dev/full"))
        {
            device.StartElement("Root");
            device.StopElement();
            EXPECT_FALSE(device.CloseFile());
            EXPECT_EQ("Unable to write file /dev/full", device.GetErrorText());
        }
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }

    // A writer destroyed with elements still open (an early return, an exception) holds half a
    // document: the old file stays, and no temporary file is left.
    {
        XMLWriter writer;
        ASSERT_TRUE(writer.OpenFile(Path()));
        writer.StartElement("a");
        writer.WriteAttribute("x", "1");
        writer.StartElement("b");
    }
    EXPECT_EQ("old contents", Written());
    // Only out.xml remains, so destruction also removed the temporary file.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(mFolder.Path()), {}));

    // One destroyed with every element closed keeps what was written.
    {
        // With nesting balanced, destruction without CloseFile still puts the file in place.
        XMLWriter writer;
        ASSERT_TRUE(writer.OpenFile(Path()));
        writer.StartElement("Done");
        writer.StopElement();
    }
    EXPECT_EQ("<Done/>\n", Written());
}

TEST_F(XMLWriterFixture, WrittenDocumentsParseBackToTheSameItems)
{
    XMLItem element;
    element.mValue = "Entry";
    // Doubled spaces, quotes, angle brackets, an ampersand, a newline and an empty value each pass
    // through the attribute encoding and must decode to the same strings.
    element.mAttributes = {{"name", "a  \"quoted\" <name> & more"}, {"note", "line one\nline two"}, {"empty", ""}};

    ASSERT_TRUE(mWriter.OpenFile(Path()));
    mWriter.StartElement("Users");
    ASSERT_TRUE(mWriter.WriteElement(element));
    mWriter.StartElement("Text");
    // The parsed items show Text ended right after its text, with End items for Text and then
    // Entry before Empty begins, so the next StopElement ends Entry.
    mWriter.WriteElementText("plain text");
    mWriter.StopElement(); // Entry
    mWriter.StartElement("Empty");
    mWriter.StopElement();
    // No StopElement is made for Users, yet the parsed items end with its End, so the close ends
    // the elements still open.
    ASSERT_TRUE(mWriter.CloseFile());

    PakTest::NoProcessInterface none;
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(Path()));
    std::vector<XMLItem> items;
    XMLItem item;
    while (parser.NextElement(&item))
        items.push_back(item);
    ASSERT_FALSE(parser.HasFailed()) << parser.GetErrorText();
    // The nine items in order: Users; Entry as a Start in section Users with its attributes; Text;
    // its text; Text's end; Entry's end in section "Users/Entry"; Empty; Empty's end; Users' end.
    ASSERT_EQ(9u, items.size());
    EXPECT_EQ("Users", items[0].mValue);
    EXPECT_EQ(XMLItem::Start, items[1].mType);
    EXPECT_EQ("Users", items[1].mSection);
    EXPECT_EQ(element.mAttributes, items[1].mAttributes);
    EXPECT_EQ("Text", items[2].mValue);
    EXPECT_EQ(XMLItem::Text, items[3].mType);
    EXPECT_EQ("plain text", items[3].mValue);
    EXPECT_EQ(XMLItem::End, items[4].mType);
    EXPECT_EQ(XMLItem::End, items[5].mType);
    EXPECT_EQ("Entry", items[5].mValue);
    EXPECT_EQ("Users/Entry", items[5].mSection);
    EXPECT_EQ("Empty", items[6].mValue);
    EXPECT_EQ("Users", items[6].mSection);
    EXPECT_EQ(XMLItem::End, items[7].mType);
    EXPECT_EQ("Users", items[8].mValue);
}

TEST_F(XMLWriterFixture, EveryByteAndEntitySpellingReadsBackAsWritten)
{
    // Each byte alone, at the end and doubled, then texts that look like entities; each as the last
    // value of a self-closing tag and of a tag with content.
    std::vector<std::string> values;
    // Bytes run from 1 to 255; zero is not written. Each value is the byte, "x", then the byte
    // twice, e.g. "AxAA" for 'A'.
    for (int b = 1; b < 256; ++b)
    {
        const std::string c(1, static_cast<char>(b));
        values.push_back(c + "x" + c + c);
    }
    // Numeric, unknown and broken entity spellings must come back as the literal text written,
    // never decoded.
    for (const char* spelling : {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;", "&nbsp;", "&cr;", "&#60;", "&#x3C;",
                                 "&#8217;", "&#0;", "&", "&;", "&&lt;", "a&b;c", "/", "&lt;/"})
        values.push_back(spelling);

    PakTest::NoProcessInterface none;
    // Runs the whole round trip once per entity mode, set after OpenFile and before the first
    // element.
    for (bool standard : {false, true})
    {
        SCOPED_TRACE(standard ? "standard entities" : "own entities");
        XMLWriter writer;
        ASSERT_TRUE(writer.OpenFile(Path()));
        writer.SetStandardEntities(standard);
        writer.StartElement("Root");
        for (const std::string& value : values)
        {
            // E makes the value the last thing before a self-closing "/>", and P, with child C,
            // the last thing before ">".
            writer.StartElement("E");
            writer.WriteAttribute("v", value);
            writer.StopElement();
            writer.StartElement("P");
            writer.WriteAttribute("v", value);
            writer.StartElement("C");
            writer.StopElement();
            writer.StopElement();
        }
        ASSERT_TRUE(writer.CloseFile());

        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(Path()));
        std::vector<std::string> read;
        XMLItem item;
        while (parser.NextElement(&item))
        {
            // Only E and P starts are kept, in document order, so the comparison also checks order
            // and count.
            if (item.mType == XMLItem::Start && item.mValue != "Root" && item.mValue != "C")
                read.push_back(item.mValue + ":" + item.mAttributes["v"]);
        }
        EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
        std::vector<std::string> expected;
        for (std::string value : values)
        {
            // XML has no way to write the other control characters: the standard form marks them.
            for (char& c : value)
            {
                const auto byte = static_cast<unsigned char>(c);
                if (standard && byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
                    c = '?';
            }
            expected.push_back("E:" + value);
            expected.push_back("P:" + value);
        }
        EXPECT_EQ(expected, read);
    }
}
