/*
 * Implements the core's services with Qt message boxes and an event pump, and tracks long runs in
 * one shared RunState. The outermost LongRun installs an application-wide InputBlocker that drops
 * user input and close requests from other windows. It lets through only input to a modal window
 * opened during the run, and it records Escape or Ctrl+. as a cancel request. cancelRequested and
 * backgroundTask pump events at most once every 30 ms so that this input gets seen. Nested
 * LongRuns only count depth; the outermost destructor drains the event queue and removes the
 * filter.
 */
#include "gui/qtservices.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QShortcut>
#include <QWindow>

namespace tarsivel::ui {

namespace {

// The minimum time between two event pumps, so frequent polling costs little.
constexpr qint64 kPumpIntervalMs = 30;

bool isCancelKey(const QKeyEvent* k) {
    if (k->key() == Qt::Key_Escape) return true;
    // The keypad flag is masked out, so Ctrl with the keypad's period counts as well.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    return k->key() == Qt::Key_Period && mods == Qt::ControlModifier;
}

bool isUserInput(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The widget an event is meant for: the receiver itself, the widget that
// owns a shortcut or action, or, for input that the window system delivers
// to a window before the widgets see it, that window's widget.
QWidget* targetWidget(QObject* receiver) {
    // Plain widgets are their own target; other receivers are mapped to the widget they belong to.
    if (auto* w = qobject_cast<QWidget*>(receiver)) return w;
    if (auto* win = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == win) return top;
        return nullptr;
    }
    if (auto* s = qobject_cast<QShortcut*>(receiver)) return qobject_cast<QWidget*>(s->parent());
    if (auto* a = qobject_cast<QAction*>(receiver)) return qobject_cast<QWidget*>(a->parent());
    return nullptr;
}

class InputBlocker;

struct RunState {
    // depth counts nested runs; only the step from 0 to 1 sets up the fields below, and only the
    // last exit clears them.
    int depth = 0;
    bool cancel = false;
    QPointer<QWidget> owner;
    QPointer<QWidget> modalAtStart;
    InputBlocker* blocker = nullptr;
};

RunState& run() {
    static RunState s;
    return s;
}

// Input to a modal window opened during the run (a message box, a question)
// passes; everything else is dropped.
bool inputAllowed(QWidget* target) {
    if (!target) return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    const RunState& s = run();
    // A modal window that was already up at the start, or the owner itself, is not one opened
    // during the run, so its input is dropped.
    if (modal == s.modalAtStart.data() || modal == s.owner.data()) return false;
    return target->window() == modal;
}

class InputBlocker : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t == QEvent::Close) {
            auto* w = qobject_cast<QWidget*>(receiver);
            // Closes the program makes itself (not spontaneous) and closes of non-windows always
            // pass.
            if (!w || !w->isWindow() || !event->spontaneous()) return false;
            // The owner always gets its close event, and decides for itself what a close during
            // its run means.
            if (w == run().owner.data() || inputAllowed(w)) return false;
            event->ignore();
            return true;
        }
        if (!isUserInput(t)) return false;
        if (inputAllowed(targetWidget(receiver))) return false;
        if (t == QEvent::KeyPress || t == QEvent::ShortcutOverride) {
            // The cancel key is still swallowed, but it sets the run's cancel request.
            if (isCancelKey(static_cast<QKeyEvent*>(event))) run().cancel = true;
        }
        return true;
    }
};

QElapsedTimer& pumpClock() {
    static QElapsedTimer t;
    return t;
}

void pumpEvents() {
    QElapsedTimer& clock = pumpClock();
    // The timer starts out invalid, so the first call always pumps.
    if (clock.isValid() && clock.elapsed() < kPumpIntervalMs) return;
    if (!QCoreApplication::instance()) return;
    // During a run, all events are processed so that the blocker sees the input and the cancel
    // keys; outside a run, user input stays queued.
    QCoreApplication::processEvents(LongRun::active() ? QEventLoop::AllEvents
                                                      : QEventLoop::ExcludeUserInputEvents);
    clock.restart();
}

QWidget* dialogParent() {
    // A modal window is preferred as parent, so a message box opens over a dialog that is already
    // up.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

} // namespace

void QtServices::showMessage(const std::string& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tarsivel"),
                    QString::fromUtf8(text.data(), qsizetype(text.size())), QMessageBox::Ok,
                    dialogParent());
    // Plain text, so markup in the message is shown literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtServices::askOkCancel(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarsivel"),
                    QString::fromUtf8(text.data(), qsizetype(text.size())),
                    QMessageBox::Ok | QMessageBox::Cancel, dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

bool QtServices::cancelRequested() {
    // Outside a run this returns false without pumping events.
    if (!LongRun::active()) return false;
    pumpEvents();
    return run().cancel;
}

void QtServices::backgroundTask() { pumpEvents(); }

void QtServices::beep() { QApplication::beep(); }

LongRun::LongRun(QWidget* owner) {
    RunState& s = run();
    // Only the outermost run resets the state; inner runs just raise the depth.
    if (s.depth++ > 0) return;
    s.cancel = false;
    // The owner's top-level window is stored, since close events are compared against windows.
    s.owner = owner ? owner->window() : nullptr;
    s.modalAtStart = QApplication::activeModalWidget();
    if (QCoreApplication::instance()) {
        s.blocker = new InputBlocker;
        QCoreApplication::instance()->installEventFilter(s.blocker);
    }
}

LongRun::~LongRun() {
    RunState& s = run();
    if (s.depth > 1) {
        --s.depth;
        return;
    }
    // Input that arrived during the run and is still queued is dropped now,
    // not delivered once the run is over.
    if (s.blocker && QCoreApplication::instance()) QCoreApplication::processEvents();
    --s.depth;
    delete s.blocker;  // also removes the filter
    s.blocker = nullptr;
    s.owner = nullptr;
    s.modalAtStart = nullptr;
    s.cancel = false;
}

bool LongRun::active() { return run().depth > 0; }

bool LongRun::cancelPressed() { return active() && run().cancel; }

void LongRun::requestCancel() {
    if (active()) run().cancel = true;
}

void LongRun::clearCancel() { run().cancel = false; }

} // namespace tarsivel::ui
