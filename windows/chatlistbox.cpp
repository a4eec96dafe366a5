#include "windows/chatlistbox.h"

#include "engine/painter.h"
#include "engine/widgets/textview.h"

#include <algorithm>

namespace {

// Room at the left and at the right of a line.
constexpr int Indent = 20;

} // namespace

ChatListBoxItem::ChatListBoxItem(GListBox *box, const QString &sender, const QString &text, const GColor &colour)
    : GListBoxItem(box, sender + QStringLiteral(" : ") + text), m_sender(sender), m_message(text), m_colour(colour)
{
    if (!box)
        return;
    // A line wider than the list goes on in further lines, broken after a
    // blank where it can be: every word of a long message stays readable.
    // The lines are painted in the viewport's font and text size.
    const GWidget *port = box->viewport();
    const float room = float(std::max(box->visibleWidth() - 2 * Indent, 1)) / float(std::max(1, port->textWidth));
    m_lines = wrapLines(textBytes(), port->font, room);
    if (m_lines.size() > 1)
        setHeight(box->textHeight * m_lines.size());
}

void ChatListBoxItem::paint(GPainter &painter, int)
{
    const QByteArray bytes = textBytes();
    if (bytes.isEmpty())
        return;
    painter.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    const int lineHeight = listBox() ? listBox()->textHeight : 80;
    if (m_lines.isEmpty()) {
        painter.drawString(Indent, height() - lineHeight, bytes);
        return;
    }
    for (int i = 0; i < m_lines.size(); ++i)
        painter.drawString(Indent, i * lineHeight, m_lines.at(i));
}

ChatListBox::ChatListBox(GWidget *parent, int flags) : GListBox(parent, flags) {}

void ChatListBox::addMessage(const QString &sender, const QString &text, const GColor &colour)
{
    const bool atEnd = contentsY() + visibleHeight() >= contentsHeight();
    auto *item = new ChatListBoxItem(this, sender, text, colour);
    if (atEnd)
        ensureItemVisible(item);
}
