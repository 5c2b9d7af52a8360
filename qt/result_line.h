#pragma once
// The line that tells how the last pass ended, in the place of the progress bar while the
// window is idle. Its text is the whole line; what does not fit its width is drawn cut off
// with an ellipsis at the end, so the output's name, which comes first, stays readable.

#include <QLabel>

class ResultLine : public QLabel {
    Q_OBJECT

public:
    explicit ResultLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
