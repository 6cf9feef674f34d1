#pragma once
// Shows the core's messages as Qt message boxes.

#include "document/Messages.h"

#include <QPointer>
#include <QWidget>

namespace Zyl {

class QtMessages : public MessageSink {
public:
    explicit QtMessages(QWidget* parent = nullptr) : m_parent(parent) {}
    MsgAnswer show(const ShownMessage& message) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace Zyl
