#pragma once
// The text window: a single window with tab pages ("Page-1", then
// "Panel-" + (i + 1)), each holding an HTML viewer TextView(i) and a hidden
// label InfoST(i), and above them the tab panel ManipulationTB with the
// "Load text" page (choosing and loading a dictionary's text, quoting lines,
// find in page), the "Setting page" (the page style) and the "Exhaustive
// Search" page (the full-text search of the loaded text). The loaded text,
// the line requests, the search and the page bodies are the core's
// (core/textwin/textwin.h); the window fills its controls.
#include "core/textwin/textwin.h"
#include "readers/resultstyle.h"
#include "readers/resultwindowframe.h"

#include <QVector>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tarsivel::ui {

class TextWindow : public ResultWindowFrame {
    Q_OBJECT
public:
    // The open text window, or a new one when none is open (create = false:
    // the open one or nullptr).
    static TextWindow* instance(bool create = true);

    // The loaded text (pCurrentTextTitle, pTextArray, pRange, ...).
    textwin::LoadedText text;

    QTabWidget* ManipulationTB = nullptr;
    // "Load text"
    QLineEdit* DicTF = nullptr;
    QComboBox* DicPU = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* TextLIneButton = nullptr;
    QLineEdit* LineNumTF = nullptr;
    QComboBox* LinePU = nullptr;
    QPushButton* SearchBV1 = nullptr;
    QLineEdit* SearchTF = nullptr;
    QCheckBox* EdElStyleCB = nullptr;
    // "Setting page" (the shared style controls)
    QComboBox* FontPU = nullptr;
    QComboBox* SizePU = nullptr;
    QComboBox* EmphColPU = nullptr;
    QCheckBox* BoldCB = nullptr;
    QCheckBox* ItalicCB = nullptr;
    QVector<QLabel*> ST;  // "Font", "Size", "Emphasis", the search page's warning
    // "Exhaustive Search"
    QVector<QLineEdit*> FindTF;
    QVector<QLabel*> AndOrST;
    QToolButton* SearchBV = nullptr;
    QToolButton* RevertCV = nullptr;
    QCheckBox* RegExCB = nullptr;
    QCheckBox* OrCB = nullptr;
    QCheckBox* HitLineOnlyCB = nullptr;
    QCheckBox* WordSearchCB = nullptr;
    QCheckBox* CaseSenesitiveCB = nullptr;
    QProgressBar* PB = nullptr;

    // Shows body as a result page in the current page.
    void SetText(const std::string& body);
    // "Lines": quotes the requested lines with their context.
    void mGetTextLIne();
    // Entering "Exhaustive Search": prepares the loaded text's search lines.
    void mMakeTextArraySearch();
    // "Search" and "Revert" of the search page; find in page ("Search" of
    // the "Load text" page).
    void SearchBV_Action();
    void RevertCV_Action();
    void SearchBV1_Action();

    // The button that answers Return on the "Load text" page (nullptr: none).
    QPushButton* defaultButton() const { return defaultButton_; }

    // The preference file's thirteen values as the window would write them now.
    std::vector<int32_t> preferenceValues() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextWindow();
    ~TextWindow() override;
    void buildControls();
    void fillDicPU();
    void dicTFTextChanged();
    bool dicTFKey(int key);
    void dicPUChanged(int index);
    void manipulationTBChanged(int value);
    void updateDefaultButton();
    void pressDefaultButton();
    void mWritePref();
    void mReadPref();

    pages::StyleControls style_;
    QPushButton* defaultButton_ = nullptr;
    bool justLoaded_ = false;
};

} // namespace tarsivel::ui
