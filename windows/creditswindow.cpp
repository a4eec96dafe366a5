/*
 * Builds the credits page once, in its constructor. It holds a title, the game's name with its TM
 * mark, roles and names laid out from the creditLines table in three columns, centred closing
 * lines, and two logos, each with a button that opens its address. Every text label goes through
 * addLabel, which also narrows the letters of any text too wide for its box. The programmer label
 * is found while the table is laid out, and its text is then replaced by programmerRole. A mouse
 * press that the page itself receives returns to the main menu, as Escape does through escapePage.
 */
#include "windows/creditswindow.h"

#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/messagebox.h"
#include "windows/menuart.h"

#include <algorithm>

const char *const CreditsWindow::PublisherUrl = "https://peltorin.example.org";
const char *const CreditsWindow::DeveloperUrl = "https://halvorn.example.org";

namespace {

// x and y place a 1200-by-100 label; key goes through tr before it is shown.
struct CreditLine {
    int x, y;
    const char *key;
    bool name; // a name (main font) or a role (Arial)
};

// Three columns start at x 100, 1400 and 2700. Within a column a role sits 100 above its first
// name, with the names 100 apart.
const CreditLine creditLines[] = {
    {100, 400, "director", false},        {100, 500, "director_name_1", true},
    {100, 700, "project manager", false}, {100, 800, "manager_name_1", true},
    {100, 1000, "game design", false},    {100, 1100, "design_name_1", true},
    {100, 1200, "design_name_2", true},   {100, 1400, "editor", false},
    {100, 1500, "editor_name_1", true},   {100, 1700, "sys admin", false},
    {100, 1800, "admin_name_1", true},
    {1400, 400, "programer", false},      {1400, 500, "programer_name_1", true},
    {1400, 670, "graphics", false},       {1400, 770, "graphics_name_1", true},
    {1400, 870, "graphics_name_2", true}, {1400, 970, "graphics_name_3", true},
    {1400, 1070, "graphics_name_4", true}, {1400, 1170, "graphics_name_5", true},
    {1400, 1340, "sound", false},         {1400, 1440, "sound_name_1", true},
    {1400, 1610, "compositor", false},    {1400, 1710, "compositor_name_1", true},
    {2700, 400, "pr-manager", false},     {2700, 500, "pr_name_1", true},
    {2700, 700, "testing", false},        {2700, 800, "testing_name_1", true},
    {2700, 900, "testing_name_2", true},  {2700, 1000, "testing_name_3", true},
    {2700, 1100, "testing_name_4", true}, {2700, 1200, "testing_name_5", true},
    {2700, 1400, "special", false},       {2700, 1500, "special_name_1", true},
    {2700, 1600, "special_name_2", true},
};

// A line wider than its place (a long translation) gets narrower letters
// rather than running off the screen's edge.
void fitToWidth(GLabel *l)
{
    // Example: a text 20 cells wide at textWidth 80 needs 1600, more than a 1200-wide label, so
    // textWidth becomes 60 and the text needs exactly 1200.
    const float cells = l->font.width(l->text());
    if (cells * float(l->textWidth) > float(l->width()))
        l->textWidth = std::max(1, int(float(l->width()) / cells));
}

} // namespace

CreditsWindow::CreditsWindow() : PageWidget(CreditsPage)
{
    setFullScreenGeometry();
    escapePage = MainPage;
    setFocusEnabled(true);
    font = GFont(QStringLiteral("Arial"));
    color = logoColor();
    // The page font is copied here so that role labels keep Arial for this whole constructor.
    const GFont arial = font;
    const GFont names = GFont::mainFont();

    GLabel *title = addLabel(tr("credits"), 0, 0, 4000, 300, arial);
    title->setAlignment(Qt::AlignCenter);
    GLabel *game = addLabel(QStringLiteral("Peltorin"), 0, 240, 4000, 100, arial);
    game->setAlignment(Qt::AlignCenter);
    GLabel *tm = addLabel(QStringLiteral("TM"), 2230, 210, 120, 80, arial);
    // The TM mark uses smaller letters than the labels around it.
    tm->textWidth = 40;
    tm->textHeight = 70;

    for (const CreditLine &line : creditLines) {
        GLabel *l = addLabel(tr(line.key), line.x, line.y, 1200, 100, line.name ? names : arial);
        // The untranslated key is compared, so the match holds in every language.
        if (qstrcmp(line.key, "programer") == 0)
            programmerLabel = l;
    }
    // The table has one "programer" entry, so programmerLabel is set by now. Fitting is repeated
    // because the new text may be wider than the one addLabel measured.
    programmerLabel->setText(programmerRole(QDate::currentDate(), tr("credits"), tr("programer")));
    fitToWidth(programmerLabel);

    const struct {
        int y;
        const char *key;
    } centred[] = {{2100, "makers_1"}, {2200, "makers_2"}, {2300, "registered"}, {2500, "producer"},
                   {2600, "producer_name_1"}};
    // Only the entry at y 2600 whose key begins with p, the producer's name, uses the names font;
    // the other centred lines use Arial.
    for (const auto &c : centred)
        addLabel(tr(c.key), 1000, c.y, 2000, 100, c.key[0] == 'p' && c.y == 2600 ? names : arial)
            ->setAlignment(Qt::AlignCenter);

    auto *publisher = new GLabel(g_menuArt.publisherLogo, this);
    publisher->setGeometry(350, 1900, 800, 800);
    publisher->color = logoColor();
    publisherButton = new GButton(QString::fromLatin1(PublisherUrl), this);
    publisherButton->setGeometry(200, 2650, 1100, 160);
    // These string-based connections only work while peltorinurl and halvornurl stay declared as
    // slots under these exact names.
    connect(publisherButton, SIGNAL(clicked()), this, SLOT(peltorinurl()));

    auto *developer = new GLabel(g_menuArt.developerLogo, this);
    developer->setGeometry(2950, 2050, 600, 600);
    developer->color = logoColor();
    developerButton = new GButton(QString::fromLatin1(DeveloperUrl), this);
    developerButton->setGeometry(2700, 2650, 1100, 160);
    connect(developerButton, SIGNAL(clicked()), this, SLOT(halvornurl()));
    // Both address buttons get smaller letters than the default so that the long address fits its
    // 1100-wide box.
    for (GButton *b : {publisherButton, developerButton}) {
        b->textWidth = 60;
        b->textHeight = 70;
    }
}

GLabel *CreditsWindow::addLabel(const QString &text, int x, int y, int w, int h, const GFont &f)
{
    auto *l = new GLabel(text, this);
    l->setGeometry(x, y, w, h);
    l->font = f;
    fitToWidth(l);
    return l;
}

QString CreditsWindow::programmerRole(const QDate &today, const QString &creditsTitle, const QString &translatedRole)
{
    // Up to and including the fixed cutoff day, the translated role is shown unchanged.
    if (today <= QDate(2005, 7, 1))
        return translatedRole;
    // The title tells the language: an English one begins with a c,
    // capital or not.
    if (creditsTitle.startsWith(QLatin1Char('c'), Qt::CaseInsensitive))
        return QStringLiteral("author and programmer");
    // Any other title gives this fixed non-English text.
    return QString::fromUtf8("автор и программист");
}

void CreditsWindow::openAddress(const QString &url)
{
    // A message box appears both when there is no application object and when openUrl reports
    // failure.
    if (!gApp || !gApp->openUrl(url))
        showMessageBox(tr("unable to open url"), nullptr, nullptr, GMessageBox::Ok);
}

void CreditsWindow::peltorinurl()
{
    openAddress(QString::fromLatin1(PublisherUrl));
}

void CreditsWindow::halvornurl()
{
    openAddress(QString::fromLatin1(DeveloperUrl));
}

void CreditsWindow::mousePressEvent(GMouseEvent *)
{
    // Any press the page receives leaves for the main menu; the two buttons handle their own
    // clicks.
    showPage(MainPage);
}

