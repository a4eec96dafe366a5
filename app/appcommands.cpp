// The application's console commands: the console window, the screen, the
// sound, the game parameters, command files, key bindings and screenshots.
// Settings print their value without an argument, set it silently with a
// valid one and print their range or usage line otherwise.

#include "app/app.h"

#include "app/consolewidget.h"
#include "engine/console.h"
#include "engine/font.h"
#include "game/appsettings.h"
#include "game/commandline.h"
#include "windows/connectwindow.h"
#include "world/game.h"

#include <QFile>
#include <QImage>

namespace {

void say(const QString &line)
{
    // Every line a command prints is indented by three spaces, like the application's own console
    // messages.
    consolePrint(QStringLiteral("   ") + line);
}

// The one argument as an integer in [low, high]; false otherwise.
bool intArgument(const QStringList &args, int low, int high, int &value)
{
    // Exactly one argument: "r_mode 1 2" is refused rather than read as 1.
    if (args.size() != 1)
        return false;
    bool ok = false;
    // toInt takes only a whole number, so "1.5" or "abc" fail here. The bounds are inclusive (with
    // 0 and 5, "5" passes and "6" fails), and value is left untouched on any failure.
    const int v = args.first().toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

// A 0/1 setting: "name = v" without argument, the refusal line for anything
// but 0 or 1.
void flagCommand(const QString &text, bool &flag, const QString &shown, const QString &refused)
{
    // With no argument the flag is shown as 0 or 1; "2", "-1" or two arguments print the refusal
    // line and leave the flag as it was.
    const QStringList args = commandArguments(text);
    int v = 0;
    if (args.isEmpty())
        say(shown.arg(flag ? 1 : 0));
    else if (intArgument(args, 0, 1, v))
        flag = v != 0;
    else
        say(refused);
}

// An integer setting with its shown, refused and usage lines (usage for more
// than one argument; empty usage: refused).
void intCommand(const QString &text, int low, int high, int &value, const QString &shown,
                const QString &refused, const QString &usage = QString())
{
    // The checks run in order: none shows the value, several show the usage line when there is
    // one, and everything else goes to intArgument. Because intArgument also refuses several
    // arguments, an empty usage leaves them to the refusal line. value is written only for a valid
    // argument.
    const QStringList args = commandArguments(text);
    int v = 0;
    if (args.isEmpty())
        say(shown.arg(value));
    else if (args.size() > 1 && !usage.isEmpty())
        say(usage);
    else if (intArgument(args, low, high, v))
        value = v;
    else
        say(refused);
}

// --- console ----------------------------------------------------------------

void cmdConFont(const QString &text)
{
    // The console widget may not exist yet; the font, size and speed commands then show defaults
    // and apply nothing.
    ConsoleWidget *w = g_consoleWidget;
    const QStringList args = commandArguments(text);
    if (args.isEmpty()) {
        say(QStringLiteral("console font is ") + (w ? w->font.name() : QString()));
    } else if (args.size() == 1) {
        // A name GFont cannot find gives an empty font, and the console keeps the one it has.
        const GFont font(args.first());
        if (font.isEmpty())
            say(QStringLiteral("font %1 is not valid").arg(args.first()));
        else if (w)
            w->setFont(font);
    } else {
        say(QStringLiteral("con_font <font> : change console font"));
    }
}

void cmdConFontSize(const QString &text)
{
    ConsoleWidget *w = g_consoleWidget;
    // The size starts as the widget's own so that intCommand can show it; without a widget 100 is
    // shown.
    int size = w ? w->fontHeight() : 100;
    intCommand(text, 1, 1000, size, QStringLiteral("console font size is %1"), QStringLiteral("invalid font size"),
               QStringLiteral("con_fontSize <size> : change console font size [1..1000]"));
    // A command that only showed the size, or was refused, leaves it unchanged, so nothing is
    // applied. A new size sets both arguments of setFontSize to the same value.
    if (w && size != w->fontHeight())
        w->setFontSize(size, size);
}

void cmdConSpeed(const QString &text)
{
    ConsoleWidget *w = g_consoleWidget;
    // speed is written back even when intCommand kept it, which stores the same value again.
    int speed = w ? w->speed : 1000;
    intCommand(text, 0, ConsoleWidget::MaxSpeed, speed, QStringLiteral("console speed is %1"),
               QStringLiteral("invalid speed"), QStringLiteral("con_speed <speed> : change console speed [0..10000]"));
    if (w)
        w->speed = speed;
}

// --- screen -------------------------------------------------------------------

void cmdMode(const QString &text)
{
    const QStringList args = commandArguments(text);
    int mode = 0;
    if (args.isEmpty()) {
        // modeIndex is used directly as an index; this command only ever stores values from 0 to
        // ResolutionCount - 1.
        const VideoResolution &r = GApplication::resolutions[g_app->modeIndex];
        say(QStringLiteral("display mode is: %1 ( %2 x %3 )").arg(g_app->modeIndex).arg(r.width).arg(r.height));
    } else if (intArgument(args, 0, GApplication::ResolutionCount - 1, mode)) {
        // Only the index is stored; nothing in this command resizes the window.
        g_app->modeIndex = mode;
    } else {
        say(QStringLiteral("r_mode <mode> : change screen resolution"));
    }
}

void cmdBpp(const QString &text)
{
    const QStringList args = commandArguments(text);
    int depth = 0;
    if (args.isEmpty())
        say(QStringLiteral("color mode is: %1 ( %2 bits per pixel )").arg(g_app->depthIndex).arg(g_app->depthIndex ? 32 : 16));
    else if (intArgument(args, 0, 1, depth))
        g_app->depthIndex = depth;
    else
        say(QStringLiteral("r_bpp [0|1] : change color depth [16|32] bpp"));
}

void cmdFullscreen(const QString &text)
{
    const QStringList args = commandArguments(text);
    int on = 0;
    if (args.isEmpty())
        say(QStringLiteral("fullscreen mode is ") + onOff(g_app->fullscreen != 0));
    else if (intArgument(args, 0, 1, on))
        g_app->fullscreen = on;
    else
        say(QStringLiteral("r_fullscreen [0|1] : set fullscreen mode [disabled|enabled]"));
}

void cmdVidRestart(const QString &)
{
    g_app->restartVideo();
}

// --- sound ----------------------------------------------------------------------

void cmdVolume(const QString &text)
{
    const QStringList args = commandArguments(text);
    if (args.isEmpty()) {
        say(QStringLiteral("volume is ") + QString::number(double(g_appSettings.masterVolume), 'g', 3));
        return;
    }
    bool ok = false;
    // Two or more arguments leave ok false, so they get the range message.
    const float v = args.size() == 1 ? args.first().toFloat(&ok) : 0.0f;
    // The range test is negated so that a NaN, which fails every comparison, is refused as well.
    if (!ok || !(v >= 0.0f && v <= 1.0f)) {
        say(QStringLiteral("volume must be in range [0..1]"));
        return;
    }
    // setMasterVolume clamps the value again and emits volumeChanged so that the menus follow.
    g_app->setMasterVolume(v);
}

void cmdCustomMusic(const QString &text)
{
    // These flags are read by nextGameTrack only when the next game music is chosen, so a playing
    // track goes on.
    flagCommand(text, g_appSettings.customMusic, QStringLiteral("s_customMusic = %1"),
                QStringLiteral("s_customMusic must be in range [0..1]"));
}

void cmdCustomMusicRandom(const QString &text)
{
    flagCommand(text, g_appSettings.customMusicRandom, QStringLiteral("s_customMusicRandom = %1"),
                QStringLiteral("s_customMusicRandom must be in range [0..1]"));
}

// --- game parameters --------------------------------------------------------------

void cmdBloodLevel(const QString &text)
{
    // No usage line is given, so "bloodLevel 1 2" prints the range message.
    intCommand(text, 0, 5, g_bloodLevel, QStringLiteral("blood level is %1"),
               QStringLiteral("blood level must be in range [0..5]"));
}

void cmdEffectLevel(const QString &text)
{
    intCommand(text, 0, 5, g_effectsLevel, QStringLiteral("effects level is %1"),
               QStringLiteral("effects level must be in range [0..5]"));
}

void cmdItemMessage(const QString &text)
{
    const QStringList args = commandArguments(text);
    int v = 0;
    if (args.isEmpty()) {
        // Without an argument the command prints what it is for and then its state.
        say(QStringLiteral("enable/disable messaging when item pickups"));
        say(QStringLiteral("item messaging ") + onOff(g_itemMessages != 0));
    } else if (intArgument(args, 0, 1, v)) {
        g_itemMessages = v;
    } else {
        say(QStringLiteral("item messaging must be [0|1]"));
    }
}

void cmdAutoSwitch(const QString &text)
{
    flagCommand(text, g_weaponAutoSwitch, QStringLiteral("autoSwitch = %1"),
                QStringLiteral("autoSwitch [1|0] : enable/disable weapon autoswitching"));
}

// The command prints nothing in any case: no argument and a bad one are both ignored. A value of 2
// is turned into 0 by startIntro once the intro plays.
void cmdPlayMovie(const QString &text)
{
    int v = 0;
    if (intArgument(commandArguments(text), 0, 2, v))
        g_appSettings.playMovie = v;
}

void cmdUseJady(const QString &)
{
    // Nothing in these commands sets either flag back to false.
    g_useJady = true;
}

void cmdUseHard(const QString &)
{
    g_useHard = true;
}


// --- console, files -----------------------------------------------------------------

void cmdFonts(const QString &)
{
    for (const QString &name : GFont::loadedNames())
        say(name);
}

void cmdExec(const QString &text)
{
    const QStringList args = commandArguments(text);
    if (args.size() != 1) {
        say(QStringLiteral("exec <filename> : execute config file"));
        return;
    }
    // execFile tries the name as given and then with ".cfg", so the message names both.
    if (!g_app->execFile(args.first()))
        say(QStringLiteral("can't open file %1 or %1.cfg").arg(args.first()));
}

void cmdWriteConfig(const QString &text)
{
    const QStringList args = commandArguments(text);
    // A single empty argument is refused like no argument.
    if (args.isEmpty() || args.first().isEmpty()) {
        say(QStringLiteral("writeConfig <filename> : write current configuration to file"));
        return;
    }
    QString name = args.first();
    // The check is case-sensitive: "my" becomes "my.cfg", "my.cfg" stays, and "MY.CFG" becomes
    // "MY.CFG.cfg".
    if (!name.endsWith(QLatin1String(".cfg")))
        name += QLatin1String(".cfg");
    if (!g_app->writeConfig(name))
        say(QStringLiteral("can't write to file ") + name);
}

void cmdCommands(const QString &)
{
    if (!console)
        return;
    QStringList seen;
    for (const QString &name : qAsConst(console->names)) {
        // Unlock commands are hidden. Names that differ only in case are printed once, keeping the
        // first spelling in console->names.
        if (isUnlockCommand(name) || seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        say(name);
    }
}

void cmdClear(const QString &)
{
    if (console)
        console->clear();
}

void cmdQuit(const QString &)
{
    // Before the event loop runs, this only marks the request, and run then skips the loop.
    g_app->requestQuit();
}

// --- bindings -------------------------------------------------------------------------

void invalidKey(const QString &key)
{
    say(QStringLiteral("'%1' isn't a valid key").arg(key));
}

void cmdBind(const QString &text)
{
    const QStringList args = commandArguments(text);
    if (args.isEmpty()) {
        say(QStringLiteral("bind <key> <command> : attach a command to a key"));
        return;
    }
    const QString &key = args.first();
    const int code = g_app->keys.keyCode(key);
    // keyCode returns 0 for a name it does not know.
    if (!code) {
        invalidKey(key);
        return;
    }
    // With the key alone, only its press command is shown.
    if (args.size() == 1) {
        const QString command = g_app->keys.pressCommand(code);
        if (command.isEmpty())
            say(QStringLiteral("key '%1' isn't bound").arg(key));
        else
            say(QStringLiteral("'%1' = %2").arg(key, command));
        return;
    }
    // The words after the key are joined by single spaces: the arguments "k", "exec" and "my" bind
    // "exec my" to k.
    g_app->setBinding(code, args.mid(1).join(QLatin1Char(' ')));
}

void cmdUnbind(const QString &text)
{
    const QStringList args = commandArguments(text);
    if (args.size() != 1) {
        say(QStringLiteral("unbind <key> : detach key from command"));
        return;
    }
    const int code = g_app->keys.keyCode(args.first());
    if (!code)
        invalidKey(args.first());
    else
        g_app->unbindKey(code);
}

void cmdUnbindAll(const QString &)
{
    g_app->keys.unbindAll();
}

void cmdScreenshot(const QString &text)
{
    const QStringList args = commandArguments(text);
    // Only the first argument is used as the file name; any further ones are ignored.
    g_app->screenshot(args.isEmpty() ? QString() : args.first());
}

void cmdLastGame(const QString &text)
{
    const QStringList args = commandArguments(text);
    // Without an argument the setting is neither shown nor changed.
    if (!args.isEmpty())
        g_appSettings.lastGame = args.first();
}

void cmdHost(const QString &text)
{
    const QStringList args = commandArguments(text);
    if (args.isEmpty())
        say(QStringLiteral("last used host = '%1'").arg(g_lastHost));
    else
        g_lastHost = args.first();
}

} // namespace

void App::registerCommands()
{
    // With no console, none of these commands exist.
    if (!console)
        return;
    static const struct {
        const char *name;
        CommandHandler handler;
    } commands[] = {
        {"con_font", cmdConFont},
        {"con_fontSize", cmdConFontSize},
        {"con_speed", cmdConSpeed},
        {"r_mode", cmdMode},
        {"r_bpp", cmdBpp},
        {"r_fullscreen", cmdFullscreen},
        {"vid_restart", cmdVidRestart},
        {"s_volume", cmdVolume},
        {"s_customMusic", cmdCustomMusic},
        {"s_customMusicRandom", cmdCustomMusicRandom},
        {"bloodLevel", cmdBloodLevel},
        {"effectLevel", cmdEffectLevel},
        {"itemMessage", cmdItemMessage},
        {"autoSwitch", cmdAutoSwitch},
        {"playMovie", cmdPlayMovie},
        {"useJady", cmdUseJady},
        {"useHard", cmdUseHard},
        {"fonts", cmdFonts},
        {"exec", cmdExec},
        {"writeConfig", cmdWriteConfig},
        {"commands", cmdCommands},
        {"clear", cmdClear},
        {"quit", cmdQuit},
        {"bind", cmdBind},
        {"unbind", cmdUnbind},
        {"unbindAll", cmdUnbindAll},
        {"screenshot", cmdScreenshot},
        {"lastGame", cmdLastGame},
        {"host", cmdHost},
    };
    for (const auto &c : commands)
        console->addCommand(QString::fromLatin1(c.name), c.handler);
}

QString App::screenshot(const QString &name)
{
    QString file = name;
    if (file.isEmpty()) {
        // The search goes upwards from shot000001.jpg, taking the first name that is not there: n
        // = 42 gives "shot000042.jpg". If all 999999 names exist, file stays empty and the save is
        // refused below.
        for (int n = 1; n < 1000000; ++n) {
            const QString candidate = QStringLiteral("shot%1.jpg").arg(n, 6, 10, QLatin1Char('0'));
            if (!QFile::exists(candidate)) {
                file = candidate;
                break;
            }
        }
    }
    // The screen is grabbed even when no free name was found.
    const QImage picture = grabScreen();
    // The format is always JPEG, whatever the extension of the given name. A given name that
    // exists is written over. With no free name, the message shows empty quotes.
    if (file.isEmpty() || picture.isNull() || !picture.save(file, "JPEG")) {
        say(QStringLiteral("can't save screenshot to '%1'").arg(file));
        return QString();
    }
    say(QStringLiteral("saved in '%1'").arg(file));
    return file;
}
