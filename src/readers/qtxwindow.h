#pragma once
// The quotation window: a single window with tab pages ("Page-1", then
// "Panel-" + (i + 1)), each holding an HTML viewer TextView(i) and a summary
// label InfoST(i); above them the style settings that shape the next page,
// find in page and saving of the current page. It keeps its place, size and
// style settings in "QtxWindowPref" in the support folder.
#include "readers/resultstyle.h"
#include "readers/resultwindowframe.h"

#include <QVector>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarsivel::ui {

class QtxWindow : public ResultWindowFrame {
    Q_OBJECT
public:
    // The open quotation window, or a new one when none is open (create =
    // false: the open one or nullptr).
    static QtxWindow* instance(bool create = true);

    // Renders a result page from body (UTF-8) with the current style
    // settings into the current page: head + body + "</body>\r</html>\r",
    // kept in pHtmlData and shown by the page's viewer. Does not show, raise
    // or focus the window, nor change the current page.
    void SetText(const std::string& body);
    // The current page's summary line (plain text).
    void SetInfo(const QString& info);
    // The EdEl style box, read by the quotation gathering (off, hidden).
    QCheckBox* EdElStyleCB = nullptr;
    // The result page last loaded into each page ("" for an empty page); one
    // entry per page.
    std::vector<std::string> pHtmlData;

    // The style settings of the next page.
    QComboBox* FontPU = nullptr;
    QComboBox* SizePU = nullptr;
    QComboBox* EmphColPU = nullptr;
    QCheckBox* BoldCB = nullptr;
    QCheckBox* ItalicCB = nullptr;
    QVector<QLabel*> ST;  // "Font", "Size", "Emphasis"
    QFrame* Separator1 = nullptr;
    QLabel* EdElST = nullptr;
    QPushButton* SaveBV = nullptr;
    QPushButton* SearchBV = nullptr;
    QLineEdit* SearchTF = nullptr;

    void SearchBV_Action();      // find the field's text in the current page
    void SearchTF_TextChange();  // SearchBV answers Return exactly when the field has text
    void SaveBV_Action();        // asks for a file ("text.html"), then mSavePage
    void EdElStyleCB_Action();   // EdElST is enabled exactly when the box is on

    // Writes the current page's stored result page to file, byte for byte,
    // through a temporary file and a rename. A failure is shown in a message
    // naming the file and the reason; an existing file is then left as it was.
    bool mSavePage(const std::filesystem::path& file);

    void mWritePref();  // "QtxWindowPref": nine lines
    void mReadPref();

    // The save dialog: returns the chosen file, or "" when cancelled. Tests
    // replace it.
    using SaveFileChooser = std::function<QString(QWidget* parent, const QString& suggestedName)>;
    static SaveFileChooser& saveFileChooser();

    pages::StyleControls styleControls() const;

protected:
    void pageAdded(int index) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QtxWindow();
    ~QtxWindow() override;
};

} // namespace tarsivel::ui
