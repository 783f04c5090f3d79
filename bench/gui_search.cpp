// Times a main-window search in-process (run by bench/gui_search.sh): the
// page's OK from the press until the word list is painted, the core search
// alone (the same search into plain rows), the word list's fill (one model
// reset and a paint) and, after choosing the first row, the result area's
// fill. Prints the figures and the process's peak memory.
//
// bench_gui_search --dictionary-folder DIR --group-folder DIR --mode 0|1
//                  --name NAME --type T --term TERM [--runs N] [--area-file FILE]
//
// With --area-file, the lines of FILE joined as result blocks (each followed
// by an empty line, as "List" over many words leaves them) are inserted into
// the result area and read back, both timed.
#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "gui/qtservices.h"
#include "core/search/search.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/wordlistmodel.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace tarsivel;
using namespace tarsivel::ui;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

long peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Paints the view now, as the event loop would after the handler returns.
void paint(QWidget* w) {
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

int main(int argc, char** argv) {
    std::string dicFolder, groupFolder, name, term, areaFile;
    int mode = 1, type = 1, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--dictionary-folder") dicFolder = v;
        else if (k == "--group-folder") groupFolder = v;
        else if (k == "--mode") mode = std::stoi(v);
        else if (k == "--name") name = v;
        else if (k == "--type") type = std::stoi(v);
        else if (k == "--term") term = v;
        else if (k == "--runs") runs = std::stoi(v);
        else if (k == "--area-file") areaFile = v;
    }
    if (dicFolder.empty() || groupFolder.empty() || name.empty()) {
        std::fprintf(stderr, "usage: bench_gui_search --dictionary-folder DIR --group-folder DIR --mode 0|1 "
                             "--name NAME --type T --term TERM [--runs N]\n");
        return 2;
    }

    Tarsivel app(argc, argv);
    QtServices services;
    ScopedServices installed(services);
    folderRefs().dictionaryFolder = dicFolder;
    folderRefs().dictionaryGroupFolder = groupFolder;
    folderRefs().supportFolder.clear();  // no preference file

    MainWindow* w = MainWindow::instance();
    w->show();
    QCoreApplication::processEvents();
    MainPage* p = w->page(0);
    p->DicModeST->setText(QString::number(mode));
    p->DicNameTF->setText(QString::fromStdString(name));
    p->SearchTypeST->setText(QString::number(type));
    p->SearchTF->setText(QString::fromStdString(term));
    const long baseMb = peakMegabytes();

    std::printf("search: mode %d, name \"%s\", type %d, term \"%s\"\n", mode, name.c_str(), type, term.c_str());
    for (int run = 0; run < runs; ++run) {
        // OK pressed until the list is painted (the first run with cold caches).
        auto t0 = Clock::now();
        p->OK->click();
        paint(p->IndexLB);
        const double ok = msSince(t0);

        // The core search alone, into plain rows.
        WordListRows rows;
        t0 = Clock::now();
        mSrcMod_GetIndex_0Manager(searchState(), searchFolders(), name, term, rows, mode, type, -1);
        const double core = msSince(t0);

        // The word list's fill alone: one reset with the rows, then a paint.
        std::vector<WordListModel::Row> copy = p->wordList->rows();
        p->wordList->clear();
        paint(p->IndexLB);
        t0 = Clock::now();
        p->wordList->setRows(std::move(copy));
        paint(p->IndexLB);
        const double fill = msSince(t0);

        std::printf("run %d: rows %d; OK until painted %.1f ms (core search then %.1f ms); word list fill %.1f ms\n",
                    run + 1, p->wordListRowCount(), ok, core, fill);
    }

    // Choosing the first row fills the result area.
    if (p->wordListRowCount() > 0) {
        auto t0 = Clock::now();
        p->IndexLB->selectionModel()->select(p->wordList->index(0, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        paint(p->TextTA);
        std::printf("choosing row 1: result area %zu bytes in %.1f ms\n", p->resultAreaText().size(), msSince(t0));
    }
    if (!areaFile.empty()) {
        std::string blocks;
        {
            std::FILE* f = std::fopen(areaFile.c_str(), "rb");
            if (!f) return 1;
            char buf[1 << 16];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
                for (std::size_t i = 0; i < n; ++i) {
                    blocks += buf[i];
                    if (buf[i] == '\n') blocks += '\n';
                }
            }
            std::fclose(f);
        }
        p->setResultAreaText(std::string());
        auto t0 = Clock::now();
        p->insertResultText(blocks);
        paint(p->TextTA);
        const double insert = msSince(t0);
        t0 = Clock::now();
        const std::string back = p->resultAreaText();
        std::printf("result area: %.1f MB inserted in %.1f ms, read back in %.1f ms (%s)\n",
                    double(blocks.size()) / (1 << 20), insert, msSince(t0), back == blocks ? "same text" : "DIFFERENT");
    }
    std::printf("peak memory: %ld MB (%ld MB before the first search)\n", peakMegabytes(), baseMb);
    delete w;
    return 0;
}
