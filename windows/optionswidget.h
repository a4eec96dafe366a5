#pragma once
// The options panel of the main menu (game, video, audio and controls
// pages) and the key-binding dialog its rows open. The controls write the
// settings the console commands hold and read them back when the panel
// opens; the rows follow the application's bindChanged signal.

#include "engine/texture.h"
#include "engine/widget.h"
#include "engine/widgets/dialog.h"

#include <QMap>
#include <QPair>
#include <QString>

class GButton;
class GComboBox;
class GLabel;
class GSlider;
class GWidgetStack;
class WidgetScrollView;

// One bindable command: its description, its key, its command line.
class KeyBindRow : public GWidget {
    Q_OBJECT
public:
    KeyBindRow(const QString &command, const QString &description, GWidget *parent);

    // Re-reads the key bound to the command.
    void refresh();

    QString command;
    QString description;
    QString keyName;

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(GMouseEvent *event) override;
    void mouseMoveEvent(GMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void takeKeys();
};

// Captures the next key release, mouse button release or wheel turn and
// binds it to the row's command with the console command "bind".
class KeyBindWindow : public GDialog {
    Q_OBJECT
public:
    KeyBindWindow();
    // Made on first use.
    static KeyBindWindow *instance();
    static KeyBindWindow *existing();

    void open(const QString &description, const QString &command, const QString &oldKey);

    QString command;
    QString oldKey;
    GLabel *descriptionLabel = nullptr;
    GButton *cancelButton = nullptr;

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(GMouseEvent *event) override;
    void wheelEvent(GWheelEvent *event) override;

private:
    void bindKey(const QString &name);
    // Buttons held when the dialog opened: their release ends the opening
    // click and binds nothing.
    Qt::MouseButtons openingButtons = Qt::NoButton;
};

class OptionsWidget : public GWidget {
    Q_OBJECT
public:
    enum PageId { GamePageId = 0, VideoPageId, AudioPageId, ControlsPageId };
    static constexpr int RowCount = 18;

    explicit OptionsWidget(GWidget *parent = nullptr);
    // The key-binding dialog goes with the options that made it.
    ~OptionsWidget() override;

    // Every control from the current settings.
    void refresh();
    // The same for settings changed while the options are open (a console
    // line), keeping a resolution picked and not yet applied.
    void followSettings();

    // The texts of the value labels.
    static QString levelText(int level);
    static QString volumeText(int value);
    QString movieText(int mode) const;

    GButton *pageButtons[4] = {};
    GWidgetStack *stack = nullptr;
    GSlider *bloodSlider = nullptr, *effectSlider = nullptr, *latencySlider = nullptr;
    GLabel *bloodLabel = nullptr, *effectLabel = nullptr, *latencyLabel = nullptr;
    GButton *autoSwitchButton = nullptr, *movieButton = nullptr;
    GComboBox *resolutionBox = nullptr;
    GButton *applyButton = nullptr;
    GSlider *volumeSlider = nullptr, *musicSlider = nullptr, *sfxSlider = nullptr;
    GLabel *volumeLabel = nullptr, *musicLabel = nullptr, *sfxLabel = nullptr;
    GButton *customMusicButton = nullptr, *customMusicRandomButton = nullptr;
    WidgetScrollView *bindView = nullptr;
    GButton *defaultsButton = nullptr;
    QMap<QString, KeyBindRow *> rows;                // command -> row
    QMap<QString, QPair<int, int>> resolutionModes; // item text -> (resolution, depth)

public slots:
    void gameSlot();
    void videoSlot();
    void audioSlot();
    void controlsSlot();
    void applyResolution();
    void volumeSlot(int value);
    void musicSlot(int value);
    void sfxSlot(int value);
    void customMusicSlot();
    void customMusicRandomSlot();
    void autoSwitchSlot();
    void bloodSlot(int value);
    void effectSlot(int value);
    void movieSlot();
    void latencySlot(int value);
    void volumeChanged();
    void musicVolumeChanged();
    void sfxVolumeChanged();
    void bindChanged(const QString &command);
    void makeDefaults();

private:
    void raisePage(int id);
    void fillResolutions();
    // The resolution box with the application's mode current.
    void showResolution();
    // Every other control from its setting.
    void showSettings();
    // Sets a slider from a setting without its signal writing back.
    void setSilently(GSlider *slider, int value);
    // A volume 0..1 on its slider and label.
    void showVolume(GSlider *slider, GLabel *label, float volume);
    QString yesNo(bool on) const;

    bool refreshing = false;
    // The mode the resolution box was last set to.
    QPair<int, int> shownMode{-1, -1};
};
