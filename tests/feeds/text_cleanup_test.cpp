/*
 * Table-driven checks of the text helpers. They cover when text counts as markup, how markup is
 * stripped to plain text, and how the small string operations handle short, blank and empty input.
 * Each case streams its input, so a failure names the text that caused it.
 */
#include "feeds/text_cleanup.h"

#include <gtest/gtest.h>

// A lone <, > or & and a bare semicolon are not markup. A real tag or a complete entity is markup
// wherever it appears, even after stray characters.
TEST(TextCleanup, HasMarkupSeesTagsAndEntitiesWhereverTheyStand) {
    const struct {
        QString text;
        bool markup;
    } cases[] = {
        {"plain text", false},
        {"a > b and c < d", false},
        {"x; then &", false},
        {"<p>para</p>", true},
        {"a > b <p>then a tag</p>", true},
        {"first; then &amp;", true},
        {"Tom &amp; Jerry", true},
        {"&#261;", true},
        {"<br/>", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_markup(c.text) > 0, c.markup) << c.text.toStdString();
}

// Script, style and comment blocks are dropped together with their contents, and unknown entities
// and a bare & are left as written. Whitespace collapses and is trimmed only when markup was
// present: the last case has none and comes back unchanged, double spaces included.
TEST(TextCleanup, StripMarkupRemovesTagsDecodesEntitiesAndCollapsesSpaces) {
    const struct {
        QString text;
        QString stripped;
    } cases[] = {
        {"<p>Two <b>words</b></p>", "Two words"},
        {"a > b <p>c</p>", "a > b c"},
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&copy; 2005 &hellip;&nbsp;x", QString::fromUtf8("© 2005 … x")},
        {"&#261;&#x142;&#X119;", QString::fromUtf8("ąłę")},
        {"It&apos;s &quot;q&quot;", "It's \"q\""},
        {"&lt;b&gt;escaped&lt;/b&gt;", "<b>escaped</b>"},
        {"a<script type=\"x\">if (a < b) alert(1)</script>b", "a b"},
        {"a<STYLE>p { color: red }</STYLE>b", "a b"},
        {"a<!-- <p>hidden</p> -->b", "a b"},
        {"line<br/>break<br>again", "line break again"},
        {"<a href=\"x?a=1&amp;b=2\">link</a>", "link"},
        {"AT&T; &unknown; <i>x</i>", "AT&T; &unknown; x"},
        {"<p>\n  spaced\t\tout  </p>", "spaced out"},
        {"no markup,  spaces kept ", "no markup,  spaces kept "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strip_markup(c.text), c.stripped) << c.text.toStdString();
}

// neutralise_quotes turns each ' and " into a space and keeps the length. cut_text keeps at most n
// characters. Blank text is not wrapped in CDATA. An empty pattern leaves remove_char's input
// unchanged.
TEST(TextCleanup, SmallTextOperations) {
    EXPECT_EQ(neutralise_quotes("It's \"x\""), "It s  x ");
    EXPECT_EQ(neutralise_quotes("plain"), "plain");
    EXPECT_EQ(neutralise_quotes("   "), "   ");

    const QString sixty(60, u'x');
    EXPECT_EQ(cut_text(sixty, 50), sixty.left(50));
    EXPECT_EQ(cut_text("short", 50), "short");
    EXPECT_EQ(cut_text("abc", 3), "abc");

    EXPECT_EQ(wrap_cdata("a<b>"), "<![CDATA[a<b>]]>");
    EXPECT_EQ(wrap_cdata("  "), "  ");
    EXPECT_EQ(wrap_cdata(""), "");

    EXPECT_EQ(remove_char("1.2.3", "."), "123");
    EXPECT_EQ(remove_char("", "."), "");
    EXPECT_EQ(remove_char("abc", ""), "abc");
}
