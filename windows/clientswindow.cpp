/*
 * Paints the player list over a half-transparent black backing, one 120-unit row for each occupied
 * player slot, and creates the "ready" button whose clicks other code connects to. The constructor
 * registers the window in g_clientsWindow, and the destructor clears that pointer only if it still
 * names this window.
 */
#include "windows/clientswindow.h"

#include "engine/painter.h"
#include "engine/widgets/button.h"
#include "game/clientstate.h"
#include "windows/playerpaint.h"

// Stays null until a ClientsWindow is built, and again after that window is destroyed.
ClientsWindow *g_clientsWindow = nullptr;

ClientsWindow::ClientsWindow() : GWidget(nullptr)
{
    resize(1000, 860);
    textWidth = 80;
    textHeight = 70;
    m_ready = new GButton(tr("ready"), this);
    m_ready->setGeometry(200, 600, 600, 160);
    g_clientsWindow = this;
}

ClientsWindow::~ClientsWindow()
{
    if (g_clientsWindow == this)
        g_clientsWindow = nullptr;
}

void ClientsWindow::paintEvent(QPaintEvent *)
{
    GPainter p;
    p.setBlendMode(2);
    p.setColor(0.0f, 0.0f, 0.0f, 0.5f);
    p.fillRect(0, 0, width(), height());
    const bool several = g_players.count() > 1;
    const int w = width();
    int centre = 175;
    // Slot 0 is skipped, and an empty slot leaves no gap: rows follow slot order, the first one
    // centred at 175 and each next one 120 lower.
    for (uint32_t s = 1; s < uint32_t(PlayerTable::Size); ++s) {
        const PlayerEntry *e = g_players.entry(s);
        if (!e)
            continue;
        const QRect row(0, centre - 60, w, 120);
        drawPersonLogo(p, 100, centre - 50, 100, personOf(e), colourOf(e));
        p.setColor(1.0f, 1.0f, 1.0f, 1.0f);
        // The name stops short of the latency written after it (or of the
        // ready mark): the two share the row's right part.
        const QString latency = QString::number(e->latency);
        const int latencyWidth = int(p.font().width(latency) * float(p.fontSize().width()));
        // In the 1000-wide window, a single player's name may reach 780. With several players it
        // ends 40 units before the latency's own width, at 620 minus that width.
        const int nameRight = several ? w - 340 - latencyWidth - 40 : w - 220;
        p.drawClippedText(QRect(QPoint(240, row.top()), QPoint(nameRight, row.bottom())), nameOf(e),
                          Qt::AlignLeft | Qt::AlignVCenter);
        if (several)
            p.drawText(QRect(QPoint(w - 539, row.top()), QPoint(w - 340, row.bottom())), latency,
                       Qt::AlignRight | Qt::AlignVCenter);
        // The ready mark is drawn for every player, whether or not the latency is shown.
        drawReadyMark(p, w - 199, centre - 50, e->ready != 0);
        centre += 120;
    }
}
