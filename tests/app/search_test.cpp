// The search controls of a main-window page: the word list and the result
// area as plain data, the search-type buttons, OK, the keys sent back to the
// search field, choosing a word, and the splitter.
#include "app_test_support.h"

#include "app/application.h"
#include "app/folders.h"
#include "core/builder/builder.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/wordlistmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using tarsivel::ui::MainPage;
using tarsivel::ui::MainWindow;
using tarsivel::ui::WordListModel;

namespace {

// Two dictionaries built from small texts with the builder.
struct SearchStore {
    fs::path dictionaries, groups;
};

const SearchStore& searchStore() {
    static SearchStore store = [] {
        SearchStore s;
        s.dictionaries = tarsivel::apptest::freshFolder("srch-dics");
        s.groups = tarsivel::apptest::freshFolder("srch-groups");
        const fs::path texts = tarsivel::apptest::freshFolder("srch-texts");
        const std::pair<const char*, const char*> sources[] = {
            {"Roland", "Carles li reis, nostre emperere magnes,\n"
                       "Set anz tuz pleins ad estet en Espaigne.\n"
                       "Tresqu'en la mer cunquist la tere altaigne.\n"
                       "Li reis Marsilie la tient, ki Deu nen aimet.\n"},
            {"Eneas", "Li reis est morz, la terre est gaste.\n"
                      "Eneas vint a la mer.\n"},
        };
        for (const auto& [name, text] : sources) {
            const fs::path file = texts / (std::string(name) + ".txt");
            std::ofstream(file) << text;
            tarsivel::NullBuildObserver log;
            tarsivel::mDDMod_MakeDicFromText(file, s.dictionaries, name, log, {}, 0, false, false);
        }
        return s;
    }();
    return store;
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = tarsivel::ui::folderRefs();
        const SearchStore& s = searchStore();
        auto& refs = tarsivel::ui::folderRefs();
        refs.dictionaryFolder = s.dictionaries;
        refs.dictionaryGroupFolder = s.groups;
        refs.supportFolder = tarsivel::apptest::freshFolder("srch-support");
        tarsivel::ui::searchState().dropCaches();
        tarsivel::apptest::resetRecorder();
    }
    void TearDown() override {
        if (MainWindow* w = MainWindow::instance(false)) delete w;
        tarsivel::apptest::closeAllWindows();
        tarsivel::ui::folderRefs() = saved_;
    }

    tarsivel::ui::FolderRefs saved_;
};

// ---------------------------------------------------------------------------
// The word list and the result area as plain data

TEST_F(SearchTest, WordListTakesAHundredThousandRowsWithTheReferenceHidden) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    std::vector<WordListModel::Row> rows;
    for (int i = 0; i < 100000; ++i)
        rows.push_back({"w" + std::to_string(i), "info", "Big__SDLM__" + std::to_string(i + 1)});
    p->wordList->setRows(std::move(rows));
    EXPECT_EQ(p->wordListRowCount(), 100000);
    EXPECT_EQ(p->IndexLB->model()->rowCount(), 100000);
    EXPECT_EQ(p->wordListReference(99999), "Big__SDLM__100000");
    EXPECT_EQ(p->wordListReference(100000), "");
    EXPECT_EQ(p->wordListReference(-1), "");
    EXPECT_TRUE(p->IndexLB->isColumnHidden(2));
    EXPECT_FALSE(p->IndexLB->isColumnHidden(0));
    EXPECT_EQ(p->IndexLB->model()->headerData(0, Qt::Horizontal).toString(), "Word");
    EXPECT_EQ(p->IndexLB->model()->headerData(1, Qt::Horizontal).toString(), "Info");
    EXPECT_EQ(p->IndexLB->model()->index(5, 2).data().toString(), "Big__SDLM__6");
}

TEST_F(SearchTest, ResultAreaReadsBackWithLineFeedsAndNoBreakSpaces) {
    MainWindow* w = MainWindow::instance();
    MainPage* p = w->page(0);
    const std::string blocks = "amor\t(Rome)\t[1]\t\t2\n\n";
    p->setResultAreaText(blocks);
    EXPECT_EQ(p->resultAreaText(), blocks);

    // Inserted text goes in front, plain, and keeps what follows.
    const std::string nbsp = "li\xC2\xA0reis\t(Roland)\t[1]\t\t1\nsecond line\n\n";
    p->insertResultText(nbsp);
    EXPECT_EQ(p->resultAreaText(), nbsp + blocks);
    EXPECT_EQ(p->TextTA->textCursor().position(), 0);
    p->setResultAreaText("");
    EXPECT_EQ(p->resultAreaText(), "");
}

} // namespace
