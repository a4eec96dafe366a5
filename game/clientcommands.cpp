// The controller's console commands: the player's name and colour, chat, the
// view and mouse settings, the music and effects volumes, the network
// commands, the HUD message settings, and the game actions that key bindings
// run. Settings print their value without an argument, set it silently with
// a valid one and print their range or usage line otherwise.

#include "game/client.h"

#include "engine/console.h"
#include "engine/widgets/resources.h"
#include "game/clientnet.h"
#include "game/commandline.h"
#include "game/gamecommand.h"
#include "game/netcommands.h"

#include <algorithm>
#include <climits>
#include <type_traits>

namespace {

// Every reply of these commands goes through here, indented by three spaces in front of the line.
void say(const QString &line)
{
    consolePrint(QStringLiteral("   ") + line);
}

// True only while a client exists and its game runs; the name and scale commands refuse a change
// then, but still answer a query.
bool playing()
{
    return g_client && g_client->running;
}

// The one argument of a setting; false when there is not exactly one.
bool oneArgument(const QString &text, QString &argument)
{
    // No arguments and two or more both give false, so callers tell a query apart from bad input
    // by checking for no arguments first.
    const QStringList args = commandArguments(text);
    if (args.size() != 1)
        return false;
    argument = args.first();
    return true;
}

// The one argument as a number in [low, high]; false (value kept) otherwise.
template <typename T>
bool readNumber(const QString &text, T low, T high, T &value)
{
    QString arg;
    if (!oneArgument(text, arg))
        return false;
    // The value is written only after the parse and the range check pass, so a refused setting
    // keeps its old value.
    bool ok = false;
    T v;
    // The branch is chosen at compile time: int fields parse with toInt and the float fields with
    // toFloat, and toFloat gives false for text that is not a number.
    if constexpr (std::is_same_v<T, int>)
        v = arg.toInt(&ok);
    else
        v = arg.toFloat(&ok);
    // Written as a negation, the test also refuses a NaN, for which both comparisons are false.
    if (!ok || !(v >= low && v <= high))
        return false;
    value = v;
    return true;
}

bool readInt(const QString &text, int low, int high, int &value)
{
    return readNumber(text, low, high, value);
}

bool readFloat(const QString &text, float low, float high, float &value)
{
    return readNumber(text, low, high, value);
}

QString volumeText(float v)
{
    // Three significant digits: 0.5 prints as "0.5" and 0.123456 as "0.123".
    return QString::number(double(v), 'g', 3);
}

// --- player ---------------------------------------------------------------

void cmdName(const QString &text)
{
    const QStringList args = commandArguments(text);
    // As in the name lines of the dialogs: no blanks around it, and a name
    // of blanks only (or a quoted nothing) is none.
    const QString name = args.size() == 1 ? args.first().trimmed().left(ClientNet::MaxNameLength).trimmed() : QString();
    if (args.isEmpty()) {
        say(QStringLiteral("name = ") + (g_clientNet ? g_clientNet->playerName : QString()));
    } else if (!name.isEmpty()) {
        if (playing())
            say(QStringLiteral("can't change name while playing"));
        else if (g_clientNet)
            g_clientNet->playerName = name;
    } else {
        say(QStringLiteral("name <playername> : setting player name"));
    }
}

void cmdColor(const QString &text)
{
    // Without a client the command prints nothing, not even the usage line.
    if (!g_client)
        return;
    const QStringList args = commandArguments(text);
    if (args.isEmpty()) {
        say(QStringLiteral("color is ") + Client::colorDigits(g_client->playerColor));
        return;
    }
    // Two or more arguments are ignored without a message.
    if (args.size() != 1)
        return;
    // The named colours are checked first and must match exactly; "Red" falls through to the hex
    // form and is dropped there.
    static const struct {
        const char *name;
        float r, g, b;
    } named[] = {{"red", 1, 0, 0}, {"green", 0, 1, 0}, {"blue", 0, 0, 1}, {"white", 1, 1, 1}, {"black", 0, 0, 0}};
    const QString &arg = args.first();
    for (const auto &n : named) {
        if (arg == QLatin1String(n.name)) {
            g_client->playerColor = GColor(n.r, n.g, n.b, 1.0f);
            return;
        }
    }
    // Otherwise the argument must be six hex digits, two per channel. For example, "ff8000" gives
    // r = 1, g = 128/255 ≈ 0.502 and b = 0. Any other length returns silently.
    if (arg.size() != 6)
        return;
    float rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = arg.mid(i * 2, 2).toInt(&ok, 16);
        // toInt takes a sign: only digits count.
        if (!ok || arg.at(i * 2) == QLatin1Char('-') || arg.at(i * 2) == QLatin1Char('+'))
            return;
        rgb[i] = float(v) / 255.0f;
    }
    // The colour is stored only once all three pairs have parsed, so a bad last pair leaves the
    // old colour whole.
    g_client->playerColor = GColor(rgb[0], rgb[1], rgb[2], 1.0f);
}

void cmdSay(const QString &text)
{
    // Outside a game the text is dropped without a message. The arguments are joined with single
    // spaces.
    if (playing())
        g_client->say(commandArguments(text).join(QLatin1Char(' ')));
}

// --- view and mouse -------------------------------------------------------

void cmdScale(const QString &text)
{
    if (!g_client)
        return;
    if (commandArguments(text).isEmpty()) {
        say(QStringLiteral("scale = ") + QString::number(double(g_client->scale)));
        return;
    }
    if (playing()) {
        say(QStringLiteral("can't change scale while playing"));
        return;
    }
    // The scale goes straight into the client's field, and only when the value lies in [1..500].
    if (!readFloat(text, 1.0f, 500.0f, g_client->scale))
        say(QStringLiteral("scale must be in range [1..500]"));
}

// The field is picked at compile time through a pointer to member, so one body serves every float
// setting. The refusal prints the bounds, for example "sensitivity must be in range [0..100]".
template <float Client::*Field>
void floatSetting(const QString &text, const char *name, float low, float high)
{
    if (!g_client)
        return;
    if (commandArguments(text).isEmpty()) {
        say(QStringLiteral("%1 = %2").arg(QLatin1String(name)).arg(double(g_client->*Field)));
        return;
    }
    if (!readFloat(text, low, high, g_client->*Field))
        say(QStringLiteral("%1 must be in range [%2..%3]").arg(QLatin1String(name)).arg(double(low)).arg(double(high)));
}

void cmdSensitivity(const QString &text)
{
    floatSetting<&Client::sensitivity>(text, "sensitivity", 0.0f, 100.0f);
}

void cmdAcceleration(const QString &text)
{
    floatSetting<&Client::acceleration>(text, "acceleration", 0.0f, 100.0f);
}

void cmdMap(const QString &text)
{
    // The command only ever prints; it loads no map.
    if (commandArguments(text).isEmpty())
        say(QStringLiteral("load custom map, usage: map <mapname>"));
    else
        say(QStringLiteral("custom maps can't be loaded from the console"));
}

// --- sound ----------------------------------------------------------------

void cmdMusic(const QString &text)
{
    if (!g_client)
        return;
    if (commandArguments(text).isEmpty()) {
        say(QStringLiteral("s_music = ") + volumeText(g_client->musicVolume));
        return;
    }
    if (!readFloat(text, 0.0f, 1.0f, g_client->musicVolume)) {
        say(QStringLiteral("s_music must be in range [0..1]"));
        return;
    }
    // Listeners hear of the change only after a valid volume has been stored.
    emit g_client->musicVolumeChanged();
}

void cmdSfx(const QString &text)
{
    if (commandArguments(text).isEmpty()) {
        say(QStringLiteral("s_sfx = ") + volumeText(effectsVolume()));
        return;
    }
    // The effects volume sits behind setEffectsVolume, so the value is parsed into a local first.
    // It is set even without a client; only the signal needs one.
    float v = 0.0f;
    if (!readFloat(text, 0.0f, 1.0f, v)) {
        say(QStringLiteral("s_sfx must be in range [0..1]"));
        return;
    }
    setEffectsVolume(v);
    if (g_client)
        emit g_client->sfxVolumeChanged();
}

// --- network --------------------------------------------------------------

void cmdLatency(const QString &text)
{
    if (!g_client)
        return;
    // Whole milliseconds only; "12.5" is refused because toInt fails on it.
    if (commandArguments(text).isEmpty())
        say(QStringLiteral("latency = %1").arg(g_client->latency));
    else if (!readInt(text, 0, 1000, g_client->latency))
        say(QStringLiteral("latency must be in range [0..1000]"));
}

// --- HUD messages ---------------------------------------------------------

template <int Client::*Field>
void countSetting(const QString &text, const char *shown, const char *refused)
{
    if (!g_client)
        return;
    // The current value fills the %1 of the shown text; a new value may be any int from 0 up.
    if (commandArguments(text).isEmpty())
        say(QString::fromLatin1(shown).arg(g_client->*Field));
    else if (!readInt(text, 0, INT_MAX, g_client->*Field))
        say(QString::fromLatin1(refused));
}

// Not a countSetting: the new maximum goes through setMessageMax instead of a plain write to the
// field.
void cmdMessageMax(const QString &text)
{
    if (!g_client)
        return;
    if (commandArguments(text).isEmpty()) {
        say(QStringLiteral("%1 maximum messages").arg(g_client->messageMax));
        return;
    }
    int max = 0;
    if (readInt(text, 0, INT_MAX, max))
        g_client->setMessageMax(max);
    else
        say(QStringLiteral("maximum messages must be great or equal 0"));
}

void cmdMessageTime(const QString &text)
{
    countSetting<&Client::messageTime>(text, "message time is %1 miliseconds", "message time must great or equal 0");
}

void cmdMessageFade(const QString &text)
{
    countSetting<&Client::messageFade>(text, "message fade time is %1 miliseconds",
                                        "message fade time must great or equal 0");
}

void cmdMessageFont(const QString &text)
{
    if (!g_client)
        return;
    const QStringList args = commandArguments(text);
    if (args.isEmpty()) {
        // messageFontName falls back to the main font's name while no message font is set.
        say(QStringLiteral("message font is ") + g_client->messageFontName());
        return;
    }
    // Only the first argument names the font and any others are ignored. An empty font is refused
    // and the current one is kept.
    const GFont font(args.first());
    if (font.isEmpty())
        say(QStringLiteral("font %1 is not valid").arg(args.first()));
    else
        g_client->messageFont = font;
}

void cmdMessageFontSize(const QString &text)
{
    if (!g_client)
        return;
    if (commandArguments(text).isEmpty()) {
        say(QStringLiteral("message font size is %1").arg(g_client->messageFontSize));
        return;
    }
    int size = 0;
    // Sizes from 1 to 1000 only; drawing later caps the size further to the height of the message
    // area.
    if (!readInt(text, 1, 1000, size)) {
        say(QStringLiteral("invalid font size"));
        return;
    }
    // (The HUD's line height follows the size.)
    g_client->messageFontSize = size;
}

template <bool Client::*Field>
void switchSetting(const QString &text, const char *name, const char *usage)
{
    if (!g_client)
        return;
    if (commandArguments(text).isEmpty()) {
        say(QStringLiteral("%1 = %2").arg(QLatin1String(name)).arg(g_client->*Field ? 1 : 0));
        return;
    }
    int v = 0;
    // Only 0 or 1 is taken: "2" or "on" print the usage line and leave the switch as it was.
    if (readInt(text, 0, 1, v))
        g_client->*Field = v != 0;
    else
        say(QString::fromLatin1(usage));
}

void cmdShowFps(const QString &text)
{
    switchSetting<&Client::showFPS>(text, "showFPS", "showFPS [1|0] : show/hide FPS counter");
}

void cmdShowTimer(const QString &text)
{
    switchSetting<&Client::showTimer>(text, "showTimer", "showTimer [1|0] : show/hide game timer");
}

void cmdShowFrags(const QString &text)
{
    switchSetting<&Client::showFrags>(text, "showFrags", "showFrags [1|0] : show/hide frag counter");
}

// --- game actions ---------------------------------------------------------

// One handler per builder (handlers are plain functions).
template <int Index>
void builder(const QString &text)
{
    // The index picks the builder's name from commandBuilderNames when the command runs, and the
    // whole command text is passed on with it.
    if (g_client)
        g_client->runBuilder(commandBuilderNames().at(Index), text);
}

int builderIndex(const char *name)
{
    // Gives -1 when the name is not among the builders.
    return commandBuilderNames().indexOf(QString::fromLatin1(name));
}

} // namespace

QString Client::colorDigits(const GColor &c)
{
    QString text;
    for (float component : {c.r, c.g, c.b})
        text += QStringLiteral("%1").arg(int(component * 255.0f), 2, 16, QLatin1Char('0'));
    return text;
}

QString Client::messageFontName() const
{
    // An empty message font means the HUD's main font.
    return (messageFont.isEmpty() ? font : messageFont).name();
}

void Client::registerCommands()
{
    // Without a console no command is registered at all.
    if (!console)
        return;
    Console &c = *console;
    c.addCommand(QStringLiteral("name"), cmdName);
    c.addCommand(QStringLiteral("color"), cmdColor);
    c.addCommand(QStringLiteral("say"), cmdSay);
    c.addCommand(QStringLiteral("scale"), cmdScale);
    c.addCommand(QStringLiteral("sensitivity"), cmdSensitivity);
    c.addCommand(QStringLiteral("acceleration"), cmdAcceleration);
    c.addCommand(QStringLiteral("map"), cmdMap);
    c.addCommand(QStringLiteral("s_music"), cmdMusic);
    c.addCommand(QStringLiteral("s_sfx"), cmdSfx);
    // The network commands come from registerNetworkCommands and sit between the sound and latency
    // commands.
    registerNetworkCommands(c);
    c.addCommand(QStringLiteral("latency"), cmdLatency);
    c.addCommand(QStringLiteral("h_messageMax"), cmdMessageMax);
    c.addCommand(QStringLiteral("h_messageTime"), cmdMessageTime);
    c.addCommand(QStringLiteral("h_messageFade"), cmdMessageFade);
    c.addCommand(QStringLiteral("h_messageFont"), cmdMessageFont);
    c.addCommand(QStringLiteral("h_messageFontSize"), cmdMessageFontSize);
    c.addCommand(QStringLiteral("showFPS"), cmdShowFps);
    c.addCommand(QStringLiteral("showTimer"), cmdShowTimer);
    c.addCommand(QStringLiteral("showFrags"), cmdShowFrags);

    // The game actions, in the order the bindings list them.
    using Handler = CommandHandler;
    // addCommand takes plain functions, so each builder<N> binds the index N that a closure would
    // otherwise hold.
    static const Handler handlers[] = {builder<0>,  builder<1>,  builder<2>,  builder<3>,  builder<4>,  builder<5>,
                                       builder<6>,  builder<7>,  builder<8>,  builder<9>,  builder<10>, builder<11>,
                                       builder<12>, builder<13>, builder<14>, builder<15>, builder<16>, builder<17>};
    // Fails the build if the table no longer holds 18 entries, which keeps it in step with the
    // bound checked below.
    static_assert(sizeof(handlers) / sizeof(handlers[0]) == 18, "one handler per builder");
    for (const char *name : {"pause", "+moveForward", "-moveForward", "+moveBack", "-moveBack", "+moveLeft",
                             "-moveLeft", "+moveRight", "-moveRight", "+attack", "-attack", "grenade", "weapon",
                             "prevWeapon", "nextWeapon", "flash", "special", "adrenalin"}) {
        // The handler is chosen by the name's place in the builder list, not in this list. If
        // "pause" sits at index 3 there, the command runs builder<3>, which looks up index 3 and
        // so runs "pause" again.
        const int index = builderIndex(name);
        // A name missing from the builder list, or at index 18 or above, gets no command.
        if (index >= 0 && index < 18)
            c.addCommand(QString::fromLatin1(name), handlers[index]);
    }
}
