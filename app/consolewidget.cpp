#include "app/consolewidget.h"

#include "engine/clock.h"
#include "engine/codec.h"
#include "engine/console.h"
#include "engine/painter.h"
#include "engine/widgets/lineedit.h"
#include "game/client.h"
#include "game/commandline.h"
#include "world/game.h"

#include <QTimerEvent>
#include <algorithm>

ConsoleWidget *g_consoleWidget = nullptr;

namespace {

QString commonBeginning(const QStringList &names)
{
    if (names.isEmpty())
        return QString();
    QString prefix = names.first();
    for (const QString &name : names) {
        int n = 0;
        while (n < prefix.size() && n < name.size() && prefix.at(n).toLower() == name.at(n).toLower())
            ++n;
        prefix.truncate(n);
    }
    return prefix;
}

} // namespace

ConsoleWidget::ConsoleWidget() : GWidget(nullptr, StayOnTop)
{
    g_consoleWidget = this;
    // The window list keeps stay-on-top windows above the others.
    if (gApp) {
        gApp->removeWindow(this);
        gApp->addWindow(this);
    }
    textWidth = 100;
    textHeight = 100;
    setGeometry(0, -Height, 4000, Height);
    edit = new GLineEdit(this);
    edit->setMaxLength(GLineEdit::DefaultMaxLength);
    edit->installEventFilter(this);
    connect(edit, &GLineEdit::returnPressed, this, &ConsoleWidget::execSlot);
    layoutEdit();
    GWidget::hide();
}

ConsoleWidget::~ConsoleWidget()
{
    if (g_consoleWidget == this)
        g_consoleWidget = nullptr;
}

void ConsoleWidget::layoutEdit()
{
    edit->font = font;
    edit->textWidth = textWidth;
    edit->textHeight = textHeight;
    edit->setGeometry(0, height() - textHeight, width(), textHeight);
}

void ConsoleWidget::setFont(const GFont &f)
{
    font = f;
    layoutEdit();
}

void ConsoleWidget::setFontSize(int w, int h)
{
    textWidth = w;
    textHeight = h;
    layoutEdit();
}

// --- sliding ------------------------------------------------------------------

void ConsoleWidget::toggle()
{
    edit->setText(QString());
    stopTimer();
    if (direction > 0) {
        startSlide(-1);
        edit->releaseKeyboard();
        // While it slides away the screen under it is the player's again:
        // clicks pass through it and keys go where they went before.
        setFlag(NoMouse, true);
        returnFocus();
        if (speed == 0) {
            move(0, -Height);
            finishHiding();
        } else {
            timerId = startTimer(1, Qt::PreciseTimer);
        }
        emit hiding();
    } else {
        if (gApp && gApp->focusWidget && gApp->focusWidget != this && !isAncestorOf(gApp->focusWidget))
            focusBefore = gApp->focusWidget;
        setFlag(NoMouse, false);
        show();
        startSlide(1);
        edit->setFocus();
        if (speed == 0)
            move(0, 0);
        else
            timerId = startTimer(1, Qt::PreciseTimer);
        edit->grabKeyboard();
        emit showing();
    }
}

namespace {

// Shown, and so are all its parents.
bool shownInTree(const GWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (w->isHidden())
            return false;
    }
    return true;
}

} // namespace

void ConsoleWidget::returnFocus()
{
    if (!gApp)
        return;
    GWidget *before = focusBefore;
    focusBefore.clear();
    // A window that took the focus while the console was open (a message
    // box the game showed) keeps it: the keys belong to it now.
    GWidget *now = gApp->focusWidget;
    if (now && now != this && !isAncestorOf(now) && shownInTree(now))
        return;
    if (before && shownInTree(before)) {
        before->setFocus();
        return;
    }
    // What had the keys is gone or hidden: the topmost window takes them.
    for (int i = gApp->windows.size() - 1; i >= 0; --i) {
        GWidget *w = gApp->windows.at(i);
        if (w != this && !w->isHidden()) {
            w->setFocus();
            return;
        }
    }
}

void ConsoleWidget::finishHiding()
{
    // The focus went back when the slide began: hide without handing it
    // to another window, unless something gave it to the console meanwhile.
    if (gApp && gApp->focusWidget && (gApp->focusWidget == this || isAncestorOf(gApp->focusWidget)))
        GWidget::hide();
    else
        setFlag(Hidden, true);
}

void ConsoleWidget::hide()
{
    if (direction > 0)
        toggle();
}

void ConsoleWidget::startSlide(int dir)
{
    direction = dir;
    slideStart = Clock::now();
    slideFrom = top;
}

void ConsoleWidget::stopTimer()
{
    if (timerId) {
        killTimer(timerId);
        timerId = 0;
    }
}

void ConsoleWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        timerSlot();
    else
        GWidget::timerEvent(event);
}

void ConsoleWidget::timerSlot()
{
    // The position follows the time since the slide began, so the pace is
    // the speed whatever the timer's rate.
    const qint64 elapsed = std::max<qint64>(0, Clock::now() - slideStart);
    const qint64 travel = qint64(speed) * elapsed / 1000;
    const qint64 y = std::clamp<qint64>(slideFrom + direction * travel, -Height, 0);
    move(0, int(y));
    if (direction > 0 && y >= 0) {
        stopTimer();
    } else if (direction < 0 && y <= -Height) {
        stopTimer();
        finishHiding();
    }
}

// --- lines ----------------------------------------------------------------------

void ConsoleWidget::execSlot()
{
    const QString typed = edit->text();
    if (typed.isEmpty())
        return;
    // A line recalled from the history and run again is added as the newest;
    // the lines after it stay.
    history.append(typed);
    historyPosition = history.size();
    if (console)
        console->print(typed);
    const QString line = typed.simplified();
    edit->setText(QString());
    scroll = 0;
    if (line.startsWith(QLatin1Char('\\'))) {
        execCommand(line.mid(1));
        emit commandRun();
    } else if (g_client && g_client->running) {
        // Chat goes out as typed: quotes and all.
        g_client->say(line);
    }
}

void ConsoleWidget::completeSlot()
{
    QString line = edit->text().simplified();
    if (line.startsWith(QLatin1Char('\\')))
        line.remove(0, 1);
    const QString word = line.section(QLatin1Char(' '), 0, 0);
    QStringList matches;
    if (console) {
        // The console completes no empty prefix: an empty line lists every command.
        const QStringList found = word.isEmpty() ? console->names : console->complete(word);
        for (const QString &name : found) {
            if (!isUnlockCommand(name) && !matches.contains(name, Qt::CaseInsensitive))
                matches << name;
        }
    }
    if (matches.isEmpty())
        return;
    if (matches.size() == 1) {
        edit->setText(QLatin1Char('\\') + matches.first() + QLatin1Char(' '));
        return;
    }
    for (const QString &name : qAsConst(matches))
        consolePrint(QStringLiteral("   ") + name);
    edit->setText(QLatin1Char('\\') + commonBeginning(matches));
}

void ConsoleWidget::showHistory(int position)
{
    if (position < 0 || position > history.size())
        return;
    historyPosition = position;
    edit->setText(position < history.size() ? history.at(position) : QString());
    edit->setCursorPosition(edit->text().size());
}

int ConsoleWidget::scrollPosition() const
{
    const int count = console ? console->lines.size() : 0;
    return std::clamp(scroll, 0, std::max(0, count - 1));
}

void ConsoleWidget::scrollBy(int lines)
{
    // Clamped against the lines there are now: "clear" or the line cap may
    // have taken the ones scrolled to.
    scroll = scrollPosition() + lines;
    scroll = scrollPosition();
}

bool ConsoleWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit || event->type() != QEvent::KeyPress)
        return GWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (storedKeyCode(key->key())) {
    case GKey::Tab:
        completeSlot();
        break;
    case GKey::Up:
        showHistory(historyPosition - 1);
        break;
    case GKey::Down:
        showHistory(historyPosition + 1);
        break;
    case GKey::PageUp:
        scrollBy(1);
        break;
    case GKey::PageDown:
        scrollBy(-1);
        break;
    default:
        return false;
    }
    key->accept();
    return true;
}

void ConsoleWidget::wheelEvent(GWheelEvent *event)
{
    scrollBy(event->delta() / 120);
    event->accept();
}

// --- paint ----------------------------------------------------------------------

void ConsoleWidget::paintEvent(QPaintEvent *)
{
    GPainter p;
    const float light = std::clamp(float(top + Height) / 2400.0f, 0.0f, 1.0f);
    p.setBlendMode(2);
    p.setCornerColors(GColor(0.35f * light, 0.04f * light, 0.04f * light, 0.92f),
                      GColor(0.12f * light, 0.0f, 0.0f, 0.92f), GColor(0.12f * light, 0.0f, 0.0f, 0.92f),
                      GColor(0.35f * light, 0.04f * light, 0.04f * light, 0.92f));
    p.fillRect(0, 0, width(), height());
    p.setColor(0.8f * light, 0.1f * light, 0.1f * light, 1.0f);
    p.fillRect(0, height() - 12, width(), 12);

    // The version line sits at the bottom right, above the line edit; the
    // console's lines start above it, so that none is drawn over it.
    const int versionBottom = height() - textHeight - 10;
    const int versionTop = versionBottom - VersionHeight;

    p.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (console) {
        const QStringList &lines = console->lines;
        int y = versionTop - textHeight;
        // Only what fits the width is drawn: a line may be long.
        const float cells = textWidth > 0 ? float(width()) / float(textWidth) : 0.0f;
        for (int i = lines.size() - 1 - scrollPosition(); i >= 0 && y > -textHeight; --i, y -= textHeight) {
            const QByteArray text = toCp1251(lines.at(i));
            const int last = font.indexAt(text, cells);
            p.drawString(0, y, text, last >= 0 ? last + 1 : -1);
        }
    }

    p.setFontSize(100, VersionHeight);
    p.setColor(1.0f, 1.0f, 1.0f, 0.8f);
    p.drawText(QRect(0, 0, width() - 20, versionBottom),
               QStringLiteral("zorvamet version ") + formatVersion(g_versionMajor, g_versionMinor),
               Qt::AlignRight | Qt::AlignBottom);
}
