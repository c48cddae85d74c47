// main() for GoogleTest binaries: a QGuiApplication (image plugins need one)
// on the offscreen platform unless a display was chosen, and a data folder
// of the binary's own.
#include "private_folders.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every program a test starts writes its print journal here unless the
    // test names a folder of its own: never the user's journal.
    const PrivateFolders data(PrivateFolders::Data);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
