// The program: the application object, the Qt services, the open event
// (folders first), then the main window and the event loop.
#include "app/application.h"
#include "app/qtservices.h"
#include "mainwindow/mainwindow.h"

#include <QCoreApplication>

#include <csignal>
#include <exception>

int main(int argc, char** argv) {
    // A write past the process's file-size limit then fails with "File too
    // large" and is reported like a full disk, instead of ending the program
    // with every unsaved page.
    std::signal(SIGXFSZ, SIG_IGN);
    tarsivel::ui::Tarsivel app(argc, argv);
    tarsivel::ui::QtServices services;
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
