// The "Make dictionaries" dialog: the queue of texts, the options, and the
// run that builds one dictionary per queued text with its step log.
#include "dialogs/makedicdlg.h"

#include "gui/folders.h"
#include "gui/qtservices.h"
#include "gui/session.h"
#include "core/builder/builder.h"
#include "core/util/casefold.h"
#include "core/util/files.h"
#include "core/util/services.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <system_error>

namespace tarsivel::ui {

namespace {

QPointer<MakeDicDlg> s_dialog;

constexpr int kFileRole = Qt::UserRole;       // column 1: the source file
constexpr int kNameRole = Qt::UserRole + 1;   // column 1: the last accepted name

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The step log and progress bar of a build, shown in StatusLB and StatusPB.
class DialogLog : public BuildObserver {
public:
    DialogLog(QTableWidget* log, QProgressBar* bar) : log_(log), bar_(bar) {}

    int logRow(const std::string& text) override {
        const int row = log_->rowCount();
        log_->insertRow(row);
        auto* item = new QTableWidgetItem(qs(text));
        item->setToolTip(item->text());
        log_->setItem(row, 0, item);
        log_->setItem(row, 1, new QTableWidgetItem());
        // A long step wraps onto a second line instead of being cut off.
        log_->resizeRowToContents(row);
        log_->scrollToBottom();
        log_->viewport()->repaint();
        return row;
    }
    void setRowTime(int row, const std::string& text, Alignment align) override {
        if (row < 0 || row >= log_->rowCount()) return;
        auto* item = new QTableWidgetItem(qs(text));
        Qt::Alignment a = Qt::AlignVCenter;
        switch (align) {
        case Alignment::Right: a |= Qt::AlignRight; break;
        case Alignment::Centre: a = Qt::AlignCenter; break;
        case Alignment::Default: a |= Qt::AlignLeft; break;
        }
        item->setTextAlignment(a);
        log_->setItem(row, 1, item);
        log_->viewport()->repaint();
    }
    void setProgressMaximum(int maximum) override {
        // A maximum of 0 would turn the bar into a busy indicator.
        bar_->setRange(0, std::max(1, maximum));
    }
    void setProgressValue(int value) override { bar_->setValue(std::clamp(value, 0, bar_->maximum())); }
    void redrawProgress() override { bar_->update(); }
    void redrawLog() override { log_->viewport()->update(); }

private:
    QTableWidget* log_;
    QProgressBar* bar_;
};

QLabel* label(QWidget* parent, const QString& text, bool bold, bool multiLine, QRect g) {
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->setWordWrap(multiLine);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(g);
    return l;
}

QToolButton* bevel(QWidget* parent, const QString& caption, QRect g) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(g);
    return b;
}

QFrame* separator(QWidget* parent, QRect g) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(g);
    return f;
}

std::string fileNameOf(const std::filesystem::path& p) {
    const auto u8 = p.filename().u8string();
    return std::string(u8.begin(), u8.end());
}

// What a failed build's message adds when the run leaves later rows unbuilt.
std::string leftOutNote(int leftOut, const std::string& failedFile) {
    if (leftOut <= 0) return {};
    const bool one = leftOut == 1;
    std::string n = "\n\nThe run stopped here: ";
    n += std::to_string(leftOut) + (one ? " file after it was" : " files after it were");
    n += " left out and not built. Start the run again to build ";
    n += one ? "it" : "them";
    n += " (first set \"" + failedFile + "\" right, or choose the texts again without it).";
    return n;
}

// During one build: the builder's messages (it shows one only when the build
// fails) are held back, so that the dialog can add to the failure's message.
class HeldMessages : public Services {
public:
    explicit HeldMessages(Services& inner) : inner_(inner) {}
    std::vector<std::string> held;
    void showMessage(const std::string& text) override { held.push_back(text); }
    bool askOkCancel(const std::string& text) override { return inner_.askOkCancel(text); }
    bool cancelRequested() override { return inner_.cancelRequested(); }
    void backgroundTask() override { inner_.backgroundTask(); }
    void beep() override { inner_.beep(); }

private:
    Services& inner_;
};

// A cell of DicNameLB that shows a name, in full as the tooltip too.
void setNameCell(QTableWidgetItem* item, const QString& text) {
    item->setText(text);
    item->setToolTip(text);
}

// File and dictionary names in DicNameLB wrap after "-", "_", "." and blanks
// (file names seldom have blanks), so a long name takes a second line
// instead of being cut; only a name part wider than its column is cut, in
// the middle. The text itself is unchanged (editing, tooltips).
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        QString shown;
        shown.reserve(text.size() + 8);
        for (QChar c : text) {
            shown.append(c);
            if (c == u'-' || c == u'_' || c == u'.' || c == u' ') shown.append(QChar(0x200B));  // a break chance
        }
        return shown;
    }
};

} // namespace

MakeDicDlg* MakeDicDlg::instance(bool create) {
    if (!s_dialog && create) {
        s_dialog = new MakeDicDlg();
        s_dialog->show();
    }
    return s_dialog.data();
}

MakeDicDlg::MakeDicDlg() : QDialog(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Make dictionaries");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(false);
    setMinimumSize(64, 64);
    resize(1049, 526);
    build();

    chooseFile = [this]() -> std::optional<std::filesystem::path> {
        const QString f = QFileDialog::getOpenFileName(this, "Select a file", QString(), textPlainFileFilter());
        if (f.isEmpty()) return std::nullopt;
        return std::filesystem::path(f.toStdString());
    };
    chooseFolder = [this]() -> std::optional<std::filesystem::path> {
        const QString f = QFileDialog::getExistingDirectory(this, "Selec a folder");
        if (f.isEmpty()) return std::nullopt;
        return std::filesystem::path(f.toStdString());
    };
}

MakeDicDlg::~MakeDicDlg() {
    if (s_dialog == this) s_dialog = nullptr;
}

void MakeDicDlg::build() {
    // STEP 1: the texts.
    StepST[0] = label(this, "STEP 1", true, false, {12, 2, 100, 20});
    ST[0] = label(this,
                  "Select the electronic text to treat. If you chose a folder, all the text files "
                  "in it will be treated.",
                  false, true, {28, 27, 303, 59});
    SelectFileBV = bevel(this, "Select a file", {28, 92, 105, 22});
    Label1 = label(this, "or", false, false, {136, 92, 58, 20});
    Label1->setAlignment(Qt::AlignCenter);
    SelectFolderBV = bevel(this, "Selec a folder", {201, 92, 123, 22});
    ST[3] = label(this,
                  "BE CAREFUL\n\n\tThe text files to treat must be written in utf-8 code and "
                  "delimitered with LF (= Unix return) character.\n\n\tThe files must be a \"plain "
                  "text\" and its name must end with the extension \".txt\".",
                  true, true, {28, 132, 303, 192});
    {
        QPalette p = ST[3]->palette();
        p.setColor(QPalette::WindowText, QColor(0xFF, 0, 0));
        ST[3]->setPalette(p);
    }
    CloseBT = new QPushButton("Close", this);
    CloseBT->setAutoDefault(false);
    CloseBT->setGeometry(16, 491, 80, 20);
    Separator1 = separator(this, {343, 2, 6, 514});

    // STEP 2: the queue.
    StepST[1] = label(this, "STEP 2", true, false, {361, 2, 100, 20});
    ST[1] = label(this,
                  "If you want change dictionaries names given automatically, please select an "
                  "item and double click. Then you can modify its dictionary name.",
                  false, true, {377, 24, 303, 59});
    DicNameLB = new QTableWidget(0, 3, this);
    DicNameLB->setHorizontalHeaderLabels({"File", "Dictionary name", "Time"});
    DicNameLB->verticalHeader()->setVisible(false);
    DicNameLB->setSelectionMode(QAbstractItemView::SingleSelection);
    DicNameLB->setSelectionBehavior(QAbstractItemView::SelectRows);
    DicNameLB->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    DicNameLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DicNameLB->setTextElideMode(Qt::ElideMiddle);
    DicNameLB->setWordWrap(true);
    DicNameLB->setItemDelegate(new NameDelegate(DicNameLB));
    DicNameLB->setGeometry(377, 81, 303, 403);
    {
        // File and name share the width; the time column holds "0000.00".
        // None of them is resized by the user.
        QHeaderView* h = DicNameLB->horizontalHeader();
        h->setSectionResizeMode(0, QHeaderView::Stretch);
        h->setSectionResizeMode(1, QHeaderView::Stretch);
        h->setSectionResizeMode(2, QHeaderView::Fixed);
        const QFontMetrics fm = DicNameLB->fontMetrics();
        DicNameLB->setColumnWidth(
            2, std::max({60, fm.horizontalAdvance("00000.00") + 12, fm.horizontalAdvance("not built") + 12}));
        DicNameLB->verticalHeader()->setDefaultSectionSize(DicNameLB->fontMetrics().height() + 6);
    }
    StatusPB = new QProgressBar(this);
    StatusPB->setRange(0, 100);
    StatusPB->setValue(0);
    StatusPB->setTextVisible(false);
    StatusPB->setGeometry(377, 486, 303, 20);
    Separator2 = separator(this, {692, 2, 6, 507});

    // STEP 3: the options.
    // The hidden option's button lies under the "STEP 3" label: flat, and
    // the label lets the pointer through to it.
    BevelButton2 = bevel(this, QString(), {745, 0, 60, 22});
    BevelButton2->setEnabled(false);
    BevelButton2->setAutoRaise(true);
    StepST[2] = label(this, "STEP 3", true, false, {712, 2, 100, 20});
    StepST[2]->setAttribute(Qt::WA_TransparentForMouseEvents);
    ST[2] = label(this,
                  QString::fromUtf8("If your text files obey the \"Edition électronique\" format, "
                                    "please check the following box. "),
                  false, true, {726, 21, 303, 42});
    ST[2]->setVisible(false);
    EdElcCB = new QCheckBox("EdEl Fortmat ", this);
    EdElcCB->setGeometry(724, 64, 120, 20);
    EdElcCB->setVisible(false);
    AddLineNumCB = new QCheckBox("Add line numbers", this);
    AddLineNumCB->setGeometry(870, 66, 148, 20);

    // STEP 4: the run and its log.
    StepST[3] = label(this, "STEP 4", true, false, {712, 100, 100, 20});
    BevelButton1 = bevel(this, "Push this to start the proces", {726, 124, 302, 22});
    StatusLB = new QTableWidget(0, 2, this);
    StatusLB->setHorizontalHeaderLabels({"", ""});
    StatusLB->verticalHeader()->setVisible(false);
    StatusLB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StatusLB->setSelectionMode(QAbstractItemView::SingleSelection);
    StatusLB->setSelectionBehavior(QAbstractItemView::SelectRows);
    StatusLB->setGeometry(726, 152, 300, 347);
    StatusLB->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StatusLB->setWordWrap(true);
    StatusLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        // The time column holds "(0000.00)"; the steps take the rest and wrap.
        // (Room is kept for the vertical scroll bar, which comes with a long log.)
        const int w = 300 - 2 * StatusLB->frameWidth() -
                      StatusLB->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StatusLB);
        const int timeWidth = StatusLB->fontMetrics().horizontalAdvance("[0000.00]") + 14;
        // Both widths are set: a stretched last column would not go below
        // the header's default section size and would run past the edge.
        StatusLB->horizontalHeader()->setMinimumSectionSize(std::min(timeWidth, 40));
        StatusLB->setColumnWidth(0, std::max(w * 60 / 100, w - timeWidth));
        StatusLB->setColumnWidth(1, w - StatusLB->columnWidth(0));
        StatusLB->verticalHeader()->setDefaultSectionSize(StatusLB->fontMetrics().height() + 6);
    }

    // The buttons' actions.
    connect(SelectFileBV, &QToolButton::clicked, this, [this] {
        DicNameLB->setRowCount(0);
        selectFile(chooseFile ? chooseFile() : std::nullopt);
    });
    connect(SelectFolderBV, &QToolButton::clicked, this, [this] {
        DicNameLB->setRowCount(0);
        selectFolder(chooseFolder ? chooseFolder() : std::nullopt);
    });
    connect(BevelButton1, &QToolButton::clicked, this, [this] { BevelButton1_Action(); });
    connect(CloseBT, &QPushButton::clicked, this, [this] { close(); });
    connect(BevelButton2, &QToolButton::clicked, this, [this] {
        ST[2]->setVisible(true);
        EdElcCB->setVisible(true);
    });
    connect(DicNameLB, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { nameEdited(item); });
    // Rows take the height their wrapped names need.
    connect(DicNameLB->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { DicNameLB->resizeRowsToContents(); });
    // The hidden edition option: the pointer entering its button with the
    // command and option keys (Ctrl and Alt here) held enables the button.
    BevelButton2->setAttribute(Qt::WA_Hover);
    BevelButton2->installEventFilter(this);
    setMouseTracking(true);
    installEventFilter(this);
}

bool MakeDicDlg::eventFilter(QObject* watched, QEvent* event) {
    // A disabled button gets no mouse events, so its entry is seen from the
    // dialog's own mouse moves as well.
    bool entered = false;
    if (watched == BevelButton2 && (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter))
        entered = true;
    else if (watched == this && event->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const bool inside = BevelButton2->geometry().contains(pos);
        entered = inside && !pointerOnBevel2_;
        pointerOnBevel2_ = inside;
    }
    if (entered) {
        const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        if ((m & Qt::ControlModifier) && (m & Qt::AltModifier)) BevelButton2->setEnabled(true);
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The queue

bool MakeDicDlg::mAddToDIcNameLB(const std::filesystem::path& file) {
    if (file.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) || std::filesystem::is_directory(file, ec)) return false;
    const std::string name = fileNameOf(file);
    if (!casefold::ciEquals(mFiMod_GetExtension(name), "txt")) return false;

    const int row = DicNameLB->rowCount();
    QSignalBlocker block(DicNameLB);
    DicNameLB->insertRow(row);
    auto* fileItem = new QTableWidgetItem(qs(name));
    fileItem->setFlags(fileItem->flags() & ~Qt::ItemIsEditable);
    fileItem->setToolTip(qpath(file));
    DicNameLB->setItem(row, 0, fileItem);
    const QString dicName = qs(mFiMod_GetNameWithoutExtension(name));
    auto* nameItem = new QTableWidgetItem();
    setNameCell(nameItem, dicName);
    nameItem->setData(kFileRole, qpath(file));
    nameItem->setData(kNameRole, dicName);
    DicNameLB->setItem(row, 1, nameItem);
    auto* timeItem = new QTableWidgetItem();
    timeItem->setFlags(timeItem->flags() & ~Qt::ItemIsEditable);
    DicNameLB->setItem(row, 2, timeItem);
    DicNameLB->resizeRowToContents(row);
    return true;
}

void MakeDicDlg::selectFile(const std::optional<std::filesystem::path>& file) {
    DicNameLB->setRowCount(0);
    if (!file) return;
    if (!mAddToDIcNameLB(*file)) showMessage("The selected file is not a plain text file.");
}

void MakeDicDlg::selectFolder(const std::optional<std::filesystem::path>& folder) {
    DicNameLB->setRowCount(0);
    if (!folder) return;
    // The folder's items in name order, as the file manager lists them.
    std::vector<std::filesystem::path> items;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
        items.push_back(it->path());
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return casefold::orderLess(fileNameOf(a), fileNameOf(b));
    });
    bool refused = false;
    for (const std::filesystem::path& item : items) {
        const std::string name = fileNameOf(item);
        std::error_code e;
        const bool visible = !name.empty() && name[0] != '.';
        if (visible && !std::filesystem::is_directory(item, e) &&
            casefold::ciEquals(mFiMod_GetExtension(name), "txt") && !refused) {
            if (!mAddToDIcNameLB(item)) refused = true;
        }
        backgroundTask();
    }
    if (refused) showMessage("Some files in the selected folder are rejected.");
}

void MakeDicDlg::nameEdited(QTableWidgetItem* item) {
    if (!item || item->column() != 1) return;
    const QString name = item->text();
    const std::string reason = dictionaryNameRefusal(utf8(name));
    if (reason.empty()) {
        QSignalBlocker block(DicNameLB);
        item->setData(kNameRole, name);
        item->setToolTip(name);
        DicNameLB->resizeRowToContents(item->row());
        return;
    }
    // A refused name is not taken: the row keeps its previous name.
    const QString old = item->data(kNameRole).toString();
    {
        QSignalBlocker block(DicNameLB);
        setNameCell(item, old);
    }
    showMessage(reason);
}

// ---------------------------------------------------------------------------
// The run

void MakeDicDlg::setLocked(bool locked) {
    for (QWidget* w : std::initializer_list<QWidget*>{SelectFileBV, SelectFolderBV, DicNameLB, AddLineNumCB,
                                                      EdElcCB, BevelButton1, CloseBT}) {
        w->setEnabled(!locked);
    }
    if (locked) {
        bevel2WasEnabled_ = BevelButton2->isEnabled();
        BevelButton2->setEnabled(false);
    } else {
        BevelButton2->setEnabled(bevel2WasEnabled_);
    }
}

void MakeDicDlg::BevelButton1_Action() {
    if (running_) return;  // no second run while one lasts
    running_ = true;
    const int64_t start = microsecondClock();
    RunEnd end;
    {
        LongRun run(this);
        setLocked(true);
        end = mMake();
        setLocked(false);
    }
    if (builtAny_) dropSearchCaches();
    switch (end) {
    case RunEnd::Done: showMessage("The work is done."); break;
    case RunEnd::Cancelled: showMessage("The work is canceled."); break;
    case RunEnd::Failed: break;  // the failure has been reported
    case RunEnd::Refused: break;
    }
    const int row = StatusLB->rowCount();
    StatusLB->insertRow(row);
    StatusLB->setItem(row, 0, new QTableWidgetItem("Total time"));
    StatusLB->setItem(row, 1, new QTableWidgetItem(qs(formatElapsedSeconds(microsecondClock() - start))));
    running_ = false;
    if (closeAfterRun_) close();
}

MakeDicDlg::RunEnd MakeDicDlg::mMake() {
    const ReplacementTable replacements;  // empty, one for the whole run
    const int editionMode = EdElcCB->isChecked() ? 1 : 0;

    // Every name is checked before anything is built.
    for (int i = 0; i < DicNameLB->rowCount(); ++i) {
        const QTableWidgetItem* item = DicNameLB->item(i, 1);
        const std::string name = item ? utf8(item->text()) : std::string();
        const std::string reason = dictionaryNameRefusal(name);
        if (!reason.empty()) {
            DicNameLB->selectRow(i);
            showMessage(reason);
            return RunEnd::Refused;
        }
    }

    DialogLog log(StatusLB, StatusPB);
    for (int i = 0; i <= DicNameLB->rowCount() - 1; ++i) {
        const int64_t rowStart = microsecondClock();
        DicNameLB->selectRow(i);
        const QTableWidgetItem* item = DicNameLB->item(i, 1);
        const std::string name = utf8(item->text());
        const std::filesystem::path source(item->data(kFileRole).toString().toStdString());
        StatusLB->setRowCount(0);
        StatusLB->viewport()->repaint();
        const bool addLineNumbers = AddLineNumCB->isChecked();
        const bool makeEdEl = EdElcCB->isChecked();

        HeldMessages held(services());
        BuildOutcome outcome;
        {
            ScopedServices scope(held);
            outcome = mDDMod_MakeDicFromText(source, folderRefs().dictionaryFolder, name, log, replacements,
                                             editionMode, addLineNumbers, makeEdEl);
        }

        auto* timeItem = new QTableWidgetItem();
        timeItem->setFlags(timeItem->flags() & ~Qt::ItemIsEditable);
        {
            QSignalBlocker block(DicNameLB);
            DicNameLB->setItem(i, 2, timeItem);
        }
        if (outcome == BuildOutcome::Failed) {
            // The builder has named the file and the step; the run stops
            // here, and the rows after this one say they were not built.
            const int leftOut = DicNameLB->rowCount() - 1 - i;
            {
                QSignalBlocker block(DicNameLB);
                timeItem->setText("failed");
                for (int k = i + 1; k < DicNameLB->rowCount(); ++k) {
                    auto* notBuilt = new QTableWidgetItem("not built");
                    notBuilt->setFlags(notBuilt->flags() & ~Qt::ItemIsEditable);
                    DicNameLB->setItem(k, 2, notBuilt);
                }
            }
            if (held.held.empty()) held.held.push_back("The dictionary \"" + name + "\" was not made.");
            held.held.back() += leftOutNote(leftOut, fileNameOf(source));
            for (const std::string& m : held.held) showMessage(m);
            return RunEnd::Failed;
        }
        for (const std::string& m : held.held) showMessage(m);
        {
            QSignalBlocker block(DicNameLB);
            timeItem->setText(qs(formatElapsedSeconds(microsecondClock() - rowStart)));
        }
        pAddNewDic = true;
        if (outcome == BuildOutcome::Built) builtAny_ = true;
        if (cancelRequested() || closeAfterRun_) return RunEnd::Cancelled;
        backgroundTask();
    }
    return RunEnd::Done;
}

void MakeDicDlg::dropSearchCaches() { searchState().dropCaches(); }

void MakeDicDlg::refreshDictionaryMenus() {
    if (links().dictionariesChanged) links().dictionariesChanged();
}

void MakeDicDlg::keyPressEvent(QKeyEvent* event) {
    if (running_ && event->key() == Qt::Key_Escape) {
        LongRun::requestCancel();  // the cancel request, not a close
        return;
    }
    QDialog::keyPressEvent(event);
}

void MakeDicDlg::reject() { close(); }

void MakeDicDlg::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Close after the dictionary being built.
        closeAfterRun_ = true;
        LongRun::requestCancel();
        event->ignore();
        return;
    }
    if (pAddNewDic) {
        if (builtAny_) dropSearchCaches();
        refreshDictionaryMenus();
    }
    // (Not QDialog::closeEvent: it would reject, which closes again.)
    event->accept();
}

} // namespace tarsivel::ui
