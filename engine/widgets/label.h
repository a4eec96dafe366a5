#pragma once
// GLabel: a text or a picture. Labels take neither the focus nor the mouse
// nor the hover, so a label on a button leaves the button working.

#include "engine/widget.h"

#include <QByteArray>
#include <QString>

class GLabel : public GWidget {
    Q_OBJECT
public:
    // 0x481: NoFocus, HoverToParent and 1.
    static constexpr int LabelFlags = NoFocus | HoverToParent | 1;

    explicit GLabel(const QString &text, GWidget *parent = nullptr, int flags = 0);
    // The picture is drawn as the background.
    explicit GLabel(const GTexture &picture, GWidget *parent = nullptr, int flags = 0);

    void setText(const QString &text);
    QString text() const { return labelText; }
    void setAlignment(Qt::Alignment a) { alignment = a; }

    void paintEvent(QPaintEvent *event) override;

    // Left and vertically centred by default.
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // A text wider than the label goes on in further lines, each aligned
    // across as the alignment says, the block of lines placed up and down
    // as it says.
    bool wordWrap = false;

private:
    QString labelText;
    QByteArray bytes; // the text in the font's code page
};
