#pragma once
// The in-game list of the connected players: each client's person logo in
// its player's colour, its name, its latency (with more than one player)
// and its ready box. Its "ready" button continues a paused game.

#include "engine/widget.h"

class GButton;

class ClientsWindow : public GWidget {
    Q_OBJECT
public:
    ClientsWindow();
    ~ClientsWindow() override;

    GButton *readyButton() const { return m_ready; }
    void paintEvent(QPaintEvent *event) override;

private:
    GButton *m_ready;
};

// The one list, set by its constructor.
extern ClientsWindow *g_clientsWindow;
