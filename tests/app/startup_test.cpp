// Start-up: the messages, their order and the folders on a first and a
// second run, existing items, failed creation, the resource folder rule.
#include "app_test_support.h"

#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "core/util/files.h"
#include "support/childprocess.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using tarsivel::apptest::freshFolder;
using tarsivel::apptest::recorder;
using tarsivel::apptest::resetRecorder;
using tarsivel::ui::folderRefs;
using tarsivel::ui::FolderRefs;
using tarsivel::ui::Tarsivel;

namespace {

const char* kDicMessage = "DitionaryFolder was automatically created in the Tarsivel folder.";
const char* kGroupMessage =
    "DitionaryGroupFolder was automatically created in the Tarsivel folder.";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every item below root with its kind, size and modification time.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::ostringstream info;
        if (e.is_directory()) info << "dir";
        else info << e.file_size();
        info << '@' << e.last_write_time().time_since_epoch().count();
        out[fs::relative(e.path(), root).string()] = info.str();
    }
    return out;
}

// Runs the open event with fresh references and restores the test binary's
// references afterwards.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = folderRefs();
        folderRefs() = FolderRefs{};
        resetRecorder();
    }
    void TearDown() override {
        folderRefs() = saved_;
        resetRecorder();
    }
    void run(const fs::path& app, const fs::path& config) {
        folderRefs() = FolderRefs{};
        Tarsivel::Event_Open(app, config);
    }
    FolderRefs saved_;
};

} // namespace

TEST_F(StartupTest, FirstRunCreatesFoldersWithTwoMessagesThenSecondRunIsSilent) {
    const fs::path app = freshFolder("app");
    const fs::path config = freshFolder("config");
    const QWidgetList windowsBefore = QApplication::topLevelWidgets();
    run(app, config);

    // The dictionary folder's message first, the group folder's second, and
    // the start-up opens no window.
    EXPECT_EQ(recorder().messages, (std::vector<std::string>{kDicMessage, kGroupMessage}));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore.size());

    const FolderRefs& refs = folderRefs();
    EXPECT_EQ(refs.dictionaryFolder, app / "DictionaryFolder");
    EXPECT_EQ(refs.dictionaryGroupFolder, app / "DictionaryGroupFolder");
    EXPECT_EQ(refs.makerFolder, config / "Ostrel_Works");
    EXPECT_EQ(refs.supportFolder, config / "Ostrel_Works" / "Tarsivel");
    for (const fs::path& p : {refs.dictionaryFolder, refs.dictionaryGroupFolder,
                              refs.makerFolder, refs.supportFolder})
        EXPECT_TRUE(fs::is_directory(p)) << p;
    // Nothing is written beyond the folders and "LocalUserName".
    EXPECT_TRUE(fs::is_empty(refs.dictionaryFolder));
    EXPECT_TRUE(fs::is_empty(refs.dictionaryGroupFolder));
    EXPECT_TRUE(fs::is_empty(refs.supportFolder));

    const std::string user = tarsivel::ui::localUserName();
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(readFile(refs.makerFolder / "LocalUserName"), user + "\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(refs.makerFolder), fs::directory_iterator()), 2);

    const auto appBefore = snapshot(app);
    const auto configBefore = snapshot(config);
    resetRecorder();
    run(app, config);
    EXPECT_TRUE(recorder().messages.empty());
    EXPECT_EQ(snapshot(app), appBefore);
    EXPECT_EQ(snapshot(config), configBefore);
    EXPECT_EQ(folderRefs().supportFolder, config / "Ostrel_Works" / "Tarsivel");
}

TEST_F(StartupTest, ExistingItemsAreUsedUnchanged) {
    const fs::path app = freshFolder("app");
    const fs::path config = freshFolder("config");
    // A plain file named "DictionaryFolder", and a maker folder without "LocalUserName".
    std::ofstream(app / "DictionaryFolder") << "not a folder";
    fs::create_directories(config / "Ostrel_Works");
    run(app, config);

    EXPECT_EQ(recorder().messages, (std::vector<std::string>{kGroupMessage}));
    EXPECT_EQ(folderRefs().dictionaryFolder, app / "DictionaryFolder");
    EXPECT_TRUE(fs::is_regular_file(app / "DictionaryFolder"));
    EXPECT_EQ(readFile(app / "DictionaryFolder"), "not a folder");
    EXPECT_FALSE(fs::exists(config / "Ostrel_Works" / "LocalUserName"));
    EXPECT_TRUE(fs::is_directory(config / "Ostrel_Works" / "Tarsivel"));
}

// On a full disk the folders are made, but "LocalUserName" cannot be written:
// the failure is reported and no file, cut short or temporary, is left.
TEST_F(StartupTest, LocalUserNameOnAFullDiskIsReportedAndLeavesNoFile) {
    const fs::path app = freshFolder("app");
    const fs::path config = freshFolder("config");
    const std::string shown = tarsivel::test::inChildProcess(
        [&] {
            run(app, config);
            std::string out;
            for (const std::string& m : recorder().messages) out += m + "\n";
            return out;
        },
        0);
    EXPECT_NE(shown.find("Error: mFiMod_OpenThisModule \n"), std::string::npos) << shown;
    EXPECT_TRUE(fs::is_directory(config / "Ostrel_Works"));
    EXPECT_EQ(snapshot(config / "Ostrel_Works").count("LocalUserName"), 0u);
    for (const auto& [name, kind] : snapshot(config)) EXPECT_EQ(kind.rfind("dir", 0), 0u) << name;
}

// The old content of a page that a save was writing over in place when the
// program ended is named at every start, after the folders' messages, while
// it is there: by the page's whole path, or by its name alone for a copy that
// an older build left without a record of the path. A record whose copy is
// gone (the program ended between writing the two) goes at start.
TEST_F(StartupTest, OldContentLeftByAnUnfinishedSaveIsNamedAtEveryStart) {
    const fs::path app = freshFolder("app");
    const fs::path config = freshFolder("config");
    const fs::path kept = freshFolder("kept");
    const fs::path copy = kept / "Ab12Cd34-text.html";
    const fs::path olderCopy = kept / "Zz98Yx76-chanson.html";
    std::ofstream(copy) << "the old page";
    std::ofstream(tarsivel::keptContentCompanion(copy)) << "/home/reader/Pages/text.html";
    std::ofstream(olderCopy) << "an older page";
    const fs::path stranded = tarsivel::keptContentCompanion(kept / "Qq11Ww22-gone.html");
    std::ofstream(stranded) << "/home/reader/Pages/gone.html";
    fs::last_write_time(stranded, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const fs::path keptBefore = tarsivel::keptContentFolder();
    tarsivel::setKeptContentFolder(kept);
    run(app, config);
    run(app, config);
    tarsivel::setKeptContentFolder(keptBefore);
    const std::string notice = "A save that wrote over \"/home/reader/Pages/text.html\" in place did not finish; "
                               "the file's old content is kept in \"" + copy.string() + "\".";
    const std::string olderNotice = "A save that wrote over \"chanson.html\" in place did not finish; the file's "
                                    "old content is kept in \"" + olderCopy.string() + "\".";
    EXPECT_EQ(recorder().messages,
              (std::vector<std::string>{kDicMessage, kGroupMessage, notice, olderNotice, notice, olderNotice}));
    EXPECT_EQ(readFile(copy), "the old page");
    EXPECT_EQ(readFile(tarsivel::keptContentCompanion(copy)), "/home/reader/Pages/text.html");
    EXPECT_FALSE(fs::exists(stranded));
}

TEST_F(StartupTest, FailedCreationNamesThePathAndNeverClaimsSuccess) {
    const fs::path base = freshFolder("blocked");
    std::ofstream(base / "plain") << "x";
    // The application's folder and the configuration folder lie "inside" a
    // plain file: nothing can be created there.
    const fs::path app = base / "plain" / "app";
    const fs::path config = base / "plain" / "config";
    run(app, config);

    const auto& msgs = recorder().messages;
    ASSERT_EQ(msgs.size(), 3u);
    for (const std::string& m : msgs) {
        EXPECT_EQ(m.find("automatically created"), std::string::npos) << m;
        EXPECT_NE(m.find("could not be created"), std::string::npos) << m;
    }
    EXPECT_NE(msgs[0].find((config / "Ostrel_Works").string()), std::string::npos);
    EXPECT_NE(msgs[1].find((app / "DictionaryFolder").string()), std::string::npos);
    EXPECT_NE(msgs[2].find((app / "DictionaryGroupFolder").string()), std::string::npos);
    // The support folder is not resolved against a missing maker folder.
    EXPECT_TRUE(folderRefs().supportFolder.empty());
}

TEST_F(StartupTest, EmptyApplicationFolderNeverBecomesTheWorkingDirectory) {
    const fs::path cwd = freshFolder("cwd");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(cwd.string())));
    run(fs::path(), freshFolder("config"));
    QDir::setCurrent(previous);

    EXPECT_TRUE(folderRefs().dictionaryFolder.empty());
    EXPECT_TRUE(folderRefs().dictionaryGroupFolder.empty());
    EXPECT_TRUE(fs::is_empty(cwd));
    ASSERT_EQ(recorder().messages.size(), 1u);
    EXPECT_EQ(recorder().messages[0], "The folder that holds the application could not be found.");
}

TEST(ResourceFolder, BesideTheProgramElseInItsParent) {
    const fs::path root = freshFolder("layout");
    fs::create_directories(root / "Tarsivel" / "Resources");
    fs::create_directories(root / "Bundle" / "MacOS");
    fs::create_directories(root / "Bundle" / "Resources");
    fs::create_directories(root / "Bare" / "bin");
    EXPECT_EQ(tarsivel::ui::resourceFolderOf(root / "Tarsivel"), root / "Tarsivel" / "Resources");
    EXPECT_EQ(tarsivel::ui::resourceFolderOf(root / "Bundle" / "MacOS"), root / "Bundle" / "Resources");
    EXPECT_TRUE(tarsivel::ui::resourceFolderOf(root / "Bare" / "bin").empty());
    EXPECT_TRUE(tarsivel::ui::resourceFolderOf(fs::path()).empty());
}

TEST(ResourceFolder, TheBuiltApplicationFolderHoldsBothMenuPictures) {
    const fs::path res = tarsivel::ui::resourceFolderOf(TARSIVEL_APP_DIR);
    ASSERT_EQ(res, fs::path(TARSIVEL_APP_DIR) / "Resources");
    for (const char* name : {"cmd_Edit2.png", "Folder16.png"}) {
        QImage img(QString::fromStdString((res / name).string()));
        EXPECT_FALSE(img.isNull()) << name;
    }
}
