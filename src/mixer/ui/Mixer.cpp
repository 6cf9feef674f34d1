#include "mixer/ui/Mixer.h"

#include "document/ContextIDs.h"
#include "document/Module1State.h"
#include "ui/GraphCommands.h"
#include "ui/VolumeControl.h"
#include "ui/WindowLifetime.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>

#include <algorithm>
#include <type_traits>

using ZylMixer::Box;
using ZylMixer::Group;

namespace {

Mixer::BackendFactory& backendFactory()
{
    static Mixer::BackendFactory factory;
    return factory;
}

int Px(int twips)
{
    return twips / ZylMixer::Twips::PerPixel;
}

void Place(QWidget* w, const Box& b)
{
    w->setGeometry(Px(b.left), Px(b.top), Px(b.width), Px(b.height));
}

// The design's widths were made for a narrower font than most desktops
// have: a caption that does not fit is shortened with an ellipsis and
// shown whole in the tooltip.
template <class W>
void SetFittedText(W* w, const QString& text)
{
    int room = w->width();
    if constexpr (!std::is_same_v<W, QLabel>)
        room -= w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) + 4;
    w->setText(w->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0)));
    w->setToolTip(text);
}

// A slider's level under it and in its tool tip, so that one at the bottom
// reads as "0 %" rather than as a broken control.
void ShowLevel(QSlider* slider, QLabel* level, const QString& name)
{
    const QString text = ZylMixer::SliderLevelText(slider->value(), slider->minimum(), slider->maximum());
    level->setText(text);
    slider->setToolTip(name + QStringLiteral(": ") + text);
    level->setToolTip(slider->toolTip());
}

} // namespace

void Mixer::SetBackendFactory(BackendFactory factory)
{
    backendFactory() = std::move(factory);
}

Mixer::Mixer(QWidget* parent) : ToolWindow(parent)
{
    using namespace ZylMixer::Twips;
    setWindowTitle(QStringLiteral("ZYL Automatic Mixer"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    resize(Px(WindowWidth), Px(WindowHeight + NoteHeight));
    // The design's point size, so that captions keep to the twip layout.
    QFont f = font();
    f.setPointSizeF(8.0);
    setFont(f);

    for (int g = 0; g < ZylMixer::GroupCount; ++g) {
        auto* frame = new QGroupBox(ZylMixer::GroupCaption(static_cast<Group>(g)), this);
        static const char* const names[] = {"WaveOutConnectionFrame", "WaveOutMasterFrame", "WaveInConnectionFrame",
                                            "WaveInMasterFrame"};
        frame->setObjectName(QLatin1String(names[g]));
        frame->setGeometry(0, 0, 0, 0);
        frame->hide();
        m_groups[static_cast<std::size_t>(g)].frame = frame;
    }

    auto button = [this](const QString& caption, const char* name, int left, int width, auto handler) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setGeometry(Px(left), 0, Px(width), Px(ButtonHeight));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    m_help = button(QStringLiteral("Help"), "Help", 120, 970, [this] { Help_Click(); });
    m_defaultMixer =
        button(QStringLiteral("Default Mixer"), "DefaultMixer", 1080, 1570, [this] { DefaultMixer_Click(); });
    m_tools =
        button(QStringLiteral("Tools"), "BufferSettingAccess", 2640, 970, [this] { BufferSettingAccess_Click(); });
    m_startStateNote = new QLabel(this);
    m_startStateNote->setObjectName(QStringLiteral("StartStateNote"));
    m_startStateNote->setWordWrap(true);
    m_startStateNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_startStateNote->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    m_startStateNote->hide();
    placeButtons(ZylMixer::PanelModel{}.buttonsTop);
    buildDeviceOptions();
}

Mixer::~Mixer() = default;

void Mixer::onLoad()
{
    Soundcardused = -1;
    AudioModule::Hook(AudioModule::AudioClient::Mixer, this);
}

void Mixer::onUnload()
{
    hide();
    // The card gets back what the walk changed, as when another device is
    // chosen, so the program leaves it as it found it.
    if (m_core)
        m_core->RestoreAndCloseMixer();
    AudioModule::Unhook(AudioModule::AudioClient::Mixer, this);
}

void Mixer::SetUp()
{
    if (!m_core) {
        m_backend = backendFactory() ? backendFactory()() : ZylMixer::MakeMixerBackend();
        m_core = std::make_unique<ZylMixer::MixerCore>(*m_backend,
                                                       [](int message) { AudioModule::PostMixerMessage(message); });
    }
    if (m_core->setUpDone())
        return;
    m_core->SetUp();
    buildDeviceOptions();
}

void Mixer::buildDeviceOptions()
{
    // Element 0 is the design's option; it is hidden until a device is listed.
    const std::vector<ZylMixer::MixerCore::DeviceOption> options =
        m_core ? m_core->deviceOptions() : std::vector<ZylMixer::MixerCore::DeviceOption>{{}};
    while (m_deviceOptions.size() < options.size()) {
        const int index = static_cast<int>(m_deviceOptions.size());
        auto* o = new QRadioButton(this);
        o->setObjectName(QStringLiteral("MixerSelect%1").arg(index));
        connect(o, &QRadioButton::clicked, this, [this, index] { MixerSelect_Click(index); });
        m_deviceOptions.push_back(o);
    }
    int right = 0;
    for (std::size_t i = 0; i < options.size(); ++i) {
        QRadioButton* o = m_deviceOptions[i];
        Place(o, options[i].box);
        SetFittedText(o, options[i].caption);
        o->setVisible(options[i].visible);
        if (options[i].visible)
            right = std::max(right, options[i].box.left + options[i].box.width);
    }
    if (right + 120 > ZylMixer::Twips::WindowWidth && !(m_core && m_core->panel().built))
        resize(Px(right + 120), height());
    widenLastDeviceOption();
}

void Mixer::placeButtons(int topTwips)
{
    for (QWidget* b : {m_help, m_defaultMixer, m_tools})
        b->move(b->x(), Px(topTwips));
    // The note stands under the buttons, where the user looks after
    // choosing the card, across the window.
    using ZylMixer::Twips::ButtonHeight;
    m_startStateNote->setGeometry(Px(120), Px(topTwips + ButtonHeight + 50), std::max(width() - Px(240), 0),
                                  Px(ZylMixer::Twips::NoteHeight));
}

void Mixer::MixerSelect_Click(int index)
{
    if (!m_core)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool built = m_core->MixerSelect_Click(index);
    QApplication::restoreOverrideCursor();
    if (built) {
        buildPanel();
        UpdateMixer();
    }
}

void Mixer::buildPanel()
{
    const ZylMixer::PanelModel& model = m_core->panel();
    for (int gi = 0; gi < ZylMixer::GroupCount; ++gi) {
        const Group g = static_cast<Group>(gi);
        const ZylMixer::ControlGroup& cg = model.group(g);
        GroupWidgets& w = m_groups[static_cast<std::size_t>(gi)];
        for (QWidget* old : w.frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            Zyl::Delete(old);
        w.labels.clear();
        w.sliders.clear();
        w.levels.clear();
        w.checks.clear();
        w.options.clear();
        Place(w.frame, cg.frame);
        w.frame->setVisible(cg.visible);

        for (std::size_t i = 0; i < cg.volumes.size(); ++i) {
            auto* label = new QLabel(w.frame);
            Place(label, cg.labels[i]);
            SetFittedText(label, cg.volumes[i].control.name);
            w.labels.push_back(label);
            auto* slider = new QSlider(Qt::Vertical, w.frame);
            // Min at the top, as the design has it: the top end is full volume.
            slider->setRange(0, 100);
            slider->setInvertedAppearance(true);
            slider->setInvertedControls(true);
            slider->setTickPosition(QSlider::TicksBothSides);
            slider->setTickInterval(10);
            slider->setPageStep(10);
            // With the top end at full volume, a style's fill would run from
            // the top down to the handle and read as the opposite level:
            // the handle and the read-out below say it.
            QPalette plain = slider->palette();
            plain.setColor(QPalette::Highlight, plain.color(QPalette::Button));
            slider->setPalette(plain);
            const QString name = cg.volumes[i].control.name;
            slider->setToolTip(name + QStringLiteral(": not read from the card"));
            Place(slider, cg.sliders[i]);
            auto* level = new QLabel(QStringLiteral("?"), w.frame);
            level->setAlignment(Qt::AlignCenter);
            level->setToolTip(slider->toolTip());
            Place(level, cg.values[i]);
            connect(slider, &QSlider::valueChanged, this, [this, g, i, slider, level, name](int v) {
                ShowLevel(slider, level, name);
                m_core->ApplyVolume(g, i, v);
            });
            w.sliders.push_back(slider);
            w.levels.push_back(level);
        }
        for (std::size_t i = 0; i < cg.switches.size(); ++i) {
            auto* check = new QCheckBox(w.frame);
            Place(check, cg.checks[i]);
            SetFittedText(check, cg.switches[i].control.name);
            connect(check, &QCheckBox::clicked, this, [this, g, i](bool checked) {
                if (m_core->ApplySwitch(g, i, checked) != 0)
                    showRefresh(g, m_core->RefreshControlGroup(g)); // the box shows the card's state
            });
            w.checks.push_back(check);
        }
        for (std::size_t k = 0; k < cg.options.size(); ++k) {
            auto* option = new QRadioButton(w.frame);
            Place(option, cg.options[k].box);
            SetFittedText(option, cg.options[k].caption);
            connect(option, &QRadioButton::clicked, this, [this, g, k] { m_core->ApplySourceSelection(g, k); });
            w.options.push_back(option);
        }
        for (QWidget* child : w.frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->show();
    }
    // The user's pointer is on the device row or the buttons: the window
    // keeps its size and the buttons their place, both growing only when
    // this card's groups need more room.
    using ZylMixer::Twips::PerPixel;
    const int buttonsTop = std::max(model.buttonsTop, m_tools->y() * PerPixel);
    placeButtons(buttonsTop);
    // Wide enough for the device row and the buttons, whatever the groups.
    int width = std::max(model.width, m_tools->geometry().right() * PerPixel + 120);
    for (const ZylMixer::MixerCore::DeviceOption& o : m_core->deviceOptions())
        if (o.visible)
            width = std::max(width, o.box.left + o.box.width + 120);
    using ZylMixer::Twips::ButtonHeight;
    const int height = std::max(model.height, buttonsTop + 2 * (ButtonHeight + 50)) + ZylMixer::Twips::NoteHeight;
    resize(std::max(this->width(), Px(width)), std::max(this->height(), Px(height)));
    placeButtons(buttonsTop); // the note spans the width just set
    widenLastDeviceOption();
    update();
}

void Mixer::widenLastDeviceOption()
{
    // The last device option may use the rest of the row for its name.
    for (auto it = m_deviceOptions.rbegin(); it != m_deviceOptions.rend(); ++it) {
        if ((*it)->isHidden())
            continue;
        const QString name = (*it)->toolTip();
        (*it)->resize(std::max((*it)->width(), width() - (*it)->x() - 8), (*it)->height());
        SetFittedText(*it, name);
        break;
    }
}

void Mixer::showRefresh(Group g, const ZylMixer::GroupRefresh& r)
{
    GroupWidgets& w = m_groups[static_cast<std::size_t>(g)];
    // Blocked, so that showing the card's state writes nothing back.
    for (std::size_t i = 0; i < w.sliders.size() && i < r.sliders.size(); ++i)
        if (r.sliders[i]) {
            {
                const QSignalBlocker block(w.sliders[i]);
                w.sliders[i]->setValue(*r.sliders[i]);
            }
            ShowLevel(w.sliders[i], w.levels[i], m_core->panel().group(g).volumes[i].control.name);
        }
    for (std::size_t i = 0; i < w.checks.size() && i < r.checks.size(); ++i)
        if (r.checks[i]) {
            const QSignalBlocker block(w.checks[i]);
            w.checks[i]->setChecked(*r.checks[i]);
        }
    // Radio buttons of one frame exclude each other only while one is
    // being checked; clearing all needs the exclusivity off.
    for (QRadioButton* o : w.options)
        o->setAutoExclusive(false);
    for (std::size_t k = 0; k < w.options.size() && k < r.options.size(); ++k)
        if (r.options[k]) {
            const QSignalBlocker block(w.options[k]);
            w.options[k]->setChecked(*r.options[k]);
        }
    for (QRadioButton* o : w.options)
        o->setAutoExclusive(true);
}

void Mixer::UpdateMixer()
{
    if (!m_core || !m_core->panel().built)
        return;
    const auto refresh = m_core->UpdateMixer();
    for (int g = 0; g < ZylMixer::GroupCount; ++g)
        showRefresh(static_cast<Group>(g), refresh[static_cast<std::size_t>(g)]);
    // A card that could not be read keeps what the panel showed.
    if (m_backend && m_backend->isOpen())
        m_silencing = m_core->SilencingControls(refresh);
    m_startStateNote->setText(ZylMixer::StartStateNoteText(m_silencing));
    m_startStateNote->setVisible(!m_silencing.isEmpty());
}

void Mixer::DefaultMixer_Click()
{
    Module1::SequentialDelaySet = 0;
    Zyl::RaiseVolumeControl();
    hide();
    Soundcardused = -1;
}

void Mixer::Help_Click()
{
    ContextIDs::ShowHelpContext(1160);
}

void Mixer::BufferSettingAccess_Click()
{
    // The dialog may be closed for good during its modal run: afterwards
    // only the guard says whether it is still there.
    const QPointer<ToolWindow> w = Zyl::ToolWindows().window(QStringLiteral("BufferSetting"));
    if (!w)
        return;
    Zyl::GraphCommands::RunModal(w);
    if (w && !w->isUnloaded())
        w->raise();
}
