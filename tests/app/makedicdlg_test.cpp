// The "Make dictionaries" dialog: queueing texts, a run end to end with its
// log, cancel, refused names, failed sources, and the main window's menus
// refreshed afterwards.
#include "app_test_support.h"

#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "gui/qtservices.h"
#include "core/builder/builder.h"
#include "core/search/search.h"
#include "dialogs/makedicdlg.h"
#include "mainwindow/mainwindow.h"
#include "readers/textwindow.h"
#include "support/corpora.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using tarsivel::ui::MakeDicDlg;
using tarsivel::ui::MainWindow;

namespace {

// Small texts of the tests' own, written once.
fs::path textFile(const std::string& name, const std::string& content) {
    static const fs::path folder = tarsivel::apptest::freshFolder("md-sources");
    const fs::path file = folder / name;
    if (!fs::exists(file)) std::ofstream(file, std::ios::binary) << content;
    return file;
}
fs::path smallA() {
    return textFile("a.txt",
                    "Cil li respont deu merci belement \nIo et mes freres Begues al cors uaillant \n"
                    "Les IIIJ rois auons uancus en camp \n");
}
fs::path smallB() {
    return textFile("b.txt",
                    "A ces paroles uint hernais li fier \nIcil fu nies Garin le droiturier \n"
                    "Fix heluit si com chante li bries \nEt frere vedon l' euesque droiturier \n");
}
// The title of 坊っちゃん in Shift_JIS, CR LF: not UTF-8.
fs::path shiftJis() { return textFile("sjis.txt", "\x96\x56\x82\xC1\x82\xBF\x82\xE1\x82\xF1\r\n"); }

std::vector<std::string> column(const QTableWidget* t, int col) {
    std::vector<std::string> out;
    for (int r = 0; r < t->rowCount(); ++r) {
        const QTableWidgetItem* item = t->item(r, col);
        out.push_back(item ? item->text().toStdString() : std::string());
    }
    return out;
}

std::vector<std::string> popupRows(const QComboBox* popup) {
    std::vector<std::string> out;
    for (int i = 0; i < popup->count(); ++i) out.push_back(popup->itemText(i).toStdString());
    return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Whether a cell's row is tall enough for its text wrapped to the column.
bool shownInFull(const QTableWidget* t, int row, int col) {
    const QString text = t->item(row, col)->text();
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    const QRect need = t->fontMetrics().boundingRect(QRect(0, 0, t->columnWidth(col) - 2 * margin, 10000),
                                                     Qt::TextWordWrap, text);
    return need.width() <= t->columnWidth(col) - 2 * margin && need.height() <= t->rowHeight(row);
}

bool isTime(const std::string& s) {
    return QRegularExpression("^\\d{4,}\\.\\d\\d$").match(QString::fromStdString(s)).hasMatch();
}

// How many pixels of a message box's text, grabbed from the screen while the
// box is open, differ from the box's own rendering of it (0: drawn as it
// should be; a box left unpainted shows black or whatever lay under it).
// Text is never all one colour: such a grab counts as wholly undrawn, also
// when the rendering is as empty. -1 when the box has no text label or
// nothing could be grabbed.
int undrawnTextPixels(QMessageBox* box) {
    QWindow* win = box->windowHandle();
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    if (!win || !label) return -1;
    const QRect area(label->mapTo(box, QPoint(0, 0)), label->size());
    const QImage onScreen = win->screen()
                                ->grabWindow(win->winId(), area.x(), area.y(), area.width(), area.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    const QImage rendered = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (onScreen.isNull() || onScreen.size() != rendered.size()) return -1;
    int differing = 0, otherThanFirst = 0;
    for (int y = 0; y < onScreen.height(); ++y)
        for (int x = 0; x < onScreen.width(); ++x) {
            differing += onScreen.pixel(x, y) != rendered.pixel(x, y);
            otherThanFirst += onScreen.pixel(x, y) != onScreen.pixel(0, 0);
        }
    return otherThanFirst ? differing : onScreen.width() * onScreen.height();
}

// The modal message boxes that come while it runs: each is looked at once it
// has been on the screen for a while (time enough to be drawn), then handed
// to answer. A box left open for long is closed, so a test never hangs.
class BoxWatch {
public:
    explicit BoxWatch(std::function<void(QMessageBox*)> answer) : answer_(std::move(answer)) {
        running_.start();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != current_) {
            current_ = box;
            shownFor_.invalidate();
        }
        if (box && running_.elapsed() > 20000) {
            box->done(QMessageBox::Cancel);
            return;
        }
        QWindow* win = box ? box->windowHandle() : nullptr;
        if (!win || !win->isExposed()) return;
        if (!shownFor_.isValid()) shownFor_.start();
        if (shownFor_.elapsed() < 300) return;
        current_ = nullptr;
        answer_(box);
    }

    std::function<void(QMessageBox*)> answer_;
    QTimer timer_;
    QElapsedTimer running_, shownFor_;
    QPointer<QMessageBox> current_;
};

// Records the dialog's state on each pass of the background-task hook, and
// can act in the middle of a run.
class ProbeServices : public tarsivel::RecordingServices {
public:
    std::function<void()> onBackground;
    void backgroundTask() override {
        RecordingServices::backgroundTask();
        if (onBackground) onBackground();
    }
};

class MakeDicDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = tarsivel::ui::folderRefs();
        auto& refs = tarsivel::ui::folderRefs();
        refs.dictionaryFolder = tarsivel::apptest::freshFolder("md-dics");
        refs.dictionaryGroupFolder = tarsivel::apptest::freshFolder("md-groups");
        refs.supportFolder = tarsivel::apptest::freshFolder("md-support");
        texts_ = tarsivel::apptest::freshFolder("md-texts");
        tarsivel::apptest::resetRecorder();
    }
    void TearDown() override {
        if (MakeDicDlg* d = MakeDicDlg::instance(false)) delete d;
        if (MainWindow* w = MainWindow::instance(false)) delete w;
        tarsivel::apptest::closeAllWindows();
        tarsivel::ui::folderRefs() = saved_;
    }

    // Copies a corpus text into the test's own folder under a new name.
    fs::path copy(const fs::path& from, const std::string& name) const {
        const fs::path to = texts_ / name;
        fs::copy_file(from, to);
        return to;
    }
    static std::vector<std::string>& messages() { return tarsivel::apptest::recorder().messages; }
    static bool complete(const std::string& name) {
        return tarsivel::mSrcMod_IsDicFolder(tarsivel::ui::folderRefs().dictionaryFolder / name);
    }

    tarsivel::ui::FolderRefs saved_;
    fs::path texts_;
};

TEST_F(MakeDicDlgTest, OpensWithTheLayoutsControls) {
    MakeDicDlg* d = MakeDicDlg::instance();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(MakeDicDlg::instance(), d);
    EXPECT_EQ(d->windowTitle(), "Make dictionaries");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->BevelButton1->text(), "Push this to start the proces");
    EXPECT_EQ(d->SelectFolderBV->text(), "Selec a folder");
    EXPECT_FALSE(d->BevelButton2->isEnabled());
    EXPECT_FALSE(d->EdElcCB->isVisibleTo(d));
    EXPECT_FALSE(d->ST[2]->isVisibleTo(d));
    EXPECT_EQ(d->DicNameLB->columnCount(), 3);
    EXPECT_EQ(d->DicNameLB->horizontalHeaderItem(1)->text(), "Dictionary name");
    EXPECT_EQ(d->StatusPB->maximum(), 100);
    // The three columns follow each other without overlapping.
    EXPECT_LT(d->SelectFolderBV->geometry().right(), d->Separator1->geometry().left());
    EXPECT_LT(d->Separator1->geometry().right(), d->DicNameLB->geometry().left());
    EXPECT_LT(d->DicNameLB->geometry().right(), d->Separator2->geometry().left());
    EXPECT_LT(d->Separator2->geometry().right(), d->StatusLB->geometry().left());
    EXPECT_LT(d->BevelButton1->geometry().bottom(), d->StatusLB->geometry().top());
    EXPECT_LT(d->DicNameLB->geometry().bottom(), d->StatusPB->geometry().top());
    // The hidden option shows itself once its button is usable and pressed.
    d->BevelButton2->setEnabled(true);
    d->BevelButton2->click();
    EXPECT_TRUE(d->EdElcCB->isVisibleTo(d));
    EXPECT_TRUE(d->ST[2]->isVisibleTo(d));
}

TEST_F(MakeDicDlgTest, QueueingFilesAndFolders) {
    MakeDicDlg* d = MakeDicDlg::instance();
    // A file whose extension is "TXT" in capitals.
    const fs::path upper = copy(smallA(), "Chanson.TXT");
    d->selectFile(upper);
    EXPECT_EQ(column(d->DicNameLB, 0), (std::vector<std::string>{"Chanson.TXT"}));
    EXPECT_EQ(column(d->DicNameLB, 1), (std::vector<std::string>{"Chanson"}));
    EXPECT_TRUE(messages().empty());

    // Another extension of the text type is refused; the queue is empty.
    const fs::path asc = copy(smallA(), "notes.asc");
    d->selectFile(asc);
    EXPECT_EQ(d->DicNameLB->rowCount(), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"The selected file is not a plain text file."}));
    messages().clear();
    EXPECT_FALSE(d->mAddToDIcNameLB(fs::path()));
    EXPECT_FALSE(d->mAddToDIcNameLB(texts_ / "missing.txt"));

    // A folder: visible .txt files only, in name order.
    const fs::path folder = tarsivel::apptest::freshFolder("md-folder");
    fs::copy_file(smallA(), folder / "b.txt");
    fs::copy_file(smallA(), folder / "a.txt");
    fs::copy_file(smallA(), folder / ".d.txt");
    fs::copy_file(smallA(), folder / "e.text");
    fs::create_directories(folder / "c.txt");
    d->selectFolder(folder);
    EXPECT_EQ(column(d->DicNameLB, 0), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(column(d->DicNameLB, 1), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(messages().empty());

    // A cancelled folder choice still empties the queue.
    d->selectFolder(std::nullopt);
    EXPECT_EQ(d->DicNameLB->rowCount(), 0);
    // So does the button, whatever its dialog answers.
    d->selectFolder(folder);
    d->chooseFile = [] { return std::optional<fs::path>(); };
    d->SelectFileBV->click();
    EXPECT_EQ(d->DicNameLB->rowCount(), 0);
    EXPECT_TRUE(messages().empty());
}

TEST_F(MakeDicDlgTest, BuildsTwoTextsEndToEndAndRefreshesTheMainWindow) {
    MainWindow* main = MainWindow::instance();
    main->mMakeNewPage();
    ASSERT_EQ(main->page(0)->DicPU->count(), 0);

    const fs::path folder = tarsivel::apptest::freshFolder("md-two");
    fs::copy_file(smallA(), folder / "Berne.txt");
    fs::copy_file(smallB(), folder / "Paris.txt");
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFolder(folder);
    ASSERT_EQ(d->DicNameLB->rowCount(), 2);
    // The user renames the second dictionary before starting.
    d->DicNameLB->item(1, 1)->setText("Paris BN");
    EXPECT_TRUE(messages().empty());
    d->AddLineNumCB->setChecked(true);

    d->BevelButton1->click();

    EXPECT_TRUE(complete("Berne"));
    EXPECT_TRUE(complete("Paris BN"));
    EXPECT_FALSE(fs::exists(tarsivel::ui::folderRefs().dictionaryFolder / "Paris"));
    // Line numbers were asked for.
    std::ifstream qtx(tarsivel::ui::folderRefs().dictionaryFolder / "Berne" / "qtx");
    std::string first;
    std::getline(qtx, first);
    EXPECT_TRUE(QRegularExpression("^0*1\t").match(QString::fromStdString(first)).hasMatch()) << first;

    const auto times = column(d->DicNameLB, 2);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_TRUE(isTime(times[0])) << times[0];
    EXPECT_TRUE(isTime(times[1])) << times[1];
    EXPECT_TRUE(d->pAddNewDic);
    EXPECT_EQ(messages(), (std::vector<std::string>{"The work is done."}));

    // The log holds only the last build, then the total.
    const auto log = column(d->StatusLB, 0);
    const auto logTimes = column(d->StatusLB, 1);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.back(), "Total time");
    EXPECT_TRUE(isTime(logTimes.back()));
    EXPECT_EQ(log[log.size() - 2], "The dictionaries are made.");
    EXPECT_TRUE(contains(log, "Now reading data."));
    EXPECT_TRUE(contains(log, "     Making files 'FW'."));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Now reading data."), 1);
    for (int r = 0; r < d->StatusLB->rowCount(); ++r) {
        EXPECT_TRUE(shownInFull(d->StatusLB, r, 0)) << log[r];
        EXPECT_TRUE(shownInFull(d->StatusLB, r, 1)) << logTimes[r];
    }
    EXPECT_EQ(d->DicNameLB->currentRow(), 1);

    // Closing refreshes every page of the main window.
    d->CloseBT->click();
    tarsivel::apptest::pumpEvents(0);
    EXPECT_EQ(MakeDicDlg::instance(false), nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(popupRows(main->page(i)->DicPU), (std::vector<std::string>{"Berne", "Paris BN"}));
        EXPECT_EQ(main->page(i)->DicNameTF->text(), "All  ");
    }
    // The next dialog starts afresh.
    MakeDicDlg* next = MakeDicDlg::instance();
    EXPECT_NE(next, nullptr);
    EXPECT_EQ(next->DicNameLB->rowCount(), 0);
    EXPECT_FALSE(next->pAddNewDic);
}

TEST_F(MakeDicDlgTest, AnEmptyQueueIsDoneAtOnceAndClosingTouchesNoMenu) {
    MainWindow* main = MainWindow::instance();
    MakeDicDlg* d = MakeDicDlg::instance();
    d->BevelButton1_Action();
    EXPECT_EQ(messages(), (std::vector<std::string>{"The work is done."}));
    EXPECT_EQ(column(d->StatusLB, 0), (std::vector<std::string>{"Total time"}));
    EXPECT_FALSE(d->pAddNewDic);
    // A dictionary that appears meanwhile is not listed: no refresh happened.
    fs::create_directories(tarsivel::ui::folderRefs().dictionaryFolder / "Late");
    d->close();
    tarsivel::apptest::pumpEvents(0);
    EXPECT_EQ(main->page(0)->DicPU->count(), 0);
}

TEST_F(MakeDicDlgTest, CancelStopsAfterTheCurrentDictionary) {
    const fs::path folder = tarsivel::apptest::freshFolder("md-three");
    fs::copy_file(smallA(), folder / "one.txt");
    fs::copy_file(smallA(), folder / "three.txt");
    fs::copy_file(smallA(), folder / "two.txt");
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFolder(folder);
    ASSERT_EQ(column(d->DicNameLB, 1), (std::vector<std::string>{"one", "three", "two"}));
    tarsivel::apptest::recorder().cancelAfterPolls = 1;  // the poll after the second row
    d->BevelButton1_Action();
    EXPECT_TRUE(complete("one"));
    EXPECT_TRUE(complete("three"));
    EXPECT_FALSE(fs::exists(tarsivel::ui::folderRefs().dictionaryFolder / "two"));
    const auto times = column(d->DicNameLB, 2);
    EXPECT_TRUE(isTime(times[1]));
    EXPECT_EQ(times[2], "");
    EXPECT_EQ(messages(), (std::vector<std::string>{"The work is canceled."}));
    EXPECT_EQ(column(d->StatusLB, 0).back(), "Total time");
    EXPECT_TRUE(d->pAddNewDic);
}

TEST_F(MakeDicDlgTest, RefusedNamesAreNeverBuilt) {
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFile(copy(smallA(), "Berne.txt"));
    // Edited names are checked at once; a refused one keeps the old name.
    for (const char* bad : {"a/b", "..", ".hidden", "x__DLM__y", ""}) {
        d->DicNameLB->item(0, 1)->setText(bad);
        EXPECT_EQ(d->DicNameLB->item(0, 1)->text(), "Berne") << bad;
        ASSERT_EQ(messages().size(), 1u) << bad;
        // Said once: the builder's reason as it stands.
        EXPECT_EQ(messages()[0], tarsivel::dictionaryNameRefusal(bad));
        messages().clear();
    }
    d->DicNameLB->item(0, 1)->setText("Berne 2");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(d->DicNameLB->item(0, 1)->text(), "Berne 2");

    // A name that came from the file name is checked at the start: nothing
    // is built, and the run is not reported as done.
    d->selectFile(copy(smallA(), "__SDLM__.txt"));
    ASSERT_EQ(d->DicNameLB->rowCount(), 1);
    d->BevelButton1_Action();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("__SDLM__"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(tarsivel::ui::folderRefs().dictionaryFolder));
    EXPECT_FALSE(d->pAddNewDic);
}

TEST_F(MakeDicDlgTest, AFailedSourceStopsTheRun) {
    struct Case {
        const char* name;
        fs::path source;
        bool removeBeforeRun;
    };
    const Case cases[] = {
        {"Shift_JIS", shiftJis(), false},
        {"missing", smallA(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarsivel::apptest::resetRecorder();
        const fs::path folder = tarsivel::apptest::freshFolder("md-fail");
        fs::copy_file(c.source, folder / "a-bad.txt");
        fs::copy_file(smallA(), folder / "b-good.txt");
        MakeDicDlg* d = MakeDicDlg::instance();
        d->selectFolder(folder);
        ASSERT_EQ(d->DicNameLB->rowCount(), 2);
        if (c.removeBeforeRun) fs::remove(folder / "a-bad.txt");
        d->BevelButton1_Action();
        EXPECT_EQ(column(d->DicNameLB, 2), (std::vector<std::string>{"failed", "not built"}));
        EXPECT_FALSE(fs::exists(tarsivel::ui::folderRefs().dictionaryFolder / "a-bad"));
        EXPECT_FALSE(fs::exists(tarsivel::ui::folderRefs().dictionaryFolder / "b-good"));
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_NE(messages()[0].find("a-bad.txt"), std::string::npos) << messages()[0];
        EXPECT_NE(messages()[0].find("1 file after it was left out and not built. Start the run again"),
                  std::string::npos)
            << messages()[0];
        EXPECT_FALSE(contains(messages(), "The work is done."));
        EXPECT_EQ(column(d->StatusLB, 0).back(), "Total time");
        EXPECT_FALSE(d->pAddNewDic);
        delete d;
    }
}

// The japanese folder of the corpora: its Shift_JIS file comes first and
// stops the run; the three texts after it are marked and counted.
TEST_F(MakeDicDlgTest, AFolderRunStoppedByARefusedFileSaysWhatWasLeftOut) {
    TARSIVEL_SKIP_WITHOUT_CORPORA();
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFolder(tarsivel::test::corporaDir() / "japanese");
    const std::vector<std::string> files = {"soseki-botchan.shift_jis.txt", "soseki-botchan.txt",
                                            "soseki-kokoro.txt", "soseki-wagahai.txt"};
    ASSERT_EQ(column(d->DicNameLB, 0), files);
    d->BevelButton1_Action();
    EXPECT_EQ(column(d->DicNameLB, 2),
              (std::vector<std::string>{"failed", "not built", "not built", "not built"}));
    ASSERT_EQ(messages().size(), 1u);
    const std::string& m = messages()[0];
    EXPECT_NE(m.find("soseki-botchan.shift_jis.txt"), std::string::npos) << m;
    EXPECT_NE(m.find("is not UTF-8"), std::string::npos) << m;
    EXPECT_NE(m.find("3 files after it were left out and not built. Start the run again to build them"),
              std::string::npos)
        << m;
    EXPECT_TRUE(fs::is_empty(tarsivel::ui::folderRefs().dictionaryFolder));
    // Names cut in the cell are there in full as tooltips.
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(d->DicNameLB->item(r, 1)->toolTip(), d->DicNameLB->item(r, 1)->text());
        EXPECT_TRUE(d->DicNameLB->item(r, 0)->toolTip().endsWith(QString::fromStdString(files[r])));
        EXPECT_TRUE(shownInFull(d->DicNameLB, r, 2));
    }
}

TEST_F(MakeDicDlgTest, AnExistingDictionaryKeptByTheUserCountsAsProcessed) {
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFile(copy(smallA(), "Berne.txt"));
    d->BevelButton1_Action();
    ASSERT_TRUE(complete("Berne"));
    messages().clear();
    tarsivel::apptest::recorder().answerOk = false;  // keep the old one
    d->BevelButton1_Action();
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(tarsivel::apptest::recorder().questions.size(), 1u);
    EXPECT_EQ(messages()[1], "The work is done.");
    EXPECT_TRUE(complete("Berne"));
    EXPECT_TRUE(isTime(column(d->DicNameLB, 2)[0]));
}

// A row renamed to an existing dictionary's name in other letter case is
// that dictionary: the replace question comes, and the new one replaces it.
TEST_F(MakeDicDlgTest, ANameDifferingOnlyInCaseAsksToReplaceTheExistingDictionary) {
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFile(copy(smallA(), "Berne.txt"));
    d->BevelButton1_Action();
    ASSERT_TRUE(complete("Berne"));
    d->selectFile(copy(smallB(), "Other.txt"));
    d->DicNameLB->item(0, 1)->setText("BERNE");
    for (bool replace : {false, true}) {
        messages().clear();
        tarsivel::apptest::recorder().questions.clear();
        tarsivel::apptest::recorder().answerOk = replace;
        d->BevelButton1_Action();
        EXPECT_EQ(tarsivel::apptest::recorder().questions.size(), 1u) << replace;
        EXPECT_EQ(messages().back(), "The work is done.");
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tarsivel::ui::folderRefs().dictionaryFolder))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"BERNE"});
    EXPECT_TRUE(complete("BERNE"));
}

TEST_F(MakeDicDlgTest, ARebuiltDictionaryIsNeverQuotedFromItsOldText) {
    const fs::path a = texts_ / "a";
    const fs::path b = texts_ / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    std::ofstream(a / "Demo.txt") << "Li rois est venuz.\n";
    std::ofstream(b / "Demo.txt") << "Amor, amor, amor!\n";
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFile(a / "Demo.txt");
    d->BevelButton1_Action();
    auto quote = [] {
        return tarsivel::mSrcMod_GetQtxHtml(tarsivel::ui::searchState(), tarsivel::ui::searchFolders(),
                                            "Demo", "", {1}, 0, false);
    };
    ASSERT_NE(quote().find("rois"), std::string::npos);
    tarsivel::apptest::recorder().answerOk = true;  // replace the old one
    d->selectFile(b / "Demo.txt");
    d->BevelButton1_Action();
    d->close();
    const std::string after = quote();
    EXPECT_EQ(after.find("rois"), std::string::npos) << after;
    EXPECT_NE(after.find("mor"), std::string::npos) << after;
}

TEST_F(MakeDicDlgTest, TheDialogIsLockedWhileItBuildsAndACloseWaitsForTheCurrentBuild) {
    MainWindow* main = MainWindow::instance();
    ProbeServices probe;
    tarsivel::ScopedServices installed(probe);
    const fs::path folder = tarsivel::apptest::freshFolder("md-lock");
    fs::copy_file(smallA(), folder / "one.txt");
    fs::copy_file(smallA(), folder / "two.txt");
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFolder(folder);

    bool sawLocked = false, sawUnlocked = false, closed = false;
    QPointer<MakeDicDlg> guard(d);
    probe.onBackground = [&] {
        if (!guard || !guard->running()) return;
        const bool locked = !guard->BevelButton1->isEnabled() && !guard->SelectFileBV->isEnabled() &&
                            !guard->SelectFolderBV->isEnabled() && !guard->DicNameLB->isEnabled() &&
                            !guard->AddLineNumCB->isEnabled() && !guard->CloseBT->isEnabled();
        (locked ? sawLocked : sawUnlocked) = true;
        guard->BevelButton1_Action();  // a second start does nothing
        if (!closed) {
            closed = true;
            guard->close();  // a close request in the middle of the first build
            EXPECT_TRUE(guard->isVisible());
        }
    };
    d->BevelButton1_Action();
    probe.onBackground = nullptr;
    tarsivel::apptest::pumpEvents(0);

    EXPECT_TRUE(sawLocked);
    EXPECT_FALSE(sawUnlocked);
    EXPECT_TRUE(complete("one"));
    EXPECT_FALSE(fs::exists(tarsivel::ui::folderRefs().dictionaryFolder / "two"));
    EXPECT_EQ(probe.messages, (std::vector<std::string>{"The work is canceled."}));
    EXPECT_TRUE(guard.isNull());  // closed after the run
    EXPECT_EQ(popupRows(main->page(0)->DicPU), (std::vector<std::string>{"one"}));
}

// The message that ends a cancelled run is drawn on the screen like any other
// box: a folder of existing dictionaries, the first replacement question
// answered OK through its window, Escape to the dialog's window at once, then
// the box grabbed from the screen while it is open.
TEST_F(MakeDicDlgTest, TheMessageAfterACancelledRunIsDrawn) {
    const fs::path folder = tarsivel::apptest::freshFolder("md-drawn");
    fs::copy_file(smallA(), folder / "one.txt");
    fs::copy_file(smallB(), folder / "two.txt");
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFolder(folder);
    d->BevelButton1_Action();  // the dictionaries exist from now on
    ASSERT_TRUE(complete("one"));
    d->selectFolder(folder);  // the queue again, without times
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d, 2000));

    tarsivel::ui::QtServices qt;
    tarsivel::ScopedServices installed(qt);
    QString question, message;
    int undrawn = -1;
    BoxWatch watch([&](QMessageBox* box) {
        if (box->icon() == QMessageBox::Critical) {
            if (!question.isEmpty()) return;
            question = box->text();
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
            return;
        }
        message = box->text();
        undrawn = undrawnTextPixels(box);
        box->done(QMessageBox::Ok);
    });
    d->BevelButton1_Action();

    EXPECT_FALSE(question.isEmpty());
    ASSERT_EQ(message, "The work is canceled.");
    EXPECT_EQ(column(d->DicNameLB, 2)[1], "");  // the run stopped after the first dictionary
    EXPECT_TRUE(isTime(column(d->DicNameLB, 2)[0]));
    EXPECT_EQ(undrawn, 0) << "pixels of the text not drawn on the screen";
}

// The dialog's boxes are drawn while the text window is open (it once left
// every one of them black): a refused name, the question about replacing a
// dictionary during a run and the message that ends it, each grabbed from the
// screen while it is open.
TEST_F(MakeDicDlgTest, ItsBoxesAreDrawnWhileTheTextWindowIsOpen) {
    tarsivel::ui::TextWindow* text = tarsivel::ui::TextWindow::instance();
    text->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(text, 2000));
    MakeDicDlg* d = MakeDicDlg::instance();
    d->selectFile(copy(smallA(), "drawn.txt"));
    d->BevelButton1_Action();  // "drawn" exists from now on
    ASSERT_TRUE(complete("drawn"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d, 2000));

    tarsivel::ui::QtServices qt;
    tarsivel::ScopedServices installed(qt);
    std::vector<std::pair<std::string, int>> seen;  // each box's text, its undrawn pixels
    BoxWatch watch([&](QMessageBox* box) {
        seen.emplace_back(box->text().toStdString(), undrawnTextPixels(box));
        box->done(QMessageBox::Ok);  // the question: replace the dictionary
    });
    d->DicNameLB->item(0, 1)->setText("a/b");  // refused, with a message
    d->BevelButton1_Action();

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].first.find("\"a/b\""), std::string::npos) << seen[0].first;
    EXPECT_NE(seen[1].first.find("already a dictionary"), std::string::npos) << seen[1].first;
    EXPECT_EQ(seen[2].first, "The work is done.");
    for (const auto& [message, undrawn] : seen) EXPECT_EQ(undrawn, 0) << message;
    EXPECT_TRUE(text->isVisible());
}

} // namespace
