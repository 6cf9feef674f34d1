/*
 * Shows the curves of Module1::ExportCurves as up to eight radio buttons and writes the chosen
 * curve to a text file. Record 0 of the set is the header. Its CurveCount, clamped to
 * 0..LastIndex, sets how many buttons show, and its Title goes into the window caption. Records
 * 1..count are the curves. Every show runs Form_Activate, which clears the choice and every button
 * and relabels the visible ones. A click stores the button's number through chooseCurve. OK checks
 * that number against the current count, asks for a path and passes that record to
 * WriteCurveExport.
 */
#include "display/ui/DataExport.h"

#include "display/Exports.h"
#include "ui/Dialogs.h"
#include "ui/OutputCommands.h"
#include "document/BinaryIO.h"
#include "document/CurveSets.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

DataExport::DataExport(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("Data Export-"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(tr("Curve"), this);
    auto* boxLayout = new QVBoxLayout(box);
    m_group = new QButtonGroup(this);
    // Buttons 1..8 start hidden; the group id and the captured k both equal the set index of the
    // curve the button stands for.
    for (int k = 1; k <= 8; ++k) {
        auto* button = new QRadioButton(box);
        button->setObjectName(QStringLiteral("Option%1").arg(k));
        button->hide();
        m_group->addButton(button, k);
        boxLayout->addWidget(button);
        m_options[static_cast<std::size_t>(k - 1)] = button;
        connect(button, &QRadioButton::clicked, this, [this, k] { chooseCurve(k); });
    }
    layout->addWidget(box);

    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setToolTip(QStringLiteral("Write ASCII file with data selected"));
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(); });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &DataExport::Close_Click);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("Help"));
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(520); });
    row->addWidget(ok);
    row->addWidget(close);
    row->addWidget(help);
    layout->addLayout(row);
}

QRadioButton* DataExport::option(int k) const
{
    // Any k outside 1..8 gives nullptr.
    return k >= 1 && k <= 8 ? m_options[static_cast<std::size_t>(k - 1)] : nullptr;
}

void DataExport::showEvent(QShowEvent* event)
{
    Form_Activate();
    ToolWindow::showEvent(event);
}

void DataExport::Form_Activate()
{
    const ShownCurveSet& set = Module1::ExportCurves;
    // A negative count clamps to 0 and shows no button.
    const int count = std::clamp(set[0].CurveCount, 0, ShownCurveSet::LastIndex);
    // A choice of an earlier showing belongs to the set shown then.
    m_chosen = 0;
    // Unchecking the checked button of an exclusive group is refused;
    // lifting the exclusivity for a moment lets the whole group clear.
    m_group->setExclusive(false);
    for (int k = 1; k <= 8; ++k) {
        QRadioButton* button = option(k);
        button->setChecked(false);
        // Buttons beyond the count are hidden and keep their old text.
        button->setVisible(k <= count);
        if (k <= count)
            button->setText(Zyl::FromLatin1(set[static_cast<std::size_t>(k)].Title));
    }
    m_group->setExclusive(true);
    Form_Paint();
}

void DataExport::Form_Paint()
{
    setWindowTitle(QStringLiteral("Data Export-") + modGetFNam::GetFileName(Module1::ActiveWindowCaption) +
                   QLatin1Char(' ') + Zyl::FromLatin1(Module1::ExportCurves[0].Title));
}

void DataExport::chooseCurve(int k)
{
    if (k >= 1 && k <= 8)
        m_chosen = k;
}

bool DataExport::Command1_Click()
{
    const ShownCurveSet& set = Module1::ExportCurves;
    // The bound is taken from the set at click time, not at show time, so a choice of 0 is refused
    // as well.
    if (m_chosen < 1 || m_chosen > std::clamp(set[0].CurveCount, 0, ShownCurveSet::LastIndex)) {
        // The header record holds no curve of its own: writing it would
        // give a file that looks like data and is not.
        Zyl::ShowWarning(QStringLiteral("Choose the curve to export first"));
        return false;
    }
    const QString path = Zyl::AskSaveFileName(this, QStringLiteral("Export Data as *.txt"), QString(),
                                              QStringLiteral("Text files (*.txt)|*.txt"));
    // An empty path ends the export with no message and no file.
    if (path.isEmpty())
        return false;
    QString error;
    if (!Zyl::WriteCurveExport(path, set[static_cast<std::size_t>(m_chosen)], &error)) {
        // On failure, `error` holds the text that is shown.
        Zyl::ShowWarning(error);
        return false;
    }
    return true;
}

void DataExport::Close_Click()
{
    hide();
}
