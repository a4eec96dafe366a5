/*
 * Word-wraps 8-bit text by measuring glyph widths, and records only the offset where each line
 * starts; the line texts are cut out from those offsets. GTextView keeps its text as bytes
 * converted with toCp1251. It rewraps on setText and on resize, sizes its scroll contents to one
 * textHeight row a line, and paints only the rows the viewport shows.
 */
#include "engine/widgets/textview.h"

#include "engine/codec.h"
#include "engine/painter.h"

#include <algorithm>

int wrapText(const char *text, int length, const GFont &font, float maxWidth, int *lineStarts,
             int capacity)
{
    if (!text || length <= 0 || !lineStarts || capacity <= 0)
        return 0;
    int count = 0;
    lineStarts[count++] = 0;
    int lineStart = 0;
    int lastBlank = -1; // in the current line
    // running is the width of the current line so far; each glyph adds its width plus the font's
    // spacing.
    float running = 0.0f;
    const float spacing = font.spacing();
    int i = 0;
    // The loop also stops at capacity, so lineStarts is never written past its end.
    while (i < length && count < capacity) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int next = -1;
        if (c == '\n') {
            next = i + 1;
            if (next >= length)
                break;
        } else {
            running += font.glyphWidth(c) + spacing;
            // Example with unit-wide glyphs, no spacing and maxWidth 4: in "ab cd" the d overflows
            // at width 5, and the blank at 2 was the line's last, so the second line starts at 3
            // and holds "cd".
            if (running > maxWidth) {
                if (c == ' ') {
                    int j = i;
                    // Overflowing blanks are skipped as a run; when only blanks remain, the text
                    // ends without a line for them.
                    while (j < length && text[j] == ' ')
                        ++j;
                    if (j >= length)
                        break;
                    next = j;
                } else if (lastBlank >= lineStart) {
                    next = lastBlank + 1;
                } else {
                    next = i;
                }
                // At least one character on every line.
                if (next <= lineStart)
                    next = lineStart + 1;
                // Nothing at or past the end starts a line, so a final overflow adds no empty
                // line.
                if (next >= length)
                    break;
            } else if (c == ' ') {
                lastBlank = i;
            }
        }
        if (next < 0) {
            ++i;
            continue;
        }
        // A new line: measure again from its start.
        lineStarts[count++] = next;
        lineStart = next;
        lastBlank = -1;
        running = 0.0f;
        i = next;
    }
    return count;
}

int wrapText(const QByteArray &text, const GFont &font, float maxWidth, int *lineStarts, int capacity)
{
    return wrapText(text.constData(), text.size(), font, maxWidth, lineStarts, capacity);
}

QVector<int> wrapText(const QByteArray &text, const GFont &font, float maxWidth)
{
    // Every line holds at least one character: never more lines than characters.
    QVector<int> starts(std::max(text.size(), 1));
    starts.resize(wrapText(text, font, maxWidth, starts.data(), starts.size()));
    return starts;
}

namespace {

// Line n of text cut at starts, without the line feeds that end it.
QByteArray lineOf(const QByteArray &text, const QVector<int> &starts, int n)
{
    if (n < 0 || n >= starts.size())
        return QByteArray();
    const int from = starts.at(n);
    int to = n + 1 < starts.size() ? starts.at(n + 1) : text.size();
    while (to > from && text.at(to - 1) == '\n')
        --to;
    return text.mid(from, to - from);
}

} // namespace

QList<QByteArray> wrapLines(const QByteArray &text, const GFont &font, float maxWidth)
{
    const QVector<int> starts = wrapText(text, font, maxWidth);
    QList<QByteArray> lines;
    for (int n = 0; n < starts.size(); ++n)
        lines.append(lineOf(text, starts, n));
    return lines;
}

GTextView::GTextView(GWidget *parent, int flags) : GScrollView(parent, flags)
{
    setHScrollBarMode(AlwaysOff);
    wheelMode = WheelVertical;
}

void GTextView::setText(const QString &text)
{
    viewText = text;
    bytes = toCp1251(text);
    rewrap();
}

void GTextView::rewrap()
{
    // Resizing the contents can show or hide the vertical bar, which changes the viewport width
    // the lines were wrapped to; the second pass wraps again to the new width.
    for (int pass = 0; pass < 2; ++pass) {
        const int viewW = visibleWidth();
        // maxWidth counts in textWidth units; a non-positive textWidth gives 0, which still leaves
        // one character a line.
        const float maxWidth = textWidth > 0 ? float(viewW) / float(textWidth) : 0.0f;
        starts = wrapText(bytes, font, maxWidth);
        // The height is multiplied in 64 bits and capped at 2^30, so a large line count cannot
        // overflow int.
        resizeContents(width(), int(std::min<qint64>(qint64(starts.size()) * textHeight, 1 << 30)));
        if (visibleWidth() == viewW)
            break;
    }
}

QByteArray GTextView::line(int n) const
{
    return lineOf(bytes, starts, n);
}

void GTextView::resizeEvent(QResizeEvent *event)
{
    // The base relayout runs first, so visibleWidth already reflects the new size.
    GScrollView::resizeEvent(event);
    rewrap();
}

void GTextView::drawContents()
{
    if (textHeight <= 0 || starts.isEmpty())
        return;
    GPainter p;
    p.setColor(color);
    const int viewW = visibleWidth();
    const int firstLine = std::max(contentsY() / textHeight, 0);
    const int lastLine = std::min((contentsY() + visibleHeight()) / textHeight, starts.size() - 1);
    for (int n = firstLine; n <= lastLine; ++n) {
        const QByteArray text = line(n);
        if (text.isEmpty())
            continue;
        p.setOrigin(0, n * textHeight);
        p.drawText(QRect(0, 0, viewW, textHeight - 1), text, alignment);
    }
    // The origin is reset so that later painting is not shifted to the last line's row.
    p.setOrigin(0, 0);
}
