// Quotation window benchmark (run by bench/qtxpage.sh, or by hand under a
// display): a quotation body of the wanted size is made with
// mSrcMod_GetQtxHtml over the dictionaries of DIR, handed to
// QtxWindow::SetText, and the time until the viewer reports the page loaded
// and laid out is printed, with the peak memory of this process and of the
// web engine's renderer processes.
//
//   bench_gui_qtxpage --dictionary-folder DIR --megabytes N [--term T] [--context C]
//   bench_gui_qtxpage --dictionary-folder DIR --screenshot FILE.png --dictionary NAME
//                     --term T --context C [--edel] [--find] LINE...
#include "app/application.h"
#include "app/folders.h"
#include "core/search/search.h"
#include "readers/qtxwindow.h"
#include "readers/resultviewer.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarsivel;
using namespace tarsivel::ui;
namespace fs = std::filesystem;

namespace {

// VmHWM of a process in kB (0 when unknown).
long peakKb(const std::string& pid) {
    QFile f(QString::fromStdString("/proc/" + pid + "/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The descendants of this process (the engine's helper processes).
std::vector<std::string> descendants() {
    std::map<std::string, std::string> parent;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        QFile f(QString::fromStdString(e.path().string() + "/stat"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = f.readAll();
        const int close = s.lastIndexOf(')');
        const QList<QByteArray> fields = s.mid(close + 2).split(' ');
        if (fields.size() > 1) parent[pid] = fields[1].toStdString();
    }
    const std::string self = std::to_string(getpid());
    std::vector<std::string> out;
    for (const auto& [pid, pp] : parent) {
        for (std::string p = pp; !p.empty() && p != "0" && p != "1";) {
            if (p == self) {
                out.push_back(pid);
                break;
            }
            auto it = parent.find(p);
            p = it == parent.end() ? std::string() : it->second;
        }
    }
    return out;
}

bool waitFor(const bool& flag, int ms) {
    QElapsedTimer t;
    t.start();
    while (!flag && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return flag;
}

// What show() saw besides the total: when the engine reported the page
// arrived (its load-finished) and when it first painted content (its
// first-contentful-paint entry, counted from SetText); -1 when unknown.
struct ShowSteps {
    qint64 arrivedMs = -1, firstPaintMs = -1;
};

// Shows body in the window; the milliseconds until the viewer reported the
// page loaded and laid out whole (-1 on a failure or after two minutes).
qint64 show(QtxWindow* w, const std::string& body, ShowSteps* steps = nullptr) {
    bool done = false, good = false;
    QElapsedTimer t;
    qint64 ms = -1, started = -1, arrived = -1;
    auto c = QObject::connect(w->currentViewer(), &ResultViewer::pageLoaded, [&](bool ok) {
        ms = t.elapsed();
        good = ok;
        done = true;
    });
    QWebEnginePage* page = w->currentViewer()->webView() ? w->currentViewer()->webView()->page() : nullptr;
    QMetaObject::Connection c1, c2;
    if (page) {
        c1 = QObject::connect(page, &QWebEnginePage::loadStarted, [&] { if (started < 0) started = t.elapsed(); });
        c2 = QObject::connect(page, &QWebEnginePage::loadFinished, [&] { if (arrived < 0) arrived = t.elapsed(); });
    }
    t.start();
    w->SetText(body);
    waitFor(done, 120000);
    QObject::disconnect(c);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    if (steps && page && done) {
        steps->arrivedMs = arrived;
        bool answered = false;
        page->runJavaScript(
            QStringLiteral("(function(){var f=performance.getEntriesByName('first-contentful-paint');"
                           "return f.length?f[0].startTime:-1;})()"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                const double fcp = v.toDouble();
                if (fcp >= 0 && started >= 0) steps->firstPaintMs = started + qint64(fcp);
                answered = true;
            });
        waitFor(answered, 10000);
    }
    return done && good ? ms : -1;
}

std::string option(const QStringList& args, const QString& name, const std::string& def = {}) {
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toStdString() : def;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Tarsivel app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const fs::path dics = option(args, "--dictionary-folder");
    if (dics.empty() || !fs::is_directory(dics)) {
        std::fprintf(stderr, "usage: see bench/gui_qtxpage.cpp\n");
        return 2;
    }
    // No preference file of the user's is read or written.
    folderRefs().supportFolder.clear();
    SearchFolders folders{dics, dics / ".no-groups"};
    SearchState state;
    QtxWindow* w = QtxWindow::instance();
    w->Show();

    const std::string shot = option(args, "--screenshot");
    if (!shot.empty()) {
        std::vector<int32_t> lines;
        for (int i = args.indexOf("--context") + 2; i > 1 && i < args.size(); ++i)
            if (!args[i].startsWith("--")) lines.push_back(args[i].toInt());
        const std::string name = option(args, "--dictionary"), term = option(args, "--term");
        const std::string body = mSrcMod_GetQtxHtml(state, folders, name, term, lines,
                                                     std::stoi(option(args, "--context", "2")), false);
        w->MakeNewPage();
        w->EdElStyleCB->setChecked(args.contains("--edel"));
        if (show(w, body) < 0) return 1;
        w->SetInfo(QString::fromStdString(std::to_string(lines.size()) + " quotations of \"" + term + "\" <in> " + name));
        w->SearchTF->setText(QString::fromStdString(term));
        QCoreApplication::processEvents();
        bool done = !args.contains("--find");
        if (!done) w->currentViewer()->findText(QString::fromStdString(term), [&](bool) { done = true; });
        waitFor(done, 10000);
        bool pause = false;
        waitFor(pause, 800);  // let the engine paint
        const bool saved = w->grab().save(QString::fromStdString(shot));
        w->close();  // the viewers go before the engine's profile
        QCoreApplication::processEvents();
        return saved ? 0 : 1;
    }

    const long wantedMb = std::stol(option(args, "--megabytes", "10"));
    const std::string term = option(args, "--term", "li");
    const int context = std::stoi(option(args, "--context", "2"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dics))
        if (e.is_directory() && e.path().filename().string()[0] != '.')
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) return 2;

    // Quotations of every line in turn (each with its context), dictionary by
    // dictionary, until the body has the wanted size.
    QElapsedTimer t;
    t.start();
    std::string body;
    const size_t wanted = size_t(wantedMb) * 1024 * 1024;
    for (size_t round = 0; body.size() < wanted; ++round) {
        const std::string& name = names[round % names.size()];
        for (int32_t first = 1; body.size() < wanted; first += 200) {
            std::vector<int32_t> lines;
            for (int32_t n = first; n < first + 200; ++n) lines.push_back(n);
            const std::string part = mSrcMod_GetQtxHtml(state, folders, name, term, lines, context, false);
            if (part.find("<br>") == std::string::npos) break;  // past the end of the text
            body += part;
        }
    }
    body.resize(body.rfind("</p>\n", wanted) + 5);
    const qint64 makeMs = t.elapsed();
    ShowSteps steps;
    const qint64 ms = show(w, body, &steps);
    const size_t pageBytes = w->pHtmlData[0].size();
    // A find over the whole page (the term of the last quotation line).
    bool found = false, answered = false;
    t.restart();
    w->currentViewer()->findText(QStringLiteral("Olivier-not-there"), [&](bool f) {
        found = f;
        answered = true;
    });
    waitFor(answered, 120000);
    const qint64 findMs = answered ? t.elapsed() : -1;

    long engineKb = 0, largestKb = 0;
    for (const std::string& pid : descendants()) {
        const long kb = peakKb(pid);
        engineKb += kb;
        largestKb = std::max(largestKb, kb);
    }
    const long selfKb = peakKb("self");
    std::printf("page %.1f MB (body made in %lld ms): shown in %lld ms (target for 10 MB: < 2000 ms); "
                "find of a missing word %lld ms%s\n",
                double(pageBytes) / 1048576.0, (long long)makeMs, (long long)ms, (long long)findMs,
                found ? " (found?)" : "");
    std::printf("  steps: page arrived (engine's load-finished) at %lld ms; top of the page first painted "
                "at %lld ms\n",
                (long long)steps.arrivedMs, (long long)steps.firstPaintMs);
    std::printf("  peak memory: this process %.0f MB (%.1fx the page), largest engine process %.0f MB, "
                "all engine processes %.0f MB; process + engine %.1fx the page (target < 10x)\n",
                selfKb / 1024.0, selfKb * 1024.0 / double(pageBytes), largestKb / 1024.0,
                engineKb / 1024.0, (selfKb + engineKb) * 1024.0 / double(pageBytes));
    w->close();
    QCoreApplication::processEvents();
    return ms < 0 ? 1 : 0;
}
