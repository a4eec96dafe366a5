// Test entry point: every test runs in a fresh temporary working directory
// (shutdown writes "config.cfg", games write "replays/", tests write loose
// files that would hide the archive's), with a Qt application object; logic
// tests need no display. Each test gets a directory of its own also when one
// process runs them all, so that no test sees what another left behind.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <gtest/gtest.h>

namespace {

class FreshDirectoryPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit FreshDirectoryPerTest(const QString &root) : m_root(root) {}

    void OnTestStart(const ::testing::TestInfo &) override
    {
        const QString dir = m_root + QStringLiteral("/test-%1").arg(++m_count);
        if (!QDir().mkpath(dir) || !QDir::setCurrent(dir))
            ADD_FAILURE() << "cannot enter a fresh working directory " << dir.toStdString();
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        const QString dir = QDir::currentPath();
        QDir::setCurrent(m_root);
        // Removed byte-wise: a test may leave names that are not UTF-8 (files
        // in the game's code page), which Qt's own removal cannot name.
        std::error_code ignored;
        if (dir != m_root)
            std::filesystem::remove_all(QFile::encodeName(dir).toStdString(), ignored);
    }

private:
    const QString m_root;
    int m_count = 0;
};

} // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDirectoryPerTest(workDir.path()));
    return RUN_ALL_TESTS();
}
