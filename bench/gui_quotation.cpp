// Times "L/T ☞" on a word list of many words (run by bench/quotation.sh):
// the core's gathering of the quotation page alone, then the whole button in
// the main window (text lines into the result area, gathering, the page
// handed to the quotation window) and the quotation window's rendering of
// the page; peak memory.
//
// bench_gui_quotation --dictionary-folder DIR --group-folder DIR --big NAME
//                     [--prefix P] [--words N] [--context C]
#include "bench_util.h"
#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "gui/qtservices.h"
#include "core/results/results.h"
#include "core/search/search.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/wordlistmodel.h"
#include "readers/qtxwindow.h"
#include "pageview/resultviewer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include <sys/resource.h>

using namespace tarsivel;
using tarsivel::bench::arg;
using tarsivel::bench::KeepBody;
using tarsivel::bench::peakMb;
using tarsivel::bench::QuietServices;

namespace {

}  // namespace

int main(int argc, char** argv) {
    const std::string dics = arg(argc, argv, "--dictionary-folder", "");
    const std::string groups = arg(argc, argv, "--group-folder", "");
    const std::string big = arg(argc, argv, "--big", "Big");
    const std::string prefix = arg(argc, argv, "--prefix", "s");
    const int words = std::atoi(arg(argc, argv, "--words", "1000"));
    const int context = std::atoi(arg(argc, argv, "--context", "1"));
    bool fewest = false;
    for (int i = 1; i < argc; ++i) fewest = fewest || std::strcmp(argv[i], "--fewest") == 0;
    if (dics.empty() || groups.empty()) {
        std::fprintf(stderr, "usage: bench_gui_quotation --dictionary-folder DIR --group-folder DIR --big NAME "
                             "[--prefix P] [--words N] [--context C]\n");
        return 2;
    }

    ui::Tarsivel app(argc, argv);
    QuietServices quiet(true);
    ScopedServices scoped(quiet);
    QTemporaryDir support;
    ui::folderRefs().dictionaryFolder = dics;
    ui::folderRefs().dictionaryGroupFolder = groups;
    ui::folderRefs().supportFolder = support.path().toStdString();
    SearchState& state = ui::searchState();
    const SearchFolders folders = ui::searchFolders();

    // The word list: the first N rows of a prefix search in the big dictionary.
    WordListRows rows;
    mSrcMod_GetIndex_0Manager(state, folders, big, prefix, rows, kDicModeSingle, kSearchStart);
    if (fewest && rows.rows.size() > std::size_t(words)) {
        bench::keepFewestLines(rows, std::size_t(words), state, folders);
    }
    if (rows.rows.size() > std::size_t(words)) rows.rows.resize(std::size_t(words));
    std::vector<std::string> refs;
    for (const auto& r : rows.rows) refs.push_back(r.reference);
    std::printf("word list: %zu rows (prefix \"%s\" in %s%s), context %d\n", rows.rows.size(), prefix.c_str(),
                big.c_str(), fewest ? ", the words with the fewest lines" : "", context);

    QElapsedTimer t;
    t.start();
    const std::string area = mSrcMod_GetText(state, folders, refs);
    const double getTextMs = double(t.nsecsElapsed()) / 1e6;

    // The core's gathering: the first run reads the dictionary's "Qtx"
    // file, the second finds it cached (as every later quotation does).
    KeepBody body;
    t.restart();
    GatherOutcome out = gatherQuotations(state, folders, area, context, prefix, big, body);
    const double coldMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    out = gatherQuotations(state, folders, area, context, prefix, big, body);
    const double warmMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("area: %zu bytes, %zu blocks; page: %zu articles, %lld cases, body %.1f MB\n", area.size(),
                out.articles, out.articles, out.cases, double(body.body.size()) / 1e6);
    std::printf("core: text lines %.0f ms; gathering %.0f ms (first, reads Qtx), %.0f ms (cached)\n", getTextMs,
                coldMs, warmMs);
    const double corePeak = peakMb();

    // The window: "L/T ☞" on page 0, then the quotation window's page load.
    ui::MainWindow* w = ui::MainWindow::instance();
    w->show();
    ui::QtxWindow::instance(true);  // its viewer exists before the button, as after a first quotation
    QEventLoop settle;
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);
    settle.exec();
    ui::MainPage* page = w->page(0);
    page->wordList->setRows(rows.rows);
    page->SearchTF->setText(QString::fromStdString(prefix));
    page->setLineBVValue(context);
    ui::QtxWindow* q = ui::QtxWindow::instance(false);
    ui::ResultViewer* view = q->TextView[0];
    bool loaded = false, ok = false;
    QElapsedTimer loadClock;
    QObject::connect(view, &ui::ResultViewer::pageLoaded, [&](bool success) {
        loaded = true;
        ok = success;
    });
    // The parts: the area filled ("List"), the page handed to the viewer.
    t.restart();
    page->ListAllBV->click();
    const double listMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    q->SetText(body.body);
    const double setTextMs = double(t.nsecsElapsed()) / 1e6;
    QEventLoop settle2;
    QTimer::singleShot(500, &settle2, &QEventLoop::quit);
    settle2.exec();
    std::printf("window parts: \"List\" (area filled) %.0f ms; QtxWindow::SetText of the page %.0f ms\n", listMs,
                setTextMs);

    t.restart();
    page->TextListAllBV->click();
    const double buttonMs = double(t.nsecsElapsed()) / 1e6;
    loadClock.start();
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (loaded || loadClock.elapsed() > 60000) wait.quit();
    });
    poll.start(5);
    wait.exec();
    const double renderMs = double(loadClock.nsecsElapsed()) / 1e6;
    std::printf("window: \"L/T\" button %.0f ms (area filled, page gathered and handed over); page load %s "
                "after %.0f ms; total %.0f ms (target: under 3000 ms)\n",
                buttonMs, loaded ? (ok ? "finished" : "FAILED") : "did not finish", renderMs, buttonMs + renderMs);
    std::printf("summary: %s\n", q->InfoST[0]->text().toUtf8().constData());
    std::printf("peak memory: %.0f MB after the core runs, %.0f MB at the end\n", corePeak, peakMb());
    return 0;
}
