#include "caption_fit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
constexpr int kSmallestPixelSize = 6;
}

int CheckBoxCaptionRoom(const QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
}

void FitCheckBoxCaption(QCheckBox* box) {
    QFont font = box->font();
    const int room = CheckBoxCaptionRoom(box);
    for (int size = font.pixelSize(); size > kSmallestPixelSize; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(box->text()) <= room) break;
    }
    if (font != box->font()) box->setFont(font);
}
