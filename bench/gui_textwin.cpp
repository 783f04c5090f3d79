// The text window with a real dictionary, under a display (e.g. xvfb-run -a):
// times the whole-text page shown in the viewer (from "Lines" with an empty
// request until the viewer has loaded the page) and, on request, takes a
// screenshot of a search page.
//
// bench_gui_textwin --dictionary-folder DIR NAME
//     [--screenshot FILE [--range A-B] [--lines-only | [--regex] [--word] [--or]
//      [--hit-lines-only] TERM...] [--setting-page]]
#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "gui/qtservices.h"
#include "pageview/resultviewer.h"
#include "readers/textwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include <functional>


#include <cstdio>
#include <string>
#include <vector>

using namespace tarsivel;
using namespace tarsivel::ui;

namespace {

// Spins the event loop for at least ms milliseconds, in slices of up to 20 ms; being a do-while,
// it makes one pass even when ms is 0, so pending show, layout and paint events are handled.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < ms);
}

// Runs f and waits until the current page's viewer has loaded a page.
double timeLoad(TextWindow* w, const std::function<void()>& f) {
    // Only this viewer's pageLoaded is watched, so f must load into the page that is current
    // before it runs.
    ResultViewer* view = w->currentViewer();
    QEventLoop loop;
    bool ok = false, loaded = false;
    // The loop is the connection's context, and the lambda also sets loaded, so the check below
    // can skip exec when the signal already came during f.
    auto c = QObject::connect(view, &ResultViewer::pageLoaded, &loop, [&](bool good) {
        ok = good;
        loaded = true;
        loop.quit();
    });
    // After 60 s exec returns with loaded and ok still false; the elapsed time is returned anyway
    // and the failure message below is printed.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    f();
    if (!loaded) loop.exec();  // a small page may be loaded before f returns
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QObject::disconnect(c);
    // ok is false both when the viewer reported a failure and when the wait timed out.
    if (!ok) std::printf("the viewer reported a failed load\n");
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    Tarsivel app(argc, argv);
    QtServices services;
    ScopedServices installed(services);

    std::vector<std::string> args(argv + 1, argv + argc);
    // The dictionary folder and the name must come first, in that order; everything after index 2
    // is options or terms.
    if (args.size() < 3 || args[0] != "--dictionary-folder") {
        std::fprintf(stderr, "usage: bench_gui_textwin --dictionary-folder DIR NAME [--screenshot FILE ...]\n");
        return 2;
    }
    folderRefs().dictionaryFolder = args[1];
    const QString name = QString::fromStdString(args[2]);
    std::string shot, range;
    std::vector<std::string> terms;
    bool regex = false, word = false, orMode = false, hitOnly = false, linesOnly = false, settingPage = false;
    // Any argument that is not a known option becomes a search term, so a trailing --screenshot or
    // --range with no value after it is taken as a term.
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--screenshot" && i + 1 < args.size()) shot = args[++i];
        else if (args[i] == "--range" && i + 1 < args.size()) range = args[++i];
        else if (args[i] == "--regex") regex = true;
        else if (args[i] == "--word") word = true;
        else if (args[i] == "--or") orMode = true;
        else if (args[i] == "--hit-lines-only") hitOnly = true;
        else if (args[i] == "--lines-only") linesOnly = true;
        else if (args[i] == "--setting-page") settingPage = true;
        else terms.push_back(args[i]);
    }

    TextWindow* w = TextWindow::instance();
    w->move(20, 20);
    w->resize(900, 1000);
    w->Show();
    // Lets the shown window fill its dictionary list before the name is looked up in it.
    pump(300);
    const int row = w->DicPU->findText(name);
    if (row < 0) {
        std::fprintf(stderr, "no dictionary %s\n", args[2].c_str());
        return 1;
    }
    QElapsedTimer t;
    t.start();
    // The printed time covers only what setCurrentIndex does before it returns.
    w->DicPU->setCurrentIndex(row);
    std::printf("load %s: %zu lines, %.1f ms\n", args[2].c_str(), w->text.pTextArray.size(),
                double(t.nsecsElapsed()) / 1e6);

    if (shot.empty()) {
        // An empty line request makes mGetTextLIne show the whole text; the three runs show the
        // first load against the later ones.
        w->LineNumTF->setText(QString());
        for (int k = 0; k < 3; ++k) {
            const double ms = timeLoad(w, [&] { w->mGetTextLIne(); });
            std::printf("whole-text page (%zu lines) shown in the viewer: %.0f ms\n", w->text.pTextArray.size(), ms);
        }
        pump(200);
        // The pumps before and after close let the pending loads and the closing finish before the
        // application is destroyed.
        w->close();
        pump(200);
        return 0;
    }

    if (!range.empty()) {
        w->LineNumTF->setText(QString::fromStdString(range));
        timeLoad(w, [&] { w->mGetTextLIne(); });
    }
    if (!linesOnly) w->ManipulationTB->setCurrentIndex(2);
    // Only the first three terms fill find fields; any others are ignored.
    for (std::size_t k = 0; k < terms.size() && k < 3; ++k) w->FindTF[int(k)]->setText(QString::fromStdString(terms[k]));
    w->RegExCB->setChecked(regex);
    w->WordSearchCB->setChecked(word);
    w->OrCB->setChecked(orMode);
    w->HitLineOnlyCB->setChecked(hitOnly);
    if (!linesOnly) {
        // With --lines-only no search runs, and the screenshot shows the page left by --range or
        // by the dictionary load.
        const double ms = timeLoad(w, [&] { w->SearchBV_Action(); });
        std::printf("search page shown: %.0f ms\n", ms);
    }
    if (settingPage) w->ManipulationTB->setCurrentIndex(1);
    // Gives the engine time to paint the page before the window is grabbed.
    pump(800);
    w->grab().save(QString::fromStdString(shot));
    std::printf("screenshot: %s\n", shot.c_str());
    w->close();
    pump(200);
    return 0;
}
