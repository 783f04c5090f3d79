// The program: the application object, the Qt services, the open event
// (folders first), then the main window and the event loop.
#include "app/application.h"
#include "gui/qtservices.h"
#include "mainwindow/mainwindow.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

// The program's services: Qt's modal boxes, and each message and question
// also written to stderr ("message: TEXT", "question: TEXT"), so that what a
// run reported can be read from outside it.
class ProgramServices : public tarsivel::ui::QtServices {
public:
    void showMessage(const std::string& text) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        std::fflush(stderr);
        QtServices::showMessage(text);
    }
    bool askOkCancel(const std::string& text) override {
        std::fprintf(stderr, "question: %s\n", text.c_str());
        std::fflush(stderr);
        return QtServices::askOkCancel(text);
    }
};

} // namespace

int main(int argc, char** argv) {
    // A write past the process's file-size limit then fails with "File too
    // large" and is reported like a full disk, instead of ending the program
    // with every unsaved page.
    std::signal(SIGXFSZ, SIG_IGN);
    tarsivel::ui::Tarsivel app(argc, argv);
    ProgramServices services;
    tarsivel::ScopedServices installed(services);

    try {
        // The open event completes before the main window opens: the window
        // reads the folders it sets.
        app.Event_Open();
        tarsivel::ui::MainWindow* window = tarsivel::ui::MainWindow::instance();
        window->show();
        window->raise();
        window->activateWindow();
    } catch (const std::exception& e) {
        tarsivel::ui::reportUnhandledException(e.what());
    } catch (...) {
        tarsivel::ui::reportUnhandledException(nullptr);
    }
    if (!tarsivel::ui::MainWindow::instance(false)) return 1;
    return app.exec();
}
