/*
 * Turns a core ShownMessage into a modal QMessageBox parented to the sink's widget, then maps the
 * pressed button back to a MsgAnswer. The icon and the button set come from the two helpers before
 * the box runs.
 */
#include "ui/QtMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace Zyl {

namespace {

// An explicit icon wins; ByTitle gives Warning for WarningTitle, otherwise Information for an
// Ok-only box and Question for any box that asks, so YesNo yields Question.
QMessageBox::Icon IconOf(const ShownMessage& m)
{
    switch (m.icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::ByTitle:
        break;
    }
    if (m.title == WarningTitle)
        return QMessageBox::Warning;
    return m.buttons == MsgButtons::Ok ? QMessageBox::Information : QMessageBox::Question;
}

// Ok falls out of the switch to the single Ok button, as does any value outside the listed cases.
QMessageBox::StandardButtons ButtonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        break;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

} // namespace

MsgAnswer QtMessages::show(const ShownMessage& m)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(m.title);
    box.setText(m.text);
    if (!m.detail.isEmpty())
        box.setInformativeText(m.detail);
    box.setIcon(IconOf(m));
    box.setStandardButtons(ButtonsOf(m.buttons));
    QApplication::restoreOverrideCursor(); // a message never waits under the hourglass
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        // Ok, or any other result, reads as Ok for an Ok-only box and as Cancel for every other
        // button set.
        return m.buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

} // namespace Zyl
