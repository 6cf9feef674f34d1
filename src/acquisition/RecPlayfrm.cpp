/*
 * Builds the measurement tool window and ties its controls to the shared Module1 state. The three
 * radio buttons write NewMeasurementConfig.TestSignalDistribution, onLoad reads it back and forces
 * two-channel full-range mode, and onUnload drops any microphone calibration. The Mic Calibration
 * button goes through the replaceable openDialog pointer to LoadCalibrationFile. That loader
 * parses the file into a local table and publishes it to Module1::MicCalibration, MicCalibrated
 * and MicCalibrationPath only once every row has parsed. Audio completion callbacks arrive through
 * runAudioHandler, and onLoad registers the window with AudioModule::Hook.
 */
#include "acquisition/RecPlayfrm.h"

#include "acquisition/TestSignalProgress.h"
#include "document/BinaryIO.h"
#include "document/CalibrationFile.h"
#include "document/HandOver.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

// Defaults to the real dialog; tests may assign another function of the same signature before
// Calibration_Click runs.
RecPlayfrm::OpenDialogFunction RecPlayfrm::openDialog = &RecPlayfrm::RunOpenDialog;

QString RecPlayfrm::RunOpenDialog(QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile mode makes the dialog accept only a file that already exists, so the name of a
    // missing file is never returned.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("cal"));
    // Cancel, or acceptance with no selection, yields an empty string, which Calibration_Click
    // treats as doing nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

RecPlayfrm::RecPlayfrm(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("Measurement"));
    auto* layout = new QVBoxLayout(this);

    auto* signalBox = new QGroupBox(QStringLiteral("Test Signal"), this);
    auto* signalLayout = new QVBoxLayout(signalBox);
    // The button index is the stored TestSignalDistribution value: 0 MLS, 1 Sweep, 2 PSD Optimised
    // Sweep. names must have as many entries as m_signal.
    const char* names[3] = {"MLS", "Sweep", "PSD Optimised Sweep"};
    for (std::size_t i = 0; i < m_signal.size(); ++i) {
        m_signal[i] = new QRadioButton(QString::fromLatin1(names[i]), signalBox);
        signalLayout->addWidget(m_signal[i]);
        connect(m_signal[i], &QRadioButton::toggled, this, [i](bool on) {
            // Only the button being switched on writes. The button switched off emits
            // toggled(false) and is ignored, so each change of choice stores one value.
            if (on)
                Module1::NewMeasurementConfig.TestSignalDistribution = static_cast<std::int32_t>(i);
        });
    }
    layout->addWidget(signalBox);

    auto* levels = new QGridLayout;
    for (std::size_t c = 0; c < 2; ++c) {
        m_channelCaption[c] = new QLabel(this);
        m_levelCaption[c] = new QLabel(QStringLiteral("Rec Level"), this);
        m_levelBox[c] = new QLineEdit(this);
        // The level boxes only display levels; the user cannot type into them.
        m_levelBox[c]->setReadOnly(true);
        const int col = static_cast<int>(c);
        levels->addWidget(m_channelCaption[c], 0, col);
        levels->addWidget(m_levelCaption[c], 1, col);
        levels->addWidget(m_levelBox[c], 2, col);
    }
    layout->addLayout(levels);

    m_calibrationName = new QLabel(this);
    layout->addWidget(m_calibrationName);

    auto* row = new QHBoxLayout;
    auto* calibration = new QPushButton(QStringLiteral("Mic Calibration"), this);
    connect(calibration, &QPushButton::clicked, this, [this] { Calibration_Click(); });
    row->addWidget(calibration);
    row->addStretch();
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    connect(help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(560); });
    row->addWidget(help);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    row->addWidget(closeButton);
    layout->addLayout(row);
}

void RecPlayfrm::onLoad()
{
    const std::int32_t kind = Module1::NewMeasurementConfig.TestSignalDistribution;
    // An out-of-range stored kind leaves every button unchecked rather than indexing past
    // m_signal. Checking a button fires its toggled handler, which writes the same value back.
    if (kind >= 0 && kind < static_cast<std::int32_t>(m_signal.size()))
        m_signal[static_cast<std::size_t>(kind)]->setChecked(true);
    Module1::NewMeasurementConfig.TwoChannel = 1;
    Module1::DownSampleFactor = 1;
    m_channelCaption[0]->setText(QStringLiteral("Ch 1 Microphone"));
    m_channelCaption[1]->setText(QStringLiteral("Ch 2 Reference"));
    // Registers this window as the RecPlayfrm audio client; the Unhook in onUnload undoes it.
    AudioModule::Hook(AudioModule::AudioClient::RecPlayfrm, this);
}

void RecPlayfrm::onUnload()
{
    // The flag goes with the table, so no later measurement claims a
    // calibration it does not carry.
    clearCalibration();
    Module1::MicCalibrationPath.clear();
    AudioModule::Unhook(AudioModule::AudioClient::RecPlayfrm, this);
}

void RecPlayfrm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    switch (handler) {
    case H::MainWindowsPlayRecProc:
        MainWindowsPlayRecProc();
        break;
    case H::MainLevelCheckProc:
        MainLevelCheckProc();
        break;
    case H::CDLevelCheck:
        CDLevelCheck();
        break;
    case H::CDProcessing:
        CDProcessing();
        break;
    // Any other handler code does nothing here.
    default:
        break;
    }
}

void RecPlayfrm::ClearHeadRoom()
{
    for (std::size_t c = 0; c < 2; ++c) {
        m_levelBox[c]->setText(QStringLiteral(" "));
        m_levelBox[c]->setStyleSheet(QStringLiteral("background-color: rgb(192, 192, 192);"));
        m_levelCaption[c]->setText(QStringLiteral("Rec Level"));
        m_levelCaption[c]->setStyleSheet(QStringLiteral("color: black;"));
    }
}

void RecPlayfrm::PrepareAllSignals()
{
    TestSignalProgress* progress = Zyl::ToolWindows().get<TestSignalProgress>();
    if (!progress)
        return;
    progress->show();
    progress->raise();
    progress->PrepareTestSignals(Module1::SampleFrequency, Module1::NewMeasurementConfig.TestSignalDistribution);
}

void RecPlayfrm::clearCalibration()
{
    // Replaces the whole table with a default-constructed one rather than clearing points one by
    // one.
    Module1::MicCalibration = MicCalibrationTable{};
    Module1::NewMeasurementConfig.MicCalibrated = 0;
}

void RecPlayfrm::Calibration_Click()
{
    const QString path = openDialog(this, QStringLiteral("Open Microphone Calibration File"),
                                    QStringLiteral("*.cal Files (*.cal)"));
    if (path.isEmpty())
        return;
    // Loaded shows no notice because LoadCalibrationFile has already put the file name in
    // m_calibrationName.
    switch (LoadCalibrationFile(path)) {
    case CalibrationLoad::Loaded:
        break;
    case CalibrationLoad::TooShort:
        Zyl::ShowNotice(QStringLiteral("Calibration File Input Error 1"));
        break;
    case CalibrationLoad::Failed:
        Zyl::ShowNotice(QStringLiteral("Error Opening Calibration File"));
        break;
    }
}

RecPlayfrm::CalibrationLoad RecPlayfrm::LoadCalibrationFile(const QString& path)
{
    // Clearing first means every early return below leaves MicCalibration empty and MicCalibrated
    // 0. The parsed rows go into a local table, not the global.
    clearCalibration();
    Zyl::Bytes bytes;
    if (!Zyl::ReadWholeFile(path, &bytes))
        return CalibrationLoad::Failed;

    // Lines end with CR LF (or LF); the piece after the last line end is a
    // line only when it holds something.
    std::vector<std::string> lines;
    std::string current;
    for (std::uint8_t b : bytes) {
        // Example: for the bytes "H1\r\nH2\r\n100 0.5 2", the lines are "H1", "H2" and "100 0.5
        // 2". The CR before each LF is dropped, and the unterminated last piece is kept because it
        // is not empty.
        if (b == '\n') {
            if (!current.empty() && current.back() == '\r')
                current.pop_back();
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(b));
        }
    }
    if (!current.empty())
        lines.push_back(current);
    // A file of exactly two lines passes this check and loads zero rows, which leaves
    // MicCalibrated 0.
    if (lines.size() < 2)
        return CalibrationLoad::TooShort;

    // The writer gives at most CalFileMaxRows rows; the table holds one
    // more, so every file the writer makes is read whole.
    MicCalibrationTable table;
    int count = 0;
    // Rows start at index 2, after the two header lines; rows beyond Capacity are not read.
    for (std::size_t i = 2; i < lines.size() && count < MicCalibrationTable::Capacity; ++i) {
        std::string f, m, p;
        Module1::SplitCalibrationLine(lines[i], f, m, p);
        bool okF = true, okM = true, okP = true;
        const auto k = static_cast<std::size_t>(count);
        table.Frequency[k] = Module1::ParseDecimalText(f, &okF);
        table.Magnitude[k] = Module1::ParseDecimalText(m, &okM);
        table.Phase[k] = Module1::ParseDecimalText(p, &okP);
        // One bad field in any row rejects the whole file, and the partly filled local table is
        // dropped.
        if (!okF || !okM || !okP)
            return CalibrationLoad::Failed;
        ++count;
    }
    table.PointCount = count;
    Module1::MicCalibration = table;
    // The flag means at least one point was read, not merely that a file was opened.
    Module1::NewMeasurementConfig.MicCalibrated = count > 0 ? 1 : 0;
    Module1::MicCalibrationPath = path;
    m_calibrationName->setText(modGetFNam::GetFileName(path));
    return CalibrationLoad::Loaded;
}
