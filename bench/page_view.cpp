// The page view on a result page of any size (run by bench/qtxpage.sh, or by
// hand under a display):
//
//   bench_page_view [--find WORD] [--screenshot FILE.png] [--quotation-window] [--paste] [--resize]
//                   [--copy-to FILE]
//                   PAGE.html
//
// shows PAGE.html in a viewer of 1000 x 760 px and prints, one a line:
//   shown: from handing the page to the viewer until it has painted the
//          page's first lines;
//   find:  a find of WORD (default: the last word of the page's last line)
//          asked as soon as the page is shown, until the answer with the
//          match scrolled into view (painted);
//   copy:  Select all + Copy until the clipboard holds the text, and its
//          length in characters;
//   peak:  the process's peak resident memory;
//   stall: the longest time the GUI thread took no event during the run (a
//          1 ms timer's longest gap between two ticks).
// --screenshot saves the window once the whole page is shown (before the
// find); --quotation-window shows the page in the quotation window, at its
// own size, instead of a bare viewer; --paste then asks the clipboard for
// the HTML flavour (made only when a paste asks for it) and prints its time
// and the process's peak memory after it (paste peak); --copy-to writes the
// clipboard's plain text after the copy to FILE (UTF-8) and prints the time
// that took and its size (copy to);
// --resize then makes the viewer 700, 1000, 700 and 1000 px wide, each time
// until it has painted, and prints the longest as
//   resize: N ms
#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "pageview/pageview.h"
#include "readers/qtxwindow.h"
#include "pageview/resultviewer.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tarsivel;
using namespace tarsivel::ui;

namespace {

double peakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Runs the event loop until done() or a minute has gone.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// The last word of the page's last line, from the HTML: the end of the body
// without its tags, the last run of letters and digits.
QString lastWord(const QByteArray& html) {
    qsizetype end = html.lastIndexOf("</body>");
    if (end < 0) end = html.size();
    QString tail = QString::fromUtf8(html.mid(std::max<qsizetype>(0, end - 4096), end - std::max<qsizetype>(0, end - 4096)));
    QString text;
    bool inTag = false;
    for (QChar c : tail) {
        if (c == u'<') inTag = true;
        else if (c == u'>') inTag = false;
        else if (!inTag) text += c;
    }
    qsizetype stop = text.size();
    while (stop > 0 && !text[stop - 1].isLetterOrNumber()) --stop;
    qsizetype start = stop;
    while (start > 0 && text[start - 1].isLetterOrNumber()) --start;
    return text.mid(start, stop - start);
}

// The longest gap between two ticks of a 1 ms timer on the GUI thread.
class StallWatch : public QObject {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        last_ = 0;
        timer_.start(1);
    }
    double longestMs() const { return double(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    Tarsivel app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QString findWord, shot, file, copyTo;
    bool inWindow = false, paste = false, resize = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--find" && i + 1 < args.size()) findWord = args[++i];
        else if (args[i] == "--screenshot" && i + 1 < args.size()) shot = args[++i];
        else if (args[i] == "--quotation-window") inWindow = true;
        else if (args[i] == "--paste") paste = true;
        else if (args[i] == "--resize") resize = true;
        else if (args[i] == "--copy-to" && i + 1 < args.size()) copyTo = args[++i];
        else file = args[i];
    }
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: bench_page_view [--find WORD] [--screenshot FILE.png] [--quotation-window] [--paste] "
                             "[--resize] [--copy-to FILE] PAGE.html\n");
        return 2;
    }
    QByteArray html = in.readAll();
    in.close();
    if (findWord.isEmpty()) findWord = lastWord(html);

    // No preference file of the user's is read or written.
    folderRefs().supportFolder.clear();
    QWidget* window = nullptr;
    ResultViewer* viewer = nullptr;
    if (inWindow) {
        QtxWindow* w = QtxWindow::instance();
        w->Show();
        window = w;
        viewer = w->currentViewer();
    } else {
        viewer = makeViewer(nullptr);
        viewer->resize(1000, 760);
        viewer->show();
        window = viewer;
    }
    if (!waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }))
        std::fprintf(stderr, "the window was not shown\n");
    PageView* view = viewer->pageView();
    QApplication::clipboard()->clear();
    QCoreApplication::processEvents();

    StallWatch stall;
    // shown
    bool painted = false, loaded = false;
    QObject::connect(view, &PageView::painted, [&] { painted = true; });
    QObject::connect(viewer, &ResultViewer::pageLoaded, [&](bool) { loaded = true; });
    QElapsedTimer t;
    t.start();
    viewer->showPage(std::string_view(html.constData(), std::size_t(html.size())));
    html = QByteArray();  // the viewer keeps its own copy, as in the windows
    waitUntil([&] { return painted; });
    const double shownS = t.nsecsElapsed() / 1e9;

    if (!shot.isEmpty()) {
        waitUntil([&] { return loaded; });
        QCoreApplication::processEvents();
        if (!window->grab().save(shot)) std::fprintf(stderr, "cannot save %s\n", qPrintable(shot));
    }

    // find
    bool answered = false, found = false;
    t.restart();
    viewer->findText(findWord, [&](bool f) {
        answered = true;
        found = f;
        painted = false;
    });
    waitUntil([&] { return answered && painted; });
    const double findS = t.nsecsElapsed() / 1e9;

    // copy
    t.restart();
    view->selectAll();
    view->copy();
    qsizetype characters = 0;
    waitUntil([&] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        characters = data && data->hasText() ? data->text().size() : 0;
        return characters > 0;
    });
    const double copyS = t.nsecsElapsed() / 1e9;
    const double stallMs = stall.longestMs();

    std::printf("shown: %.2f s\n", shownS);
    std::printf("find: %.2f s %s\n", findS, found ? "found" : "not found");
    std::printf("copy: %.2f s %lld characters\n", copyS, (long long)characters);
    std::printf("peak: %.0f MB\n", peakMb());
    std::printf("stall: %.0f ms\n", stallMs);
    if (!copyTo.isEmpty()) {
        t.restart();
        QFile out(copyTo);
        const QByteArray text = QApplication::clipboard()->mimeData()->text().toUtf8();
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(copyTo));
        out.close();
        std::printf("copy to: %.2f s %lld bytes\n", t.nsecsElapsed() / 1e9, (long long)text.size());
    }
    if (paste) {
        t.restart();
        const QString html = QApplication::clipboard()->mimeData()->html();
        std::printf("paste html: %.2f s %lld characters\n", t.nsecsElapsed() / 1e9, (long long)html.size());
        std::printf("paste peak: %.0f MB\n", peakMb());
    }
    if (resize) {
        // The viewer itself, in whatever window holds it.
        double longest = 0;
        for (const int width : {700, 1000, 700, 1000}) {
            QCoreApplication::processEvents();
            painted = false;
            t.restart();
            viewer->resize(width, viewer->height());
            waitUntil([&] { return painted; });
            longest = std::max(longest, t.nsecsElapsed() / 1e6);
        }
        std::printf("resize: %.0f ms\n", longest);
    }
    std::fflush(stdout);
    if (!inWindow) delete viewer;
    else window->close();
    return 0;
}
