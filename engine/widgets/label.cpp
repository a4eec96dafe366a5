/*
 * Draws the label's text after the widget's own painting, either in one call with the alignment
 * or, with wordWrap, as wrapped lines stacked by hand.
 */
#include "engine/widgets/label.h"

#include "engine/codec.h"
#include "engine/painter.h"
#include "engine/widgets/textview.h"

GLabel::GLabel(const QString &text, GWidget *parent, int flags)
    : GWidget(parent, flags | LabelFlags)
{
    setText(text);
}

GLabel::GLabel(const GTexture &picture, GWidget *parent, int flags)
    : GWidget(parent, flags | LabelFlags)
{
    backgroundTexture = picture;
    background = 1;
}

void GLabel::setText(const QString &text)
{
    labelText = text;
    bytes = toCp1251(text);
}

void GLabel::paintEvent(QPaintEvent *event)
{
    GWidget::paintEvent(event);
    if (bytes.isEmpty())
        return;
    GPainter p;
    p.setColor(color);
    if (!wordWrap) {
        p.drawText(rect(), bytes, alignment);
        return;
    }
    const QList<QByteArray> lines =
        wrapLines(bytes, font, textWidth > 0 ? float(width()) / float(textWidth) : 0.0f);
    const int block = lines.size() * textHeight;
    int y = 0;
    // Example: height 300 and three lines of textHeight 80 make a block of 240; AlignVCenter
    // starts it at 30, AlignBottom at 60.
    if (alignment & Qt::AlignBottom)
        y = height() - block;
    else if (alignment & Qt::AlignVCenter)
        y = (height() - block) / 2;
    const Qt::Alignment across = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    for (const QByteArray &line : lines) {
        p.drawText(QRect(0, y, width(), textHeight), line, across);
        y += textHeight;
    }
}
