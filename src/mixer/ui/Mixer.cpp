#include "mixer/ui/Mixer.h"

#include "document/Module1State.h"
#include "mixer/ui/VolumeControl.h"

Mixer::Mixer(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("ZYL Automatic Mixer"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    resize(396, 440);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    auto* defaultMixer = new QPushButton(QStringLiteral("Default Mixer"), this);
    auto* tools = new QPushButton(QStringLiteral("Tools"), this);
    help->setObjectName(QStringLiteral("Help"));
    defaultMixer->setObjectName(QStringLiteral("DefaultMixer"));
    tools->setObjectName(QStringLiteral("BufferSettingAccess"));
    connect(help, &QPushButton::clicked, this, [this] { Help_Click(); });
    connect(defaultMixer, &QPushButton::clicked, this, [this] { DefaultMixer_Click(); });
    connect(tools, &QPushButton::clicked, this, [this] { BufferSettingAccess_Click(); });
    row->addWidget(help);
    row->addWidget(defaultMixer);
    row->addWidget(tools);
    row->addStretch();
    layout->addLayout(row);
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
    if (ToolWindow* w = Zyl::ToolWindows().window(QStringLiteral("BufferSetting"))) {
        w->exec();
        if (!w->isUnloaded())
            w->raise();
    }
}
