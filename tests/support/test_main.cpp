#include "core/util/files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // Nothing a test does reaches the user's own cache folder.
    QTemporaryDir cache;
    if (!cache.isValid()) return 2;
    tarsivel::setKeptContentFolder(cache.path().toStdString());
    return RUN_ALL_TESTS();
}
