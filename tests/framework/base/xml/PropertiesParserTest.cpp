/*
 * Feeds XML property documents through PropertiesParser into a PropertyTables and checks the
 * stored values, the error texts and what survives a failed parse. Parse hands the document to a
 * Buffer, runs one parser over it, and returns the success flag together with the parser's error
 * text. The same tables may go through several Parse calls, and each call adds to what is already
 * stored.
 */
#include <gtest/gtest.h>

#include "framework/base/util/Buffer.h"
#include "framework/base/xml/PropertiesParser.h"
#include "framework/base/xml/PropertyTables.h"

using namespace Lumo;

namespace
{
// The success flag and error text of one parse, kept together so that a failed assertion can print
// the error.
struct Parsed
{
    bool ok;
    std::string error;
};

Parsed Parse(PropertyTables& tables, const std::string& document)
{
    Buffer buffer;
    // The bytes are passed with an explicit length, so the document needs no terminator.
    buffer.SetDataBytes(document.data(), static_cast<int>(document.size()));
    PropertiesParser parser(tables);
    // The error text is read after the parse, so it holds this parse's message or nothing.
    bool ok = parser.ParsePropertiesBuffer(buffer);
    return {ok, parser.GetErrorText()};
}
} // namespace

TEST(PropertiesParser, FillsEveryKindOfValue)
{
    PropertyTables tables;
    // Later Strings with the same id win, but a later StringArray with an id already used is
    // ignored. Text split by a comment keeps only the part after it. An element without an id is
    // stored under the empty id. The same id under String and Boolean is kept apart per type. A
    // second Properties root still loads.
    Parsed result = Parse(tables, "<?xml version=\"1.0\"?>\n"
                                  "<!-- texts -->\n"
                                  "<Properties>\n"
                                  "  <String id=\"TITLE\">The   Title</String>\n"
                                  "  <String id=\"TITLE\">Later wins</String>\n"
                                  "  <String id=\"SPLIT\">first<!-- c -->last</String>\n"
                                  "  <String id=\"EMPTY\"></String>\n"
                                  "  <String>no id</String>\n"
                                  "  <Boolean id=\"TITLE\">on</Boolean>\n"
                                  "  <Boolean id=\"b2\">False</Boolean>\n"
                                  "  <Boolean id=\"b3\">yes</Boolean>\n"
                                  "  <Integer id=\"hex\">0x10</Integer>\n"
                                  "  <Integer id=\"neg\">-17</Integer>\n"
                                  "  <Double id=\"d\">-0.25</Double>\n"
                                  "  <StringArray id=\"list\"><String>a</String><String>b c</String></StringArray>\n"
                                  "  <StringArray id=\"list\"><String>ignored</String></StringArray>\n"
                                  "</Properties>\n"
                                  "<Properties><String id=\"SECOND\">too</String></Properties>\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ("Later wins", tables.GetString("TITLE", "default"));
    EXPECT_EQ("last", tables.GetString("SPLIT", "default"));
    EXPECT_EQ("", tables.GetString("EMPTY", "default"));
    EXPECT_EQ("no id", tables.GetStringOrEmpty(""));
    EXPECT_EQ("too", tables.GetStringOrEmpty("SECOND"));
    EXPECT_EQ("default", tables.GetString("title", "default")); // ids are case-sensitive
    EXPECT_EQ("", tables.GetStringOrEmpty("ABSENT"));
    // Boolean words are read without regard to case: 'on' and 'yes' are true, and 'False' is
    // false.
    EXPECT_TRUE(tables.GetBoolean("TITLE", false));
    EXPECT_FALSE(tables.GetBoolean("b2", true));
    EXPECT_TRUE(tables.GetBoolean("b3", false));
    // Integers accept the 0x prefix, so 0x10 is stored as 16.
    EXPECT_EQ(16, tables.GetInteger("hex", 0));
    EXPECT_EQ(-17, tables.GetInteger("neg", 0));
    EXPECT_DOUBLE_EQ(-0.25, tables.GetDouble("d", 0));
    EXPECT_EQ((std::vector<std::string>{"a", "b c"}), tables.GetStringArray("list"));
    EXPECT_TRUE(tables.GetStringArray("none").empty());
}

TEST(PropertiesParser, KeepsTheBytesOfTheFile)
{
    PropertyTables tables;
    // The multi-byte sequences must come back byte for byte, neither decoded nor narrowed.
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC";
    ASSERT_TRUE(Parse(tables, "<Properties><String id=\"s\">" + utf8 + "</String></Properties>").ok);
    EXPECT_EQ(utf8, tables.GetString("s", ""));

    // A text set from outside with a character above 255 narrows to nothing.
    tables.SetString("wide", u"\u4E2D");
    EXPECT_EQ("", tables.GetString("wide", "default"));
}

TEST(PropertiesParser, ErrorsNameTheOffenderAndTheLine)
{
    // Each document fails at a different check. The message names the element or text at fault and
    // the line the parser stood on, counting from 1; the Boolean message shows the value
    // upper-cased.
    struct Case
    {
        const char* document;
        const char* error;
    } cases[] = {
        {"<Other/>", "Invalid Section 'Other' on Line 1"},
        {"stray<Properties/>", "Element Not Expected 'stray' on Line 1"},
        {"<Properties>\n<Strnig id=\"a\">x</Strnig></Properties>", "Invalid Section 'Strnig' on Line 2"},
        {"<Properties>\n\ntext</Properties>", "Element Not Expected 'text' on Line 3"},
        {"<Properties><StringArray><Item/></StringArray></Properties>", "Invalid Section 'Item' on Line 1"},
        {"<Properties><StringArray>words</StringArray></Properties>", "Element Not Expected 'words' on Line 1"},
        {"<Properties><String id=\"a\">x<b/></String></Properties>", "Unexpected Section: 'b' on Line 1"},
        {"<Properties>\n<Boolean id=\"a\">maybe</Boolean></Properties>", "Invalid Boolean Value: 'MAYBE' on Line 2"},
        {"<Properties><Integer id=\"a\">12a</Integer></Properties>", "Invalid Integer Value: '12a' on Line 1"},
        {"<Properties><Double id=\"a\">1e5</Double></Properties>", "Invalid Double Value: '1e5' on Line 1"},
        {"<Properties>\n<String id=\"a\">x</Strin></Properties>", "End 'Strin' Doesn't Match Start 'String' on Line 2"},
        {"<Properties><String id=\"a\">x", "Unexpected End of File on Line 1"},
    };
    for (const Case& c : cases)
    {
        // A fresh table for each case keeps the parses independent.
        PropertyTables tables;
        Parsed result = Parse(tables, c.document);
        EXPECT_FALSE(result.ok) << c.document;
        EXPECT_EQ(c.error, result.error) << c.document;
    }
}

TEST(PropertiesParser, ValuesBeforeAnErrorStayAndMissingEndTagsAreForgiven)
{
    PropertyTables tables;
    // The Integer error stops the parse: the String before it is already stored, and the one after
    // it is never read.
    EXPECT_FALSE(Parse(tables, "<Properties><String id=\"kept\">yes</String><Integer id=\"i\">x</Integer>"
                               "<String id=\"lost\">no</String></Properties>")
                     .ok);
    EXPECT_EQ("yes", tables.GetStringOrEmpty("kept"));
    EXPECT_EQ("", tables.GetStringOrEmpty("lost"));

    // The same tables are reused. A document whose Properties element is never closed still
    // succeeds and adds its value.
    Parsed open = Parse(tables, "<Properties><String id=\"open\">loaded</String>");
    EXPECT_TRUE(open.ok) << open.error;
    EXPECT_EQ("loaded", tables.GetStringOrEmpty("open"));

    // An empty buffer is not an error.
    EXPECT_TRUE(Parse(tables, "").ok);
}
