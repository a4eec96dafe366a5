#include "engine/widgets/label.h"

#include "engine/codec.h"
#include "engine/painter.h"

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
    p.drawText(rect(), bytes, alignment);
}
