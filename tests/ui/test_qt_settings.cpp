// Qt's own dialogs and the file Qt keeps their settings in: a file dialog
// and the colour dialog, open at once, neither read nor write anything of
// the user's configuration, whatever lies at "QtProject.conf" there (a
// FIFO, a 2 GB file, a link to a file of the user's own); and where Qt's
// folder is made when TMPDIR names no folder to make it in.

#include "platform/files/QtSettingsFolder.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every name under `root` with what a change to it would change (the
// links not followed; the time of the last read left out).
std::map<QString, std::string> treeOf(const QString& root)
{
    std::map<QString, std::string> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        tree[path] = std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) +
                     " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_nsec) + " " +
                     std::to_string(st.st_ctim.tv_nsec) + " " + QFileInfo(path).symLinkTarget().toStdString();
    }
    return tree;
}

void rejectModal()
{
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
}

} // namespace

// With TMPDIR naming a folder that does not exist, or a relative path
// (there or not), Qt's folder is made nowhere: not in the folder the
// program runs in, whether the run ends by its close or by a SIGTERM.
TEST(QtOwnSettings, NoFolderIsMadeWhereTheProgramRunsWithoutATemporaryFolder)
{
    QTemporaryDir work;
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("tmp")));
    const QString previous = QDir::currentPath();
    const QByteArray previousTmp = qgetenv("TMPDIR");
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    auto madeHere = [&] {
        QStringList made;
        QDirIterator it(work.path(), {QStringLiteral("zyl-qt-*")}, QDir::AllEntries | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            made << it.next();
        return made.join(' ').toStdString();
    };
    for (const QByteArray& tmp :
         {QFile::encodeName(work.filePath(QStringLiteral("missing"))), QByteArray("tmp"), QByteArray("missing")}) {
        SCOPED_TRACE(tmp.toStdString());
        qputenv("TMPDIR", tmp);
        {
            const Files::QtSettingsFolder qtSettings;
            EXPECT_TRUE(qtSettings.userFolder().startsWith(QStringLiteral("/dev/null/")))
                << qtSettings.userFolder().toStdString();
            EXPECT_EQ(madeHere(), "");
        }
        EXPECT_EQ(madeHere(), "");

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t run = ::fork();
        if (run == 0) {
            const Files::QtSettingsFolder qtSettings;
            (void)!::write(ready[1], "r", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::kill(run, SIGTERM);
        int status = 0;
        ::waitpid(run, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(madeHere(), "");
    }
    if (previousTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTmp);
    QDir::setCurrent(previous);
}

TEST(QtOwnSettings, DialogsTouchNothingOfTheUsersWhateverLiesAtQtProjectConf)
{
    // A dialog blocked on a FIFO would hold the test for good.
    ::alarm(60);
    QTemporaryDir home;
    QTemporaryDir temporary;
    const QString config = home.filePath(QStringLiteral(".config"));
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("xdg"))));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("xdg")).toLocal8Bit());
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    const QString conf = QDir(config).filePath(QStringLiteral("QtProject.conf"));
    const QString own = home.filePath(QStringLiteral("own.conf"));
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[FileDialog]\nlastVisited=file:///nowhere\n");
    }
    QString usedFolder;
    {
        const Files::QtSettingsFolder qtSettings;
        usedFolder = qtSettings.userFolder();
        EXPECT_TRUE(usedFolder.startsWith(temporary.path())) << usedFolder.toStdString();
        static int argc = 1;
        static char* argv[] = {qstrdup("test_qt_settings"), nullptr};
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("ZYL5"));
        QApplication::setOrganizationName(QStringLiteral("ZYL"));

        const struct {
            const char* name;
            std::function<void()> plant;
        } kinds[] = {
            {"a sparse file of 2 GB",
             [&] {
                 QFile f(conf);
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                 ASSERT_TRUE(f.resize(qint64{2} * 1024 * 1024 * 1024));
             }},
            {"a link to a file of the user's own",
             [&] { ASSERT_EQ(::symlink(QFile::encodeName(own).constData(), QFile::encodeName(conf).constData()), 0); }},
            // Last: read, it would block for good.
            {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(conf).constData(), 0600), 0); }},
        };
        for (const auto& kind : kinds) {
            SCOPED_TRACE(kind.name);
            QFile::remove(conf);
            kind.plant();
            const auto before = treeOf(home.path());
            bool colourShown = false;
            QTimer::singleShot(200, [&] {
                QTimer::singleShot(200, [] { rejectModal(); });
                colourShown = true;
                Zyl::RunColourDialog(nullptr, Qt::red);
                rejectModal(); // the file dialog
            });
            Zyl::FileQuestion question;
            question.title = QStringLiteral("Open");
            question.preset = home.path();
            question.filter = QStringLiteral("zyl files (*.zyl)|*.zyl");
            EXPECT_TRUE(Zyl::RunFileDialog(question).isEmpty());
            EXPECT_TRUE(colourShown);
            EXPECT_EQ(treeOf(home.path()), before);
            // Qt kept the dialog's settings, in the program's own folder.
            EXPECT_TRUE(QFileInfo(QDir(usedFolder).filePath(QStringLiteral("QtProject.conf"))).isFile());
        }
    }
    // The folder goes with the run.
    EXPECT_FALSE(QFileInfo::exists(usedFolder));
    EXPECT_TRUE(QDir(temporary.path()).entryList({QStringLiteral("zyl-qt-*")}, QDir::AllEntries).isEmpty());
    ::alarm(0);
}
