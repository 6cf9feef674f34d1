#include "document/ui/BufferSetting.h"

#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "document/SettingsFiles.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

BufferSetting::BufferSetting(QWidget* parent) : ToolWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Sound Card Buffering"));
    // 2928 x 3024 twips.
    setFixedSize(195, 202);

    auto* layout = new QVBoxLayout(this);
    m_frame1 = new QGroupBox(QStringLiteral("Sample Frequency"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    auto* options = new QVBoxLayout(m_frame1);
    m_option1 = new QRadioButton(QStringLiteral("48 KHz"), m_frame1);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option2 = new QRadioButton(QStringLiteral("44.1 KHz"), m_frame1);
    m_option2->setObjectName(QStringLiteral("Option2"));
    // Not exclusive by Qt: a rate that is neither shows neither option
    // ticked, and the click handlers keep the pair consistent.
    m_option1->setAutoExclusive(false);
    m_option2->setAutoExclusive(false);
    options->addWidget(m_option1);
    options->addWidget(m_option2);
    layout->addWidget(m_frame1);

    m_label1 = new QLabel(QStringLiteral("Buffer Size"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_slider1 = new QSlider(Qt::Horizontal, this);
    m_slider1->setObjectName(QStringLiteral("Slider1"));
    m_slider1->setRange(1, 8);
    layout->addWidget(m_label1);
    layout->addWidget(m_text1);
    layout->addWidget(m_slider1);
    m_label1->hide();
    m_text1->hide();
    m_slider1->hide();
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    m_command1 = new QPushButton(QStringLiteral("OK"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setDefault(true);
    m_command3 = new QPushButton(QStringLiteral("Help"), this);
    m_command3->setObjectName(QStringLiteral("Command3"));
    m_command3->setAutoDefault(false);
    buttons->addWidget(m_command1);
    buttons->addWidget(m_command3);
    layout->addLayout(buttons);

    connect(m_option1, &QRadioButton::clicked, this, &BufferSetting::Option1_Click);
    connect(m_option2, &QRadioButton::clicked, this, &BufferSetting::Option2_Click);
    connect(m_slider1, &QSlider::valueChanged, this, &BufferSetting::Slider1_ValueChanged);
    connect(m_command1, &QPushButton::clicked, this, &BufferSetting::Command1_Click);
    connect(m_command3, &QPushButton::clicked, this, &BufferSetting::Command3_Click);
}

void BufferSetting::onLoad()
{
    Module1::LoadSampleRateSettings();
    if (Module1::SampleFrequency == 44100) {
        m_option2->setChecked(true);
        m_option1->setChecked(false);
    } else if (Module1::SampleFrequency == 48000) {
        m_option1->setChecked(true);
        m_option2->setChecked(false);
    }
    // The load only mirrors the size; it must not write it back through
    // the slider's handler. The file's size is validated, and the clamp
    // keeps any other value on the slider's scale.
    const int step = std::clamp(Zyl::RoundHalfEven(double(Module1::BufferSize) / BufferStep), 1, 8);
    {
        const QSignalBlocker block(m_slider1);
        m_slider1->setValue(step);
    }
    showBufferSize();
}

void BufferSetting::onUnload()
{
    saveIfValid();
}

bool BufferSetting::saveIfValid()
{
    if (!Zyl::IsValidSampleFrequency(Module1::SampleFrequency))
        return false;
    // A failed write has shown "Error 23618"; the rate itself is fine.
    Module1::SaveSampleRateSettings();
    return true;
}

void BufferSetting::showBufferSize()
{
    m_text1->setText(QString::fromLatin1(Zyl::NumberText(Module1::BufferSize)));
}

void BufferSetting::Option1_Click()
{
    Module1::SampleFrequency = 48000;
    m_option1->setChecked(true);
    m_option2->setChecked(false);
}

void BufferSetting::Option2_Click()
{
    Module1::SampleFrequency = 44100;
    m_option2->setChecked(true);
    m_option1->setChecked(false);
}

void BufferSetting::Slider1_ValueChanged(int value)
{
    Module1::BufferSize = value * BufferStep;
    showBufferSize();
}

void BufferSetting::Command1_Click()
{
    // The rate is checked before the file is written, so a rate the
    // program cannot use is never stored.
    if (!saveIfValid()) {
        Zyl::ShowNotice(QStringLiteral("SampleRate must be set before closing"));
        return;
    }
    hide();
}

void BufferSetting::Command3_Click()
{
    ContextIDs::ShowHelpContext(950);
}
