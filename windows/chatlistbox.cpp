#include "windows/chatlistbox.h"

#include "engine/painter.h"

ChatListBoxItem::ChatListBoxItem(GListBox *box, const QString &sender, const QString &text, const GColor &colour)
    : GListBoxItem(box, sender + QStringLiteral(" : ") + text), m_sender(sender), m_message(text), m_colour(colour)
{
}

void ChatListBoxItem::paint(GPainter &painter, int)
{
    const QByteArray bytes = textBytes();
    if (bytes.isEmpty())
        return;
    painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    painter.drawString(20, height() - (listBox() ? listBox()->textHeight : 80), bytes);
}

ChatListBox::ChatListBox(GWidget *parent, int flags) : GListBox(parent, flags) {}

void ChatListBox::addMessage(const QString &sender, const QString &text, const GColor &colour)
{
    const bool atEnd = contentsY() + visibleHeight() >= contentsHeight();
    auto *item = new ChatListBoxItem(this, sender, text, colour);
    if (atEnd)
        ensureItemVisible(item);
}
