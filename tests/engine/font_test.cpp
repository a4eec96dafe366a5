/*
 * Tests GFont against font XML files that each test writes to fonts/<name>.xml, plus one archive.
 * A font is loaded by file name but cached under the id attribute of its root element. Files that
 * are nested too deeply or that the depth check cannot read through are refused before DOM
 * parsing. Widths come from per-code w elements, a default and a between spacing, and width and
 * indexAt measure text with them. TearDown empties the cache and closes archives, so no test sees
 * fonts loaded by another.
 */
#include "engine/codec.h"
#include "engine/font.h"
#include "engine/pak.h"
#include "engine/xmldoc.h"
#include "tests/support/test_support.h"

#include <QString>
#include <gtest/gtest.h>

using testsupport::writeFile;

namespace {

class FontTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        GFont::clearCache();
        closeAllPaks();
    }

    static void writeFont(const QString &file, const QString &xml)
    {
        // The file name is the lookup key, while the cache key comes from the file's id attribute;
        // the two differ in CachedByIdNotByFileName.
        writeFile(QStringLiteral("fonts/%1.xml").arg(file), xml.toUtf8());
    }
};

// One row of the XML table: the file body, whether it should load, and, when it loads, the
// expected glyph widths by code and the expected spacing.
struct XmlCase {
    const char *name;
    const char *xml;
    bool loads;
    // Expected widths of a few codes and the spacing.
    std::vector<std::pair<int, float>> widths;
    float spacing;
};

TEST_F(FontTest, XmlTable)
{
    const XmlCase cases[] = {
        {"no w elements: every glyph the default",
         R"(<font textureFile="" shadow="0" id="F" default="0.4" between="0.05"/>)", true,
         {{0, 0.4f}, {65, 0.4f}, {255, 0.4f}}, 0.05f},
        {"hexadecimal codes, later element wins, nested elements count",
         R"(<any id="F" default="0.5" between="0"><w n="41" w="0.7"/><w n="41" w="0.9"/>
            <group><w n="c0" w="0.3"/><w n="FF" w="0.2"/></group></any>)",
         true, {{0x41, 0.9f}, {0xc0, 0.3f}, {0xff, 0.2f}, {0x42, 0.5f}}, 0.0f},
        {"codes outside 0..255 and unreadable codes are ignored",
         R"(<font id="F" default="0.5"><w n="100" w="0.1"/><w n="-1" w="0.1"/><w n="zz" w="0.1"/><w n="0" w="0.25"/></font>)",
         true, {{0, 0.25f}, {255, 0.5f}, {1, 0.5f}}, 0.0f},
        {"widths and spacing stay finite and within a glyph row",
         R"(<font id="F" default="inf" between="nan"><w n="41" w="1e30"/><w n="42" w="-1e30"/><w n="43" w="-inf"/>
            <w n="44" w="15.5"/></font>)",
         true, {{0, 0.0f}, {0x41, 16.0f}, {0x42, -16.0f}, {0x43, 0.0f}, {0x44, 15.5f}}, 0.0f},
        {"malformed XML does not load", R"(<font id="F" default="0.5"><w n="41" w="1"></font>)", false, {}, 0.0f},
        {"empty file does not load", "", false, {}, 0.0f},
    };
    for (const XmlCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cache is cleared for each case, so a font loaded by an earlier row cannot make a
        // failing row look loaded.
        GFont::clearCache();
        writeFont("F", QString::fromUtf8(c.xml));
        ASSERT_EQ(GFont::load("F"), c.loads);
        EXPECT_EQ(GFont::isLoaded("F"), c.loads);
        const GFont font("F");
        // After a failed load, GFont("F") is empty and measures every text as zero width.
        if (!c.loads) {
            EXPECT_EQ(font.width("AB"), 0.0f);
            EXPECT_TRUE(font.isEmpty());
            continue;
        }
        EXPECT_EQ(font.name(), QStringLiteral("F"));
        for (const auto &w : c.widths)
            EXPECT_FLOAT_EQ(font.glyphWidth(uchar(w.first)), w.second) << "code " << w.first;
        EXPECT_FLOAT_EQ(font.spacing(), c.spacing);
    }
}

TEST_F(FontTest, DeeplyNestedFileIsRefused)
{
    // Width elements at the given nesting depth (the root is level 1).
    auto nested = [](int depth) {
        // Root, then depth - 2 g elements, then the w element: for depth 3 this is font > g > w,
        // which puts w at level 3.
        return QStringLiteral("<font id=\"F\" default=\"0.5\">") + QStringLiteral("<g>").repeated(depth - 2)
            + QStringLiteral("<w n=\"41\" w=\"0.25\"/>") + QStringLiteral("</g>").repeated(depth - 2)
            + QStringLiteral("</font>");
    };
    // Exactly MaxXmlDepth levels still load, and the nested w width takes effect.
    writeFont("F", nested(MaxXmlDepth));
    ASSERT_TRUE(GFont::load("F"));
    EXPECT_FLOAT_EQ(GFont("F").glyphWidth('A'), 0.25f);
    GFont::clearCache();
    // One level more is refused; so is a file that would exhaust the parser's stack.
    for (int depth : {MaxXmlDepth + 1, 200000}) {
        SCOPED_TRACE(depth);
        writeFont("F", nested(depth));
        EXPECT_FALSE(GFont::load("F"));
        EXPECT_FALSE(GFont::isLoaded("F"));
    }
}

TEST_F(FontTest, DepthIsKnownBeforeTheDomParserRuns)
{
    // The depth check reads with a stream reader, which stops at things the
    // DOM parser reads on past. Whatever stops it, the nesting behind that
    // point must not reach the DOM parser.
    struct Case {
        const char *name;
        const char *head; // before the root element
        const char *lead; // inside the root, before the nested elements
        bool shallowLoads;
    } cases[] = {
        {"undeclared entity", "", "&undeclared;", false},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such-code\"?>", "", false},
        {"undeclared namespace prefix", "", "<z:g/>", true},
        {"entity beyond the expansion limit", "<!DOCTYPE font [<!ENTITY big \"BIG\">]>", "&big;", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each obstacle is tried with a shallow file (depth 3) and a very deep one, so an early
        // stop in the stream reader cannot let deep nesting through.
        for (int depth : {3, 200000}) {
            SCOPED_TRACE(depth);
            QString xml = QString::fromUtf8(c.head) + QStringLiteral("<font id=\"F\" default=\"0.5\">")
                + QString::fromUtf8(c.lead) + QStringLiteral("<g>").repeated(depth - 2)
                + QStringLiteral("<w n=\"41\" w=\"0.25\"/>") + QStringLiteral("</g>").repeated(depth - 2)
                + QStringLiteral("</font>");
            // For the entity case the nesting sits inside the entity's replacement text, depth
            // levels deep, rather than in the document body.
            if (QString::fromUtf8(c.head).contains(QLatin1String("BIG")))
                xml.replace(QLatin1String("BIG"), QStringLiteral("<g>").repeated(depth) + QStringLiteral("</g>").repeated(depth));
            GFont::clearCache();
            writeFont("F", xml);
            // A file loads only when it is shallow and its obstacle is one the loader accepts; the
            // deep variant of every row is refused.
            const bool loads = depth <= MaxXmlDepth && c.shallowLoads;
            EXPECT_EQ(GFont::load("F"), loads);
            EXPECT_EQ(GFont::isLoaded("F"), loads);
        }
    }
}

TEST_F(FontTest, CachedByIdNotByFileName)
{
    writeFont("file", R"(<font id="Other" default="0.5"/>)");
    // Asking for "file" reads fonts/file.xml, but the result is stored as "Other", so this handle
    // stays empty.
    const GFont byFile("file");
    EXPECT_EQ(byFile.width("A"), 0.0f) << "the file's font is cached under its id only";
    EXPECT_TRUE(GFont::isLoaded("Other"));
    EXPECT_FALSE(GFont::isLoaded("file"));
    EXPECT_FLOAT_EQ(GFont("Other").width("A"), 0.5f);

    // A second load of the same id replaces the entry.
    writeFont("file", R"(<font id="Other" default="0.25"/>)");
    // Asking for "file" again reloads the file, and the new default of 0.25 replaces the "Other"
    // entry instead of adding a second one.
    EXPECT_EQ(GFont("file").width("A"), 0.0f);
    EXPECT_FLOAT_EQ(GFont("Other").width("A"), 0.25f);
    EXPECT_EQ(GFont::loadedNames(), QStringList{"Other"});

    // Copies share one font.
    const GFont a("Other");
    // Copies compare equal to each other and unequal to an empty GFont.
    const GFont b = a;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, GFont());
}

TEST_F(FontTest, MainAndArialFonts)
{
    writeFont("VQ", R"(<font id="VQ" default="0.5"/>)");
    writeFont("Arial", R"(<font id="Arial" default="0.25"/>)");
    writeFont("Third", R"(<font id="Third" default="1"/>)");
    // mainFont stays empty until the font with id VQ is loaded; loading Third does not change
    // that.
    EXPECT_EQ(GFont::mainFont().width("A"), 0.0f);
    GFont("Third");
    EXPECT_EQ(GFont::mainFont().width("A"), 0.0f);
    GFont("VQ");
    GFont("Arial");
    EXPECT_FLOAT_EQ(GFont::mainFont().width("A"), 0.5f);
    EXPECT_FLOAT_EQ(GFont::arialFont().width("A"), 0.25f);
    // Fonts were loaded as Third, VQ, Arial, but loadedNames lists them in name order.
    EXPECT_EQ(GFont::loadedNames(), (QStringList{"Arial", "Third", "VQ"}));
}

TEST_F(FontTest, WidthAndIndexAt)
{
    writeFont("M", R"(<font id="M" default="0.5" between="0.25"><w n="42" w="1"/><w n="c6" w="2"/></font>)");
    writeFont("H", R"(<font id="H" default="0.5" between="0"/>)");
    const GFont m("M");
    const GFont h("H");

    // Widths under M: A uses the default 0.5, B is 1, code 0xc6 is 2, and 0.25 spacing falls only
    // between glyphs.
    struct WidthCase {
        const char *text;
        int length;
        float width;
    } widths[] = {
        {nullptr, -1, 0.0f},
        {"", -1, 0.0f},
        {"A", -2, 0.0f},
        {"A", -1, 0.5f},
        {"AB", -1, 0.5f + 0.25f + 1.0f},
        {"ABAB", 2, 1.75f},
        {"AB", 10, 1.75f}, // an explicit length stops at the terminator
        {"AB", 0, 0.0f},
        {"\xc6", -1, 2.0f}, // CP1251 letters index with unsigned codes
    };
    for (const WidthCase &c : widths) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_FLOAT_EQ(m.width(c.text, c.length), c.width);
    }
    EXPECT_FLOAT_EQ(m.width(QString::fromUtf8("\xd0\x96")), 2.0f) << "Cyrillic Zhe is 0xc6 in CP1251";
    // A 0.5 + 0.25 + B 1 + 0.25 + A 0.5 = 2.5 for the first three characters.
    EXPECT_FLOAT_EQ(m.width(QByteArray("ABAB"), 3), 2.5f);
    // The byte array holds five bytes, but measuring stops at the embedded NUL, giving the width
    // of "AB" alone.
    EXPECT_FLOAT_EQ(m.width(QByteArray("AB\0AB", 5)), 1.75f);

    // Under H every glyph is 0.5 wide with no spacing, so "abc" spans 0 to 1.5: x 0.6 falls in
    // glyph 1, x 1.49 in glyph 2, x 2.0 past the end gives -2, and negative x gives -1.
    struct IndexCase {
        const char *text;
        float x;
        int index;
    } indices[] = {
        {nullptr, 1.0f, 0}, {"abc", -0.1f, -1}, {"", 0.0f, -2}, {"abc", 0.0f, 0},
        {"abc", 0.6f, 1},   {"abc", 1.0f, 2},   {"abc", 1.49f, 2}, {"abc", 2.0f, -2},
    };
    for (const IndexCase &c : indices) {
        SCOPED_TRACE(::testing::Message() << (c.text ? c.text : "(null)") << " at " << c.x);
        EXPECT_EQ(h.indexAt(c.text, c.x), c.index);
    }
    // With spacing: "AB" covers A (0.5 + 0.25) then B (1 + 0.25).
    EXPECT_EQ(m.indexAt("AB", 0.7f), 0);
    EXPECT_EQ(m.indexAt("AB", 0.8f), 1);
    EXPECT_EQ(m.indexAt(QByteArray(), 0.0f), 0);
}

TEST_F(FontTest, EmptyFontMeasuresNothing)
{
    const GFont none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.width("Hello"), 0.0f);
    // indexAt on an empty font returns -2, the same value as for a point past the end of the text.
    EXPECT_EQ(none.indexAt("Hello", 0.5f), -2);
    EXPECT_EQ(GFont("missing").width("Hello"), 0.0f);
    EXPECT_FALSE(GFont::isLoaded("missing"));
}

TEST_F(FontTest, GeneratedFontsLoadFromTheArchive)
{
    // The archive's generated VQ and Arial fonts become the main and Arial fonts as soon as they
    // are loaded by name.
    ASSERT_TRUE(openPak(testsupport::runFile("pak0.pak")));
    const GFont vq("VQ");
    const GFont arial("Arial");
    EXPECT_EQ(GFont::mainFont(), vq);
    EXPECT_EQ(GFont::arialFont(), arial);
    EXPECT_EQ(vq.name(), QStringLiteral("VQ"));
    // A real width table must make W wider than i, which a file of default widths alone would not.
    EXPECT_GT(vq.width("W"), vq.width("i"));
    EXPECT_GT(arial.width(toCp1251(QString::fromUtf8("\xd0\x96"))), 0.0f);
}

} // namespace
