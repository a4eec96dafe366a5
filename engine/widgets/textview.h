#pragma once
// GTextView: read-only, word-wrapped text in a scroll view; and wrapText,
// the word wrapping it uses.

#include "engine/font.h"
#include "engine/widgets/scrollview.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Splits text (8-bit, the font's code page) into lines no wider than
// maxWidth cell units and writes the offset where each line starts into
// lineStarts, at most capacity of them; returns how many it wrote. An empty
// text has no lines. A line feed ends a line. A line that overflows at a
// blank continues after the blanks; otherwise after the line's last blank, or
// at the overflowing character when the line has no blank. Every line holds
// at least one character, however narrow maxWidth is.
int wrapText(const char *text, int length, const GFont &font, float maxWidth, int *lineStarts,
             int capacity);
int wrapText(const QByteArray &text, const GFont &font, float maxWidth, int *lineStarts, int capacity);
// Every line start.
QVector<int> wrapText(const QByteArray &text, const GFont &font, float maxWidth);
// The lines themselves, without the line feeds that end them.
QList<QByteArray> wrapLines(const QByteArray &text, const GFont &font, float maxWidth);

class GTextView : public GScrollView {
    Q_OBJECT
public:
    explicit GTextView(GWidget *parent = nullptr, int flags = 0);

    // Stores and wraps the text to the viewport's width and sizes the
    // contents to the lines.
    void setText(const QString &text);
    QString text() const { return viewText; }
    int lineCount() const { return starts.size(); }
    // The line's characters (without its line feed).
    QByteArray line(int n) const;

    void resizeEvent(QResizeEvent *event) override;
    void drawContents() override;

    // Left and vertically centred by default.
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;

private:
    // Wraps to the viewport and sizes the contents; again when the scroll
    // bar's coming or going changed the viewport's width.
    void rewrap();

    QString viewText;
    QByteArray bytes;
    QVector<int> starts;
};
