/*
 * Lets the user add measurement files to a frequency-domain average, one file per Add File, and
 * turn the average into a measurement window with Done. The constructor builds the controls and
 * then connects them to their handlers, which forward to the Averaging::FileAverage member
 * m_average and report its messages through Zyl::ShowNotice. InitializeAverageVariables is the
 * single reset path: it clears the average and the file list and puts the slider and its text box
 * back in step. Add File and Done run under the busy pointer, and the aperture slider stays
 * disabled while files are in the average, so every file in it is taken with one aperture.
 */
#include "overlay/ui/Average.h"

#include "document/ContextIDs.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <exception>

namespace {

// Formats through Zyl::NumberText and reads the bytes as Latin-1, so the slider handler and the
// reset fill the box the same way.
QString apertureText(float ms)
{
    return QString::fromLatin1(Zyl::NumberText(ms));
}

} // namespace

Average::Average(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("ZYL File Averaging"));
    // CustomizeWindowHint keeps only the hints listed after it, so the window gets a title bar and
    // a close button but no minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    buildLayout();

    // The connections come after buildLayout because the member pointers are null until it has
    // run.
    connect(m_addFile, &QPushButton::clicked, this, &Average::AddFile_Click);
    connect(m_done, &QPushButton::clicked, this, &Average::DoneAverage_Click);
    connect(m_cancel, &QPushButton::clicked, this, &Average::Command1_Click);
    connect(m_help, &QPushButton::clicked, this, &Average::Help_Click);
    connect(m_aperture, &QSlider::valueChanged, this, &Average::Aperature_ValueChanged);
}

Average::~Average()
{
    // Restores the pointer even if the window goes away while a command still has it set.
    setBusy(false);
}

void Average::buildLayout()
{
    auto named = [this](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* title = new QLabel(QStringLiteral("Frequency Domain Averaging"), this);
    named(title, "Label1");
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    auto* filesLabel = new QLabel(QStringLiteral("Files Added"), this);
    named(filesLabel, "Label2");
    m_files = new QComboBox(this);
    named(m_files, "Combo1");
    // The box is editable only so that it can show the last added name as its text. The read-only
    // line edit and NoInsert keep the user from typing into it or adding to the list.
    m_files->setEditable(true);
    m_files->lineEdit()->setReadOnly(true);
    m_files->setInsertPolicy(QComboBox::NoInsert);
    m_files->setMinimumWidth(260);

    auto* apertureLabel = new QLabel(QStringLiteral("Aperature Time "), this);
    named(apertureLabel, "Label3");
    m_apertureText = new QLineEdit(this);
    named(m_apertureText, "Text2");
    // The text box only displays the value; the slider is the one input for the aperture.
    m_apertureText->setEnabled(false);
    m_apertureText->setMaximumWidth(60);
    m_apertureText->setAlignment(Qt::AlignRight);
    auto* unit = new QLabel(QStringLiteral("ms"), this);
    named(unit, "ms");

    m_aperture = new QSlider(Qt::Horizontal, this);
    named(m_aperture, "Aperature");
    // Each slider step is 10 ms (see Aperature_ValueChanged): position 1 gives 10 ms and 30 gives
    // 300 ms, which are the two end labels below.
    m_aperture->setRange(1, 30);
    m_aperture->setTickPosition(QSlider::TicksBelow);
    m_aperture->setTickInterval(1);
    m_aperture->setPageStep(1);
    auto* low = new QLabel(QStringLiteral("10 ms"), this);
    named(low, "Label4");
    auto* high = new QLabel(QStringLiteral("300 ms"), this);
    named(high, "Label5");

    m_addFile = new QPushButton(QStringLiteral("Add File"), this);
    named(m_addFile, "AddFile");
    m_addFile->setToolTip(QStringLiteral("Add File To Average"));
    m_done = new QPushButton(QStringLiteral("Done"), this);
    named(m_done, "DoneAverage");
    m_done->setToolTip(QStringLiteral("Make Averaged File"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    named(m_cancel, "Command1");
    m_help = new QPushButton(QStringLiteral("Help"), this);
    named(m_help, "Help");
    // With autoDefault off, pressing Enter in the dialog does not trigger Add File or any other
    // button.
    for (QPushButton* b : {m_addFile, m_done, m_cancel, m_help})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(filesLabel, 0, 0);
    grid->addWidget(m_files, 0, 1, 1, 3);
    grid->addWidget(apertureLabel, 1, 0);
    auto* apertureRow = new QHBoxLayout;
    apertureRow->addWidget(m_apertureText);
    apertureRow->addWidget(unit);
    apertureRow->addStretch();
    grid->addLayout(apertureRow, 1, 1, 1, 3);
    grid->addWidget(m_aperture, 2, 0, 1, 4);
    grid->addWidget(low, 3, 0, Qt::AlignLeft);
    grid->addWidget(high, 3, 3, Qt::AlignRight);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addFile);
    buttons->addWidget(m_done);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // SetFixedSize fixes the window at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Average::setBusy(bool busy)
{
    m_busy.set(busy);
}

void Average::InitializeAverageVariables()
{
    setBusy(false);
    m_average.reset();
    m_files->clear();
    // The edit text is set to a single space after clear(), so the read-only box shows no file
    // name.
    m_files->setEditText(QStringLiteral(" "));
    m_aperture->setEnabled(true);
    {
        // The blocker keeps setValue from calling Aperature_ValueChanged. The aperture is then set
        // once, explicitly, from DefaultApertureMs; slider position 3 stands for 30 ms by the ×10
        // rule.
        const QSignalBlocker quiet(m_aperture);
        m_aperture->setValue(3);
    }
    m_average.setApertureTime(Averaging::DefaultApertureMs);
    m_apertureText->setText(apertureText(Averaging::DefaultApertureMs));
}

void Average::AddFile_Click()
{
    // Disabling Add File stops a second add from starting while this one runs. finish() undoes
    // both the busy pointer and the disabled button on every exit path below.
    setBusy(true);
    m_addFile->setEnabled(false);
    auto finish = [this] {
        setBusy(false);
        m_addFile->setEnabled(true);
    };

    // A cancelled dialog, an unreadable file and a failure to find the
    // memory for it are the same failure.
    Averaging::AddResult result;
    try {
        const QString path = Zyl::AskOpenFileName(this, QStringLiteral("Add File To Average"), Module1::StartDirectory,
                                                  Zyl::MeasurementFileFilter);
        Averaging::AveragingFile file;
        QString cause;
        // An empty path means the dialog was cancelled. In that case cause stays as it was
        // declared, and ReadAveragingFile fills it otherwise.
        if (path.isEmpty() || !Averaging::ReadAveragingFile(path, file, &cause)) {
            Zyl::ShowNotice(Averaging::NotAddedMessage, cause);
            finish();
            return;
        }
        result = m_average.add(file);
    } catch (const std::exception&) {
        Zyl::ShowNotice(Averaging::NotAddedMessage);
        finish();
        return;
    }
    // The messages are shown whether or not the file was accepted.
    for (const QString& message : result.messages)
        Zyl::ShowNotice(message);
    if (result.added) {
        // Once a file is in the average, the aperture is locked so that every later file uses the
        // same one.
        m_aperture->setEnabled(false);
        // Takes the name of the file just accepted from the average's own list, so the combo shows
        // the same name the average holds.
        const QString name = m_average.fileNames().constLast();
        m_files->addItem(name);
        m_files->setEditText(name);
    }
    finish();
}

void Average::DoneAverage_Click()
{
    setBusy(true);
    // done() returns either a measurement or a message that explains why there is none.
    Averaging::DoneResult result = m_average.done();
    if (!result.measurement) {
        Zyl::ShowNotice(result.message);
        setBusy(false);
        return;
    }
    // The slider is re-enabled before the window is made. The callback passed below resets the
    // whole form, and when it runs is up to CreateAveragedWindow.
    m_aperture->setEnabled(true);
    const Averaging::AveragedWindowOutcome outcome = Averaging::CreateAveragedWindow(
        *result.measurement, Module1::StartDirectory, [this] { InitializeAverageVariables(); });
    if (!outcome.ok()) {
        Zyl::ShowNotice(outcome.failureMessage);
        // The files are still in the average: its aperture stays fixed.
        if (m_average.AveragedFileCount() > 0.0f)
            m_aperture->setEnabled(false);
    }
    setBusy(false);
}

void Average::openAfresh()
{
    // raise() or the reset might destroy the window. The QPointer lets show() be skipped if the
    // window no longer exists.
    const QPointer<Average> self(this);
    raise();
    InitializeAverageVariables();
    if (self)
        show();
}

void Average::Command1_Click()
{
    InitializeAverageVariables();
}

void Average::Help_Click()
{
    ContextIDs::ShowHelpContext(1010);
}

void Average::Aperature_ValueChanged(int value)
{
    // The slider position is scaled to milliseconds. For example, position 7 gives 70.0 ms, which
    // goes both to the average and to the text box.
    const float ms = static_cast<float>(value) * 10.0f;
    m_average.setApertureTime(ms);
    m_apertureText->setText(apertureText(ms));
}
