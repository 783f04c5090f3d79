#include "gui/waitdialog.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPointer>

namespace tarsivel::ui {

namespace {
QPointer<WaitDialog>& current() {
    static QPointer<WaitDialog> w;
    return w;
}
} // namespace

WaitDialog* WaitDialog::instance(bool create) {
    if (!current() && create) current() = new WaitDialog;
    return current();
}

WaitDialog::WaitDialog()
    // Not kept on top: a message box shown during the work must not lie
    // under the notice.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("WaitDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("名称未設定"));
    setFixedSize(284, 102);

    Label1 = new QLabel(QStringLiteral("Wait a moment."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(19, 9, 248, 22);

    Label2 = new QLabel(QStringLiteral("Now searching.\nYou can cancel this proces with \n"
                                       "Cnt + period (Win)/Cmd + period (Mac)"),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setGeometry(12, 35, 260, 62);

    // A thin frame stands in for the shadow of the box.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#WaitDialog { border: 1px solid #808080; }"));

    // Centred on the screen of the active window.
    if (QWidget* active = QApplication::activeWindow()) {
        const QRect r = active->geometry();
        move(r.center() - rect().center());
    }
}

WaitDialog::~WaitDialog() {
    if (current() == this) current() = nullptr;
}

bool WaitDialog::event(QEvent* event) {
    // The notice never keeps the keyboard. Some window systems activate
    // every window they show, whatever its flags (the offscreen platform
    // does, and does not give the activation back when the window goes):
    // the window that had the keyboard gets it back at once, so it still
    // has it, with its focused control, when the notice closes.
    if (event->type() == QEvent::WindowActivate && keyWindow_ && keyWindow_->isVisible())
        keyWindow_->activateWindow();
    return QWidget::event(event);
}

void WaitDialog::Show() {
    WaitDialog* w = instance();
    QWidget* active = QApplication::activeWindow();
    if (active != w) w->keyWindow_ = active;
    w->show();
    w->raise();
    // Painted now: the work that follows does not return to the event loop.
    w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WaitDialog::Hide() {
    if (WaitDialog* w = instance(false)) w->hide();
}

void WaitDialog::Close() {
    if (WaitDialog* w = instance(false)) {
        w->close();  // deleted on close
        current() = nullptr;
    }
}

} // namespace tarsivel::ui
