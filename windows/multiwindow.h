#pragma once
// The lobby of a network game (page 3): the seats of the set-up with the
// clients that hold them and their ready state, the connected clients, the
// chat, the mission and difficulty, the ready button and, while the set-up
// is open, the shared-experience option and the person and colour choice.
// Everything here only reads what the network side keeps (g_players,
// g_gameSetup) and sends the player's choices through ClientNet.

#include "engine/color.h"
#include "engine/widgets/button.h"
#include "engine/widgets/combobox.h"
#include "engine/widgets/page.h"
#include "engine/widgets/scrollview.h"
#include "windows/chatlistbox.h"

#include <QList>
#include <QString>

class GLabel;
class GLineEdit;
class GListBox;
class WidgetScrollView;

// A seat of the set-up (players numbered from 1): the person logo, the
// player's name in the player's colour and, when a client holds the seat,
// the client's name and its ready box.
class PlayerSlotButton : public GButton {
    Q_OBJECT
public:
    PlayerSlotButton(int seat, GWidget *parent);
    int seat() const { return m_seat; }
    void paintEvent(QPaintEvent *event) override;

    // The columns of the row: the trooper's name ends before the player's
    // name begins.
    static constexpr int TrooperNameEnd = 679;
    static constexpr int PlayerNameStart = 720;

private:
    int m_seat;
};

// A colour of the colour box: a filled rectangle of its colour, framed in
// white while it is the box's current entry. The first entry shows the
// player's own colour.
class ColorComboItem : public GComboBoxItem {
public:
    ColorComboItem(GComboBox *box, const GColor &colour, int index);
    void paint(GPainter &painter, int viewportWidth) override;
    GColor colour;

private:
    GComboBox *m_box;
};

// The names of the connected clients, one per 120 units.
class ClientRowsView : public GScrollView {
    Q_OBJECT
public:
    explicit ClientRowsView(GWidget *parent);
    void drawContents() override;
};

class MultiWindow : public PageWidget {
    Q_OBJECT
public:
    static constexpr int SeatRowHeight = 220;

    MultiWindow();
    ~MultiWindow() override;

    void pageShown() override;
    void paintEvent(QPaintEvent *event) override;

    // The widgets, as the tests drive them.
    GButton *readyButton() const { return m_ready; }
    GButton *sharedExpButton() const { return m_sharedExp; }
    GButton *sendButton() const { return m_send; }
    GButton *cancelButton() const { return m_cancel; }
    GButton *customColorButton() const { return m_customColor; }
    GComboBox *personBox() const { return m_person; }
    GComboBox *colorBox() const { return m_color; }
    GLineEdit *chatLine() const { return m_chatLine; }
    GListBox *chatList() const { return m_chat; }
    GLabel *episodeLabel() const { return m_episode; }
    GLabel *missionLabel() const { return m_mission; }
    GLabel *difficultyLabel() const { return m_difficulty; }
    GLabel *personCaption() const { return m_personCaption; }
    GLabel *colorCaption() const { return m_colorCaption; }
    const QList<PlayerSlotButton *> &seatButtons() const { return m_seats; }
    WidgetScrollView *seatView() const { return m_seatView; }
    ClientRowsView *clientView() const { return m_clients; }
    // The chat lines as shown ("sender : text").
    QStringList chatLines() const;

    // The preset colours of the colour box after the player's own.
    static const GColor Presets[3];

public slots:
    void sharedExpChanged();
    void clientChanged(int id);
    void lostClient(int id);
    void playerSlot();
    void sendMessage();
    void clientMessage(int id, const QString &text);
    void serverMessage(const QString &text);
    void sharedExpSlot();
    void personSlot(int index);
    void colorSlot(GComboBoxItem *item);
    void customColorSlot();
    void customColorRetSlot(const GColor &colour);
    void ready();
    void cancel();

private:
    void refreshClients();
    void addChatLine(const QString &sender, const QString &text);
    void rebuildPersons();

    GLabel *m_title;
    WidgetScrollView *m_seatView;
    ClientRowsView *m_clients;
    ChatListBox *m_chat;
    GLineEdit *m_chatLine;
    GButton *m_send;
    GLabel *m_episode;
    GLabel *m_mission;
    GLabel *m_difficulty;
    GButton *m_ready;
    GLabel *m_sharedExpCaption;
    GButton *m_sharedExp;
    GLabel *m_personCaption;
    GComboBox *m_person;
    GLabel *m_colorCaption;
    GComboBox *m_color;
    ColorComboItem *m_ownColour = nullptr;
    GButton *m_customColor;
    GButton *m_cancel;
    QList<PlayerSlotButton *> m_seats;
};
