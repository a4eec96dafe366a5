// Test entry point: every test process runs in a fresh temporary working
// directory (shutdown writes "config.cfg", games write "replays/"), with a
// Qt application object; logic tests need no display.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const char *kind = std::getenv("PELTORIN_TEST_KIND");
    const bool needsDisplay = kind && std::strcmp(kind, "gl") == 0;
    if (!needsDisplay)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No sound card on test machines: OpenAL Soft's null output unless told otherwise.
    setenv("ALSOFT_DRIVERS", "null", 0);

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);

    QTemporaryDir workDir(QDir::tempPath() + QStringLiteral("/peltorin-test-XXXXXX"));
    if (!workDir.isValid() || !QDir::setCurrent(workDir.path())) {
        fprintf(stderr, "cannot create a temporary working directory\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
