/*
 * Builds the main menu's options panel and the dialog that captures a key for a command. Four
 * toggle buttons raise the pages of a widget stack. The game and audio controls write global
 * settings or call the menu application's setters. refresh and followSettings read those settings
 * back, with the refreshing flag set so that the slider signals do not write the values back. The
 * controls page places one KeyBindRow per command from rowSpecs in a scroll view and keeps them in
 * rows by command. A hovered row takes the keys so that Delete can unbind its key. A click on a
 * row opens the single KeyBindWindow, which turns the next key release, button release or wheel
 * turn into a "bind" console command.
 */
#include "windows/optionswidget.h"

#include "engine/application.h"
#include "engine/painter.h"
#include "engine/widgets/button.h"
#include "engine/widgets/combobox.h"
#include "engine/widgets/label.h"
#include "engine/widgets/resources.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/widgetstack.h"
#include "game/client.h"
#include "game/hud.h"
#include "windows/menuapp.h"
#include "windows/menuart.h"
#include "world/game.h"

#include <QPointer>
#include <tuple>
#include <utility>

namespace {

// Each entry gives a top y inside the scroll view contents. An entry with a command becomes a
// KeyBindRow; an entry without one becomes a group label.
struct RowSpec {
    int y;
    const char *description; // a group label when command is null
    const char *command;
};

// Rows are 120 high and sit 120 apart; each group label takes 200 plus a gap. The last row starts
// at 2700 and ends at 2820, the contents height set in the constructor. There are 18 entries with
// a command, matching RowCount. Descriptions pass through tr, so each one is also its translation
// key.
const RowSpec rowSpecs[] = {
    {0, "move", nullptr},
    {200, "Forward", "+moveForward"},
    {320, "Back", "+moveBack"},
    {440, "Left", "+moveLeft"},
    {560, "Right", "+moveRight"},
    {680, "actions", nullptr},
    {880, "Fire", "+attack"},
    {1000, "Grenade", "grenade"},
    {1120, "Flashlight", "flash"},
    {1240, "Special", "special"},
    {1360, "Adrenalin", "adrenalin"},
    {1480, "Previouse weapon", "prevWeapon"},
    {1600, "Next weapon", "nextWeapon"},
    {1780, "Weapon 1", "weapon 1"},
    {1900, "Weapon 2", "weapon 2"},
    {2020, "Weapon 3", "weapon 3"},
    {2140, "Weapon 4", "weapon 4"},
    {2260, "miscellaneous", nullptr},
    {2460, "Pause", "pause"},
    {2580, "Quit", "quit"},
    {2700, "Screenshot", "screenshot"},
};

// The QPointer becomes null when the dialog is destroyed, so instance() builds a new dialog after
// one is deleted. The dialog's constructor sets this pointer.
QPointer<KeyBindWindow> keyBindWindow;

} // namespace

// --- KeyBindRow ----------------------------------------------------------------

KeyBindRow::KeyBindRow(const QString &command, const QString &description, GWidget *parent)
    : GWidget(parent), command(command), description(description)
{
    // The width of 2200 covers the painted columns: description 20..820, key box 900..1300 and
    // command 1400..2200. The height equals the 120 step between rows in rowSpecs.
    resize(2200, 120);
}

// An empty keyName means nothing is bound (code 0) or there is no menu application. paintEvent and
// the Delete key both depend on keyName.
void KeyBindRow::refresh()
{
    keyName.clear();
    if (g_menuApp) {
        const int code = g_menuApp->boundKey(command);
        if (code != 0)
            keyName = g_menuApp->keyName(code);
    }
}

void KeyBindRow::paintEvent(QPaintEvent *)
{
    GPainter p;
    p.setBlendMode(2);
    const bool hovered = hasMouse();
    if (hovered) {
        p.setColor(1.0f, 1.0f, 1.0f, 0.2f);
        p.fillRect(rect());
    }
    // The key box is bright red while hovered and dark red otherwise. For the 120-high row the
    // last argument is 120 * 5 / 11 = 54.
    p.setColor(hovered ? GColor(1.0f, 0.1f, 0.1f, 1.0f) : GColor(0.7f, 0.0f, 0.0f, 1.0f));
    drawFrame(900, 0, 400, height(), height() * 5 / 11);
    p.setFont(font);
    p.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    p.setFontSize(90, 70);
    const int cy = height() / 2;
    // The wheel names are shown as the word "wheel" plus an arrow at x 1210, not as their names.
    if (keyName == QLatin1String("wheelUp") || keyName == QLatin1String("wheelDown")) {
        p.drawText(QRect(960, 0, 400, height()), QStringLiteral("wheel"), Qt::AlignLeft | Qt::AlignVCenter);
        // The HUD's arrow points up: as it is for the wheel turned up,
        // upside down for the wheel turned down.
        const float x = 1210.0f, y = float(cy), r = 40.0f;
        const GTexture &arrow = g_hudPieces[HudWheelArrow];
        if (keyName == QLatin1String("wheelUp"))
            p.drawTexture(x - r, y - r, x - r, y + r, x + r, y + r, x + r, y - r, arrow);
        else
            p.drawTexture(x + r, y + r, x + r, y - r, x - r, y - r, x - r, y + r, arrow);
    } else if (!keyName.isEmpty()) {
        // Any other name is centred in the 400-wide key box. An empty name leaves the box blank.
        p.drawText(QRect(900, 0, 400, height()), keyName, Qt::AlignCenter);
    }
    p.setFontSize(100, 80);
    p.drawText(QRect(20, 0, 800, height()), description, Qt::AlignLeft | Qt::AlignVCenter);
    p.drawText(QRect(1400, 0, 800, height()), command, Qt::AlignLeft | Qt::AlignVCenter);
}

// Hovering makes this row the keyboard holder, so Delete reaches it without a click.
void KeyBindRow::enterEvent(QEvent *)
{
    takeKeys();
}

void KeyBindRow::mouseMoveEvent(GMouseEvent *)
{
    // Every frame moves the mouse anew: a row that could not take the keys
    // when the mouse came (the console had them) takes them once they are free.
    if (hasMouse())
        takeKeys();
}

void KeyBindRow::takeKeys()
{
    // Keys go to the hovered row (Delete unbinds), but a row never takes
    // them from another holder: the open console keeps what is typed.
    if (gApp && !gApp->keyboardGrabber)
        grabKeyboard();
}

// The row only releases a keyboard it holds, so the console or another holder keeps its keys.
void KeyBindRow::leaveEvent(QEvent *)
{
    if (isKeyboardGrabber())
        releaseKeyboard();
}

void KeyBindRow::mousePressEvent(GMouseEvent *)
{
    // The dialog takes the next key and button: the row must not keep them.
    // (The opening click's release then reaches the dialog, which knows it
    // for the opening click's; held by the row, the dialog took the next
    // click's release for it and the first click bound nothing.)
    if (isKeyboardGrabber())
        releaseKeyboard();
    if (isMouseGrabber())
        releaseMouse();
    // The key shown on the row becomes the dialog's oldKey.
    KeyBindWindow::instance()->open(description, command, keyName);
}

void KeyBindRow::keyPressEvent(QKeyEvent *event)
{
    // Every key is accepted, not only Delete.
    event->accept();
    // Delete sends "unbind <shown key>". It does nothing while the row shows no key.
    if (storedKeyCode(event->key()) == GKey::Delete && !keyName.isEmpty() && g_menuApp)
        g_menuApp->execCommand(QStringLiteral("unbind %1").arg(keyName));
}

void KeyBindRow::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

// --- KeyBindWindow -------------------------------------------------------------

KeyBindWindow::KeyBindWindow()
{
    // This fixed geometry holds the title, the command description and a centred 600-wide cancel
    // button.
    setGeometry(1250, 1190, 1500, 620);
    auto *title = new GLabel(tr("press new key for command:"), this);
    title->setGeometry(0, 60, width(), 160);
    title->setAlignment(Qt::AlignCenter);
    descriptionLabel = new GLabel(QString(), this);
    descriptionLabel->setGeometry(0, 220, width(), 160);
    descriptionLabel->setAlignment(Qt::AlignCenter);
    descriptionLabel->textWidth = 120;
    descriptionLabel->textHeight = 100;
    cancelButton = new GButton(tr("cancel"), this);
    cancelButton->setGeometry((width() - 600) / 2, 400, 600, 160);
    connect(cancelButton, SIGNAL(clicked()), this, SLOT(reject()));
    // instance() relies on this assignment rather than on the result of its own new.
    keyBindWindow = this;
}

// The dialog is made without a parent and is reached only through keyBindWindow. OptionsWidget's
// destructor deletes it.
KeyBindWindow *KeyBindWindow::instance()
{
    if (!keyBindWindow)
        new KeyBindWindow;
    return keyBindWindow;
}

// Unlike instance(), this never creates the dialog and may return null.
KeyBindWindow *KeyBindWindow::existing()
{
    return keyBindWindow;
}

void KeyBindWindow::open(const QString &description, const QString &newCommand, const QString &key)
{
    command = newCommand;
    oldKey = key;
    descriptionLabel->setText(description);
    // The buttons held at this moment belong to the click that opened the dialog.
    // mouseReleaseEvent skips their releases.
    openingButtons = gApp ? gApp->buttons : Qt::NoButton;
    showAndFocus();
}

// A name that is empty (a key with no name) leaves the dialog open and waiting. Otherwise the
// command is sent and the dialog accepted; for example, "mouse1" with "+attack" sends "bind mouse1
// +attack".
void KeyBindWindow::bindKey(const QString &name)
{
    if (name.isEmpty())
        return;
    if (g_menuApp)
        g_menuApp->execCommand(QStringLiteral("bind %1 %2").arg(name, command));
    accept();
}

void KeyBindWindow::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter have no key name: they bind nothing and, unlike in
    // other dialogs, do not close this one, which would look like a binding
    // made. Escape still cancels.
    const int key = storedKeyCode(event->key());
    if (key == GKey::Return || key == GKey::Enter) {
        event->accept();
        return;
    }
    // Other keys take the base dialog's handling, including Escape to cancel.
    GDialog::keyPressEvent(event);
}

// Binding happens on release, not on press. Auto-repeat releases are ignored, so holding a key
// sends nothing extra.
void KeyBindWindow::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    if (event->isAutoRepeat() || !g_menuApp)
        return;
    bindKey(g_menuApp->keyName(storedKeyCode(event->key())));
}

void KeyBindWindow::mouseReleaseEvent(GMouseEvent *event)
{
    event->accept();
    const Qt::MouseButton b = event->button();
    // Each opening button is consumed once, on its first release. With the left button held at
    // opening, the first left release only clears its bit, and the next one binds "mouse1".
    if (openingButtons & b) {
        openingButtons &= ~b;
        return;
    }
    // Only the left, right and middle buttons have names; any other button binds nothing.
    if (b == Qt::LeftButton)
        bindKey(QStringLiteral("mouse1"));
    else if (b == Qt::RightButton)
        bindKey(QStringLiteral("mouse2"));
    else if (b == Qt::MiddleButton)
        bindKey(QStringLiteral("mouse3"));
}

void KeyBindWindow::wheelEvent(GWheelEvent *event)
{
    event->accept();
    // Only the wheel turned up or down has a name (and a binding that runs).
    if (event->orientation() != Qt::Vertical || event->delta() == 0)
        return;
    // A positive delta means the wheel turned up.
    bindKey(event->delta() > 0 ? QStringLiteral("wheelUp") : QStringLiteral("wheelDown"));
}

// --- OptionsWidget -------------------------------------------------------------

OptionsWidget::~OptionsWidget()
{
    // After the dialog is deleted, data() returns null, and deleting null does nothing.
    delete keyBindWindow.data();
}

OptionsWidget::OptionsWidget(GWidget *parent) : GWidget(parent)
{
    resize(2400, 2600);
    auto *title = new GLabel(tr("options"), this);
    title->setGeometry(0, 0, 2400, 200);
    title->setAlignment(Qt::AlignCenter);
    // The order of the pages must match PageId (game 0 to controls 3), because raisePage turns on
    // the button whose index equals the page id.
    const char *pageKeys[4] = {"game", "video", "audio", "controls"};
    const char *pageSlots[4] = {SLOT(gameSlot()), SLOT(videoSlot()), SLOT(audioSlot()), SLOT(controlsSlot())};
    for (int i = 0; i < 4; ++i) {
        pageButtons[i] = new GButton(tr(pageKeys[i]), this);
        // The buttons sit at x 0, 610, 1220 and 1830, each 570 wide with 40 between them.
        pageButtons[i]->setGeometry(610 * i, 400, 570, 140);
        pageButtons[i]->setToggleButton(true);
        connect(pageButtons[i], SIGNAL(clicked()), this, pageSlots[i]);
    }
    stack = new GWidgetStack(this);
    stack->setGeometry(0, 800, 2400, 1800);

    auto label = [](const QString &text, GWidget *parent, int x, int y, int w, int h) {
        auto *l = new GLabel(text, parent);
        l->setGeometry(x, y, w, h);
        return l;
    };
    auto slider = [this](GWidget *parent, int x, int y, int w, int min, int max, const char *slot) {
        auto *s = new GSlider(parent);
        s->setGeometry(x, y, w, 150);
        s->setRange(min, max);
        connect(s, SIGNAL(valueChanged(int)), this, slot);
        return s;
    };
    auto button = [this](GWidget *parent, int x, int y, const char *slot) {
        auto *b = new GButton(QString(), parent);
        b->setGeometry(x, y, 600, 150);
        connect(b, SIGNAL(clicked()), this, slot);
        return b;
    };
    // A row of caption, slider (0..max) and value text, the value running to
    // the page's right edge.
    auto sliderRow = [&](GWidget *page, const QString &caption, int y, int captionWidth, int max, const char *slot) {
        label(caption, page, 0, y, captionWidth, 150);
        GSlider *s = slider(page, captionWidth, y, 1000, 0, max, slot);
        const int valueX = captionWidth + 1040;
        return std::make_pair(s, label(QString(), page, valueX, y, page->width() - valueX, 150));
    };
    // A row of caption and a button that shows the setting.
    auto buttonRow = [&](GWidget *page, const QString &caption, int y, const char *slot) {
        label(caption, page, 0, y, 1200, 150);
        return button(page, 1200, y, slot);
    };

    // Game.
    auto *game = new GWidget(stack);
    game->setGeometry(0, 0, 2400, 1600);
    // std::tie unpacks the returned pair into the slider member and the label member.
    std::tie(bloodSlider, bloodLabel) = sliderRow(game, tr("blood level"), 0, 800, 5, SLOT(bloodSlot(int)));
    std::tie(effectSlider, effectLabel) = sliderRow(game, tr("effects level"), 200, 800, 5, SLOT(effectSlot(int)));
    autoSwitchButton = buttonRow(game, tr("autoswitch weapons"), 400, SLOT(autoSwitchSlot()));
    movieButton = buttonRow(game, tr("play movie"), 600, SLOT(movieSlot()));
    // The slider steps are tens of milliseconds: latencySlot multiplies by 10, so 0..50 covers
    // 0..500 ms.
    std::tie(latencySlider, latencyLabel) = sliderRow(game, tr("latency"), 800, 800, 50, SLOT(latencySlot(int)));
    stack->addWidget(game, GamePageId);

    // Video.
    auto *video = new GWidget(stack);
    video->setGeometry(0, 0, 2400, 1600);
    label(tr("resolution"), video, 0, 0, 640, 150);
    resolutionBox = new GComboBox(video);
    resolutionBox->setGeometry(720, 0, 900, 150);
    applyButton = new GButton(tr("Apply"), video);
    applyButton->setGeometry(1740, 0, 600, 150);
    connect(applyButton, SIGNAL(clicked()), this, SLOT(applyResolution()));
    stack->addWidget(video, VideoPageId);

    // Audio.
    auto *audio = new GWidget(stack);
    audio->setGeometry(0, 0, 2400, 1600);
    // The volume sliders run 0..1000 and stand for volume 0..1. The slots multiply by 0.001, and
    // showVolume multiplies by 1000.
    std::tie(volumeSlider, volumeLabel) = sliderRow(audio, tr("master"), 0, 1000, 1000, SLOT(volumeSlot(int)));
    std::tie(musicSlider, musicLabel) = sliderRow(audio, tr("music"), 200, 1000, 1000, SLOT(musicSlot(int)));
    std::tie(sfxSlider, sfxLabel) = sliderRow(audio, tr("effects"), 400, 1000, 1000, SLOT(sfxSlot(int)));
    customMusicButton = buttonRow(audio, tr("custom music"), 600, SLOT(customMusicSlot()));
    customMusicRandomButton = buttonRow(audio, tr("play custom music random"), 800, SLOT(customMusicRandomSlot()));
    stack->addWidget(audio, AudioPageId);

    // Controls.
    auto *controls = new GWidget(stack);
    controls->setGeometry(0, 0, 2400, 1800);
    label(tr("Description"), controls, 50, 0, 800, 200);
    label(tr("Key"), controls, 930, 0, 800, 200);
    label(tr("Command"), controls, 1450, 0, 800, 200);
    bindView = new WidgetScrollView(controls);
    bindView->setGeometry(0, 200, 2400, 1400);
    bindView->setHScrollBarMode(GScrollView::AlwaysOff);
    bindView->setVerticalStep(30);
    // The contents height of 2820 is where the last row in rowSpecs ends.
    bindView->resizeContents(2300, 2820);
    bindView->relayout();
    for (const RowSpec &spec : rowSpecs) {
        if (!spec.command) {
            auto *group = new GLabel(tr(spec.description), bindView->viewport());
            group->resize(2000, 200);
            bindView->place(group, 0, spec.y);
            continue;
        }
        auto *row = new KeyBindRow(QString::fromLatin1(spec.command), tr(spec.description), bindView->viewport());
        bindView->place(row, 0, spec.y);
        // The map keys are the command strings exactly as written in rowSpecs. bindChanged still
        // compares them without case instead of looking them up.
        rows.insert(row->command, row);
    }
    defaultsButton = new GButton(tr("defaults"), controls);
    defaultsButton->setGeometry(0, 1640, 800, 160);
    connect(defaultsButton, SIGNAL(clicked()), this, SLOT(makeDefaults()));
    stack->addWidget(controls, ControlsPageId);

    // Raising the page through raisePage also sets the matching toggle button on.
    raisePage(GamePageId);

    // These signals are connected only if the globals exist at construction; globals made later
    // stay unconnected.
    if (g_menuApp) {
        QObject *app = g_menuApp->menuAppObject();
        connect(app, SIGNAL(bindChanged(QString)), this, SLOT(bindChanged(QString)));
        connect(app, SIGNAL(volumeChanged()), this, SLOT(volumeChanged()));
    }
    if (g_client) {
        connect(g_client, SIGNAL(musicVolumeChanged()), this, SLOT(musicVolumeChanged()));
        connect(g_client, SIGNAL(sfxVolumeChanged()), this, SLOT(sfxVolumeChanged()));
    }
}

QString OptionsWidget::levelText(int level)
{
    // Level 0 shows the translated " disabled". Any other level joins the translated "level " and
    // the number with "%1 %2".
    return level == 0 ? tr(" disabled") : QStringLiteral("%1 %2").arg(tr("level "), QString::number(level));
}

QString OptionsWidget::volumeText(int value)
{
    // The value is in tenths of a percent: 735 becomes "73.5%".
    return QString::number(double(value) * 0.1, 'f', 1) + QLatin1Char('%');
}

QString OptionsWidget::movieText(int mode) const
{
    // Mode 1 is "yes", 2 is "once", and any other value is "no". movieSlot only cycles through 0,
    // 1 and 2.
    return mode == 1 ? tr("yes") : mode == 2 ? tr("once") : tr("no");
}

QString OptionsWidget::yesNo(bool on) const
{
    return on ? tr("yes") : tr("no");
}

void OptionsWidget::raisePage(int id)
{
    stack->raiseWidget(id);
    for (int i = 0; i < 4; ++i)
        pageButtons[i]->setOn(i == id);
}

void OptionsWidget::gameSlot() { raisePage(GamePageId); }
void OptionsWidget::videoSlot() { raisePage(VideoPageId); }
void OptionsWidget::audioSlot() { raisePage(AudioPageId); }
void OptionsWidget::controlsSlot() { raisePage(ControlsPageId); }

// The previous flag is restored rather than cleared, so a call made while refreshing is already
// true leaves it true. The slots still update their labels while refreshing; only the write to the
// setting is skipped.
void OptionsWidget::setSilently(GSlider *slider, int value)
{
    // Setting a slider from a setting must not write its rounded value back.
    const bool was = refreshing;
    refreshing = true;
    slider->setValue(value);
    refreshing = was;
}

// Each resolution is offered at depth 16 and depth 32. The item text "WxH@D" is also the key into
// resolutionModes, so showResolution and applyResolution must build the same text.
void OptionsWidget::fillResolutions()
{
    resolutionBox->clear();
    resolutionModes.clear();
    if (!gApp)
        return;
    // The display's modes, and the size the game runs at now even when the
    // display does not offer it (a window of a size the display cannot take
    // full screen), so that the box shows it and it can be chosen again.
    for (int r = 0; r < GApplication::ResolutionCount; ++r) {
        for (int depth = 0; depth < 2; ++depth) {
            const int entry = GApplication::modeEntry(r, depth);
            const bool current = r == gApp->modeIndex && depth == gApp->depthIndex;
            if (!gApp->modeSupported[entry] && !current)
                continue;
            const QString text = QStringLiteral("%1x%2@%3")
                                     .arg(GApplication::resolutions[r].width)
                                     .arg(GApplication::resolutions[r].height)
                                     .arg(depth ? 32 : 16);
            resolutionBox->insertItem(text);
            resolutionModes.insert(text, qMakePair(r, depth));
        }
    }
}

void OptionsWidget::refresh()
{
    showResolution();
    showSettings();
}

void OptionsWidget::followSettings()
{
    // A resolution picked and not yet applied stays picked, unless the
    // mode itself was changed meanwhile.
    if (!gApp || qMakePair(gApp->modeIndex, gApp->depthIndex) != shownMode)
        showResolution();
    showSettings();
}

void OptionsWidget::showResolution()
{
    fillResolutions();
    if (!gApp)
        return;
    // shownMode is recorded even when modeIndex is out of range and no item gets selected.
    shownMode = qMakePair(gApp->modeIndex, gApp->depthIndex);
    if (gApp->modeIndex >= 0 && gApp->modeIndex < GApplication::ResolutionCount)
        resolutionBox->setCurrentItem(QStringLiteral("%1x%2@%3")
                                          .arg(GApplication::resolutions[gApp->modeIndex].width)
                                          .arg(GApplication::resolutions[gApp->modeIndex].height)
                                          .arg(gApp->depthIndex ? 32 : 16));
}

void OptionsWidget::showSettings()
{
    setSilently(bloodSlider, g_bloodLevel);
    bloodLabel->setText(levelText(g_bloodLevel));
    setSilently(effectSlider, g_effectsLevel);
    effectLabel->setText(levelText(g_effectsLevel));
    // The label shows the exact latency, but the slider gets a tenth of it: 125 ms sets the slider
    // to 12 and the label to "125 ms". Without a client, 50 is shown.
    const int latency = g_client ? g_client->latency : 50;
    setSilently(latencySlider, latency / 10);
    latencyLabel->setText(tr("%1 ms").arg(latency));
    // These three read the current volumes onto their sliders and labels.
    volumeChanged();
    musicVolumeChanged();
    sfxVolumeChanged();
    autoSwitchButton->setText(yesNo(g_weaponAutoSwitch));
    if (g_menuApp) {
        customMusicButton->setText(yesNo(g_menuApp->customMusic()));
        customMusicRandomButton->setText(yesNo(g_menuApp->customMusicRandom()));
        movieButton->setText(movieText(g_menuApp->playMovie()));
    }
    for (KeyBindRow *row : qAsConst(rows))
        row->refresh();
}

void OptionsWidget::applyResolution()
{
    // An empty box (no mode offered) chooses nothing.
    const auto it = resolutionModes.constFind(resolutionBox->currentText());
    // A selected text that is missing from resolutionModes also chooses nothing.
    if (!gApp || resolutionBox->currentItem() == nullptr || it == resolutionModes.constEnd())
        return;
    gApp->modeIndex = it.value().first;
    gApp->depthIndex = it.value().second;
    // The indices are set before restartVideo, which has no arguments.
    gApp->restartVideo();
}

void OptionsWidget::volumeSlot(int value)
{
    volumeLabel->setText(volumeText(value));
    // A slider value of 735 sets the volume to 0.735.
    if (!refreshing && g_menuApp)
        g_menuApp->setMasterVolume(float(value) * 0.001f);
}

void OptionsWidget::musicSlot(int value)
{
    musicLabel->setText(volumeText(value));
    if (!refreshing && g_menuApp)
        g_menuApp->setMusicVolume(float(value) * 0.001f);
}

void OptionsWidget::sfxSlot(int value)
{
    sfxLabel->setText(volumeText(value));
    // Unlike master and music volume, the effects volume is set even without a menu application.
    if (!refreshing)
        setEffectsVolume(float(value) * 0.001f);
}

void OptionsWidget::customMusicSlot()
{
    if (!g_menuApp)
        return;
    g_menuApp->setCustomMusic(!g_menuApp->customMusic());
    // The button shows the value read back after the toggle, not the value that was requested.
    customMusicButton->setText(yesNo(g_menuApp->customMusic()));
}

void OptionsWidget::customMusicRandomSlot()
{
    if (!g_menuApp)
        return;
    g_menuApp->setCustomMusicRandom(!g_menuApp->customMusicRandom());
    customMusicRandomButton->setText(yesNo(g_menuApp->customMusicRandom()));
}

void OptionsWidget::autoSwitchSlot()
{
    g_weaponAutoSwitch = !g_weaponAutoSwitch;
    autoSwitchButton->setText(yesNo(g_weaponAutoSwitch));
}

void OptionsWidget::bloodSlot(int value)
{
    bloodLabel->setText(levelText(value));
    if (!refreshing)
        g_bloodLevel = value;
}

void OptionsWidget::effectSlot(int value)
{
    effectLabel->setText(levelText(value));
    if (!refreshing)
        g_effectsLevel = value;
}

void OptionsWidget::movieSlot()
{
    if (!g_menuApp)
        return;
    // The mode cycles 0, 1, 2 and back to 0.
    g_menuApp->setPlayMovie((g_menuApp->playMovie() + 1) % 3);
    movieButton->setText(movieText(g_menuApp->playMovie()));
}

void OptionsWidget::latencySlot(int value)
{
    // While refreshing, this returns before the label is set, so showSettings writes the latency
    // label itself.
    if (refreshing)
        return;
    latencyLabel->setText(tr("%1 ms").arg(value * 10));
    if (g_client)
        g_client->latency = value * 10;
}

void OptionsWidget::showVolume(GSlider *slider, GLabel *label, float volume)
{
    // The volume is rounded to the nearest step: 0.7346 gives 734.6 + 0.5 = 735.1, which truncates
    // to 735. The label reads the slider's value afterwards, so it shows what the slider took.
    setSilently(slider, int(volume * 1000.0f + 0.5f));
    label->setText(volumeText(slider->value()));
}

void OptionsWidget::volumeChanged()
{
    // Without a menu application, the master volume shows as full (1.0).
    showVolume(volumeSlider, volumeLabel, g_menuApp ? g_menuApp->masterVolume() : 1.0f);
}

void OptionsWidget::musicVolumeChanged()
{
    showVolume(musicSlider, musicLabel, g_menuApp ? g_menuApp->musicVolume() : 1.0f);
}

void OptionsWidget::sfxVolumeChanged()
{
    showVolume(sfxSlider, sfxLabel, effectsVolume());
}

void OptionsWidget::bindChanged(const QString &command)
{
    // An empty command (every binding dropped) concerns every row.
    if (command.isEmpty()) {
        for (KeyBindRow *row : qAsConst(rows))
            row->refresh();
        return;
    }
    // Commands are named in any case ("bind x +moveforward" binds the row's
    // "+moveForward").
    for (KeyBindRow *row : qAsConst(rows)) {
        if (row->command.compare(command, Qt::CaseInsensitive) == 0)
            row->refresh();
    }
}

void OptionsWidget::makeDefaults()
{
    // The rows change only through bindChanged, not here.
    if (g_menuApp)
        g_menuApp->bindDefaultKeys();
}
