#include "result_line.h"

#include <QPainter>
#include <QStyle>

ResultLine::ResultLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // a file name is never markup
}

void ResultLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          shown, foregroundRole());
}
