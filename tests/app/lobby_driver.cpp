// One player of a two-player network survival, played by the game itself
// (the application as the executable makes it) with synthetic input through
// its own input router: the host starts the game from the main menu, the
// other player joins through "connect"; each takes a seat, a person and a
// colour, declares itself ready, waits out the countdown, presses "play" on
// the loading page and plays. At frame 200 it notes the world digest; once
// it and every other player have played 300 frames it leaves (the host only
// after the others have written their results) and writes "result.txt": the
// digest, the recording's seed and players (name, person, colour), the
// person and colour of the soldier the player leads, and the lobby's chat.
//
// With "quest" as the second argument the host starts a two-player quest
// instead: at frame 100 the host pauses, both players take the suicide
// button, the defeat box and the statistics follow, both ask for the
// mission again with "replay", and the second game is played to frame 300
// (its digest at frame 200).
//
// Options after the role: "players=N" (the host's game for N, default 2),
// "seat=K" and "name=X" (the seat taken and the player's name; each seat
// has its own person and colour, the fourth's mixed in the colour dialog),
// "others=A,B" (the folders of the other players beside this one's: a player
// leaves once every player has played its frames, the host once the others
// have written their results; default "join" for the host, "host" for the
// others), and
// "control": once playing, the driver does what the lines appended to
// "control.txt" ask ("console <command> [argument]", "key <character>",
// "click suicide|ready|send|wait|box|menu|replay|continue", "chat <text>",
// "replay <file>" (played at once),
// "finish", "exit") and writes "state.txt" every poll: its page, the game's
// state, the shown boxes and the waiting window.
//
// peltorin-lobby-driver host|join [quest] [players=N] [seat=K] [name=X] [others=A,B] [control]

#include "app/app.h"
#include "engine/glwindow.h"
#include "engine/widgets/button.h"
#include "engine/widgets/colordialog.h"
#include "engine/widgets/combobox.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/page.h"
#include "engine/widgets/slider.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/replayfile.h"
#include "missions/mission.h"
#include "windows/connectwindow.h"
#include "windows/loadingwindow.h"
#include "windows/mainwindow.h"
#include "windows/multiwindow.h"
#include "windows/questwindows.h"
#include "windows/statswindow.h"
#include "windows/gamewindows.h"
#include "windows/lobbywindows.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/label.h"
#include "world/digest.h"
#include "world/trooper.h"

#include "engine/console.h"
#include "windows/clientswindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <vector>

namespace {

constexpr int DigestFrame = 200;
constexpr int LeaveFrame = 300;

struct Step {
    const char *name;
    std::function<bool()> ready; // the step may run
    std::function<void()> action;
};

GLWindow *window()
{
    return gApp ? gApp->glWindow : nullptr;
}

void moveTo(const QPoint &units)
{
    GLWindow *w = window();
    w->input.mouseMove(QPoint(units.x() * w->width() / 4000, units.y() * w->height() / 3000));
}

void click(const GWidget *widget)
{
    moveTo(widget->globalRect().center());
    window()->input.mousePress(Qt::LeftButton);
    window()->input.mouseRelease(Qt::LeftButton);
}

void type(int storedKey, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, storedKey, Qt::NoModifier, text);
    window()->input.key(&press);
    QKeyEvent release(QEvent::KeyRelease, storedKey, Qt::NoModifier, text);
    window()->input.key(&release);
}

void typeText(const QString &text)
{
    for (QChar c : text)
        type(c.toUpper().unicode(), QString(c));
}

// Replaces a focused line's text by typing.
void retype(GLineEdit *edit, const QString &text)
{
    click(edit);
    for (int i = 0; i < 40; ++i)
        type(GKey::Backspace);
    for (int i = 0; i < 40; ++i)
        type(GKey::Delete);
    typeText(text);
}

// Opens a combo box and clicks its entry.
void choose(GComboBox *box, int index)
{
    click(box);
    GComboPopup *popup = box->popup();
    GComboBoxItem *item = box->item(index);
    if (!popup || !item)
        return;
    const int top = popup->itemTop(item) - popup->contentsY();
    moveTo(popup->viewport()->mapToGlobal(QPoint(popup->viewport()->width() / 2, top + item->height() / 2)));
    window()->input.mousePress(Qt::LeftButton);
    window()->input.mouseRelease(Qt::LeftButton);
}

template <typename T> T *pageAs(int number)
{
    return qobject_cast<T *>(page(number));
}

// What the player of each seat chooses: a person of the box and a colour,
// the preset of the colour box's entry or, for the fourth seat, a colour
// mixed in the colour dialog (yellow: its blue taken out).
struct Choice {
    int person;
    int colourEntry; // 0: mixed in the dialog
    GColor colour;
};

Choice choiceOf(int seat)
{
    switch (seat) {
    case 1:
        return {2, 1, MultiWindow::Presets[0]};
    case 2:
        return {3, 2, MultiWindow::Presets[1]};
    case 3:
        return {1, 3, MultiWindow::Presets[2]};
    default:
        return {0, 0, GColor(1.0f, 1.0f, 0.0f, 1.0f)};
    }
}

QString colourText(const GColor &c)
{
    return QStringLiteral("%1,%2,%3").arg(double(c.r)).arg(double(c.g)).arg(double(c.b));
}

// Drags a slider's bar to its left end, as a player takes a colour's part
// out in the colour dialog.
void dragToLeft(GSlider *slider)
{
    const QRect r = slider->globalRect();
    moveTo(r.center());
    window()->input.mousePress(Qt::LeftButton);
    moveTo(QPoint(r.left() + 5, r.center().y()));
    window()->input.mouseRelease(Qt::LeftButton);
}

GColorDialog *shownColourDialog()
{
    for (GWidget *w : gApp->windows)
        if (auto *d = qobject_cast<GColorDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

const PlayerEntry *own()
{
    return g_client ? g_players.entry(g_client->ownSlot) : nullptr;
}

struct Options {
    bool host = false;
    bool quest = false;
    bool control = false;
    int players = 2;
    int seat = 0;
    QString name;
    // The folders of the other players, beside this one's.
    QStringList others;
};

class Driver : public QObject {
public:
    explicit Driver(const Options &o) : m_host(o.host), m_quest(o.quest), m_control(o.control)
    {
        const int seat = o.seat > 0 ? o.seat : m_host ? 1 : 2;
        const QString name = !o.name.isEmpty() ? o.name : m_host ? QStringLiteral("Ann") : QStringLiteral("Bo");
        const int players = o.players;
        const bool quest = o.quest;
        const auto onMenu = [] { return currentPage() && currentPage() == page(MainPage); };
        if (m_host) {
            m_steps.push_back({"main menu", onMenu, [quest] { click(pageAs<MainWindow>(MainPage)->buttons[quest ? 0 : 1]); }});
            m_steps.push_back({"a game for two",
                               [] { return pageAs<MainWindow>(MainPage)->newQuest && pageAs<MainWindow>(MainPage)->newQuest->isVisible(); },
                               [name, players] {
                                   NewQuestWindow *q = pageAs<MainWindow>(MainPage)->newQuest;
                                   retype(q->nameEdit, name);
                                   for (int i = 0; i < 20 && q->players != players; ++i)
                                       click(q->playersButton);
                                   click(q->okButton);
                               }});
        } else {
            m_steps.push_back({"main menu", onMenu, [] { click(pageAs<MainWindow>(MainPage)->buttons[3]); }});
            m_steps.push_back({"connect", [] { return findConnect() != nullptr; }, [name] {
                                   ConnectWindow *c = findConnect();
                                   retype(c->nameEdit(), name);
                                   retype(c->hostEdit(), QStringLiteral("127.0.0.1"));
                                   click(c->connectButton());
                               }});
        }
        m_steps.push_back({"lobby",
                           [this] {
                               if (currentPage() == page(MultiPage) && own())
                                   return true;
                               retryConnect();
                               return false;
                           },
                           [seat] { click(pageAs<MultiWindow>(MultiPage)->seatButtons().at(seat - 1)); }});
        const Choice choice = choiceOf(seat);
        m_steps.push_back({"seat", [seat] { return own() && own()->setupKey == uint32_t(seat); }, [choice] {
                               MultiWindow *lobby = pageAs<MultiWindow>(MultiPage);
                               choose(lobby->personBox(), choice.person);
                           }});
        m_steps.push_back({"person",
                           [seat, choice] {
                               return g_gameSetup.player(seat) && g_gameSetup.player(seat)->person == choice.person;
                           },
                           [choice] {
                               MultiWindow *lobby = pageAs<MultiWindow>(MultiPage);
                               if (choice.colourEntry != 0)
                                   choose(lobby->colorBox(), choice.colourEntry);
                               else
                                   click(lobby->customColorButton());
                           }});
        if (choice.colourEntry == 0)
            m_steps.push_back({"colour dialog", [] { return shownColourDialog() != nullptr; }, [] {
                                   GColorDialog *d = shownColourDialog();
                                   dragToLeft(d->slider(2));
                                   click(d->okButton());
                               }});
        m_steps.push_back({"colour",
                           [seat, choice] {
                               const SetupPlayer *p = g_gameSetup.player(seat);
                               return p && p->colour == choice.colour;
                           },
                           [] { click(pageAs<MultiWindow>(MultiPage)->readyButton()); }});
        m_steps.push_back({"ready", [] { return own() && own()->ready; }, [] {}});
        m_steps.push_back({"loading page",
                           [] {
                               LoadingWindow *l = pageAs<LoadingWindow>(LoadingPage);
                               return l && currentPage() == l && l->playButton->isEnabled()
                                   && l->menuButton->isVisible();
                           },
                           [] { click(pageAs<LoadingWindow>(LoadingPage)->playButton); }});
        m_steps.push_back({"playing", [] { return currentPage() == page(GamePage) && g_client->running; }, [this] {
                               m_chat = pageAs<MultiWindow>(MultiPage)->chatLines();
                               // The soldier this player leads, as the world made him.
                               if (const Trooper *t = own() ? trooperById(int32_t(own()->unit)) : nullptr)
                                   m_own = QStringLiteral("%1 %2").arg(t->person).arg(colourText(t->color));
                           }});
        if (m_control)
            return;
        if (m_quest)
            addDefeatAndReplay();
        // Whoever leaves ends the game for the others, who may not have
        // played the frames it has yet: each notes that it has played them
        // ("frames.txt"), the others leave once every player has, and the
        // host stays until the others have written their results.
        m_steps.push_back({"frames", [] { return g_client->frameCount >= LeaveFrame; }, [] {
                               QFile marker(QStringLiteral("frames.txt"));
                               if (marker.open(QIODevice::WriteOnly))
                                   marker.write("played\n");
                           }});
        const auto allHave = [others = o.others](const char *file) {
            return [others, file] {
                for (const QString &other : others)
                    if (!QFile::exists(QStringLiteral("../%1/%2").arg(other, QLatin1String(file))))
                        return false;
                return true;
            };
        };
        if (m_host)
            m_steps.push_back({"the others' results", allHave("result.txt"),
                               [this] { finish(); }});
        else
            m_steps.push_back({"the others' frames", allHave("frames.txt"), [this] { finish(); }});
    }

    // Both soldiers dead by their own hands, the defeat, and the mission
    // asked for again from the statistics page.
    void addDefeatAndReplay()
    {
        m_steps.push_back({"frame 100", [] { return g_client->frameCount >= 100; }, [this] {
                               m_gameName = g_gameName;
                               if (m_host)
                                   type(' ');
                           }});
        m_steps.push_back({"paused",
                           [] {
                               GameWindows *w = gApp ? static_cast<App *>(gApp)->lobbyWindows->gameWindows() : nullptr;
                               return g_client->paused && w && w->suicideButton()->isVisible() && g_client->pauseSlide >= 200;
                           },
                           [] { click(static_cast<App *>(gApp)->lobbyWindows->gameWindows()->suicideButton()); }});
        m_steps.push_back({"defeat box", [] { return g_client->endRequest == Client::EndLost && shownBox(); }, [this] {
                               m_result = shownBox()->textLabel()->text();
                               type(GKey::Return);
                           }});
        m_steps.push_back({"statistics",
                           [] {
                               auto *stats = pageAs<StatsWindow>(StatsPage);
                               return stats && currentPage() == stats;
                           },
                           [this] {
                               auto *stats = pageAs<StatsWindow>(StatsPage);
                               m_replayEnabled = stats->replayButton()->isEnabled();
                               m_continueEnabled = stats->continueButton()->isEnabled();
                               click(stats->replayButton());
                           }});
        m_steps.push_back({"loading again",
                           [] {
                               LoadingWindow *l = pageAs<LoadingWindow>(LoadingPage);
                               return l && currentPage() == l && l->playButton->isEnabled() && l->menuButton->isVisible();
                           },
                           [] { click(pageAs<LoadingWindow>(LoadingPage)->playButton); }});
        m_steps.push_back({"playing again", [] { return currentPage() == page(GamePage) && g_client->running; }, [this] {
                               m_restartedName = g_gameName;
                           }});
    }

    static GMessageBox *shownBox()
    {
        for (GWidget *w : gApp->windows)
            if (auto *box = qobject_cast<GMessageBox *>(w); box && box->isVisible())
                return box;
        return nullptr;
    }

    void start()
    {
        m_clock.start();
        m_stepClock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(20);
    }

    void installDigest()
    {
        // The digest of one frame, taken inside the tick on every peer.
        auto previous = g_client->hooks.missionStep;
        g_client->hooks.missionStep = [this, previous] {
            const bool going = previous ? previous() : missionStep();
            if (g_client->frameCount == DigestFrame)
                m_digest = worldDigest();
            if (m_control && g_client->frameCount % 100 == 0) {
                m_lastDigest = worldDigest();
                m_lastDigestFrame = g_client->frameCount;
            }
            return going;
        };
    }

private:
    static ConnectWindow *findConnect()
    {
        for (GWidget *w : gApp->windows)
            if (auto *c = qobject_cast<ConnectWindow *>(w))
                if (c->isVisible())
                    return c;
        return nullptr;
    }

    // The host's server may not listen yet: "game not found" tries again.
    void retryConnect()
    {
        ConnectWindow *c = findConnect();
        if (!m_host && c && c->statusText() == QLatin1String("game not found") && m_stepClock.elapsed() > 500) {
            m_stepClock.restart();
            click(c->connectButton());
        }
    }

    void poll()
    {
        if (!m_digestInstalled && g_client) {
            installDigest();
            m_digestInstalled = true;
        }
        if (m_control) {
            if (m_next >= m_steps.size())
                runControl();
            writeState();
        }
        if (m_next >= m_steps.size())
            return;
        const Step &s = m_steps[m_next];
        if (s.ready()) {
            m_log << QStringLiteral("%1 at %2 ms").arg(QLatin1String(s.name)).arg(m_clock.elapsed());
            ++m_next;
            m_stepClock.restart();
            s.action();
            return;
        }
        if (m_clock.elapsed() > 90000)
            fail(s.name);
    }

    // The lines appended to "control.txt" since the last poll.
    void runControl()
    {
        QFile in(QStringLiteral("control.txt"));
        if (!in.open(QIODevice::ReadOnly))
            return;
        const QByteArray all = in.readAll();
        if (all.size() <= m_controlRead)
            return;
        const int end = all.lastIndexOf('\n') + 1;
        if (end <= m_controlRead)
            return;
        const QList<QByteArray> lines = all.mid(m_controlRead, end - m_controlRead).split('\n');
        m_controlRead = end;
        for (const QByteArray &raw : lines) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (!line.isEmpty())
                control(line);
        }
    }

    void control(const QString &line)
    {
        m_log << QStringLiteral("control %1 at %2 ms").arg(line).arg(m_clock.elapsed());
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        GameWindows *w = static_cast<App *>(gApp)->lobbyWindows->gameWindows();
        if (word == QLatin1String("console")) {
            console->execute(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1));
        } else if (word == QLatin1String("key")) {
            type(rest.at(0).toUpper().unicode(), rest.left(1));
        } else if (word == QLatin1String("chat")) {
            retype(w->chatLine(), rest);
            type(GKey::Return);
        } else if (word == QLatin1String("click")) {
            if (rest == QLatin1String("suicide"))
                click(w->suicideButton());
            else if (rest == QLatin1String("ready"))
                click(w->clientsWindow()->readyButton());
            else if (rest == QLatin1String("send"))
                click(w->sendButton());
            else if (rest == QLatin1String("wait") && w->waitWindow())
                click(w->waitWindow()->disconnectButton());
            else if (rest == QLatin1String("box") && shownBox())
                type(GKey::Return);
            else if (auto *stats = pageAs<StatsWindow>(StatsPage)) {
                if (rest == QLatin1String("menu"))
                    click(stats->menuButton());
                else if (rest == QLatin1String("replay"))
                    click(stats->replayButton());
                else if (rest == QLatin1String("continue"))
                    click(stats->continueButton());
            }
        } else if (word == QLatin1String("replay")) {
            // Played at once, without drawing: the state shows where it ended.
            g_client->playReplay(rest, true, false, false);
        } else if (word == QLatin1String("finish")) {
            finish();
        } else if (word == QLatin1String("exit")) {
            QCoreApplication::exit(0);
        }
    }

    void writeState()
    {
        QStringList lines;
        lines << QStringLiteral("step=%1").arg(m_next < m_steps.size() ? QLatin1String(m_steps[m_next].name) : QLatin1String("control"));
        int shown = -1;
        for (int n = 0; n < PageCount; ++n)
            if (page(n) && page(n) == currentPage())
                shown = n;
        lines << QStringLiteral("page=%1").arg(shown);
        lines << QStringLiteral("mode=%1").arg(g_client->mode);
        lines << QStringLiteral("running=%1").arg(int(g_client->running));
        lines << QStringLiteral("paused=%1").arg(int(g_client->paused));
        lines << QStringLiteral("frame=%1").arg(g_client->frameCount);
        lines << QStringLiteral("end=%1").arg(g_client->endRequest);
        lines << QStringLiteral("players=%1").arg(g_players.count());
        for (GWidget *wd : gApp->windows)
            if (auto *box = qobject_cast<GMessageBox *>(wd); box && box->isVisible())
                lines << QStringLiteral("box=") + box->textLabel()->text();
        GameWindows *w = static_cast<App *>(gApp)->lobbyWindows->gameWindows();
        if (w->waitWindow() && w->waitWindow()->isVisible())
            lines << QStringLiteral("wait=") + w->waitWindow()->label()->text();
        lines << QStringLiteral("digestframe=%1").arg(m_lastDigestFrame);
        lines << QStringLiteral("digest=%1").arg(m_lastDigest, 16, 16, QLatin1Char('0'));
        QFile out(QStringLiteral("state.tmp"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
            out.close();
            QFile::remove(QStringLiteral("state.txt"));
            QFile::rename(QStringLiteral("state.tmp"), QStringLiteral("state.txt"));
        }
    }

    void fail(const char *step)
    {
        m_log << QStringLiteral("failed waiting for %1").arg(QLatin1String(step));
        write(QStringList());
        QCoreApplication::exit(3);
        m_next = m_steps.size();
    }

    void finish()
    {
        g_client->stopNetwork(); // closes the recording
        QStringList lines;
        lines << QStringLiteral("digest=%1").arg(m_digest, 16, 16, QLatin1Char('0'));
        ReplayReader reader;
        const int error = reader.open(lastReplayPath());
        lines << QStringLiteral("replay=%1").arg(error);
        lines << QStringLiteral("seed=%1").arg(reader.header().randomState);
        for (const auto &p : reader.header().setup.players)
            lines << QStringLiteral("player=%1 %2 %3 %4")
                         .arg(p.first)
                         .arg(p.second.name)
                         .arg(p.second.person)
                         .arg(colourText(p.second.colour));
        lines << QStringLiteral("own=") + m_own;
        for (const QString &c : m_chat)
            lines << QStringLiteral("chat=") + c;
        if (m_quest) {
            lines << QStringLiteral("game=") + m_gameName;
            lines << QStringLiteral("end=") + m_result;
            lines << QStringLiteral("replayEnabled=%1").arg(int(m_replayEnabled));
            lines << QStringLiteral("continueEnabled=%1").arg(int(m_continueEnabled));
            lines << QStringLiteral("again=") + m_restartedName;
        }
        write(lines);
        QCoreApplication::exit(0);
    }

    void write(const QStringList &lines)
    {
        QFile out(QStringLiteral("result.txt"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write((lines + m_log).join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    const bool m_host;
    const bool m_quest;
    const bool m_control;
    int m_controlRead = 0;
    uint64_t m_lastDigest = 0;
    int m_lastDigestFrame = 0;
    QString m_gameName, m_restartedName, m_result;
    bool m_replayEnabled = false, m_continueEnabled = false;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_stepClock;
    QStringList m_chat;
    QString m_own;
    QStringList m_log;
    uint64_t m_digest = 0;
    bool m_digestInstalled = false;
};

} // namespace

int main(int argc, char **argv)
{
    Options o;
    o.host = argc > 1 && QByteArray(argv[1]) == "host";
    for (int i = 2; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "quest")
            o.quest = true;
        else if (a == "control")
            o.control = true;
        else if (a.startsWith("players="))
            o.players = a.mid(8).toInt();
        else if (a.startsWith("seat="))
            o.seat = a.mid(5).toInt();
        else if (a.startsWith("name="))
            o.name = QString::fromUtf8(a.mid(5));
        else if (a.startsWith("others="))
            o.others = QString::fromUtf8(a.mid(7)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    if (o.others.isEmpty())
        o.others << (o.host ? QStringLiteral("join") : QStringLiteral("host"));
    QFile::remove(QStringLiteral("frames.txt"));
    App app(argc, argv);
    Driver driver(o);
    QTimer::singleShot(0, &driver, [&driver] { driver.start(); });
    return app.run();
}
