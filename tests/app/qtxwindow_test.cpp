// The quotation window: pages and their stored result pages, style settings,
// saving, find in page and the preference file, through a stand-in viewer;
// and a few real pages in the page view.
#include "app_test_support.h"

#include "gui/folders.h"
#include "gui/menubar.h"
#include "core/search/search.h"
#include "core/util/files.h"
#include "readers/qtxwindow.h"
#include "pageview/pageview.h"
#include "pageview/resultviewer.h"
#include "support/childprocess.h"
#include "support/decomposed.h"
#include "support/lockedfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

using namespace tarsivel::ui;
using tarsivel::mSrcMod_GetHtmlHead;
using tarsivel::apptest::closeAllWindows;
using tarsivel::apptest::freshFolder;
using tarsivel::apptest::pumpEvents;
using tarsivel::apptest::recorder;
using tarsivel::apptest::resetRecorder;
namespace fs = std::filesystem;

namespace {

const std::string kEnd = "</body>\r</html>\r";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path prefFile() { return folderRefs().supportFolder / "QtxWindowPref"; }

void writePref(const std::string& content) { std::ofstream(prefFile(), std::ios::binary) << content; }

StandInViewer* standIn(QtxWindow* w, int page) {
    auto* v = qobject_cast<StandInViewer*>(w->TextView[page]);
    EXPECT_NE(v, nullptr);
    return v;
}

// Window logic with viewers that only keep their page.
class QtxWindowLogic : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        fs::remove(prefFile(), ec);
        resetRecorder();
        setViewerFactory([](QWidget* parent) { return new StandInViewer(parent); });
    }
    void TearDown() override {
        closeAllWindows();
        setViewerFactory(nullptr);
    }
};

} // namespace

TEST_F(QtxWindowLogic, SetTextFillsOnlyTheCurrentPageWithTheLayoutStyle) {
    QtxWindow* w = QtxWindow::instance();
    // The layout: Helvetica 14, red, bold and italic; the EdEl box off and hidden.
    EXPECT_EQ(w->FontPU->currentText(), "Helvetica");
    EXPECT_EQ(w->SizePU->currentText(), "14");
    EXPECT_EQ(w->EmphColPU->currentText(), "red");
    EXPECT_FALSE(w->EdElStyleCB->isChecked());
    EXPECT_FALSE(w->EdElStyleCB->isVisible());
    ASSERT_EQ(w->pHtmlData, std::vector<std::string>{""});

    w->MakeNewPage();
    w->NewPageBV->click();
    EXPECT_EQ(w->pHtmlData, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(w->TB->currentIndex(), 0);  // new pages are not selected
    w->TB->setCurrentIndex(1);

    const std::string body = "<p class=\"p1\">Rollant<br>\n</p>\n";
    w->SetText(body);
    w->SetInfo(QStringLiteral("<b>3</b> quotations"));
    const std::string expected =
        mSrcMod_GetHtmlHead("Helvetica", "14", "red", "font-style: Italic; font-weight: bold; ", false) +
        body + kEnd;
    EXPECT_EQ(w->pHtmlData, (std::vector<std::string>{"", expected, ""}));
    EXPECT_EQ(standIn(w, 1)->shownPage().toStdString(), expected);
    EXPECT_EQ(standIn(w, 0)->showCount + standIn(w, 2)->showCount, 0);
    EXPECT_EQ(w->TB->currentIndex(), 1);
    // The summary is plain text, shown as typed.
    EXPECT_EQ(w->InfoST[1]->text(), "<b>3</b> quotations");
    EXPECT_EQ(w->InfoST[1]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(w->InfoST[0]->text().isEmpty());

    // An empty body still makes a page: head and closing tags.
    w->TB->setCurrentIndex(2);
    w->SetText("");
    EXPECT_EQ(w->pHtmlData[2], expected.substr(0, expected.size() - body.size() - kEnd.size()) + kEnd);
}

TEST_F(QtxWindowLogic, StyleSettingsShapeOnlyTheNextPage) {
    QtxWindow* w = QtxWindow::instance();
    w->SetText("<p>one</p>");
    const std::string first = w->pHtmlData[0];

    w->FontPU->setCurrentIndex(w->FontPU->count() - 1);
    w->SizePU->setCurrentText("9");
    w->EmphColPU->setCurrentText("blue");
    w->ItalicCB->setChecked(false);
    w->EdElStyleCB->setChecked(true);
    EXPECT_TRUE(w->EdElST->isEnabled());
    // Nothing is redrawn by a change.
    EXPECT_EQ(w->pHtmlData[0], first);
    EXPECT_EQ(standIn(w, 0)->showCount, 1);

    w->SetText("<p>two</p>");
    const std::string font = w->FontPU->currentText().toStdString();
    EXPECT_EQ(w->pHtmlData[0],
              mSrcMod_GetHtmlHead(font, "9", "blue", "font-weight: bold; ", true) + "<p>two</p>" + kEnd);
    w->BoldCB->setChecked(false);
    w->ItalicCB->setChecked(true);
    w->SetText("");
    EXPECT_EQ(w->pHtmlData[0],
              mSrcMod_GetHtmlHead(font, "9", "blue", "font-style: Italic; ", true) + kEnd);
}

TEST_F(QtxWindowLogic, TheFontPopupOffersFamiliesByTheirOwnNames) {
    // A family that several foundries make (the URW fonts come as Type 1 and
    // as OpenType) is offered once, by the name a style sheet gives it: a
    // page whose font-family is "Nimbus Sans [urw]" names no font in a
    // browser.
    QComboBox* pu = QtxWindow::instance()->FontPU;
    ASSERT_GT(pu->count(), 1);
    EXPECT_EQ(pu->itemText(0), "Helvetica");
    QStringList offered;
    for (int i = 1; i < pu->count(); ++i) offered.append(pu->itemText(i));
    EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()).size(), offered.size()) << "a family listed twice";
    for (const QString& name : offered) EXPECT_FALSE(name.endsWith(QLatin1Char(']'))) << name.toStdString();
    if (!QFontDatabase::hasFamily(QStringLiteral("Nimbus Sans")))
        GTEST_SKIP() << "Nimbus Sans is not installed (fonts-urw-base35)";
    EXPECT_TRUE(offered.contains(QStringLiteral("Nimbus Sans")));
}

TEST_F(QtxWindowLogic, QtsRowsForTheGenericFamiliesGiveTheirPagesTheCssGenericFamily) {
    // Qt lists fontconfig's generic families as "Serif", "Sans Serif" and
    // "Monospace", names no installed font has: a page in font-family: Sans
    // Serif is drawn in a browser's standard serif. The rows stay where they
    // are (a stored row keeps its font) and name the CSS generic family.
    QtxWindow* w = QtxWindow::instance();
    const std::pair<const char*, const char*> rows[] = {
        {"Serif", "serif"}, {"Sans Serif", "sans-serif"}, {"Monospace", "monospace"}};
    int checked = 0;
    for (const auto& [row, family] : rows) {
        const int index = w->FontPU->findText(row);
        if (index < 0) continue;  // not a platform that lists it
        w->FontPU->setCurrentIndex(index);
        w->SetText("<p>one</p>");
        EXPECT_NE(w->pHtmlData[0].find(std::string("font-family: ") + family + ";"), std::string::npos) << row;
        ++checked;
    }
    // Any other row is named as it is listed.
    w->FontPU->setCurrentIndex(w->FontPU->count() - 1);
    w->SetText("<p>one</p>");
    EXPECT_NE(w->pHtmlData[0].find("font-family: " + w->FontPU->currentText().toStdString() + ";"), std::string::npos);
    if (checked == 0) GTEST_SKIP() << "the platform lists no generic family";
}

TEST_F(QtxWindowLogic, SaveWritesTheCurrentPageByteForByte) {
    const fs::path dir = freshFolder("save");
    QtxWindow* w = QtxWindow::instance();
    w->MakeNewPage();
    w->SetText("<p>page one \xC3\xA9</p>");
    w->TB->setCurrentIndex(1);

    QString asked;
    fs::path target = dir / "text.html";
    QtxWindow::SaveFileChooser previous = QtxWindow::saveFileChooser();
    QtxWindow::saveFileChooser() = [&](QWidget*, const QString& suggested) {
        asked = suggested;
        return QString::fromStdString(target.string());
    };
    // A page that never showed anything saves an empty file.
    w->SaveBV->click();
    EXPECT_EQ(asked, "text.html");
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);

    // The current page's stored page, CR line ends included, replacing the file.
    w->TB->setCurrentIndex(0);
    w->SaveBV->click();
    EXPECT_EQ(readFile(target), w->pHtmlData[0]);
    EXPECT_NE(w->pHtmlData[0].find("\r"), std::string::npos);

    // Cancelled: nothing written, nothing shown.
    QtxWindow::saveFileChooser() = [](QWidget*, const QString&) { return QString(); };
    w->SetText("<p>changed</p>");
    w->SaveBV->click();
    EXPECT_NE(readFile(target), w->pHtmlData[0]);

    // A file that cannot be written: a message naming it and the reason; what
    // is there stays.
    fs::create_directory(dir / "folder.html");
    std::ofstream(dir / "folder.html" / "keep") << "kept";
    EXPECT_FALSE(w->mSavePage(dir / "folder.html"));
    ASSERT_EQ(recorder().messages.size(), 1u);
    EXPECT_NE(recorder().messages[0].find((dir / "folder.html").string()), std::string::npos);
    EXPECT_EQ(readFile(dir / "folder.html" / "keep"), "kept");
    EXPECT_TRUE(recorder().messages[0].size() > (dir / "folder.html").string().size() + 30);
    QtxWindow::saveFileChooser() = previous;
}

TEST_F(QtxWindowLogic, SaveReplacesAFileInAFolderThatTakesNoNewFile) {
    const fs::path dir = freshFolder("locked");
    const fs::path target = dir / "text.html";
    std::ofstream(target, std::ios::binary) << "an older page, longer than the new one";
    QtxWindow* w = QtxWindow::instance();
    w->SetText("<p>new</p>");
    tarsivel::test::LockedFolder lock(dir);
    if (!lock.locked()) GTEST_SKIP() << lock.why();
    EXPECT_TRUE(w->mSavePage(target));
    EXPECT_EQ(readFile(target), w->pHtmlData[0]);
    EXPECT_TRUE(recorder().messages.empty());
}

// A page that does not fit on the disk (a file-size limit below its size):
// Save shows why, naming the file, and the old file keeps every byte, in a
// folder that takes new files and in one that takes none (written in place).
TEST_F(QtxWindowLogic, SaveOnAFullDiskKeepsTheOldFile) {
    QtxWindow* w = QtxWindow::instance();
    w->SetText("<p>" + std::string(20000, 'x') + "</p>");
    const std::string old(6000, 'o');
    for (const bool locked : {false, true}) {
        const fs::path dir = freshFolder("full");
        const fs::path target = dir / "text.html";
        std::ofstream(target, std::ios::binary) << old;
        std::optional<tarsivel::test::LockedFolder> lock;
        if (locked) {
            lock.emplace(dir);
            if (!lock->locked()) GTEST_SKIP() << lock->why();
        }
        const std::string shown = tarsivel::test::inChildProcess(
            [&] {
                const bool saved = w->mSavePage(target);
                std::string out = saved ? "saved\n" : "";
                for (const std::string& m : recorder().messages) out += m + "\n";
                return out;
            },
            8192);
        lock.reset();
        EXPECT_EQ(shown, "The page could not be saved. Cannot write the file \"" + target.string() + "\": " +
                             std::strerror(EFBIG) + "\n")
            << (locked ? "no new file" : "new files");
        EXPECT_TRUE(readFile(target) == old) << (locked ? "no new file" : "new files");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

TEST_F(QtxWindowLogic, FindInPageReportsWhatTheViewerDoesNotFind) {
    QtxWindow* w = QtxWindow::instance();
    w->SetText("<p>Karles li reis</p>");
    EXPECT_FALSE(w->SearchBV->isDefault());
    QTest::keyClicks(w->SearchTF, "REIS");
    EXPECT_TRUE(w->SearchBV->isDefault());
    QTest::keyClick(w->SearchTF, Qt::Key_Return);  // Return presses the default button
    EXPECT_TRUE(recorder().messages.empty());
    EXPECT_EQ(w->SearchTF->selectedText(), "REIS");

    w->SearchTF->setText("Rollant");
    w->SearchBV_Action();
    w->SearchTF->clear();
    EXPECT_FALSE(w->SearchBV->isDefault());
    w->SearchBV->click();  // still asks the viewer
    EXPECT_EQ(recorder().messages,
              (std::vector<std::string>{"Rollant is not found !", " is not found !"}));
    EXPECT_EQ(standIn(w, 0)->finds, (QStringList{"REIS", "Rollant", ""}));
}

// The page holds composed text: a find text typed decomposed is looked for
// composed, and the message shows it as typed.
TEST_F(QtxWindowLogic, FindInPageLooksForTheComposedText) {
    QtxWindow* w = QtxWindow::instance();
    w->SetText("<p>ὁ παῖς</p>");
    w->SearchTF->setText(QString::fromStdString(tarsivel::test::decomposed("παῖ")));
    w->SearchBV_Action();
    EXPECT_TRUE(recorder().messages.empty());
    const std::string typed = tarsivel::test::decomposed("ἀρετή");
    w->SearchTF->setText(QString::fromStdString(typed));
    w->SearchBV_Action();
    EXPECT_EQ(recorder().messages, std::vector<std::string>{typed + " is not found !"});
    EXPECT_EQ(standIn(w, 0)->finds, (QStringList{"παῖ", "ἀρετή"}));
}

TEST_F(QtxWindowLogic, AfterAClickOnSearchTypingReplacesTheFindText) {
    QtxWindow* w = QtxWindow::instance();
    w->SetText("<p>Karles li reis</p>");
    w->Show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 3000));
    w->SearchTF->setFocus();
    QTest::keyClicks(w->SearchTF, "reis");
    QTest::mouseClick(w->SearchBV, Qt::LeftButton);
    EXPECT_EQ(standIn(w, 0)->finds, QStringList{"reis"});
    // The next keys go where the focus is: the field, whose text is selected.
    QTest::keyClicks(QApplication::focusWidget(), "Karles");
    EXPECT_EQ(w->SearchTF->text(), "Karles");
}

TEST_F(QtxWindowLogic, PreferencesAreWrittenOnCloseAndReadOnOpen) {
    QtxWindow* w = QtxWindow::instance();
    w->setGeometry(700, 22, 560, 711 + (w->geometry().height() - w->centralWidget()->height()));
    w->SizePU->setCurrentText("14");
    w->EmphColPU->setCurrentText("blue");
    w->ItalicCB->setChecked(false);
    w->EdElStyleCB->setChecked(true);  // not kept
    pumpEvents();
    w->close();
    pumpEvents();
    EXPECT_EQ(readFile(prefFile()), "700\n22\n560\n711\n0\n3\n8\n1\n-1\n");

    w = QtxWindow::instance();
    EXPECT_EQ(w->geometry().topLeft(), QPoint(700, 22));
    EXPECT_EQ(w->centralWidget()->size(), QSize(560, 711));
    EXPECT_EQ(w->EmphColPU->currentText(), "blue");
    EXPECT_TRUE(w->BoldCB->isChecked());
    EXPECT_FALSE(w->ItalicCB->isChecked());
    EXPECT_FALSE(w->EdElStyleCB->isChecked());
    EXPECT_TRUE(recorder().messages.empty());
}

TEST_F(QtxWindowLogic, ShortGarbageAndOutOfRangePreferenceFiles) {
    struct Case {
        const char* file;
        QPoint topLeft;  // (-1, -1): the placement beside the main window
        QString size, colour;
        bool bold, italic;
    } cases[] = {
        // A short file applies the lines it has and keeps the layout for the rest.
        {"300\n40\n", {300, 40}, "14", "red", true, true},
        // Garbage reads as 0: first rows, boxes off.
        {"x\n\n7x\nabc\n--\nz\nq\ny\nn\n", {0, 0}, "9", "red", false, false},
        // Rows outside a popup are ignored; lines after the ninth are not used.
        {"10\n20\n600\n650\n-1\n99\n14\n1\n1\n5\n6\n", {10, 20}, "14", "black", true, true},
    };
    for (const Case& c : cases) {
        writePref(c.file);
        QtxWindow* w = QtxWindow::instance();
        if (c.topLeft.x() >= 0) {
            // The window stands where asking for the stored place puts it:
            // a platform may keep a window's frame on the screen (offscreen
            // moves a window asked for 0,0 by its frame margins).
            const QPoint restored = w->geometry().topLeft();
            w->setGeometry(QRect(c.topLeft, w->size()));
            pumpEvents();
            EXPECT_EQ(restored, w->geometry().topLeft()) << c.file;
        }
        EXPECT_EQ(w->FontPU->currentText(), "Helvetica") << c.file;
        EXPECT_EQ(w->SizePU->currentText(), c.size) << c.file;
        EXPECT_EQ(w->EmphColPU->currentText(), c.colour) << c.file;
        EXPECT_EQ(w->BoldCB->isChecked(), c.bold) << c.file;
        EXPECT_EQ(w->ItalicCB->isChecked(), c.italic) << c.file;
        // Never an empty font, size or colour in a page head.
        w->SetText("");
        EXPECT_EQ(w->pHtmlData[0].find("font-family: ;"), std::string::npos) << c.file;
        QString none;
        for (QComboBox* pu : {w->FontPU, w->SizePU, w->EmphColPU})
            if (pu->currentIndex() < 0) none = pu->objectName();
        EXPECT_TRUE(none.isEmpty()) << c.file << none.toStdString();
        w->close();
        pumpEvents();
    }
    EXPECT_TRUE(recorder().messages.empty());
}

// ---------------------------------------------------------------------------
// Real pages in the page view.

namespace {

class QtxWindowRendered : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        fs::remove(prefFile(), ec);
        resetRecorder();
    }
    void TearDown() override { closeAllWindows(); }

    // SetText and wait for the page to load; false on a time-out.
    static bool setTextAndWait(QtxWindow* w, const std::string& body, int timeoutMs = 120000) {
        bool loaded = false, ok = false;
        QMetaObject::Connection c = QObject::connect(
            w->currentViewer(), &ResultViewer::pageLoaded, [&](bool good) { loaded = true, ok = good; });
        w->SetText(body);
        QElapsedTimer t;
        t.start();
        while (!loaded && t.elapsed() < timeoutMs) pumpEvents(20);
        QObject::disconnect(c);
        return loaded && ok;
    }
    static QString plainText(ResultViewer* v) { return v->pageView()->page()->text; }
    // The viewer's answer to a find.
    static bool findAndWait(ResultViewer* v, const QString& text) {
        bool answered = false, found = false;
        v->findText(text, [&](bool f) { answered = true, found = f; });
        QElapsedTimer t;
        t.start();
        while (!answered && t.elapsed() < 60000) pumpEvents(20);
        return found;
    }
};

} // namespace

TEST_F(QtxWindowRendered, AThirtyMegabytePageRendersAndIsSearched) {
    QtxWindow* w = QtxWindow::instance();
    std::string body;
    // Long paragraphs: the size is what matters here, not the number of boxes.
    std::string line = "<p class=\"p1\">Li empereres <targetstring>Karles</targetstring> de France dulce";
    while (line.size() < 4000) line += " e li dux Naimes e li cuens Rollant";
    line += "<br>\n</p>\n";
    while (body.size() < 30u * 1024 * 1024) body += line;
    body += "<p class=\"p1\">Aoi \xC3\xA9 last line</p>\n";
    ASSERT_TRUE(setTextAndWait(w, body));
    const QString text = plainText(w->currentViewer());
    EXPECT_TRUE(text.startsWith("Li empereres Karles de France dulce")) << text.left(80).toStdString();
    EXPECT_GT(text.size(), 29 * 1024 * 1024);
    EXPECT_TRUE(text.trimmed().endsWith(QString::fromUtf8("Aoi \xC3\xA9 last line")));
    EXPECT_TRUE(findAndWait(w->currentViewer(), QString::fromUtf8("aoi \xC3\xA9")));  // case ignored
    EXPECT_FALSE(findAndWait(w->currentViewer(), "Olivier"));
    // Through the window: the message comes from the viewer's answer.
    w->SearchTF->setText("Olivier");
    w->SearchBV->click();
    QElapsedTimer t;
    t.start();
    while (recorder().messages.empty() && t.elapsed() < 60000) pumpEvents(20);
    EXPECT_EQ(recorder().messages, std::vector<std::string>{"Olivier is not found !"});
}

TEST_F(QtxWindowRendered, AFindAskedWhileAPageIsShownWaitsForTheWholePage) {
    // The top of a page is drawn before the rest is laid out; a find asked
    // meanwhile must still see the end of the page.
    QtxWindow* w = QtxWindow::instance();
    std::string body;
    for (int i = 0; i < 30000; ++i)
        body += "<p class=\"p1\"><linenum>" + std::to_string(i) + "</linenum>\tE li quens <propername>Guillelmes</propername> <br>\n</p>\n";
    body += "<p class=\"p1\">Aymeri de <propername>Nerbone</propername></p>\n";
    bool loaded = false, answered = false, found = false, loadedFirst = false;
    QObject::connect(w->currentViewer(), &ResultViewer::pageLoaded, [&](bool) { loaded = true; });
    w->SetText(body);
    w->currentViewer()->findText("nerbone", [&](bool f) { answered = true, found = f, loadedFirst = loaded; });
    QElapsedTimer t;
    t.start();
    while (!answered && t.elapsed() < 60000) pumpEvents(20);
    EXPECT_TRUE(found);
    EXPECT_TRUE(loadedFirst);
    const QString text = plainText(w->currentViewer());
    EXPECT_TRUE(text.endsWith("Aymeri de Nerbone")) << text.right(80).toStdString();
    EXPECT_TRUE(text.contains("29999 E li quens Guillelmes"));
    // The match is the selection, scrolled into view.
    EXPECT_EQ(w->currentViewer()->pageView()->selectedText(), "Nerbone");
    EXPECT_FALSE(w->currentViewer()->pageView()->cursorRect(text.size()).isEmpty());
}

TEST_F(QtxWindowRendered, AFindOnAPageThatNeverShowedAnythingIsAnsweredAtOnce) {
    // A page that was never given a result page has nothing to wait for: the
    // find is answered (not found) and not kept for a later page.
    QtxWindow* w = QtxWindow::instance();
    w->MakeNewPage();
    for (int page : {0, 1}) {
        w->TB->setCurrentIndex(page);
        resetRecorder();
        w->SearchTF->setText("Rollant");
        w->SearchBV->click();
        QElapsedTimer t;
        t.start();
        while (recorder().messages.empty() && t.elapsed() < 10000) pumpEvents(20);
        EXPECT_EQ(recorder().messages, std::vector<std::string>{"Rollant is not found !"}) << page;
    }
    // A page shown afterwards raises no message left over from those finds.
    resetRecorder();
    ASSERT_TRUE(setTextAndWait(w, "<p class=\"p1\">Karles</p>"));
    pumpEvents(300);
    EXPECT_TRUE(recorder().messages.empty());
}

TEST_F(QtxWindowRendered, APageRunsNoScriptAndLoadsNothingFromOutside) {
    QtxWindow* w = QtxWindow::instance();
    w->Show();
    const fs::path dir = freshFolder("outside");
    std::ofstream(dir / "x.css") << "p { display: none }";
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(QString::fromStdString((dir / "red.png").string()));
    QTcpServer server;  // a page must never reach it
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const std::string outside = "http://127.0.0.1:" + std::to_string(server.serverPort());
    const std::string body =
        "<p class=\"p1\" id=\"a\">visible</p>"
        "<script>document.title = 'script ran'; document.body.innerHTML = 'replaced';</script>"
        "<p onclick=\"x\"><img src=\"file://" + (dir / "red.png").string() + "\">"
        "<img src=\"" + outside + "/a.png\"><img src=\"picture.png\">"
        "<iframe src=\"" + outside + "/frame.html\"></iframe>"
        "<link rel=\"stylesheet\" href=\"file://" + (dir / "x.css").string() + "\">"
        "<a id=\"link\" href=\"" + outside + "/next.html\">link</a></p>";
    ASSERT_TRUE(setTextAndWait(w, body));
    pumpEvents(300);
    // The script's text is no text, the file's style sheet (which hides every
    // paragraph) did not apply, and the link is text.
    EXPECT_EQ(plainText(w->currentViewer()), "visible\nlink");
    // No picture is painted; a click on the link goes nowhere; nothing from
    // outside was asked for.
    PageView* view = w->currentViewer()->pageView();
    const QImage shown = view->viewport()->grab().toImage();
    int reddish = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            reddish += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_EQ(reddish, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(10).center().toPoint());
    pumpEvents(300);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_EQ(w->pHtmlData[0], std::string(w->currentViewer()->shownPage().toStdString()));
}

TEST_F(QtxWindowRendered, EditMenuSelectAllAndCopyReachTheFocusedViewer) {
    QtxWindow* w = QtxWindow::instance();
    w->Show();
    ASSERT_TRUE(setTextAndWait(w, "<p class=\"p1\">Cil de <propername>Nerbone</propername> au coraje hardi</p>"));
    QApplication::clipboard()->clear();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 2000));
    w->currentViewer()->setFocus();
    pumpEvents(300);
    ASSERT_TRUE(routeMenuCommand(w, "EditSelectall"));
    pumpEvents(300);
    ASSERT_TRUE(routeMenuCommand(w, "EditCopy"));
    QElapsedTimer t;
    t.start();
    while (QApplication::clipboard()->text().isEmpty() && t.elapsed() < 5000) pumpEvents(50);
    EXPECT_EQ(QApplication::clipboard()->text().trimmed(), "Cil de Nerbone au coraje hardi");
}

TEST_F(QtxWindowRendered, SelectAllAndCopyWhileALongPageIsParsedCopyTheWholePage) {
    // The top of a long page shows at once while the whole is parsed; a
    // select all and copy from the Edit menu asked then copy the whole page.
    QtxWindow* w = QtxWindow::instance();
    w->Show();
    std::string body;
    for (int i = 0; i < 30000; ++i)
        body += "<p class=\"p1\"><linenum>" + std::to_string(i) + "</linenum>\tE li quens <propername>Guillelmes</propername> <br>\n</p>\n";
    body += "<p class=\"p1\">Aymeri de Nerbone</p>\n";
    pumpEvents(300);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 3000));
    w->currentViewer()->setFocus();
    bool loaded = false;
    QMetaObject::Connection c = QObject::connect(w->currentViewer(), &ResultViewer::pageLoaded, [&](bool) { loaded = true; });
    QApplication::clipboard()->clear();
    w->SetText(body);
    ASSERT_FALSE(loaded);  // only the top is there
    ASSERT_TRUE(routeMenuCommand(w, "EditSelectall"));
    ASSERT_TRUE(routeMenuCommand(w, "EditCopy"));
    QElapsedTimer t;
    t.start();
    while (!loaded && t.elapsed() < 60000) pumpEvents(10);
    QObject::disconnect(c);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("0 E li quens Guillelmes")) << copied.left(40).toStdString();
    EXPECT_TRUE(copied.endsWith("Aymeri de Nerbone")) << copied.right(40).toStdString();
    // Clear deselects.
    ASSERT_TRUE(routeMenuCommand(w, "EditClear"));
    EXPECT_FALSE(w->currentViewer()->pageView()->hasSelection());
}
