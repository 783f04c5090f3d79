#pragma once
// The "Make dictionaries" dialog: the user chooses a text file or a folder of
// them, may rename the dictionaries, sets the options and starts the work;
// each queued text becomes a dictionary in DictionaryFolder, with a step log
// and the time each build took.
#include "gui/links.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace tarsivel::ui {

// What the dialog reaches outside itself (handed in by the program's wiring:
// gui/links.h).
struct MakeDicDlgLinks {
    // Dictionaries may have been made or replaced: the windows that list
    // them fill their menus again.
    std::function<void()> dictionariesChanged;
};

class MakeDicDlg : public QDialog, public Linked<MakeDicDlgLinks> {
    Q_OBJECT
public:
    // The one dialog, created (visible) on first use when create is true;
    // closing it ends the instance.
    static MakeDicDlg* instance(bool create = true);
    ~MakeDicDlg() override;

    QLabel* StepST[4] = {};
    QLabel* ST[4] = {};
    QToolButton* SelectFileBV = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* SelectFolderBV = nullptr;
    QPushButton* CloseBT = nullptr;
    QFrame* Separator1 = nullptr;
    QTableWidget* DicNameLB = nullptr;
    QProgressBar* StatusPB = nullptr;
    QFrame* Separator2 = nullptr;
    QToolButton* BevelButton2 = nullptr;
    QCheckBox* EdElcCB = nullptr;
    QCheckBox* AddLineNumCB = nullptr;
    QToolButton* BevelButton1 = nullptr;
    QTableWidget* StatusLB = nullptr;

    // True once a row of a run has been processed; read when the dialog closes.
    bool pAddNewDic = false;

    // Queues one source file (column 0 its name, column 1 the proposed
    // dictionary name, editable); false for an empty reference, a missing
    // file or an extension other than "txt" (any letter case).
    bool mAddToDIcNameLB(const std::filesystem::path& file);

    // The two choices with the file or folder already chosen (nullopt: the
    // user cancelled the file dialog); the buttons show the dialogs.
    void selectFile(const std::optional<std::filesystem::path>& file);
    void selectFolder(const std::optional<std::filesystem::path>& folder);

    // The start button's action: builds every queued row.
    void BevelButton1_Action();

    // True while a run is building.
    bool running() const { return running_; }

    // The file and folder dialogs; tests replace them.
    std::function<std::optional<std::filesystem::path>()> chooseFile;
    std::function<std::optional<std::filesystem::path>()> chooseFolder;

public slots:
    // Escape and the close box: close (during a run, after its current build).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class RunEnd { Done, Cancelled, Failed, Refused };
    MakeDicDlg();
    void build();
    RunEnd mMake();
    void setLocked(bool locked);
    void nameEdited(QTableWidgetItem* item);
    void refreshDictionaryMenus();
    void dropSearchCaches();

    bool running_ = false;
    bool closeAfterRun_ = false;
    bool builtAny_ = false;     // a run of this dialog has built a dictionary
    bool pointerOnBevel2_ = false;
    bool bevel2WasEnabled_ = false;
};

} // namespace tarsivel::ui
