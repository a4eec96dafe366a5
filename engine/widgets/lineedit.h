#pragma once
// GLineEdit: one line of text entry with a selection, a horizontal scroll
// that keeps the cursor in view and a blinking cursor.

#include "engine/widgets/frame.h"

#include <QByteArray>
#include <QString>

class GLineEdit : public GFrame {
    Q_OBJECT
public:
    static constexpr int DefaultMaxLength = 256;

    explicit GLineEdit(GWidget *parent = nullptr, int flags = 0);

    // Replaces the text (cut to the maximum length), cursor at its end.
    void setText(const QString &text);
    QString text() const { return editText; }
    // Also cuts the text; below 0 counts as 0.
    void setMaxLength(int n);
    int maxLength() const { return maxLen; }

    int cursorPosition() const { return cursorPos; }
    void setCursorPosition(int pos);
    // -1, -1 when nothing is selected; otherwise start <= end.
    int selectionStart() const;
    int selectionEnd() const;
    bool hasSelection() const { return selStart >= 0 && selEnd >= 0 && selStart != selEnd; }
    QString selectedText() const;
    void selectAll();
    // The clipboard's text at the cursor (Ctrl+V, Shift+Insert), as one line.
    void paste();
    // The first character shown (the horizontal scroll).
    int scrollOffset() const { return offset; }

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(GMouseEvent *event) override;
    void mouseMoveEvent(GMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    GColor textColor{1.0f, 1.0f, 1.0f, 1.0f};
    GColor selectionColor{0.6f, 0.1f, 0.1f, 0.8f};
    // The cursor is red, pulsing from bright to dark and back every 1.6 s.
    GColor cursorColor{1.0f, 0.0f, 0.0f, 1.0f};

signals:
    void textChanged(const QString &text);
    void returnPressed();

private:
    // Cell units of the characters [from, to).
    float widthOf(int from, int to) const;
    // Text cells that fit between the frame's sides.
    float visibleCells() const;
    int textLeft() const { return frameOn ? border / 2 : 0; }
    int indexAtX(int x) const;
    void moveCursor(int pos, bool select);
    void clearSelection() { selStart = selEnd = -1; }
    void removeSelection();
    void textEdited();
    void keepCursorVisible();
    // Replaces the selection, or inserts at the cursor, within maxLength.
    void insertText(QString text);

    QString editText;
    QByteArray bytes; // the text in the font's code page, kept in step
    int maxLen = DefaultMaxLength;
    int cursorPos = 0;
    int selStart = -1; // the anchor
    int selEnd = -1;   // follows the cursor
    int offset = 0;
    int dragAnchor = 0;
    qint64 blinkStart = 0;
};
