/*
 * Builds and runs the device designer window: a Helmholtz group and a diffuser group of typed
 * boxes with read-only result boxes, a unit choice and two drawn sketches. Each button reads the
 * boxes' current texts, passes them with m_units to the DeviceDesign functions, and only places
 * the returned texts and messages. m_units is the one state the handlers share, and every length
 * unit label is kept in m_unitLabels so that SetUnits can retext them together. The last diffuser
 * computed without error is kept in m_diffuser, and saving refreshes it by recalculating before it
 * writes.
 */
#include "designer/ui/DeviceDesigner.h"

#include "ui/OutputCommands.h"
#include "document/ContextIDs.h"
#include "document/Messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadioButton>

#include <algorithm>

namespace {

using Zyl::Designer::UnitSystem;

constexpr int HelpContext = 940;

// The two static pictures: sketches that name the dimensions the boxes ask
// for, drawn rather than shipped so that they follow the palette's font.
QPixmap ResonatorPicture()
{
    // Fixed pixel coordinates throughout. The tube spans x 35 to 115 and y 30 to 160, leaving the
    // bottom and right margins for the dimension lines.
    QPixmap pm(150, 190);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tube(35, 30, 80, 130);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(235, 225, 200));
    p.drawRect(tube);
    // The duct stands inside the tube from its open top.
    const QRectF duct(62, 30, 26, 70);
    p.setBrush(Qt::white);
    p.drawRect(duct);
    // A white line over the tube's top edge between the duct walls erases that edge, so the duct
    // mouth reads as open. The 1.5 inset keeps the black walls.
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(QPointF(duct.left() + 1.5, tube.top()), QPointF(duct.right() - 1.5, tube.top()));
    p.setPen(QPen(Qt::darkBlue, 1));
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    // D across the bottom, H up the right, d across the duct, L down it.
    p.drawLine(QPointF(tube.left(), 172), QPointF(tube.right(), 172));
    p.drawText(QRectF(tube.left(), 173, tube.width(), 14), Qt::AlignHCenter, QStringLiteral("D"));
    p.drawLine(QPointF(127, tube.top()), QPointF(127, tube.bottom()));
    p.drawText(QRectF(130, 85, 18, 14), Qt::AlignLeft, QStringLiteral("H"));
    p.drawLine(QPointF(duct.left(), 18), QPointF(duct.right(), 18));
    p.drawText(QRectF(duct.left(), 2, duct.width(), 14), Qt::AlignHCenter, QStringLiteral("d"));
    p.drawLine(QPointF(48, duct.top()), QPointF(48, duct.bottom()));
    p.drawText(QRectF(39, 58, 10, 14), Qt::AlignLeft, QStringLiteral("L"));
    return pm;
}

QPixmap DiffuserPicture()
{
    // A section through one period of seven wells, depths in proportion to
    // n^2 mod 7, with fins between them and the back plate below.
    QPixmap pm(150, 150);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // For n = 0..6 the residues n^2 mod 7 are 0, 1, 4, 2, 2, 4, 1, which is why deepest is 4.
    const int wells = 7;
    const int deepest = 4; // the largest n^2 mod 7
    const double left = 10, face = 34, wellWidth = 16, maxDepth = 90, plate = 10;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(205, 170, 125));
    for (int n = 0; n < wells; ++n) {
        // Each well is drawn as the solid below its floor. At n = 0 the depth is 0 and the block
        // reaches the face; at n = 2 the residue is 4, the depth 90, and only the 10-pixel plate
        // remains.
        const double depth = maxDepth * (n * n % wells) / deepest;
        p.drawRect(QRectF(left + n * wellWidth, face + depth, wellWidth, maxDepth - depth + plate));
    }
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    // wells + 1 fins, one at each well edge including both outer ends.
    for (int n = 0; n <= wells; ++n)
        p.drawLine(QPointF(left + n * wellWidth, face), QPointF(left + n * wellWidth, face + maxDepth + plate));
    p.drawLine(QPointF(left, face + maxDepth + plate), QPointF(left + wells * wellWidth, face + maxDepth + plate));
    p.setPen(QPen(Qt::darkBlue, 1));
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    // w across the top, ww over one well, the depth down the right.
    p.drawLine(QPointF(left, 13), QPointF(left + wells * wellWidth, 13));
    p.drawText(QRectF(left, 0, wells * wellWidth, 12), Qt::AlignHCenter, QStringLiteral("w"));
    p.drawLine(QPointF(left + 2 * wellWidth, face - 3), QPointF(left + 3 * wellWidth, face - 3));
    p.drawText(QRectF(left + 2 * wellWidth - 4, face - 17, wellWidth + 8, 13), Qt::AlignHCenter, QStringLiteral("ww"));
    const double right = left + wells * wellWidth + 6;
    p.drawLine(QPointF(right, face), QPointF(right, face + maxDepth));
    // save and restore keep the rotation from reaching later drawing, so the text runs bottom to
    // top beside the depth line.
    p.save();
    p.translate(right + 2, face + maxDepth / 2 + 15);
    p.rotate(-90);
    p.drawText(QPointF(0, 10), QStringLiteral("depth"));
    p.restore();
    return pm;
}

// Puts the label in column 0 and a fixed 80-pixel box in column 1 of the given row, and returns
// the box for the caller to keep.
QLineEdit* AddInput(QGridLayout* grid, int row, const QString& label, const char* name, const QString& value,
                    QWidget* parent)
{
    grid->addWidget(new QLabel(label, parent), row, 0);
    auto* edit = new QLineEdit(value, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(80);
    grid->addWidget(edit, row, 1);
    return edit;
}

// A result box: read-only on the window's own ground, so that it reads as
// an answer rather than a place to type.
QLineEdit* AddResult(QGridLayout* grid, int row, int column, const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    // Click focus only, so Tab moves between the typed boxes without stopping on results.
    edit->setFocusPolicy(Qt::ClickFocus);
    // Wide enough for the longest figure the plain number text makes (seven
    // digits, sign and exponent), so no result is shown cut.
    const QMargins m = edit->textMargins();
    edit->setFixedWidth(std::max(80, edit->fontMetrics().horizontalAdvance(QStringLiteral("-8.888888E+88")) + m.left() +
                                         m.right() + 16));
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    edit->setPalette(pal);
    grid->addWidget(edit, row, column);
    return edit;
}

QPushButton* AddButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Turned off so that a focused button does not take the default-button role, through which
    // Return in a dialog would press it.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The save chooser is made once for this window and handed to every save.
DeviceDesigner::DeviceDesigner(QWidget* parent) : ToolWindow(parent), m_choose(Zyl::SaveFileChooserFor(this))
{
    // A fixed-size dialog frame with only a title and a close button. The layout's SetFixedSize
    // constraint below keeps the size matched to the contents.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("DeviceDesigner"));
    buildLayout();
}

void DeviceDesigner::buildLayout()
{
    // Each unit label starts empty and is collected, so one SetUnits call fills all seven at once.
    auto unitLabel = [this](QGridLayout* grid, int row, int column, const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, column);
        m_unitLabels.push_back(l);
    };

    auto* helmholtz = new QGroupBox(QStringLiteral("Helmholtz Resonators"), this);
    auto* hg = new QGridLayout;
    m_tubeDiameter = AddInput(hg, 0, QStringLiteral("Tube Diameter"), "TubeDiameterText", QStringLiteral("12"), this);
    unitLabel(hg, 0, 2, "TubeDiameterUnits");
    m_tubeHeight = AddInput(hg, 1, QStringLiteral("Tube Height"), "TubeHeightText", QStringLiteral("24"), this);
    unitLabel(hg, 1, 2, "TubeHeightUnits");
    m_ductDiameter = AddInput(hg, 2, QStringLiteral("Duct Diameter"), "DuctDiameterText", QStringLiteral("6"), this);
    unitLabel(hg, 2, 2, "DuctDiameterUnits");
    m_frequency = AddInput(hg, 3, QStringLiteral("Frequency"), "FrequencyText", QStringLiteral("50"), this);
    // Frequency keeps a fixed Hz label, because switching units changes only the length words.
    hg->addWidget(new QLabel(QStringLiteral("Hz"), this), 3, 2);
    m_insulation =
        AddInput(hg, 4, QStringLiteral("Adiabetic % Vol"), "PerCentVolInsulation", QStringLiteral("0"), this);
    // A hint beside the insulation box, not a limit: InsulationBox takes 0 to 100.
    hg->addWidget(new QLabel(QStringLiteral("5 % - 30 % "), this), 4, 2);
    auto* calculate = AddButton(QStringLiteral("Calculate !"), "Calculate", this);
    hg->addWidget(calculate, 5, 1);
    hg->addWidget(new QLabel(QStringLiteral("Duct Length"), this), 6, 0);
    m_ductLength = AddResult(hg, 6, 1, "DuctLengthText", this);
    unitLabel(hg, 6, 2, "DuctLengthUnits");
    hg->addWidget(new QLabel(QStringLiteral("Q (Unitless)"), this), 7, 0);
    m_q = AddResult(hg, 7, 1, "QText", this);
    hg->addWidget(new QLabel(QStringLiteral("Theor. Max"), this), 7, 2);
    auto* resonator = new QLabel(this);
    resonator->setPixmap(ResonatorPicture());
    resonator->setFrameShape(QFrame::Box);
    auto* hrow = new QHBoxLayout(helmholtz);
    hrow->addLayout(hg);
    hrow->addSpacing(12);
    hrow->addWidget(resonator, 0, Qt::AlignTop);

    auto* qrd = new QGroupBox(QStringLiteral("Quadratic Residue Diffusers"), this);
    auto* dg = new QGridLayout;
    m_width = AddInput(dg, 0, QStringLiteral("Width (=Height)"), "WidthText", QStringLiteral("37"), this);
    unitLabel(dg, 0, 2, "WidthUnits");
    m_wellWidth = AddInput(dg, 1, QStringLiteral("Well Width"), "WellWidthText", QStringLiteral("1"), this);
    unitLabel(dg, 1, 2, "WellWidthUnits");
    auto* diffuserCalculate = AddButton(QStringLiteral("Calculate"), "DiffuserCalculate", this);
    auto* save = AddButton(QStringLiteral("Write To File"), "SaveDesign", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(diffuserCalculate);
    buttons->addWidget(save);
    buttons->addStretch();
    // The button row spans columns 1 to 4, so both buttons sit under the boxes and the stretch
    // takes the rest.
    dg->addLayout(buttons, 2, 1, 1, 4);
    dg->addWidget(new QLabel(QStringLiteral("Frequency Range (Hz)"), this), 3, 0);
    m_lower = AddResult(dg, 3, 1, "DiffuserLowerFrequencyText", this);
    dg->addWidget(new QLabel(QStringLiteral("to"), this), 3, 2, Qt::AlignCenter);
    m_upper = AddResult(dg, 3, 3, "DiffuserUpperFrequencyText", this);
    dg->addWidget(new QLabel(QStringLiteral("Depth"), this), 4, 0);
    m_depth = AddResult(dg, 4, 1, "DiffuserHeightText", this);
    unitLabel(dg, 4, 2, "DiffuserHeightUnits");
    // Column 4 takes the spare width, so the result boxes and the "to" label stay packed at the
    // left.
    dg->setColumnStretch(4, 1);
    auto* diffuser = new QLabel(this);
    diffuser->setPixmap(DiffuserPicture());
    diffuser->setFrameShape(QFrame::Box);
    auto* drow = new QHBoxLayout(qrd);
    drow->addLayout(dg);
    drow->addSpacing(12);
    drow->addWidget(diffuser, 0, Qt::AlignTop);

    auto* units = new QGroupBox(QStringLiteral("Units"), this);
    m_imperial = new QRadioButton(QStringLiteral("Imperial (inches)"), units);
    m_imperial->setObjectName(QStringLiteral("Imperial"));
    m_metric = new QRadioButton(QStringLiteral("Metric (metres)"), units);
    m_metric->setObjectName(QStringLiteral("Metric"));
    auto* urow = new QHBoxLayout(units);
    urow->addWidget(m_imperial);
    urow->addWidget(m_metric);
    urow->addStretch();
    auto* help = AddButton(QStringLiteral("Help"), "Help", this);
    urow->addWidget(help);

    // One label column for both groups, so their boxes line up.
    const int labels = fontMetrics().horizontalAdvance(QStringLiteral("Frequency Range (Hz)")) + 8;
    hg->setColumnMinimumWidth(0, labels);
    dg->setColumnMinimumWidth(0, labels);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(helmholtz);
    layout->addWidget(qrd);
    layout->addWidget(units);
    // SetFixedSize holds the window at its layout's size hint, so with the fixed-size flag the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(calculate, &QPushButton::clicked, this, &DeviceDesigner::Calculate_Click);
    // The lambda discards the bool that the handler returns for SaveDesign_Click.
    connect(diffuserCalculate, &QPushButton::clicked, this, [this] { DiffuserCalculate_Click(); });
    connect(save, &QPushButton::clicked, this, &DeviceDesigner::SaveDesign_Click);
    connect(m_metric, &QRadioButton::clicked, this, &DeviceDesigner::Metric_Click);
    connect(m_imperial, &QRadioButton::clicked, this, &DeviceDesigner::Imperial_Click);
    connect(help, &QPushButton::clicked, this, &DeviceDesigner::Help_Click);
}

// Each load starts in inches and retexts the labels. Typed values are left as they are, so they
// are then read as inches.
void DeviceDesigner::onLoad()
{
    m_units = UnitSystem::Imperial;
    SetUnits();
}

// Sets both radio buttons explicitly, so this also serves onLoad, where m_units changes without a
// click.
void DeviceDesigner::SetUnits()
{
    const QString label = Zyl::Designer::UnitLabel(m_units);
    for (QLabel* l : m_unitLabels)
        l->setText(label);
    m_imperial->setChecked(m_units == UnitSystem::Imperial);
    m_metric->setChecked(m_units == UnitSystem::Metric);
}

void DeviceDesigner::Metric_Click()
{
    m_units = UnitSystem::Metric;
    SetUnits();
}

void DeviceDesigner::Imperial_Click()
{
    m_units = UnitSystem::Imperial;
    SetUnits();
}

void DeviceDesigner::Help_Click()
{
    ContextIDs::ShowHelpContext(HelpContext);
}

void DeviceDesigner::Calculate_Click()
{
    // The five texts go in HelmholtzTexts field order: D, H, d, f and the insulation.
    const Zyl::Designer::HelmholtzDesign d =
        Zyl::Designer::DesignHelmholtz({m_tubeDiameter->text(), m_tubeHeight->text(), m_ductDiameter->text(),
                                        m_frequency->text(), m_insulation->text()},
                                       m_units);
    // On any error the result boxes keep their previous text, and only the notice with its detail
    // is shown.
    if (!d.error.isEmpty()) {
        Zyl::ShowNotice(d.error, d.errorDetail);
        return;
    }
    // The texts are placed before the warning appears, so the design is visible while the message
    // is up.
    m_ductLength->setText(d.ductLengthText);
    m_q->setText(d.qText);
    if (!d.warning.isEmpty())
        Zyl::ShowWarning(d.warning);
}

void DeviceDesigner::showDiffuserTexts(const Zyl::Designer::DiffuserDesign& d)
{
    m_lower->setText(d.lowerText);
    m_upper->setText(d.upperText);
    m_depth->setText(d.depthText);
}

// Recomputes from the boxes as they stand. When the checks pass it changes nothing on screen and
// returns true; otherwise it puts DesignDiffuser's blanks in the three result boxes and shows the
// notice.
bool DeviceDesigner::CatchErrors()
{
    const Zyl::Designer::DiffuserDesign d =
        Zyl::Designer::DesignDiffuser(m_width->text(), m_wellWidth->text(), m_units);
    if (d.passedChecks)
        return true;
    showDiffuserTexts(d);
    Zyl::ShowNotice(d.error, d.errorDetail);
    return false;
}

bool DeviceDesigner::DiffuserCalculate_Click()
{
    const Zyl::Designer::DiffuserDesign d =
        Zyl::Designer::DesignDiffuser(m_width->text(), m_wellWidth->text(), m_units);
    // Shown before the error test, so with too many wells the range and depth appear with the
    // message, while a failed check shows blanks.
    showDiffuserTexts(d);
    if (!d.error.isEmpty()) {
        Zyl::ShowNotice(d.error, d.errorDetail);
        return false;
    }
    // Stored only when there is no error, so the m_diffuser handed to SaveDiffuserReport always
    // has wells.
    m_diffuser = d;
    return true;
}

void DeviceDesigner::SaveDesign_Click()
{
    // A box that is not a number returns here with no message, before the recalculation that would
    // show one.
    if (!Zyl::Designer::ParseDimension(m_width->text()) || !Zyl::Designer::ParseDimension(m_wellWidth->text()))
        return;
    // Only a diffuser computed from the boxes as they stand is written: a
    // refused calculation would pair old wells with the new dimensions.
    if (!DiffuserCalculate_Click())
        return;
    // A Failed or Cancelled save leaves the window title as it was.
    const Zyl::Designer::ReportSave saved = Zyl::Designer::SaveDiffuserReport(m_diffuser, m_units, m_choose);
    if (saved.result == Zyl::Designer::ReportResult::Written)
        setWindowTitle(saved.path);
    // Runs after every save outcome and re-reads the boxes as they now stand.
    CatchErrors();
}
