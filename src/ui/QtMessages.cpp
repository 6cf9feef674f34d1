#include "ui/QtMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace Zyl {

MsgAnswer QtMessages::show(const ShownMessage& m)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(m.title);
    box.setText(m.text);
    if (!m.detail.isEmpty())
        box.setInformativeText(m.detail);
    QMessageBox::StandardButtons buttons;
    switch (m.buttons) {
    case MsgButtons::Ok:
        buttons = QMessageBox::Ok;
        box.setIcon(m.title == WarningTitle ? QMessageBox::Warning : QMessageBox::Information);
        break;
    case MsgButtons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        box.setIcon(QMessageBox::Question);
        break;
    case MsgButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        box.setIcon(QMessageBox::Question);
        break;
    case MsgButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (m.icon) {
    case MsgIcon::ByTitle:
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.setStandardButtons(buttons);
    QApplication::restoreOverrideCursor(); // a message never waits under the hourglass
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        return m.buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

} // namespace Zyl
