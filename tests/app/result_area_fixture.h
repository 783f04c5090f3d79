#pragma once
// What the quotation and narrowing window tests share: two dictionaries
// built with the builder, and a main window whose page 0 lists words.
#include "app_test_support.h"

#include "app/application.h"
#include "gui/session.h"
#include "gui/folders.h"
#include "core/builder/builder.h"
#include "core/search/search.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/wordlistmodel.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <fstream>

namespace tarsivel::apptest {

struct ResultStore {
    std::filesystem::path dictionaries, groups;
};

inline const ResultStore& resultStore() {
    static ResultStore store = [] {
        ResultStore s;
        s.dictionaries = buildDictionaries("res", rolandAndEneas());
        s.groups = freshFolder("res-groups");
        return s;
    }();
    return store;
}

class ResultAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = ui::folderRefs();
        const ResultStore& s = resultStore();
        auto& refs = ui::folderRefs();
        refs.dictionaryFolder = s.dictionaries;
        refs.dictionaryGroupFolder = s.groups;
        refs.supportFolder = freshFolder("res-support");
        ui::searchState().dropCaches();
        resetRecorder();
    }
    void TearDown() override {
        if (ui::MainWindow* w = ui::MainWindow::instance(false)) delete w;
        closeAllWindows();
        ui::folderRefs() = saved_;
    }

    // A shown, active main window.
    ui::MainWindow* shownWindow() {
        ui::MainWindow* w = ui::MainWindow::instance();
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        pumpEvents(20);
        return w;
    }

    // Page 0's word list as a search over "All  " of type and term leaves it.
    void listWords(ui::MainPage* p, int type, const std::string& term) {
        WordListRows rows;
        mSrcMod_GetIndex_0Manager(ui::searchState(), ui::searchFolders(), kAllDictionaries, term, rows,
                                  kDicModeGroup, type);
        p->wordList->setRows(std::move(rows.rows));
    }

    ui::FolderRefs saved_;
};

} // namespace tarsivel::apptest
