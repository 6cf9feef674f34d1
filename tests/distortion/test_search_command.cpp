// The measurement window's invisible developer command: the search loop
// with an injected generator and draw limit, its messages and its file in
// the user's home folder.

#include "document/ui/MainGraph.h"
#include "document/Messages.h"
#include "support/QtTestApp.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tests MainGraph's hidden Command1 search. The fixture points HOME at a temporary folder and
// opens a measurement window. Each test injects its own generator through
// MainGraph::searchGenerator and may lower searchDrawLimit. One test makes every set fail and
// checks the Failed message, the draw count and that no file is written. The other replays a
// passing set and checks both messages and the file's layout. TearDown closes the window and
// restores HOME, the generator and the draw limit.
[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_search_command", ZylTest::AtExit::Delete);

// The 15 draws of a set that passes (spacing 0.5017 Hz), the 90932nd set of
// the program's generator.
const std::vector<double> kPassingDraws = {
    0.98503931611776352, 0.47305623441934586,  0.46007441729307175, 0.44687514752149582, 0.67988091707229614,
    0.60101734101772308, 0.77554885298013687,  0.44929437339305878, 0.54599086940288544, 0.90150704234838486,
    0.34406197071075439, 0.094002634286880493, 0.96282914280891418, 0.12184642255306244, 0.16648800671100616};

class SearchCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(home.isValid());
        // HOME is saved for TearDown, and the search writes its file under the temporary folder
        // that replaces it.
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        w = MainGraph::AddMeasurementWindow(nullptr);
    }
    void TearDown() override
    {
        w->closeWithoutQuestion();
        QCoreApplication::processEvents();
        qputenv("HOME", savedHome);
        MainGraph::searchGenerator = nullptr;
        MainGraph::searchDrawLimit = Distortion::SearchDrawLimit;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    QTemporaryDir home;
    QByteArray savedHome;
    MainGraph* w = nullptr;
    Zyl::RecordingMessages messages;
};

TEST_F(SearchCommand, HiddenButtonFailsAtTheInjectedLimit)
{
    ASSERT_NE(w->Command1(), nullptr);
    // The button exists with its default caption, yet stays hidden after the window is shown.
    EXPECT_EQ(w->Command1()->text(), QStringLiteral("Command1"));
    w->show();
    EXPECT_FALSE(w->Command1()->isVisible());
    int draws = 0;
    // A constant generator that counts its calls. Each set takes 15 draws, so a limit of 4 must
    // end after exactly 4 × 15 = 60 draws with "Failed".
    Distortion::UniformGenerator half = [&draws] {
        ++draws;
        return 0.5;
    };
    MainGraph::searchGenerator = &half;
    MainGraph::searchDrawLimit = 4;
    w->Command1()->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Failed")});
    EXPECT_EQ(draws, 4 * 15);
    EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath(QStringLiteral("aaaaaTestExcitationFrequencies.txt"))));
}

TEST_F(SearchCommand, PassingSetGoesToTheHomeFolder)
{
    std::size_t next = 0;
    // Replays kPassingDraws in order. The modulo wraps around, so draws past the 15th repeat the
    // set.
    Distortion::UniformGenerator replay = [&next] { return kPassingDraws[next++ % kPassingDraws.size()]; };
    MainGraph::searchGenerator = &replay;
    // Calls the handler directly, since the hidden button cannot be clicked by a user.
    w->Command1_Click();
    const QString path = QDir(home.path()).filePath(QStringLiteral("aaaaaTestExcitationFrequencies.txt"));
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("created - MinDiff = 0.50")));
    EXPECT_EQ(messages.texts()[1], QStringLiteral("Done -> %1 is created").arg(path));
    const Zyl::Bytes bytes = ZylTest::ReadAll(path);
    const std::string text(bytes.begin(), bytes.end());
    // The file must hold exactly 103 line feeds, start with the two header lines joined by CRLF,
    // contain 20 on a line of its own, and contain no double quotes.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 103);
    EXPECT_EQ(text.rfind("Output Test Frequencies\r\nMin Freq Difference for 2nd order = 0.50", 0), 0u);
    EXPECT_NE(text.find("\r\n20\r\n"), std::string::npos);
    EXPECT_EQ(text.find('"'), std::string::npos);
}

} // namespace
