#pragma once
// The chat lines of the multiplayer lobby: "sender : text" in white, a
// message wider than the list going on in further lines, the list following
// new lines while it is scrolled to its end.

#include "engine/color.h"
#include "engine/widgets/listbox.h"

#include <QList>

class ChatListBoxItem : public GListBoxItem {
public:
    ChatListBoxItem(GListBox *box, const QString &sender, const QString &text, const GColor &colour);

    QString sender() const { return m_sender; }
    QString message() const { return m_message; }
    GColor colour() const { return m_colour; }

    void paint(GPainter &painter, int viewportWidth) override;
    // The message as it is shown, one entry a line.
    const QList<QByteArray> &lines() const { return m_lines; }

private:
    QList<QByteArray> m_lines;
    QString m_sender;
    QString m_message;
    GColor m_colour;
};

class ChatListBox : public GListBox {
    Q_OBJECT
public:
    explicit ChatListBox(GWidget *parent = nullptr, int flags = 0);

    // Appends a line; when the view showed the last line, it scrolls to the new one.
    void addMessage(const QString &sender, const QString &text, const GColor &colour);
};
