/*
 * Single-line text entry: editText is the text, bytes its code-page copy used for every width, hit
 * test and drawing, and offset the first character shown. Edits change editText and then call
 * textEdited(), which rebuilds bytes, resets the drag anchor, rescrolls and emits textChanged().
 * Cursor moves go through moveCursor() or the drag code, both ending in keepCursorVisible().
 * Typing and paste share insertText(), which keeps within maxLength.
 */
#include "engine/widgets/lineedit.h"

#include "engine/clock.h"
#include "engine/codec.h"
#include "engine/events.h"
#include "engine/painter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

namespace {
// One text character per glyph: a character beyond the basic plane (a
// surrogate pair, or a stray half of one) becomes the '?' that the code page
// shows and stores for it. Positions in the text and in the glyphs then
// agree, and no edit can split a pair.
QString oneUnitPerCharacter(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate()) {
            out.append(c);
            continue;
        }
        // A high half followed by a low half is consumed as one '?'; a lone half of either kind
        // also gives one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(QLatin1Char('?'));
    }
    return out;
}
} // namespace

GLineEdit::GLineEdit(GWidget *parent, int flags) : GFrame(parent, flags)
{
    frameOn = true;
    blinkStart = Clock::now();
}

void GLineEdit::setText(const QString &text)
{
    // Pairs are collapsed before cutting, so maxLen counts shown characters; offset is reset so
    // keepCursorVisible() scrolls forward to the cursor at the end.
    const QString cut = oneUnitPerCharacter(text).left(maxLen);
    const bool changed = cut != editText;
    editText = cut;
    bytes = toCp1251(editText);
    cursorPos = editText.size();
    dragAnchor = cursorPos;
    clearSelection();
    offset = 0;
    keepCursorVisible();
    if (changed)
        emit textChanged(editText);
}

void GLineEdit::setMaxLength(int n)
{
    maxLen = std::max(n, 0);
    if (editText.size() > maxLen) {
        editText.truncate(maxLen);
        bytes = toCp1251(editText);
        cursorPos = std::min(cursorPos, maxLen);
        clearSelection();
        textEdited();
    }
}

void GLineEdit::setCursorPosition(int pos)
{
    moveCursor(pos, false);
}

int GLineEdit::selectionStart() const
{
    return hasSelection() ? std::min(selStart, selEnd) : -1;
}

int GLineEdit::selectionEnd() const
{
    return hasSelection() ? std::max(selStart, selEnd) : -1;
}

QString GLineEdit::selectedText() const
{
    if (!hasSelection())
        return QString();
    return editText.mid(selectionStart(), selectionEnd() - selectionStart());
}

void GLineEdit::selectAll()
{
    selStart = 0;
    selEnd = editText.size();
    cursorPos = selEnd;
    keepCursorVisible();
}

float GLineEdit::widthOf(int from, int to) const
{
    // Both ends are clamped to the bytes, and an empty or reversed range measures 0.
    from = std::max(0, std::min(from, bytes.size()));
    to = std::max(from, std::min(to, bytes.size()));
    if (to == from)
        return 0.0f;
    return font.width(bytes.constData() + from, to - from);
}

float GLineEdit::visibleCells() const
{
    const int inner = width() - 2 * textLeft();
    return textWidth > 0 ? float(inner) / float(textWidth) : 0.0f;
}

void GLineEdit::keepCursorVisible()
{
    const int len = editText.size();
    offset = std::max(0, std::min(offset, len));
    if (cursorPos < offset)
        offset = cursorPos;
    const float room = visibleCells();
    // The font's spacing is kept free after the cursor, where paintEvent() draws it. Example with
    // characters one cell wide, spacing 0.5 and 10 cells of room: cursor 15 from offset 0 moves
    // offset to 6, where 9 cells plus 0.5 fit.
    while (offset < cursorPos && widthOf(offset, cursorPos) + font.spacing() > room)
        ++offset;
    // After a deletion at the end, show as much of the text as fits.
    while (offset > 0 && widthOf(offset - 1, len) + font.spacing() <= room)
        --offset;
}

void GLineEdit::moveCursor(int pos, bool select)
{
    pos = std::max(0, std::min(pos, editText.size()));
    if (select) {
        // The first shifted move anchors the selection at the old cursor, and later ones move only
        // selEnd. Cursor 3 and Shift+Right twice give 3 to 5; moving back onto the anchor clears
        // the selection.
        if (!hasSelection())
            selStart = cursorPos;
        selEnd = pos;
        if (selStart == selEnd)
            clearSelection();
    } else {
        clearSelection();
    }
    cursorPos = pos;
    keepCursorVisible();
}

void GLineEdit::removeSelection()
{
    if (!hasSelection())
        return;
    const int start = selectionStart();
    // This leaves bytes stale; every caller follows it with textEdited().
    editText.remove(start, selectionEnd() - start);
    cursorPos = start;
    clearSelection();
}

void GLineEdit::textEdited()
{
    bytes = toCp1251(editText);
    // A drag that goes on after an edit selects from where the edit left the cursor.
    dragAnchor = cursorPos;
    keepCursorVisible();
    emit textChanged(editText);
}

void GLineEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = storedKeyCode(event->key());
    if (key == GKey::Escape || key == GKey::Tab) {
        // Passed on, for instance to close a dialog.
        event->ignore();
        return;
    }
    event->accept();
    blinkStart = Clock::now();
    const bool shift = event->modifiers() & Qt::ShiftModifier;

    switch (key) {
    case GKey::Backspace:
        if (hasSelection()) {
            removeSelection();
            textEdited();
        } else if (cursorPos > 0) {
            // The pre-decrement removes the character before the cursor and leaves the cursor just
            // in front of the gap.
            editText.remove(--cursorPos, 1);
            textEdited();
        }
        return;
    case GKey::Delete:
        if (hasSelection()) {
            removeSelection();
            textEdited();
        } else if (cursorPos < editText.size()) {
            editText.remove(cursorPos, 1);
            textEdited();
        }
        return;
    case GKey::Return:
    case GKey::Enter:
        emit returnPressed();
        return;
    case GKey::Home:
        moveCursor(0, shift);
        return;
    case GKey::End:
        moveCursor(editText.size(), shift);
        return;
    case GKey::Left:
        moveCursor(cursorPos - 1, shift);
        return;
    case GKey::Right:
        moveCursor(cursorPos + 1, shift);
        return;
    default:
        break;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Paste is recognised by the key, by the text the key produced, or by Shift+Insert; any other
    // Ctrl combination falls through to typing, where its non-printable text is dropped.
    if ((ctrl && (key == 'V' || event->text() == QLatin1String("\x16"))) || (shift && key == GKey::Insert)) {
        paste();
        return;
    }

    // Printable characters only: Ctrl+letter gives control characters.
    QString typed;
    for (const QChar c : event->text()) {
        if (c.isPrint())
            typed.append(c);
    }
    insertText(typed);
}

void GLineEdit::paste()
{
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Without a GUI application there is no clipboard to read, so nothing is pasted.
    if (!gui)
        return;
    // One line: its breaks and tabs become blanks, other control characters go.
    QString text;
    for (const QChar c : oneUnitPerCharacter(QGuiApplication::clipboard()->text())) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            text.append(QLatin1Char(' '));
        else if (c.isPrint())
            text.append(c);
    }
    insertText(text);
}

void GLineEdit::insertText(QString typed)
{
    if (typed.isEmpty())
        return;
    const bool hadSelection = hasSelection();
    removeSelection();
    // Room is measured after the selection is gone: with maxLen 5, "abcde" and "cd" selected,
    // pasting "xyz" first leaves "abe", then keeps "xy" and gives "abxye" with the cursor at 4.
    const int room = maxLen - editText.size();
    typed.truncate(std::max(room, 0));
    if (typed.isEmpty()) {
        // All of the typed text was cut away, but the removed selection is still an edit to
        // report.
        if (hadSelection)
            textEdited();
        return;
    }
    editText.insert(cursorPos, typed);
    cursorPos += typed.size();
    textEdited();
}

int GLineEdit::indexAtX(int x) const
{
    // Without a cell width no position can be derived, so the cursor stays where it is.
    if (textWidth <= 0)
        return cursorPos;
    const float cells = float(x - textLeft()) / float(textWidth);
    const QByteArray shown = bytes.mid(offset);
    const int at = font.indexAt(shown, cells);
    // The font's -1 maps to the first shown character, and any other negative result to the end of
    // the text.
    if (at == -1)
        return offset;
    if (at < 0)
        return editText.size();
    return std::min(offset + at, editText.size());
}

void GLineEdit::mousePressEvent(GMouseEvent *event)
{
    blinkStart = Clock::now();
    moveCursor(indexAtX(event->x()), false);
    dragAnchor = cursorPos;
}

void GLineEdit::mouseMoveEvent(GMouseEvent *event)
{
    // Only a drag that began with a press in this widget extends the selection.
    if (!(event->buttons() & Qt::LeftButton) || !isMouseGrabber())
        return;
    const int pos = indexAtX(event->x());
    // The anchor is dragAnchor, not the old selection start, so the selection runs from the press
    // point to the pointer.
    cursorPos = pos;
    selStart = dragAnchor;
    selEnd = pos;
    if (selStart == selEnd)
        clearSelection();
    keepCursorVisible();
}

void GLineEdit::focusInEvent(QFocusEvent *)
{
    blinkStart = Clock::now();
}

void GLineEdit::resizeEvent(QResizeEvent *)
{
    keepCursorVisible();
}

void GLineEdit::paintEvent(QPaintEvent *event)
{
    GFrame::paintEvent(event);
    GPainter p;
    p.setBlendMode(2);
    const int tw = textWidth;
    const int x0 = textLeft();
    const int y0 = (height() - textHeight) / 2;
    const float room = visibleCells();

    // The characters that fit from the scroll offset on.
    int end = offset;
    // The count grows while the text from offset still fits the room, so end stops at the first
    // character not shown.
    while (end < bytes.size() && widthOf(offset, end + 1) <= room)
        ++end;

    if (hasSelection()) {
        const int a = std::max(selectionStart(), offset);
        const int b = std::min(selectionEnd(), end);
        if (b > a) {
            const int left = x0 + int(widthOf(offset, a) * float(tw));
            const int right = x0 + int(widthOf(offset, b) * float(tw));
            p.setColor(selectionColor);
            p.fillRect(left, y0, right - left, textHeight);
        }
    }
    if (end > offset) {
        p.setColor(textColor);
        p.drawString(x0, y0, bytes.constData() + offset, end - offset);
    }
    if (hasFocus()) {
        const qint64 t = (Clock::now() - blinkStart) % 1600;
        // b runs from 800 down to 0 and back over the 1.6 s cycle; multiplied by 0.00125 it scales
        // the colour between full and black, with alpha untouched. At t = 400 the cursor shows at
        // half brightness.
        const float b = float(t > 800 ? t - 800 : 800 - t);
        // The cursor sits half a spacing after the character before it, inside the room
        // keepCursorVisible() kept free.
        const int x = x0 + int((widthOf(offset, cursorPos) + font.spacing() * 0.5f) * float(tw));
        p.setColor(cursorColor.r * b * 0.00125f, cursorColor.g * b * 0.00125f,
                   cursorColor.b * b * 0.00125f, cursorColor.a);
        p.fillRect(x - 5, y0 + 15, 10, textHeight - 30);
    }
}
