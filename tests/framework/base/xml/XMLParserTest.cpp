/*
 * Runs XMLParser over strings, loose files and packed files, and compares the stream of items it
 * yields against expected lists, one line per item as written by Describe. ParseAll pulls items
 * with NextElement until it returns false; then HasFailed, GetErrorText and GetLineNumber tell
 * whether the parser stopped on an error and where. Other tests cover delivered comments,
 * characters wider than a byte, byte order marks, malformed UTF-8, reading time that stays linear
 * in the input, and the entity helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "framework/base/pak/PakTestHelpers.h"
#include "framework/base/xml/XMLParser.h"
#include "support/Growth.h"
#include "support/TempFolder.h"

using namespace Lumo;
using TestSupport::TempFolder;

namespace
{
// One line per item: type letter, section, value, then attributes or the instruction.
std::string Describe(const XMLItem& item)
{
    static const char* types = "NSETIC";
    // The section is the path of enclosing elements joined by '/': a start of b inside a reads
    // [a], while its end item reads [a/b].
    std::string text = std::string(1, types[item.mType]) + " [" + item.mSection + "] " + item.mValue;
    for (const auto& attribute : item.mAttributes)
        text += " " + attribute.first + "=" + attribute.second;
    if (!item.mInstruction.empty())
        text += " |" + item.mInstruction + "|";
    return text;
}

std::vector<std::string> ParseAll(XMLParser& parser)
{
    std::vector<std::string> items;
    XMLItem item;
    while (parser.NextElement(&item))
        items.push_back(Describe(item));
    return items;
}

std::vector<std::string> ParseText(const std::string& text)
{
    XMLParser parser;
    parser.SetStringSource(text);
    std::vector<std::string> items = ParseAll(parser);
    // The failure is appended as the last line, so an error shows up in the same comparison as the
    // items.
    if (parser.HasFailed())
        items.push_back("failed: " + parser.GetErrorText());
    return items;
}

using Items = std::vector<std::string>;
} // namespace

TEST(XMLParser, ReadsElementsAttributesSelfClosingTagsAndCollapsedText)
{
    // Runs of whitespace inside text collapse to one space, and whitespace alone between tags
    // yields no item.
    EXPECT_EQ((Items{"S [] a x=1 y=2", "S [a] b", "E [a/b] b", "T [a] hello world", "E [a] a"}),
              ParseText("<a x=\"1\" y=2>\n  <b/>\n  hello   world\n</a>\n"));
}

TEST(XMLParser, HandlesTheFormsOfTagsAndText)
{
    // A self-closing tag yields a start and an end item, and a repeated attribute keeps its last
    // value. An entity with a name gives '&' when unknown, while '&' without a ';' stays as
    // written. '<!--' followed straight by text is read as an element named '!--tight--' that
    // encloses what follows. A start tag left open at the end of input appends no failure.
    struct Case
    {
        const char* text;
        Items items;
    } cases[] = {
        {"<a x=\"1\"/>", {"S [] a x=1", "E [a] a"}},
        {"<a x=\"1\" />", {"S [] a x=1", "E [a] a"}},
        {"<a />", {"S [] a", "E [a] a"}},
        {"<a x=1 x=2></a>", {"S [] a x=2", "E [a] a"}},
        {"<a x='v w'></a>", {"S [] a w'= x='v", "E [a] a"}},
        {"<a x=\"a  &lt;b&gt;\"></a>", {"S [] a x=a  <b>", "E [a] a"}},
        // A '/' typed outside quotes right before '>' closes the element; one inside is the value's.
        {"<a x=\"&amp;lt;\"/>", {"S [] a x=&lt;", "E [a] a"}},
        {"<a x=\"b/\"><c/></a>", {"S [] a x=b/", "S [a] c", "E [a/c] c", "E [a] a"}},
        {"<a x=b/>", {"S [] a x=b", "E [a] a"}},
        {"<a flag/><b/>", {"S [] a flag=", "E [a] a", "S [] b", "E [b] b"}},
        {"<a x = \"1\"></a>", {"S [] a x=1", "E [a] a"}},
        {"<a>\"  quoted <b> \"</a>", {"S [] a", "T [a] \"  quoted <b> \"", "E [a] a"}},
        {"<a>x &gt; y &amp;&cr;&unknown;z &stray</a>", {"S [] a", "T [a] x > y &\n&z &stray", "E [a] a"}},
        {"<?xml version=\"1.0\"?><a/>", {"I [] xml | version=\"1.0\"|", "S [] a", "E [a] a"}},
        {"<!-- a comment --><a/>", {"S [] a", "E [a] a"}},
        {"<!--tight--><a/>", {"S [] !--tight--", "S [!--tight--] a", "E [!--tight--/a] a"}},
        {"<a><b><c/></b></a>", {"S [] a", "S [a] b", "S [a/b] c", "E [a/b/c] c", "E [a/b] b", "E [a] a"}},
        {"<a>", {"S [] a"}},
        {"  \n ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.items, ParseText(c.text)) << c.text;
}

TEST(XMLParser, CommentsAreDeliveredWhenAllowed)
{
    XMLParser parser;
    // Without this call comments are skipped, as in the cases above. With it, each comment comes
    // back as a C item whose body sits in the instruction field.
    parser.AllowComments(true);
    parser.SetStringSource(std::string("<!-- note - here --><a/>"));
    EXPECT_EQ((Items{"C [] !-- |note - here |", "S [] a", "E [a] a"}), ParseAll(parser));
}

TEST(XMLParser, ErrorsCarryTheirTextAndLine)
{
    // The line is where the parser stood when it stopped; for a mismatched end tag, that is the
    // line of the end tag.
    struct Case
    {
        const char* text;
        const char* error;
        int line;
    } cases[] = {
        {"<a", "Unexpected End of File", 1},
        {"<a>text", "Unexpected End of File", 1},
        {"<a>\n<b>\n</a>", "End 'a' Doesn't Match Start 'b'", 3},
        {"</a>", "Unexpected End", 1},
        {"<a>\n\n1 > 0</a>", "Unexpected '>'", 3},
        {"<a <b>", "Unexpected '<'", 1},
        {"<a>\x01</a>", "Illegal Character", 1},
        {"<a\x02>", "Illegal Character", 1},
    };
    for (const Case& c : cases)
    {
        XMLParser parser;
        parser.SetStringSource(std::string(c.text));
        ParseAll(parser);
        EXPECT_TRUE(parser.HasFailed()) << c.text;
        EXPECT_EQ(c.error, parser.GetErrorText()) << c.text;
        EXPECT_EQ(c.line, parser.GetLineNumber()) << c.text;
    }

    XMLParser parser;
    EXPECT_FALSE(parser.OpenFile("no/such/file.xml"));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ("Unable to open file no/such/file.xml", parser.GetErrorText());
    EXPECT_EQ(0, parser.GetLineNumber());
}

TEST(XMLParser, CharactersAboveOneByteTakeTheirWindows1252ByteOrAQuestionMark)
{
    // Written as characters or as numbers, in text, names and values, and as the last value of a
    // self-closing tag: only the character without a byte is replaced.
    XMLParser parser;
    parser.SetStringSource(u"<a x=\"\u4E2D\" y=\"it\u2019s \u20AC" "5\" z=\"\u00E9\">\u4E2D\u00E9\u2019</a>"
                           u"<b\u2014 v=\"&#8217;&#x20AC;&#x4E2D;&#128512;!\"/><c v=\"\u0100\"/>");
    EXPECT_EQ((Items{"S [] a x=? y=it\x92s \x80" "5 z=\xE9", "T [a] ?\xE9\x92", "E [a] a",
                     "S [] b\x97 v=\x92\x80?" "?!", "E [b\x97] b\x97", "S [] c v=?", "E [c] c"}),
              ParseAll(parser));
    EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
}

TEST(XMLParser, ReadingTakesTimeLinearInTheInput)
{
    // Each input takes a reader that looks ahead from every character, or keeps what it has read
    // for every element after it, time that grows as the square of its size: an element, or a
    // character, costs more the more came before. Text is searched bytewise, which is faster:
    // its flood is larger. The smallest inputs are large enough for a quadratic term to show.
    constexpr size_t kStep = 8;
    // Nested as deep as a path may be under the root ("r" and 2047 times "/a": 4095 bytes).
    constexpr size_t kDeepest = 2047;
    // Builds runs of 2047 nested a elements, each run fully closed before the next. The depth
    // never passes the limit while the item count grows with the number of runs.
    auto nested = [](size_t runs) {
        std::string text = "<r>";
        for (size_t run = 0; run < runs; ++run)
        {
            for (size_t i = 0; i < kDeepest; ++i)
                text += "<a>";
            for (size_t i = 0; i < kDeepest; ++i)
                text += "</a>";
        }
        return text + "</r>";
    };
    // The text with '&' has 4n characters, so at the largest size it holds 4 * 2^14 * 64 = 2^22 =
    // 4 << 20 of them; the value has n = 2^20. Text gives 3 items (start, text, end) and a
    // self-closing tag gives 2. The nested case gives 2 for r plus 2 * 2047 per run.
    struct Case
    {
        const char* what;
        size_t smallest;
        std::function<std::string(size_t)> text;  // for a size
        std::function<size_t(size_t)> items;      // read, for a size
        size_t longest;                           // name, text or value read, for the largest size
    } cases[] = {
        {"'&' without ';' in text", size_t(1) << 14, [](size_t n) { return "<a>" + std::string(4 * n, '&') + "</a>"; },
         [](size_t) { return size_t(3); }, size_t(4) << 20},
        {"'&' without ';' in a value", size_t(1) << 14, [](size_t n) { return "<a x=\"" + std::string(n, '&') + "\"/>"; },
         [](size_t) { return size_t(2); }, size_t(1) << 20},
        {"runs of elements nested to the limit", 1, nested, [](size_t runs) { return 2 + 2 * kDeepest * runs; }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Sizes grow by kStep from the smallest: 1x, 8x and 64x. All texts are built before
        // timing, so building them is not measured.
        const size_t sizes[3] = {c.smallest, c.smallest * kStep, c.smallest * kStep * kStep};
        const std::string texts[3] = {c.text(sizes[0]), c.text(sizes[1]), c.text(sizes[2])};
        size_t items = 0;
        size_t longest = 0;
        std::string error;
        // The timed callback takes the size as an index into texts. The growth it returns must
        // stay under MostLinearGrowth for kStep.
        const double growth = TestSupport::PerElementGrowth(
            [&](int) {},
            [&](int size) {
                XMLParser parser;
                parser.SetStringSource(texts[size]);
                // Reset on every run, so the checks below see the counts of one run only.
                items = longest = 0;
                XMLItem item;
                while (parser.NextElement(&item))
                {
                    ++items;
                    // The longest value or attribute shows that the whole '&' run came through as
                    // a single string.
                    longest = std::max(longest, item.mValue.size());
                    for (const auto& attribute : item.mAttributes)
                        longest = std::max(longest, attribute.second.size());
                }
                error = parser.GetErrorText();
            },
            kStep);
        EXPECT_LT(growth, TestSupport::MostLinearGrowth(kStep));
        // The largest input, read last.
        EXPECT_EQ("", error);
        EXPECT_EQ(c.items(sizes[2]), items);
        EXPECT_EQ(c.longest, longest);
    }

    // One element deeper than a path may be is refused.
    std::string tooDeep = "<r>";
    // i runs to kDeepest inclusive, so 2048 a elements sit under r, one more than the runs above
    // allow.
    for (size_t i = 0; i <= kDeepest; ++i)
        tooDeep += "<a>";
    XMLParser parser;
    parser.SetStringSource(tooDeep);
    XMLItem item;
    size_t items = 0;
    while (parser.NextElement(&item))
        ++items;
    EXPECT_EQ("Elements Nested Too Deeply", parser.GetErrorText());
    // r and the first 2047 a starts are delivered, and the 2048th start is refused.
    EXPECT_EQ(1 + kDeepest, items);
}

TEST(XMLParser, FilesAreDecodedByTheirByteOrderMark)
{
    TempFolder folder;
    PakTest::NoProcessInterface none;
    // Prefixes the byte order mark and writes each 16-bit unit high byte first when big-endian,
    // low byte first otherwise. A character beyond 16 bits arrives as the two surrogate units the
    // u16string holds.
    auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t c : text)
        {
            char high = static_cast<char>(c >> 8);
            char low = static_cast<char>(c & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    // Every encoding of the same document must give the same items, with U+00E9 narrowed to the
    // byte 0xE9. A file without a mark is read as bytes.
    struct Case
    {
        const char* what;
        std::string bytes;
        Items items;
    } cases[] = {
        {"bytes", "<a x=\"\xE9\">\xE9</a>", {"S [] a x=\xE9", "T [a] \xE9", "E [a] a"}},
        {"utf-8", "\xEF\xBB\xBF<a x=\"\xC3\xA9\">\xC3\xA9</a>", {"S [] a x=\xE9", "T [a] \xE9", "E [a] a"}},
        {"utf-16 le", utf16(u"<a x=\"\u00E9\">\u00E9</a>", false), {"S [] a x=\xE9", "T [a] \xE9", "E [a] a"}},
        {"utf-16 be", utf16(u"<a x=\"\u00E9\">\u00E9</a>", true), {"S [] a x=\xE9", "T [a] \xE9", "E [a] a"}},
        {"utf-8 mark only", "\xEF\xBB\xBF", {}},
        // Characters beyond 16 bits never turn into markup: U+10022 and U+1003C end in '"' and '<'.
        {"utf-8 beyond 16 bits", "\xEF\xBB\xBF<a x=\"1\xF0\x90\x80\xA2" "2\" y=\"3\"/>",
         {"S [] a x=1?2 y=3", "E [a] a"}},
        {"utf-16 pair", utf16(u"<a>1\U0001003C" "2</a>", false), {"S [] a", "T [a] 1?2", "E [a] a"}},
    };
    for (const Case& c : cases)
    {
        // Each case overwrites the same file name.
        std::string path = folder.WriteFile("doc.xml", c.bytes);
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(path)) << c.what;
        EXPECT_EQ(c.items, ParseAll(parser)) << c.what;
        EXPECT_FALSE(parser.HasFailed()) << c.what << ": " << parser.GetErrorText();
        // GetFileName returns the path exactly as it was given to OpenFile.
        EXPECT_EQ(path, parser.GetFileName());
    }
}

TEST(XMLParser, MalformedUTF8IsAnIllegalCharacter)
{
    TempFolder folder;
    PakTest::NoProcessInterface none;
    const char* bodies[] = {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xEF\xBF\xBE", "\xF0\x80\x80\x80",
                            "\xFE", "\xC3"};
    for (const char* body : bodies)
    {
        std::string path = folder.WriteFile("bad.xml", std::string("\xEF\xBB\xBF<a>\nx") + body + "</a>");
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(path));
        ParseAll(parser);
        EXPECT_TRUE(parser.HasFailed()) << body;
        EXPECT_EQ("Unexpected End of File", parser.GetErrorText()) << "the text item was open: " << body;
        EXPECT_EQ(2, parser.GetLineNumber());
    }
    // Outside an item the decoding error stands on its own.
    std::string path = folder.WriteFile("bad.xml", std::string("\xEF\xBB\xBF<a/>\xFF"));
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(path));
    ParseAll(parser);
    EXPECT_EQ("Illegal Character", parser.GetErrorText());
}

TEST(XMLParser, PackedAndLooseFilesParseAlike)
{
    TempFolder folder;
    PakTest::ProcessInterface pak;
    const std::string doc = "<root>\r\n\t<item id=\"1\">one</item>\r\n</root>\r\n";
    // BuildPak returns an error text, empty on success. The stored name differs from the name
    // opened below in case and separator, so the lookup must ignore both.
    ASSERT_EQ("", PakTest::BuildPak(folder / "main.pak", {{"data\\doc.xml", doc}}));
    ASSERT_TRUE(pak->AddPakFile(folder / "main.pak"));
    std::string loose = folder.WriteFile("loose.xml", doc);

    for (const std::string& name : {std::string("Data/Doc.XML"), loose})
    {
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(name)) << name;
        EXPECT_EQ((Items{"S [] root", "S [root] item id=1", "T [root/item] one", "E [root/item] item", "E [root] root"}),
                  ParseAll(parser));
        EXPECT_FALSE(parser.HasFailed());
        EXPECT_EQ(4, parser.GetLineNumber());
    }
}

TEST(XMLEntities, EncodeAndDecodeAreInverse)
{
    // Only the second and later spaces of a run become &nbsp;, so single spaces stay plain.
    EXPECT_EQ("a &nbsp;b", XMLEncodeEntities("a  b"));
    EXPECT_EQ("a  b", XMLDecodeEntities("a &nbsp;b"));
    const std::string all = "<tag attr=\"v\" other='w'>\n  x & y   z\r";
    // The encoder writes '\n' as &cr; and leaves '\r' as it is.
    EXPECT_EQ("&lt;tag attr=&quot;v&quot; other=&apos;w&apos;&gt;&cr; &nbsp;x &amp; y &nbsp;&nbsp;z\r",
              XMLEncodeEntities(all));
    EXPECT_EQ(all, XMLDecodeEntities(XMLEncodeEntities(all)));
    EXPECT_EQ(u"<&>", XMLDecodeEntitiesWide(u"&lt;&amp;&gt;"));

    // The standard form keeps spaces and numbers control characters; both forms decode.
    EXPECT_EQ("&lt;tag attr=&quot;v&quot; other=&apos;w&apos;&gt;&#10;  x &amp; y   z&#13;",
              XMLEncodeStandardEntities(all));
    EXPECT_EQ(all, XMLDecodeEntities(XMLEncodeStandardEntities(all)));
    // Numeric entities are decimal or hex with either x and may have leading zeros. An empty
    // number, or one with a stray character, is unknown and leaves just '&'.
    const struct
    {
        const char* text;
        const char* decoded;
    } numbers[] = {
        {"&#9;&#x41;&#X62;&#233;", "\tAb\xE9"},
        {"&#;&#x;&#1a;", "&&&"},  // no number: unknown entities
        {"&#0010;&#000000065;", "\nA"},
        // A character Windows-1252 holds is its byte; any other one is a question mark.
        {"&#8217;&#x20AC;&#x2122;", "\x92\x80\x99"},
        {"&#256;&#x4E2D;&#128512;", "???"},
        // Bytes below 256 keep their number, as files of bytes are read.
        {"&#129;&#146;&#255;", "\x81\x92\xFF"},
        // Numbers XML gives no character are no byte either.
        {"&#0;&#1;&#x1F;&#xD800;&#xFFFE;&#x110000;&#99999999999999999999;", "???????"},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(n.decoded, XMLDecodeEntities(n.text)) << n.text;
    // The wide decoder keeps characters above 255, gives '?' for &#0; and gives U+FFFD for a
    // number beyond 16 bits.
    EXPECT_EQ(u"\u0100\u2019?\uFFFD", XMLDecodeEntitiesWide(u"&#256;&#8217;&#0;&#128512;"));
}
