// The page model: result pages as text, lines and style runs; the slices
// parsed on threads against the one-thread parse; the top of a page; find
// and the clipboard HTML.
#include "core/page/page.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tarsivel::pagemodel {
namespace {

// The head the core writes (font "F", size 14, red, bold italic target,
// edition style on), CR line ends and all.
const std::string kHead =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\r"
    "<html>\r<head>\r"
    "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r"
    "\t<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">\r"
    "\t<title></title>\r"
    "\t<style type=\"text/css\">\r"
    "\t\tp.p1 {margin: 0.0px 0.0px 10.0px 0.0px; font-size: 14px; font-family: F;}\r"
    "\t\tp.v1 {margin: 0.0px 0.0px 2.0px 0.0px; font-size: 14px; font-family: F;}\r"
    "\t\tspan.Apple-tab-span {white-space:pre}\r"
    "\t\tabb{text-decoration: underline}\r"
    "\t\ttargetstring{font-style: Italic; font-weight: bold; ; color: red;}\r"
    "\t\tpoemtitle{font-size: 12px; color: gray;}\r"
    "\t\tarticletitle{font-weight: bold;text-align: center; font-size: x-large; color: blue;}\r"
    "\t\tpropername{font-variant: small-caps;}\r"
    "\t\tlinenum{font-size: 12px; color: gray;}\r"
    "\t</style>\r"
    "</head>\r"
    "<body>";
const std::string kEnd = "</body>\r</html>\r";

std::string describe(const TextStyle& s) {
    char size[32];
    std::snprintf(size, sizeof size, "%g", s.sizePx);
    std::string d = size;
    if (!s.family.isEmpty()) d.append(1, ' ').append(s.family.toStdString());
    if (s.rgb) {
        char c[16];
        std::snprintf(c, sizeof c, "#%06x", unsigned(s.rgb));
        d += std::string(" ") + c;
    }
    if (s.bold) d += " b";
    if (s.italic) d += " i";
    if (s.underline) d += " u";
    if (s.smallCaps) d += " sc";
    return d;
}

// One row per line: "gap|text", a "{style}" mark wherever the style of the
// text changes, "c|" or "r|" before a centred or right-aligned line's text,
// and TABs as "\t"; then "after gap" on a row of its own.
std::string show(const Page& p) {
    std::string out;
    std::string last;
    for (const Line& l : p.lines) {
        char gap[16];
        std::snprintf(gap, sizeof gap, "%g|", double(l.gapBefore));
        out += gap;
        if (l.align == Align::Center) out += "c|";
        if (l.align == Align::Right) out += "r|";
        for (qsizetype i = l.start; i < qsizetype(l.start + l.length); ++i) {
            const std::string d = describe(p.styles[p.runs[runAt(p, i)].style]);
            if (d != last) out += "{" + d + "}";
            last = d;
            const QChar c = p.text[i];
            if (c.isHighSurrogate() && i + 1 < qsizetype(l.start + l.length)) {
                out += p.text.mid(i, 2).toStdString();
                ++i;
            } else {
                out += c == u'\t' ? std::string("\\t") : QString(c).toStdString();
            }
        }
        out += "\n";
    }
    char gap[32];
    std::snprintf(gap, sizeof gap, "after %g", double(p.gapAfter));
    return out + gap;
}

// The page's invariants: runs ordered, starting at 0, no equal neighbours,
// lines in order and joined by LF, ids inside the tables.
void checkShape(const Page& p) {
    ASSERT_FALSE(p.styles.empty());
    if (p.text.isEmpty()) return;
    ASSERT_FALSE(p.runs.empty());
    EXPECT_EQ(p.runs[0].start, 0u);
    for (std::size_t k = 0; k < p.runs.size(); ++k) {
        ASSERT_LT(p.runs[k].style, p.styles.size());
        ASSERT_LT(p.runs[k].start, std::uint32_t(p.text.size()));
        if (k) {
            ASSERT_GT(p.runs[k].start, p.runs[k - 1].start);
            ASSERT_NE(p.runs[k].style, p.runs[k - 1].style);
        }
    }
    std::uint32_t at = 0;
    for (std::size_t k = 0; k < p.lines.size(); ++k) {
        ASSERT_EQ(p.lines[k].start, at) << k;
        ASSERT_LT(p.lines[k].style, p.styles.size());
        at += p.lines[k].length;
        if (k + 1 < p.lines.size()) {
            ASSERT_EQ(p.text[at], u'\n');
            ++at;
        }
    }
    EXPECT_EQ(at, std::uint32_t(p.text.size()));
}

std::string quotationPage(int entries);

struct Case {
    const char* what;
    std::string body;
    std::string shown;
};

// ---------------------------------------------------------------------------
// Text, lines and runs

TEST(PageModel, ReadsTheElementsAndStylesTheCoreWrites) {
    const std::vector<Case> cases = {
        {"a quotation entry of an edition text: title, count, lines with line numbers, targets, "
         "abbreviations and proper names, the closing line with its TAB",
         "<p><articletitle>\xC2\xAB[Car\xC2\xBB in ed_Demo</articletitle></p>2 cases.\n"
         "<p class=\"p1\"><linenum>05</linenum>\t\t\t\t[Qui set <targetstring>[Car</targetstring> "
         "<abb>v</abb>os <propername>Charles</propername> ] <br>\n"
         "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(ed_Demo</poemtitle>)</p>\n"
         "<p class=\"p1\"><linenum>19</linenum>\t\t\t\t[Crestiente] <br>\n"
         "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(ed_Demo</poemtitle>)</p>\n",
         "16|{24 #0000ff b}\xC2\xAB[Car\xC2\xBB in ed_Demo\n"
         "16|{16}2 cases.\n"
         "0|{12 F #808080}05{14 F} [Qui set {14 F #ff0000 b i}[Car{14 F} {14 F u}v{14 F}os {14 F sc}Charles{14 F} ]\n"
         "0|\\t {12 F #808080}(ed_Demo{14 F})\n"
         "10|{12 F #808080}19{14 F} [Crestiente]\n"
         "0|\\t {12 F #808080}(ed_Demo{14 F})\n"
         "after 10"},
        {"the text window's search page: the outer p1 closed at once, a title of its own tag, "
         "\"==>\" lines and plain lines, the closing </P> a stray end tag",
         "<p class=\"p1\"><p><Articletitle>\xC2\xABor\xC2\xBB in T: 1-3</Articletitle></p>\n"
         "<p class=\"v1\"><targetstring>==></targetstring><span class=\"Apple-tab-span\">\t</span>"
         "l&#39;<targetstring>or</targetstring> &amp; &lt;x&gt;</p>"
         "<p class=\"v1\"><span class=\"Apple-tab-span\">\t</span>plain</p>\n</P>",
         "16|{24 #0000ff b}\xC2\xABor\xC2\xBB in T: 1-3\n"
         "16|{14 F #ff0000 b i}==>{14 F}\\tl'{14 F #ff0000 b i}or{14 F} & <x>\n"
         "2|\\tplain\n"
         "after 8"},
        {"a pattern search's title tag is unknown: its text stays, in the paragraph's style",
         "<p class=\"p1\"><p><head2>\xC2\xAB.\xC2\xBB in T: 1-1</head2></p>\n</P>",
         "16|{16}\xC2\xAB.\xC2\xBB in T: 1-1\n"
         "after 16"},
        {"the text window's line quotation: one p1, lines ended by <br>",
         "<p class=\"p1\">one &lt;1&gt;<br>\n<linenum>2</linenum>\ttwo<br>\n<br>\nfour<br>\n</P>",
         "8|{14 F}one <1>\n"
         "0|{12 F #808080}2{14 F} two\n"
         "0|\n"
         "0|four\n"
         "after 10"},
        {"entities: the five named ones, numeric ones, invalid numbers, unknown and unfinished ones",
         "<p>&lt;&gt;&amp;&quot;&apos;&nbsp;|&#65;&#x42;&#X43;&#100|&#0;&#xD800;&#1114112;&#99999999999;|"
         "&unknown; &amp &#; &# &x</p>",
         "16|{16}<>&\"'\xC2\xA0|ABCd|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|&unknown; &amp &#; &# &x\n"
         "after 16"},
        {"whitespace collapses across elements; the space kept is the first one, in its own style",
         "<p> \t a \r\n\t b  <b> c </b> d <i>\n</i> </p>",
         "16|{16}a b {16 b}c {16}d\n"
         "after 16"},
        {"pre-formatted spans keep TABs and spaces, a line end there ends the line; a space after them stays",
         "<p>x<span class=\"Apple-tab-span\">\t \t</span> y <span style=\"white-space: pre\">a\nb\r\nc\rd</span></p>",
         "16|{16}x\\t \\t y a\n"
         "0|b\n"
         "0|c\n"
         "0|d\n"
         "after 16"},
        {"line breaks: empty lines between two <br>, none at a paragraph's end, none for empty paragraphs, "
         "whose margins still collapse",
         "<p>a<br><br>b<br></p><p></p><p> </p><p><b></b></p><P>c</p>d<br>e",
         "16|{16}a\n"
         "0|\n"
         "0|b\n"
         "16|c\n"
         "16|d\n"
         "0|e\n"
         "after 8"},
        {"tag and attribute names in any case, unquoted and single-quoted values, a <p> closes a p",
         "<P CLASS=p1>A<BR>B<P class='v1'>C</P ><P Class=\"V1\">D",
         "8|{14 F}A\n"
         "0|B\n"
         "10|C\n"
         "16|{16}D\n"
         "after 16"},
        {"unknown elements keep their text, stray end tags are ignored, an unclosed element ends "
         "with its paragraph, a '>' inside a quoted attribute",
         "<p><foo>a<bar x=\"1>2\">b</foo>c</baz></p></p><p><b>bold<targetstring>t<p>plain</p>",
         "16|{16}abc\n"
         "16|{16 b}bold{16 #ff0000 b i}t\n"
         "16|{16}plain\n"
         "after 16"},
        {"nothing is run or loaded: scripts, styles, titles, comments, doctype, processing "
         "instructions, images, frames and objects give nothing",
         "<p>a<script>document.write(\"<p>x</p>\")</script>b<img src=\"file:///etc/passwd\">c"
         "<!-- <p>hidden --> <!---->d<style>p{color:red}</style>e<?pi x?><!doctype x>f"
         "<iframe src=x><p>frame</iframe>g<object data=x>obj<p>h</p>"
         "<link rel=stylesheet href=x><title><p>t</title>i</p>",
         "16|{16}abc defg\n"
         "16|h\n"
         "16|i\n"
         "after 8"},
        {"a '<' that starts no tag is text; a comment and a tag cut off by the end drop the rest",
         "<p>a < b <3 <<</p><p>x <!-- open",
         "16|{16}a < b <3 <<\n"
         "16|x\n"
         "after 16"},
        {"invalid UTF-8 reads as U+FFFD, valid sequences as they are",
         "<p>a\xFF\xE2\x82z\xC0\xAF\xED\xA0\x80\xF0\x9F\x98\x80\xCE\xB1</p>",
         "16|{16}a\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "\xF0\x9F\x98\x80\xCE\xB1\n"
         "after 16"},
    };
    for (const Case& c : cases) {
        const Page p = parsePage(kHead + c.body + kEnd, 1);
        EXPECT_EQ(show(p), c.shown) << c.what;
        checkShape(p);
    }
}

TEST(PageModel, DecodesAsABrowserDoes) {
    // One U+FFFD for each maximal invalid sequence (the lead byte and the
    // continuation bytes that fit it), a NUL dropped; the same in slices.
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, const char*>> cases = {  // U+FFFD as '?'
        {"\x80", "?"},
        {"\xBF\x80", "??"},
        {"\xC0\xAF", "??"},                   // no overlong lead
        {"\xC2", "?"},                        // cut off by the end of the text
        {"\xC2x", "?x"},
        {"\xE2\x82z", "?z"},                  // a start that could have become a character: one
        {"\xE0\x80\x80", "???"},              // overlong: E0 takes A0-BF only
        {"\xED\xA0\x80", "???"},              // a surrogate: ED takes 80-9F only
        {"\xF0\x9F\x98x", "?x"},
        {"\xF4\x90\x80\x80", "????"},         // past U+10FFFF
        {"\xF5\x80", "??"},
        {"\xFF\xFE", "??"},
        {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", "????A"},
        {"\xF0\x9F\x98\x80\xCE\xB1", "\xF0\x9F\x98\x80\xCE\xB1"},
        {"a\0b"s, "ab"},
        {"a \0 b\0"s, "a b"},
        {"\0"s, ""},
    };
    for (const auto& [bytes, text] : cases) {
        QString want = QString::fromUtf8(text);
        want.replace(u'?', QChar(0xFFFD));
        for (int threads : {1, 3}) EXPECT_EQ(parsePageInSlices("<p>" + bytes + "</p>", threads, 1).text, want) << text;
    }
}

TEST(PageModel, LineStylesAndTheTableOfStyles) {
    const Page p = parsePage(kHead + "top<p class=\"p1\">a <targetstring>t</targetstring></p>" + kEnd, 1);
    ASSERT_EQ(p.lines.size(), 2u);
    // styles[0] is the body's, then in order of first use: p1 (line and text), the target.
    ASSERT_EQ(p.styles.size(), 3u);
    EXPECT_EQ(describe(p.styles[0]), "16");
    EXPECT_EQ(describe(p.styles[1]), "14 F");
    EXPECT_EQ(describe(p.styles[2]), "14 F #ff0000 b i");
    EXPECT_EQ(p.lines[0].style, 0);
    EXPECT_EQ(p.lines[1].style, 1);
    EXPECT_EQ(p.lines[0].gapBefore, 8);  // the body's margin: no paragraph above
    EXPECT_EQ(p.lines[1].gapBefore, 0);  // p1's top margin is 0, text in the body has none
    EXPECT_EQ(p.text, QString::fromUtf8("top\na t"));

    // A page without a body, an empty page, a page of whitespace.
    for (const std::string& html : {std::string(), kHead, kHead + " \r\n\t" + kEnd, std::string("<title>x</title>")}) {
        const Page e = parsePage(html, 1);
        EXPECT_TRUE(e.text.isEmpty());
        EXPECT_TRUE(e.lines.empty());
        EXPECT_TRUE(e.runs.empty());
        ASSERT_EQ(e.styles.size(), 1u);
        EXPECT_EQ(e.styles[0], TextStyle());
        EXPECT_EQ(e.gapAfter, 8);
        EXPECT_TRUE(e.complete);
    }
    // Text without any markup starts the body by itself.
    EXPECT_EQ(show(parsePage("plain  text", 1)), "8|{16}plain text\nafter 8");
    // Empty lines at the start: their line ends take the first line's style.
    const Page empty = parsePage(kHead + "<p class=\"v1\"><br><br>x</p>", 1);
    EXPECT_EQ(empty.text, QString::fromUtf8("\n\nx"));
    ASSERT_EQ(empty.runs.size(), 1u);
    EXPECT_EQ(describe(empty.styles[empty.runs[0].style]), "14 F");
}

TEST(PageModel, ReadsTheStyleSheet) {
    const std::string head =
        "<html><head><style>\n"
        "/* a comment { color: red } */\n"
        "@media print { p { color: red } }\n"
        "@import url(x.css);\n"
        "p.big, .huge { font-size: 2em; margin: 4px 0 } \n"
        "p.c { text-align: center; font-family: 'Times New Roman', serif; color: #0a0 }\n"
        "p.r { text-align: right; margin: 1px 2px 3px; font-size: 150% }\n"
        "span.k { font-size: small; color: #123456; font-weight: 700 }\n"
        "span.l { font-size: larger; color: rgb(255, 0, 10); font-weight: 400; font-style: oblique }\n"
        "u2 { text-decoration: underline } x2 { text-decoration: none; font-variant: small-caps }\n"
        "div p { color: red } #id { color: red } a:hover { color: red } [x] { color: red }\n"
        "q1 { color: navy !important; colour: red; font-size: -3px; font-weight: heavy }\n"
        "q2 { color: GREY; font-size: 10pt } q3 { color: #FFF; font-size: xx-large }\n"
        "q4 { display: none } q5 { white-space: pre-wrap } q6 { font-family: \"A, B\" , C }\n"
        "</style></head><body>";
    const std::string body =
        "<p class=\"big\">big</p><p class=\"c\">cen<span class=\"k\">k</span></p>"
        "<p class=\"r huge\">right</p><p class=\"r\">r2<span class=\"l\">l</span></p>"
        "<p><u2>u<x2>x</x2></u2><q1>q</q1><q2>g</q2><q3>w</q3><q4>hidden</q4><q5>a  b</q5><q6>f</q6></p>";
    EXPECT_EQ(show(parsePage(head + body, 1)),
              "8|{32}big\n"
              "16|c|{16 Times New Roman #00aa00}cen{13 Times New Roman #123456 b}k\n"
              "16|r|{24}right\n"
              "3|r|r2{28.8 #ff000a i}l\n"
              "16|{16 u}u{16 u sc}x{16 #000080}q{13.3333 #808080}g{32 #ffffff}w{16}a  b{16 A, B}f\n"
              "after 16");
}

// ---------------------------------------------------------------------------
// Slices on threads and the top of the page

// A quotation page of n entries much like the core's.
std::string quotationPage(int entries) {
    std::string body;
    for (int e = 0; e < entries; ++e) {
        body += "<p><articletitle>\xC2\xABw" + std::to_string(e) + "\xC2\xBB in D</articletitle></p>3 cases.\n";
        for (int q = 0; q < 3; ++q) {
            body += "<p class=\"p1\">";
            for (int l = 0; l < 3; ++l)
                body += "<linenum>0" + std::to_string(l) + "</linenum>\t\t\t\t[Li <targetstring>w</targetstring> "
                        "\xCE\xB8\xCE\xB5\xE1\xBD\xB0 <propername>Charles</propername> <abb>v</abb>os ] <br>\n";
            body += "<span class=\"Apple-tab-span\">\t</span> <poemtitle>(D</poemtitle>)</p>\n";
        }
    }
    return kHead + body + kEnd;
}

// The text window's line quotation: one paragraph of n lines.
std::string textWindowPage(int lines) {
    std::string body = "<p class=\"p1\">";
    for (int l = 0; l < lines; ++l)
        body += "<linenum>" + std::to_string(l) + "</linenum>\tline &amp; <propername>X</propername> " +
                std::string(std::size_t(l % 7), 'x') + "<br>\n";
    return kHead + body + "</P>" + kEnd;
}

// Pieces that put the state of a one-thread parse anywhere at a cut: inside
// comments, scripts, styles, tags and attribute values, inline elements open
// across line breaks, pre-formatted line ends, empty paragraphs, tags cut
// off by the end of the page.
std::string hostilePage(unsigned seed) {
    static const std::vector<std::string> pieces = {
        "<p class=\"p1\">", "<p>", "</p>", "<P CLASS=v1>", "<br>", "<BR/>", "</br>", "text ", "  ",
        "\n", "<b>", "</b>", "<targetstring>", "</targetstring>", "<linenum>7</linenum>", "&amp;", "&lt;p&gt;",
        "<!-- <p> <br> -->", "<!--", "-->", "<script>var s = '<p>' + '<br>';</script>", "<style>p{}</style>",
        "<a title=\"<p>x<br>\">", "</a>", "<span class=\"Apple-tab-span\">\t</span>",
        "<span style=\"white-space:pre\">a\n<br>b\r\n</span>", "<q4 style='display:none'>h<br>h</q4>",
        "\xCE\xB1\xCE\xB2", "\xFF", "<p", "<br", "<!x <p>>", "<? <br> ?>", "<object><p>o</object>",
        "<title><br></title>", "< p>", "</>", "<p style=\"font-size: 20px; margin: 3px\">", "<u>u<br>u</u>",
    };
    std::mt19937 rng(seed);
    std::string body;
    for (int k = 0; k < 600; ++k) body += pieces[rng() % pieces.size()];
    return kHead + body + (seed % 2 ? kEnd : "");
}

// Bytes from the characters that matter to the reader, in any order.
std::string noisePage(unsigned seed) {
    static const std::string alphabet = "<<<>>/!-?&#;pPbBrR  \t\n\r\"'=x1\xC3\xA9\xFF\xE2\x82";
    std::mt19937 rng(seed);
    std::string body;
    for (int k = 0; k < 4000; ++k) body += alphabet[rng() % alphabet.size()];
    return kHead + body;
}

TEST(PageModel, SlicesOnThreadsGiveTheOneThreadResult) {
    std::vector<std::pair<std::string, std::string>> pages = {
        {"quotation page", quotationPage(40)},
        {"text window page", textWindowPage(400)},
    };
    for (unsigned seed = 1; seed <= 12; ++seed) pages.emplace_back("hostile page " + std::to_string(seed), hostilePage(seed));
    for (unsigned seed = 1; seed <= 6; ++seed) pages.emplace_back("noise page " + std::to_string(seed), noisePage(seed));
    for (const auto& [what, html] : pages) {
        const Page one = parsePage(html, 1);
        checkShape(one);
        ASSERT_FALSE(one.lines.empty()) << what;
        for (std::size_t slice : {1, 7, 64, 333, 2000}) {
            for (int threads : {2, 5}) {
                const Page many = parsePageInSlices(html, threads, slice);
                ASSERT_TRUE(many == one) << what << ", slices of " << slice << " bytes on " << threads << " threads\n"
                                         << show(many).substr(0, 2000) << "\n----\n" << show(one).substr(0, 2000);
            }
        }
        EXPECT_TRUE(parsePage(html) == one) << what;
    }
}

TEST(PageModel, SeveralPagesParsedAtOnce) {
    // Parses that share the threads wait for none of each other's work.
    const std::string html = quotationPage(60);
    const Page one = parsePage(html, 1);
    std::vector<Page> pages(4);
    std::vector<std::thread> parses;
    for (std::size_t k = 0; k < pages.size(); ++k)
        parses.emplace_back([&, k] { pages[k] = parsePageInSlices(html, 8, 100 + 300 * k); });
    for (std::thread& t : parses) t.join();
    for (const Page& p : pages) EXPECT_TRUE(p == one);
}

// top is a prefix of whole: the same styles, runs and lines first, but for a
// cut last line, which begins as the whole page's does and is shorter.
void expectPrefix(const Page& top, const Page& whole, const std::string& what) {
    checkShape(top);
    ASSERT_LE(top.lines.size(), whole.lines.size()) << what;
    ASSERT_LE(top.styles.size(), whole.styles.size()) << what;
    ASSERT_LE(top.runs.size(), whole.runs.size()) << what;
    const std::size_t same = top.lines.size() - (top.lastLineCut ? 1 : 0);
    EXPECT_TRUE(std::equal(top.lines.begin(), top.lines.begin() + same, whole.lines.begin())) << what;
    if (top.lastLineCut) {
        ASSERT_FALSE(top.lines.empty()) << what;
        EXPECT_FALSE(top.complete) << what;
        Line cut = top.lines.back();
        EXPECT_LE(cut.length, whole.lines[same].length) << what;
        cut.length = whole.lines[same].length;
        EXPECT_TRUE(cut == whole.lines[same]) << what;
    }
    EXPECT_TRUE(std::equal(top.runs.begin(), top.runs.end(), whole.runs.begin())) << what;
    EXPECT_TRUE(std::equal(top.styles.begin(), top.styles.end(), whole.styles.begin())) << what;
    EXPECT_TRUE(whole.text.startsWith(top.text)) << what << "\n" << show(top).substr(0, 300) << "\n----\n"
                                                 << show(whole).substr(0, 300);
}

TEST(PageModel, TheTopIsAPrefixOfTheWholePage) {
    const std::vector<std::string> pages = {quotationPage(30), textWindowPage(300), hostilePage(3), hostilePage(8)};
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const std::string& html = pages[k];
        const Page whole = parsePage(html, 1);
        for (std::size_t bytes : {std::size_t(0), std::size_t(1), std::size_t(500), std::size_t(5000), html.size()}) {
            const Page top = parsePageTop(html, bytes);
            expectPrefix(top, whole, "page " + std::to_string(k) + ", " + std::to_string(bytes) + " bytes");
            if (bytes >= html.size()) {
                EXPECT_TRUE(top == whole);
            } else if (bytes == 5000 && k < 2) {
                EXPECT_FALSE(top.complete);
                EXPECT_FALSE(top.lastLineCut);  // lines shorter than the budget end at their end
                EXPECT_GT(top.text.size(), 500);  // about that much of the body
            }
        }
    }
}

TEST(PageModel, TheTopOfAPageOfOneLongLineIsCutInsideIt) {
    // Lines without a line end, each cut at every place near a small budget:
    // the cut never falls inside a reference, a UTF-8 sequence, a CR LF or a
    // tag, and the top reads as the whole page does up to it.
    auto repeat = [](const std::string& unit, std::size_t bytes) {
        std::string s;
        while (s.size() < bytes) s += unit;
        return s;
    };
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"words", repeat("li quens Guillelmes  ", 3000)},
        {"references", repeat("a&amp;b&#x1F600;c&#0000000000000000000000065;d&lt;&nbsp;&bogus;&#xzz &amp ", 3000)},
        {"japanese and broken UTF-8", repeat("\xE5\x85\x88\xE7\x94\x9F\xF0\x9D\x94\x84\xE3\x81x\xC3", 3000)},
        {"inline elements", repeat("<propername>Karles</propername> <b>li</b><targetstring>reis</targetstring>", 3000)},
        {"preformatted", "<span class=\"Apple-tab-span\">" + repeat("\tli\r\nreis  \r\n", 3000) + "</span>"},
        {"letters", repeat("abcdefghijklmnopqrstuvwxyz", 3000)},
    };
    for (const auto& [what, line] : lines) {
        const std::string html = kHead + "<p class=\"p1\">" + line + "Zorobabel</p>" + kEnd;
        const Page whole = parsePage(html, 1);
        bool cut = false;
        for (std::size_t bytes = 40; bytes < 400; bytes += 7) {
            const Page top = parsePageTop(html, bytes);
            expectPrefix(top, whole, what + ", " + std::to_string(bytes) + " bytes");
            EXPECT_FALSE(top.complete) << what;
            EXPECT_LT(top.text.size(), 2 * qsizetype(bytes) + 100) << what;
            cut = cut || top.lastLineCut;
        }
        EXPECT_TRUE(cut) << what;
        // Given room, the line is not cut.
        EXPECT_TRUE(parsePageTop(html, html.size()) == whole) << what;
    }
    // A page of one line, as the text window shows a text without line ends.
    const std::string html = kHead + repeat("Li empereres Karles de France dulce ", 1500000) + kEnd;
    const Page top = parsePageTop(html);
    ASSERT_TRUE(top.lastLineCut);
    ASSERT_EQ(top.lines.size(), 1u);
    EXPECT_LT(top.text.size(), 600 * 1024);
    expectPrefix(top, parsePage(html), "a page of one line");
}

// ---------------------------------------------------------------------------
// Find, clipboard HTML, positions

TEST(PageModel, FindIgnoresCaseGoesOnAndWraps) {
    const Page p = parsePage(kHead +
                                 "<p>Car \xCE\x98\xCE\x95\xE1\xBD\xB0 stra\xC3\x9F" "e \xF0\x90\x90\x80x CAR "
                                 "\xE1\xBE\xB3 car</p><p>\xE1\xBE\xBC</p>" + kEnd,
                             1);
    ASSERT_EQ(p.text, QString::fromUtf8("Car \xCE\x98\xCE\x95\xE1\xBD\xB0 stra\xC3\x9F" "e \xF0\x90\x90\x80x CAR "
                                        "\xE1\xBE\xB3 car\n\xE1\xBE\xBC"));
    struct F {
        const char* needle;
        qsizetype from, start, end;
    };
    const std::vector<F> finds = {
        {"car", 0, 0, 3},      {"car", 1, 19, 22},  {"car", 20, 25, 28},  {"car", 26, 0, 3},  // on and round
        {"cAR", 3, 19, 22},    {"\xCE\xB8\xCE\xB5\xE1\xBD\xB0", 0, 4, 7},                        // Greek capitals
        {"\xCE\x98\xCE\x95\xCE\x86", 0, -1, -1},  // another accent is another letter
        {"STRASSE", 0, -1, -1},                    // one-to-many mappings are not used
        {"\xE1\xBE\xBC", 0, 23, 24}, {"\xE1\xBE\xBC", 24, 29, 30},  // ᾳ and ᾼ fold alike
        {"\xF0\x90\x90\xA8X", 0, 15, 18},          // a surrogate pair folds as one character
        {"\xF0\x90\x90\xA8", 16, 15, 17},          // never from the middle of a pair: wraps to it
        {"r\n\xE1\xBE\xB3", 0, 27, 30},            // across a line end
        {"", 0, -1, -1},       {"nowhere", 3, -1, -1}, {"car", -5, 0, 3}, {"car", 1000, 0, 3},
    };
    for (const F& f : finds) {
        const Match m = find(p, QString::fromUtf8(f.needle), f.from);
        EXPECT_EQ(m.start, f.start) << f.needle << " from " << f.from;
        EXPECT_EQ(m.end, f.end) << f.needle << " from " << f.from;
        EXPECT_EQ(m.found(), f.start >= 0);
    }
    EXPECT_FALSE(find(parsePage("", 1), u"a", 0).found());
}

TEST(PageModel, CopiedTextHasABlankLineAfterEachParagraph) {
    // As a browser's copy: a blank line after a paragraph that showed a
    // line, the line ends of <br> and the TABs as they are.
    struct Case {
        const char* what;
        std::string body;
        const char* copied;
        qsizetype start = 0, end = 1 << 20;
    };
    const std::string two = "<p class=\"p1\">a</p><p class=\"v1\">b</p>";
    const std::vector<Case> cases = {
        {"two paragraphs", two, "a\n\nb"},
        {"margins play no part", "<p style=\"margin: 0\">a</p><p style=\"margin: 0\">b</p>", "a\n\nb"},
        {"the text window's lines: one paragraph, lines ended by <br>",
         "<p class=\"p1\">one<br>\ntwo<br>\n<br>\nfour<br>\n</P>", "one\ntwo\n\nfour"},
        {"TABs", "<p class=\"v1\"><span class=\"Apple-tab-span\">\t</span>x\ty</p><p class=\"v1\">\tz</p>",
         "\tx y\n\nz"},
        {"text in the body: none before a paragraph, one after", "top<p>a<br>b</p>c<br>d", "top\na\nb\n\nc\nd"},
        {"a <br> at a paragraph's end, two before it", "<p>a<br></p><p>b<br><br></p><p>c</p>", "a\n\nb\n\n\nc"},
        {"empty paragraphs add nothing", "<p>a</p><p></p><p> </p><p><b></b></p>b", "a\n\nb"},
        {"a selection from inside the first paragraph", two, "\n\nb", 1, 3},
        {"one that ends with the LF", two, "a\n\n", 0, 2},
        {"one inside a paragraph", two, "b", 2, 3},
        {"an empty one", two, "", 2, 2},
        {"offsets clamped", two, "a\n\nb", -5, 99},
    };
    for (const Case& c : cases) {
        const Page p = parsePage(kHead + c.body + kEnd, 1);
        EXPECT_EQ(selectionText(p, c.start, c.end), QString::fromUtf8(c.copied)) << c.what;
    }

    // A long selection is copied in pieces on several threads.
    const Page big = parsePage(quotationPage(4000), 1);
    ASSERT_GT(big.text.size(), 1 << 20);
    QString want;
    for (std::size_t k = 0; k < big.lines.size(); ++k) {
        if (k) want += big.lines[k].blankBefore ? u"\n\n" : u"\n";
        want += big.text.mid(big.lines[k].start, big.lines[k].length);
    }
    EXPECT_TRUE(selectionText(big, 0, big.text.size()) == want);
    // Part of it: where each offset of the text is in the copy.
    const auto inCopy = [&](qsizetype i) {
        qsizetype added = 0;
        for (std::size_t k = 1; k < big.lines.size() && qsizetype(big.lines[k].start) <= i; ++k)
            added += big.lines[k].blankBefore;
        return i + added;
    };
    const qsizetype from = big.lines[5].start + 3, to = big.lines[big.lines.size() - 5].start;
    EXPECT_TRUE(selectionText(big, from, to) == want.mid(inCopy(from), inCopy(to) - inCopy(from)));
}

TEST(PageModel, SelectionHtmlHasAClassForEachStyle) {
    const Page p = parsePage(kHead +
                                 "<p class=\"p1\"><linenum>1</linenum>\t<targetstring>Car</targetstring> "
                                 "a&lt;b&amp;<br><span class=\"Apple-tab-span\">\t</span>\xCE\xB1</p>"
                                 "<p class=\"v1\">\"q\"</p>" + kEnd,
                             1);
    ASSERT_EQ(p.text, QString::fromUtf8("1 Car a<b&\n\t\xCE\xB1\n\"q\""));
    const QByteArray all = selectionHtml(p, 0, p.text.size());
    EXPECT_EQ(all.toStdString(),
              "<html><head><style>\n"
              ".s1 { font-family: 'F'; font-size: 14px; color: #000000; white-space: pre-wrap }\n"
              ".s2 { font-family: 'F'; font-size: 12px; color: #808080; white-space: pre-wrap }\n"
              ".s3 { font-family: 'F'; font-size: 14px; color: #ff0000; font-weight: bold; font-style: italic; "
              "white-space: pre-wrap }\n"
              "</style></head><body>"
              "<span class=\"s2\">1</span><span class=\"s1\"> </span><span class=\"s3\">Car</span>"
              "<span class=\"s1\"> a&lt;b&amp;<br>\t\xCE\xB1<br><br>&quot;q&quot;</span></body></html>");
    // Part of a run: only its class.
    EXPECT_EQ(selectionHtml(p, 3, 4).toStdString(),
              "<html><head><style>\n"
              ".s3 { font-family: 'F'; font-size: 14px; color: #ff0000; font-weight: bold; font-style: italic; "
              "white-space: pre-wrap }\n"
              "</style></head><body><span class=\"s3\">a</span></body></html>");
    EXPECT_EQ(selectionHtml(p, 5, 2).toStdString(), "<html><body></body></html>");
    EXPECT_EQ(selectionHtml(p, -10, 1000), all);  // offsets clamped
    EXPECT_EQ(selectionHtmlUtf16(p, 0, p.text.size()), QString::fromUtf8(all));

    // A family cannot end the style element.
    const Page odd = parsePage("<style>p { font-family: \"O'N <b>\" }</style><p>x</p>", 1);
    const QByteArray oddHtml = selectionHtml(odd, 0, 1);
    const qsizetype sheetEnd = oddHtml.indexOf("</style>");
    EXPECT_EQ(oddHtml.indexOf('<', oddHtml.indexOf("<style>") + 1), sheetEnd);
    EXPECT_NE(oddHtml.indexOf("font-family: 'O\\'N \\3c b\\3e '"), -1) << oddHtml.toStdString();
}

TEST(PageModel, SelectionHtmlReadsBackAsThePage) {
    // The page model reading the HTML of a selection gives its plain text
    // (a blank line as an empty line), each character in its style.
    const Page big = parsePage(quotationPage(4000) , 1);
    ASSERT_GT(big.text.size(), 1 << 20);
    for (const auto& [from, to] : {std::pair<qsizetype, qsizetype>{0, big.text.size()}, {7, 5000}}) {
        const QByteArray html = selectionHtml(big, from, to);
        if (from == 0) {
            EXPECT_EQ(selectionHtmlUtf16(big, from, to), QString::fromUtf8(html));
        }
        const Page back = parsePage(std::string_view(html.constData(), std::size_t(html.size())));
        const QString copied = selectionText(big, from, to);
        ASSERT_TRUE(back.text == copied);
        // Each character's style: walk both texts, passing the LFs added.
        qsizetype i = from;
        std::size_t bad = 0;
        for (qsizetype j = 0; j < back.text.size(); ++j) {
            if (back.text[j] == u'\n') {
                if (i < to && big.text[i] == u'\n') ++i;
                continue;
            }
            const TextStyle& want = big.styles[big.runs[runAt(big, i)].style];
            if (!(back.styles[back.runs[runAt(back, j)].style] == want)) ++bad;
            ++i;
        }
        EXPECT_EQ(i, to);
        EXPECT_EQ(bad, 0u);
    }
}

TEST(PageModel, LineAndRunAtAnOffset) {
    const Page p = parsePage(kHead + "<p>ab<b>c</b><br><br>de</p>" + kEnd, 1);
    ASSERT_EQ(p.text, QString::fromUtf8("abc\n\nde"));
    const std::vector<std::pair<qsizetype, std::size_t>> lines = {{-1, 0}, {0, 0}, {3, 0}, {4, 1}, {5, 2}, {7, 2}, {99, 2}};
    for (const auto& [pos, line] : lines) EXPECT_EQ(lineAt(p, pos), line) << pos;
    ASSERT_EQ(p.runs.size(), 3u);
    const std::vector<std::pair<qsizetype, std::size_t>> runs = {{-1, 0}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {99, 2}};
    for (const auto& [pos, run] : runs) EXPECT_EQ(runAt(p, pos), run) << pos;
    EXPECT_EQ(lineAt(parsePage("", 1), 3), 0u);
    EXPECT_EQ(runAt(parsePage("", 1), 3), 0u);
}

} // namespace
} // namespace tarsivel::pagemodel
