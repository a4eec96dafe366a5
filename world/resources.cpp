// The world resources: lazy loaders per family and the per-map stamps and
// light sprites.

#include "world/resources.h"

#include "engine/console.h"
#include "world/barrel.h"
#include "world/box.h"
#include "world/clocks.h"
#include "world/gunfx.h"
#include "world/item.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/trooper.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

// Indexed by person family. loadPersonPortraits builds textures/units/<name>Image.jpg from these
// entries.
const char *const g_personFamilyNames[PersonFamilyCount] = {"mercenary", "piro", "shooter", "shaft", "jady"};

// Indexed by gun index. loadGun builds textures/weapons/<name>.jpg from the entry, so the order
// must match the indices used in loadGunTextures.
const char *const g_gunTextureNames[GunTextureCount] = {
    "ak",       "rocketLauncher",      "wave",     "minigun",       "flamethrower", "reaper",
    "bfg",      "gauss",               "mineLauncher", "smartRocketLauncher", "ionRifle",
    "plasmaShotgun", "lighting",       "sword",    "grenadeLauncher", "surikenLauncher", "shocker"};

PersonSheets g_personSheets;
PortraitArt g_portraits;
EffectArt g_effectArt;
StampArt g_stamps;
LightSprites g_lightSprites;
CursorArt g_cursorArt;
SphereArt g_sphereArt;
ResourceHooks g_resourceHooks;
// Filled by countRead and noteSheetCell for every file and sheet cell the loaders touch;
// clearWorldResources resets it.
ResourceReads g_resourceReads;

// A linear search over creatureFamilyName. The match is exact and case-sensitive, and -1 means no
// family has that name.
int32_t creatureFamilyOfName(const QString &name)
{
    for (int32_t i = 0; i < CreatureFamilyCount; ++i)
        if (name == QLatin1String(creatureFamilyName(i)))
            return i;
    return -1;
}

// Alpha falls off as the cube of the remaining distance times factor, clipped at 1. Take size 256
// and factor 1.1: r is 128, and the centre gets min(1, 1.331) = 1, alpha 255. A pixel 64 away gets
// (0.5 x 1.1)^3 ≈ 0.166, alpha 42, and everything at r or beyond gets 0. A size of 1 gives r = 0
// and a fully transparent pixel.
GImage makeGlowImage(int size, float factor)
{
    if (size <= 0)
        return GImage();
    QImage image(size, size, QImage::Format_ARGB32);
    const int r = size / 2;
    for (int row = 0; row < size; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int column = 0; column < size; ++column) {
            const float d = std::sqrt(float((row - r) * (row - r) + (column - r) * (column - r)));
            int alpha = 0;
            if (r > 0 && d < float(r)) {
                const float k = (1.0f - d / float(r)) * factor;
                const float a = std::min(1.0f, k * k * k);
                alpha = int(a * 255.0f);
            }
            // The colour is always white; only alpha carries the shape.
            line[column] = qRgba(255, 255, 255, alpha);
        }
    }
    return GImage(image);
}

GImage makeConeImage(int width, int height)
{
    // Sizes of 1 are refused because both middle and width - 1 serve as divisors below and would
    // be 0.
    if (width <= 1 || height <= 1)
        return GImage();
    // The clamped smoothstep 3t^2 - 2t^3, flat at 0 and at 1.
    const auto smooth = [](float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    QImage image(width, height, QImage::Format_ARGB32);
    const float middle = float(height - 1) * 0.5f;
    for (int row = 0; row < height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        const float across = std::abs(float(row) - middle) / middle; // 0 on the axis, 1 at the border
        for (int column = 0; column < width; ++column) {
            const float along = float(column) / float(width - 1); // 0 at the apex, 1 at the far end
            // The cone widens linearly from 5% of the half height at the apex to the full half
            // height at the far end.
            const float halfWidth = 0.05f + 0.95f * along;
            const float edge = smooth((1.0f - across / halfWidth) * 3.0f);
            // Take 256 x 128 at along 0.5 on the axis. edge is smooth(3) = 1 and reach is
            // smooth(4) x smooth(1.25) x 0.8 = 0.8, so alpha is 0.85 x 0.8 x 255 ≈ 173. Both ends
            // fade to 0, since one smooth factor is smooth(0) at along 0 and at along 1.
            const float reach = smooth(along * 8.0f) * smooth((1.0f - along) * 2.5f) * (1.0f - 0.4f * along);
            line[column] = qRgba(255, 255, 255, int(std::min(1.0f, 0.85f * edge * reach) * 255.0f));
        }
    }
    return GImage(image);
}

namespace {

// --- file reading with counts ----------------------------------------------------------

void countRead(const char *family, const QString &path)
{
    // Every call counts. A file read twice, like textures/game/flash.jpg in loadEffectTextures, is
    // counted and listed twice.
    ++g_resourceReads.files;
    ++g_resourceReads.byFamily[QString::fromLatin1(family)];
    g_resourceReads.paths << path;
}

// A frame cell of a sheet, for the data checks.
void noteSheetCell(const QString &file, int cols, int rows, int column, int row)
{
    // operator[] creates the entry on first use. cols and rows take the last caller's values, and
    // cells keep every cut, duplicates included.
    ResourceReads::Sheet &sheet = g_resourceReads.sheets[file];
    sheet.cols = cols;
    sheet.rows = rows;
    sheet.cells.emplace_back(column, row);
}

QString maskName(const QString &file)
{
    // Drops the last four characters, so textures/weapons/disk.jpg pairs with
    // textures/weapons/diskMask.jpg. The name must end in a four-character extension such as .jpg.
    return file.left(file.size() - 4) + QStringLiteral("Mask.jpg");
}

// File with mask: the mask's intensity becomes the alpha channel.
GTexture textureWithMask(const char *family, const QString &file, int mode)
{
    countRead(family, file);
    // Both files are counted before the texture is built, whether or not they load.
    countRead(family, maskName(file));
    return GTexture(file, maskName(file), mode);
}

// File without mask.
GTexture plainTexture(const char *family, const QString &file, int mode = 2)
{
    countRead(family, file);
    return GTexture(file, mode);
}

// The picture with red and blue swapped (texture byte order), alpha untouched.
GImage plainImage(const char *family, const QString &file)
{
    countRead(family, file);
    return GImage(file, true);
}

// The picture with alpha from its own intensity x factor.
GImage intensityImage(const char *family, const QString &file, float factor)
{
    GImage image = plainImage(family, file);
    // A null image passes through untouched, so callers can still test isNull after a failed read.
    if (!image.isNull())
        image.setAlphaFromIntensity(factor);
    return image;
}

GImage maskedImage(const char *family, const QString &file)
{
    countRead(family, file);
    countRead(family, maskName(file));
    return GImage(file, maskName(file));
}

// Texels at or below this alpha add at most 2/255 to any pixel they are
// blended into: a sprite's quad may be trimmed to leave them out. Under the
// alpha test (mode 1) nothing at or below 0.2 shows at all.
constexpr int FaintAlpha = 2;
// 51 is 0.2 x 255, the alpha test's limit expressed in bytes.
constexpr int AlphaTestLimit = 51;

// Trims a frame's quad to the box around its picture (see GTexture).
void trimFrame(GTexture &frame, const GImage &image)
{
    // The limit follows the frame's own mode, so a frame's mode must be final before it is
    // trimmed.
    frame.trimToPicture(image, frame.mode() == 1 ? AlphaTestLimit : FaintAlpha);
}

// A texture of a whole picture, its quads trimmed to the picture.
GTexture trimmedTexture(const GImage &image, int mode)
{
    // Trimming reads the image's alpha; the texture gets whatever mode is passed.
    GTexture t(image, mode);
    trimFrame(t, image);
    return t;
}

void upsideDown(GTexture &t)
{
    // Starting v at 1 with a height of -1 maps the picture bottom to top, flipping it vertically.
    t.setTexCoords(0.0f, 1.0f, 1.0f, -1.0f);
}

// --- unit sheets ------------------------------------------------------------------------

struct SetSpec {
    int32_t startRow;
    int32_t count;
    // firstIndex lets a set begin partway along a row: medusa's third set starts at index 12 of
    // row 2.
    int32_t firstIndex; // frames counted from this index of the start row
};

struct SheetSpec {
    const char *name;
    int mode;
    int cols, rows;
    SetSpec sets[3];
    int setCount;
    int stampX, stampY, stampW, stampH;
    bool intensityAlpha; // no mask file: alpha from intensity x 5.0
    bool smallFirstSet = false; // the first set's frames are 0.0425 x 0.085 of the sheet
};

// Entries must stay in family order, since loadPersonSheet indexes this table with the family
// number directly.
const SheetSpec PersonSpecs[PersonFamilyCount] = {
    {"mercenary", 2, 16, 4, {{0, 32, 0}, {2, 32, 0}, {0, 0, 0}}, 2, 1920, 384, 128, 128, false},
    {"piro", 2, 16, 4, {{0, 32, 0}, {2, 32, 0}, {0, 0, 0}}, 2, 1920, 384, 128, 128, false},
    {"shooter", 2, 16, 4, {{0, 32, 0}, {2, 32, 0}, {0, 0, 0}}, 2, 1920, 384, 128, 128, false},
    {"shaft", 2, 16, 4, {{0, 32, 0}, {2, 32, 0}, {0, 0, 0}}, 2, 1920, 384, 128, 128, false},
    {"jady", 2, 16, 8, {{0, 32, 0}, {2, 32, 0}, {4, 32, 0}}, 3, 1920, 640, 128, 128, false},
};

// Also indexed by family number. A stamp width or height of 0 means no stamp piece is cut. The
// three mode 1 families here get mode 1 corpse stamps in buildStampTextures as well.
const SheetSpec CreatureSpecs[CreatureFamilyCount] = {
    {"alien", 1, 16, 8, {{0, 32, 0}, {2, 32, 0}, {4, 32, 0}}, 3, 1920, 640, 128, 128, false},
    {"zombie", 1, 16, 8, {{0, 32, 0}, {2, 32, 0}, {4, 32, 0}}, 3, 1920, 640, 128, 128, false, true},
    {"spider", 1, 16, 8, {{0, 32, 0}, {2, 32, 0}, {6, 32, 0}}, 3, 1920, 896, 128, 128, false},
    {"mantis", 2, 16, 8, {{0, 32, 0}, {2, 32, 0}, {4, 32, 0}}, 3, 1920, 640, 128, 128, true},
    {"lightworm", 2, 16, 8, {{0, 32, 0}, {4, 32, 0}, {6, 32, 0}}, 3, 1920, 896, 128, 128, false},
    {"medusa", 2, 16, 4, {{0, 32, 0}, {2, 12, 0}, {2, 10, 12}}, 3, 1408, 256, 128, 128, false},
    {"scorp", 2, 16, 8, {{0, 32, 0}, {2, 32, 0}, {4, 34, 0}}, 3, 128, 768, 128, 128, false},
    {"farshman", 2, 16, 8, {{0, 32, 0}, {2, 32, 0}, {4, 32, 0}}, 3, 1920, 640, 128, 128, false},
    {"bug", 2, 16, 4, {{0, 32, 0}, {2, 32, 0}, {0, 0, 0}}, 2, 0, 0, 128, 128, false},
    {"brain", 2, 16, 4, {{0, 32, 0}, {2, 32, 0}, {0, 0, 0}}, 2, 1920, 384, 128, 128, false},
    // The gecko's stamp comes from its second sheet (see loadCreatureSheet).
    {"gecko", 2, 8, 8, {{0, 32, 0}, {4, 32, 0}, {0, 0, 0}}, 2, 0, 0, 0, 0, false},
    {"ptero", 2, 16, 8, {{0, 32, 0}, {2, 32, 0}, {4, 32, 0}}, 3, 768, 512, 128, 128, false},
    {"bat", 2, 16, 8, {{0, 32, 0}, {2, 32, 0}, {4, 32, 0}}, 3, 1920, 640, 128, 128, false},
    {"spawner", 2, 8, 8, {{0, 32, 0}, {4, 32, 0}, {0, 0, 0}}, 2, 1792, 1792, 256, 256, false},
    {"minispawner", 2, 16, 4, {{0, 32, 0}, {2, 32, 0}, {0, 0, 0}}, 2, 1920, 384, 128, 128, false},
};

QString sheetFile(const char *name)
{
    // The name becomes textures/units/<name>.jpg; maskedImage pairs it with <name>Mask.jpg.
    return QStringLiteral("textures/units/%1.jpg").arg(QLatin1String(name));
}

// Frame `index` of a grid: column index mod cols, row startRow + index div cols.
void cutFrame(GTexture &frame, const GTexture &sheet, const QString &file, int cols, int rows, int startRow,
              int index, float du, float dv)
{
    // The frame starts as a copy of the sheet handle, and only its texture coordinates change. For
    // a 16 x 4 sheet, start row 2 and index 31: column 15, row 2 + 1 = 3, so the frame begins at u
    // 15/16, v 3/4.
    frame = sheet;
    const int column = index % cols;
    const int row = startRow + index / cols;
    noteSheetCell(file, cols, rows, column, row);
    frame.setTexCoords(float(column) / float(cols), float(row) / float(rows), du, dv);
}

// Loads the sheet image, keeps the stamp piece, makes the texture, cuts the
// frames, each trimmed to its picture, and drops the pixels: frame(set, i) is
// where frame i of a set goes. Returns the sheet texture (null when nothing
// loaded).
template <class FrameAt>
GTexture loadSheet(const SheetSpec &spec, GImage &stampImage, FrameAt frame)
{
    const QString file = sheetFile(spec.name);
    // Families with intensityAlpha have no mask file and take alpha from the picture at factor 5.
    GImage image = spec.intensityAlpha ? intensityImage(spec.name, file, 5.0f) : maskedImage(spec.name, file);
    if (image.isNull())
        return GTexture();
    // The stamp piece is copied out in pixels while the image is still held. Only positive sizes
    // cut a piece, so the gecko's zero entry leaves stampImage as it was.
    if (spec.stampW > 0 && spec.stampH > 0)
        stampImage = GImage(image.image().copy(spec.stampX, spec.stampY, spec.stampW, spec.stampH));
    GTexture sheet(image, spec.mode);
    if (sheet.isNull())
        return sheet;
    for (int s = 0; s < spec.setCount; ++s) {
        const SetSpec &set = spec.sets[s];
        for (int i = 0; i < set.count; ++i) {
            // Each frame is one grid cell unless smallFirstSet narrows the first set's cells to
            // 0.0425 x 0.085 of the sheet.
            float du = 1.0f / float(spec.cols), dv = 1.0f / float(spec.rows);
            if (s == 0 && spec.smallFirstSet) {
                du = 0.0425f;
                dv = 0.085f;
            }
            // The callback says where frame i of set s goes and may return null to drop frames
            // beyond its arrays; dropped frames are neither cut nor noted.
            if (GTexture *t = frame(s, i)) {
                // firstIndex + i runs along rows, so a set of 32 in a 16-column grid spans two
                // rows from startRow.
                cutFrame(*t, sheet, file, spec.cols, spec.rows, set.startRow, set.firstIndex + i, du, dv);
                trimFrame(*t, image);
            }
        }
    }
    return sheet;
}

// The gecko's second sheet: 8 x 4 frames, its stamp piece, and the 64-entry
// sequence that becomes the gecko's third frame set.
void loadGeckoSheet2()
{
    CreatureArt &art = g_creatureArt[FamilyGecko];
    // The first frame of the third set serves as the loaded flag, so a second call returns at
    // once.
    if (!art.frames[2][0].isNull())
        return;
    GImage image = maskedImage("gecko", sheetFile("gecko2"));
    if (image.isNull())
        return;
    art.stampImage = GImage(image.image().copy(1792, 768, 256, 256));
    const GTexture sheet2(image, 2);
    if (sheet2.isNull())
        return;
    // The 8 x 4 grid gives 32 cells of 0.125 x 0.25 each.
    GTexture frames2[32];
    for (int i = 0; i < 32; ++i) {
        cutFrame(frames2[i], sheet2, sheetFile("gecko2"), 8, 4, 0, i, 0.125f, 0.25f);
        trimFrame(frames2[i], image);
    }
    // The 64 entries play frames 0..11 forward, then 20 steps back from 11 to 0, then all 32
    // frames again.
    GTexture *sequence = art.frames[2];
    for (int i = 0; i < 12; ++i)
        sequence[i] = frames2[i];
    for (int j = 0; j < 20; ++j)
        sequence[12 + j] = frames2[11 - int(float(j) * 0.598802387714386f)];
    for (int i = 0; i < 32; ++i)
        sequence[32 + i] = frames2[i];
    // loadCreatureSheet sets counts only for the gecko's two table sets, so this count for set 2
    // stays.
    art.frameCount[2] = 64;
}

// --- guns -------------------------------------------------------------------------------

// The gun kinds (index kind - 38) that each person's guns need, and the
// projectile pictures they fire.
enum ShotPicture { ShotRocket, ShotDisk, ShotMine, ShotCapsule, ShotSuriken };

void loadGun(int index)
{
    GTexture &t = g_itemArt.weapons[index];
    // A non-null texture means the gun is already loaded, so a gun shared by several persons, like
    // the ak, is read once.
    if (!t.isNull())
        return;
    t = textureWithMask("weapons", QStringLiteral("textures/weapons/%1.jpg").arg(QLatin1String(g_gunTextureNames[index])), 2);
}

void loadShotPicture(ShotPicture which)
{
    switch (which) {
    case ShotRocket:
        // The rocket alone takes its alpha from intensity (factor 2); the other shot pictures use
        // mask files.
        if (g_shotArt.rocket.isNull())
            g_shotArt.rocket = GTexture(intensityImage("weapons", QStringLiteral("textures/weapons/rocket.jpg"), 2.0f), 2);
        break;
    case ShotDisk:
        if (g_shotArt.disk.isNull())
            g_shotArt.disk = textureWithMask("weapons", QStringLiteral("textures/weapons/disk.jpg"), 2);
        break;
    case ShotMine:
        if (g_shotArt.mine.isNull())
            g_shotArt.mine = textureWithMask("weapons", QStringLiteral("textures/weapons/mine.jpg"), 2);
        break;
    case ShotCapsule:
        if (g_shotArt.capsule.isNull())
            g_shotArt.capsule = textureWithMask("weapons", QStringLiteral("textures/weapons/capsule.jpg"), 2);
        break;
    case ShotSuriken:
        if (g_shotArt.suriken.isNull())
            g_shotArt.suriken = textureWithMask("weapons", QStringLiteral("textures/weapons/suriken.jpg"), 2);
        break;
    }
}

// Builds a stamp texture from an image (in the ground target's context).
GTexture stampFrom(const GImage &image, int mode)
{
    // A missing source image yields an empty texture, so the stamp and light builders run even
    // when some images never loaded.
    if (image.isNull())
        return GTexture();
    return GTexture(image, mode);
}

// Empties a handle made inside a render target without deleting its GL
// texture: the target deletes it.
void dropTargetTexture(GTexture &t)
{
    // The ownership flag is cleared first, so clear drops the handle without deleting the GL
    // texture.
    if (!t.isNull())
        t.setOwnsTexture(false);
    t.clear();
}

void loadSound(SoundBuffer &buffer, const QString &file)
{
    countRead("sounds", file);
    // A failed or empty decode is only reported; loading goes on with the next file.
    if (!buffer.load(file) || buffer.isEmpty())
        consolePrint(QStringLiteral("   cannot load ") + file);
}

} // namespace

// --- loaders ------------------------------------------------------------------------------

void loadPersonSheet(int32_t person)
{
    // With effects off nothing is loaded and every person sheet stays null.
    if (!g_effectsOn || person < 0 || person >= PersonFamilyCount)
        return;
    GTexture &sheet = g_personSheets.sheet[person];
    // The sheet texture serves as the loaded flag.
    if (!sheet.isNull())
        return;
    const SheetSpec &spec = PersonSpecs[person];
    // Frames go to g_trooperArt, while the sheet and stamp piece go to g_personSheets. Frames
    // beyond 3 sets or 32 per set are dropped.
    sheet = loadSheet(spec, g_personSheets.stampImage[person], [person](int set, int i) -> GTexture * {
        return set < 3 && i < 32 ? &g_trooperArt.frames[person][set][i] : nullptr;
    });
}

void loadCreatureSheet(int32_t family)
{
    if (!g_effectsOn || family < 0 || family >= CreatureFamilyCount)
        return;
    CreatureArt &art = g_creatureArt[family];
    // The first frame shares the sheet: filled = loaded.
    if (art.frames[0][0].isNull()) {
        const SheetSpec &spec = CreatureSpecs[family];
        GImage stamp;
        const GTexture sheet = loadSheet(spec, stamp, [&art](int set, int i) -> GTexture * {
            return set < CreatureFrameSets && i < CreatureMaxFrames ? &art.frames[set][i] : nullptr;
        });
        if (!sheet.isNull()) {
            // Counts are recorded only when the sheet loaded. They are capped at
            // CreatureMaxFrames, matching what the callback let into art.frames.
            for (int s = 0; s < spec.setCount && s < CreatureFrameSets; ++s)
                art.frameCount[s] = std::min(spec.sets[s].count, CreatureMaxFrames);
            // An earlier stampImage is kept when this sheet cuts no piece, as for the gecko, whose
            // piece comes from loadGeckoSheet2.
            if (!stamp.isNull())
                art.stampImage = stamp;
        }
    }
    // Runs even when the first sheet was loaded earlier; loadGeckoSheet2 has its own guard.
    if (family == FamilyGecko)
        loadGeckoSheet2();
}

void loadGunTextures(const uint8_t personInPlay[PersonFamilyCount])
{
    // One flag per person family, as loadMapResources fills them.
    if (!g_effectsOn || !personInPlay)
        return;
    // Gun indices (kind - 38) per person, then the ak for persons 0..3.
    if (personInPlay[0] || personInPlay[1] || personInPlay[2] || personInPlay[3])
        loadGun(0); // ak
    if (personInPlay[0]) {
        loadGun(1); // rocketLauncher
        loadGun(2); // wave
        loadGun(3); // minigun
        loadShotPicture(ShotRocket);
    }
    if (personInPlay[1]) {
        loadGun(4); // flamethrower
        loadGun(5); // reaper
        loadGun(6); // bfg
        loadShotPicture(ShotDisk);
    }
    if (personInPlay[2]) {
        loadGun(7); // gauss
        loadGun(8); // mineLauncher
        loadGun(9); // smartRocketLauncher
        loadShotPicture(ShotMine);
        // Persons 0 and 2 both need the rocket picture; loadShotPicture reads it only once.
        loadShotPicture(ShotRocket);
    }
    if (personInPlay[3]) {
        loadGun(10); // ionRifle
        loadGun(11); // plasmaShotgun
        loadGun(12); // lighting
    }
    if (personInPlay[4]) {
        loadGun(13); // sword
        loadGun(14); // grenadeLauncher
        loadGun(15); // surikenLauncher
        loadGun(16); // shocker
        loadShotPicture(ShotCapsule);
        loadShotPicture(ShotSuriken);
    }
}

void loadGrenadeTexture()
{
    // The grenade loads whatever persons are in play.
    if (!g_effectsOn || !g_itemArt.grenade.isNull())
        return;
    g_itemArt.grenade = textureWithMask("grenade", QStringLiteral("textures/weapons/grenade.jpg"), 2);
}

void loadItemTextures()
{
    // weaponBack serves as the loaded flag for the whole group, so the others are never retried on
    // their own.
    if (!g_effectsOn || !g_itemArt.weaponBack.isNull())
        return;
    ItemArt &a = g_itemArt;
    a.weaponBack = GTexture(intensityImage("items", QStringLiteral("textures/items/weaponBack.jpg"), 3.0f), 2);
    a.bonus = textureWithMask("items", QStringLiteral("textures/items/bonus.jpg"), 2);
    a.aid = textureWithMask("items", QStringLiteral("textures/items/aid.jpg"), 2);
    // The order matters: the upsideDown calls below pick indices 0, 1 and 3.
    static const char *const icons[5] = {"stimpack", "invisibility", "detector", "shield", "slowmo"};
    for (int i = 0; i < 5; ++i)
        a.icons[i] = textureWithMask("items", QStringLiteral("textures/items/%1.jpg").arg(QLatin1String(icons[i])), 2);
    // These three pictures are drawn upside down.
    upsideDown(a.icons[0]);
    upsideDown(a.icons[1]);
    upsideDown(a.icons[3]);
}

void loadElementTextures()
{
    if (!g_effectsOn || !g_barrelArt.texture.isNull())
        return;
    g_barrelArt.texture = GTexture(maskedImage("elements", QStringLiteral("textures/elements/barrel.jpg")), 2);
    // The box keeps its pixels too, for the box stamp built in buildStampTextures.
    g_boxArt.image = maskedImage("elements", QStringLiteral("textures/elements/box.jpg"));
    g_boxArt.texture = GTexture(g_boxArt.image, 2);
}

void loadEffectTextures()
{
    if (!g_effectsOn || !g_effectArt.flash.isNull())
        return;
    EffectArt &a = g_effectArt;
    GImage flash = intensityImage("effects", QStringLiteral("textures/game/flash.jpg"), 1.5f);
    // fillWhite after the intensity alpha keeps the flash's shape in alpha and turns its colour
    // white. It is the only mode 4 texture in this function.
    flash.fillWhite();
    a.flash = GTexture(flash, 4);
    a.blood = trimmedTexture(intensityImage("effects", QStringLiteral("textures/game/blood.jpg"), 3.0f), 2);
    a.sleeveImage = intensityImage("effects", QStringLiteral("textures/game/sleeve.jpg"), 3.0f);
    a.sleeve = trimmedTexture(a.sleeveImage, 2);
    a.muzzleFlash = plainTexture("effects", QStringLiteral("textures/game/muzzleFlash.jpg"));
    a.glow = GTexture(makeGlowImage(256, 1.1f), 2);
    a.glowStrong = GTexture(makeGlowImage(256, 1.6f), 2);
    a.sphere = trimmedTexture(intensityImage("effects", QStringLiteral("textures/game/sphere.jpg"), 1.0f), 2);
    a.shock = plainTexture("effects", QStringLiteral("textures/game/shock.jpg"));
    a.corona = plainTexture("effects", QStringLiteral("textures/game/corona.jpg"));
    // Items share the corona texture with the effects.
    g_itemArt.corona = a.corona;
    a.rayImage = plainImage("effects", QStringLiteral("textures/game/ray.jpg"));
    a.ray = GTexture(a.rayImage, 2);
    // The light sprites are rebuilt from these for every map.
    a.sphereWhiteImage = plainImage("effects", QStringLiteral("textures/game/sphereWhite.jpg"));
    // flash.jpg is read a second time at a lower factor, 1.2 against 1.5, for the light sprite.
    a.lightFlashImage = intensityImage("effects", QStringLiteral("textures/game/flash.jpg"), 1.2f);
    if (!a.lightFlashImage.isNull())
        a.lightFlashImage.fillWhite();
    a.lightMuzzleImage = plainImage("effects", QStringLiteral("textures/game/muzzleFlash.jpg"));
    if (!a.lightMuzzleImage.isNull()) {
        // The muzzle picture turns grey with equal weights and then takes alpha from that grey,
        // for buildLightSprites.
        a.lightMuzzleImage.toGray(1.0f, 1.0f, 1.0f);
        a.lightMuzzleImage.setAlphaFromIntensity(1.0f);
    }

    GImage fire = intensityImage("effects", QStringLiteral("textures/game/fire.jpg"), 0.72f);
    // Four fire colours come from one file: the original, red and blue swapped, that result with
    // blue and green swapped as well, and a grey.
    a.fire[0] = trimmedTexture(fire, 2);
    GImage swapped = fire;
    swapped.swapRedBlue();
    a.fire[1] = trimmedTexture(swapped, 2);
    swapped.swapBlueGreen();
    a.fire[2] = trimmedTexture(swapped, 2);
    GImage grey = fire;
    // Weights by colour: blue 1, green 0.2, red 0 (bytes are R, G, B here).
    grey.toGray(0.0f, 0.2f, 1.0f);
    a.fire[3] = trimmedTexture(grey, 2);
    // Shots share the first fire texture.
    g_shotArt.fire = a.fire[0];

    const GImage blowImage = maskedImage("effects", QStringLiteral("textures/game/rocketBlow.jpg"));
    const GTexture blow(blowImage, 2);
    // 16 frames in a 4 x 4 grid: frame 6 sits at column 2, row 1, that is u 0.5, v 0.25.
    for (int i = 0; i < 16; ++i) {
        a.rocketBlow[i] = blow;
        a.rocketBlow[i].setTexCoords(float(i % 4) * 0.25f, float(i / 4) * 0.25f, 0.25f, 0.25f);
        noteSheetCell(QStringLiteral("textures/game/rocketBlow.jpg"), 4, 4, i % 4, i / 4);
        // The mode is set before trimFrame, because trimFrame picks its alpha limit from the mode.
        a.rocketBlow[i].setMode(2);
        trimFrame(a.rocketBlow[i], blowImage);
    }
}

void loadStampImages()
{
    // bloodImage serves as the loaded flag. Both images stay as pixels until buildStampTextures
    // turns them into textures.
    if (!g_effectsOn || !g_stamps.bloodImage.isNull())
        return;
    // blood.jpg is also read by loadEffectTextures at factor 3; the stamp uses factor 1.
    g_stamps.bloodImage = intensityImage("stamps", QStringLiteral("textures/game/blood.jpg"), 1.0f);
    g_stamps.craterImage = intensityImage("stamps", QStringLiteral("textures/game/crater.jpg"), 1.5f);
}

void loadPersonPortraits()
{
    if (!g_effectsOn || !g_portraits.image[0].isNull())
        return;
    // Each row is the face rectangle as u, v, width, height in texture units; the last person's
    // face is the whole picture.
    static const float faces[PersonFamilyCount][4] = {
        {0.058f, 0.058f, 0.765f, 0.765f}, {0.219f, 0.0f, 0.438f, 0.438f}, {0.23f, 0.0f, 0.469f, 0.469f},
        {0.203f, 0.0f, 0.438f, 0.438f},   {0.0f, 0.0f, 1.0f, 1.0f}};
    for (int p = 0; p < PersonFamilyCount; ++p) {
        g_portraits.image[p] = textureWithMask(
            "portraits", QStringLiteral("textures/units/%1Image.jpg").arg(QLatin1String(g_personFamilyNames[p])), 2);
        // The face is a copy of the portrait handle with narrowed coordinates.
        g_portraits.face[p] = g_portraits.image[p];
        g_portraits.face[p].setTexCoords(faces[p][0], faces[p][1], faces[p][2], faces[p][3]);
    }
}

void loadCursorTextures()
{
    if (!g_effectsOn || !g_cursorArt.sheet.isNull())
        return;
    GImage cursor = maskedImage("cursor", QStringLiteral("textures/game/cursor.jpg"));
    g_cursorArt.sheet = GTexture(cursor, 2);
    // 32 frames in an 8 x 4 grid: frame 10 sits at column 2, row 1, that is u 0.25, v 0.25.
    for (int i = 0; i < 32; ++i) {
        g_cursorArt.frames[i] = g_cursorArt.sheet;
        g_cursorArt.frames[i].setTexCoords(float(i % 8) * 0.125f, float(i / 8) * 0.25f, 0.125f, 0.25f);
        noteSheetCell(QStringLiteral("textures/game/cursor.jpg"), 8, 4, i % 8, i / 8);
    }
    g_cursorArt.segment = GTexture(intensityImage("cursor", QStringLiteral("textures/game/chsegment.jpg"), 2.0f), 2);
}

void loadMetalSphere()
{
    if (!g_effectsOn || !g_sphereArt.glow.isNull())
        return;
    // Every table entry gets the same value, 0.68.
    for (float &v : g_sphereArt.table)
        v = 0.68f;
    // One mode 4 glow texture, with three mode 2 views on it: the left half 0..0.49, a 0.02 strip
    // in the middle, and the right half from 0.51.
    g_sphereArt.glow = GTexture(makeGlowImage(256, 1.1f), 4);
    g_sphereArt.left = g_sphereArt.glow;
    g_sphereArt.left.setTexCoords(0.0f, 0.0f, 0.49f, 1.0f);
    g_sphereArt.left.setMode(2);
    g_sphereArt.right = g_sphereArt.glow;
    g_sphereArt.right.setTexCoords(0.51f, 0.0f, 0.49f, 1.0f);
    g_sphereArt.right.setMode(2);
    g_sphereArt.middle = g_sphereArt.glow;
    g_sphereArt.middle.setTexCoords(0.49f, 0.0f, 0.02f, 1.0f);
    g_sphereArt.middle.setMode(2);
    g_sphereArt.metal = textureWithMask("sphere", QStringLiteral("textures/game/metalSphere.jpg"), 2);
}

void loadSounds()
{
    // akFire serves as the loaded flag; if it fails to decode, the next call reads every sound
    // again.
    if (!g_effectsOn || !g_weaponSounds.akFire.isEmpty())
        return;
    // Decoding is wasted without a device to play on.
    if (!soundSystem || !soundSystem->hasDevice())
        return;
    WeaponSounds &w = g_weaponSounds;
    // file("reload") gives sound/reload.ogg; numbered("akHit", 1) gives sound/akHit1.ogg.
    auto file = [](const char *name) { return QStringLiteral("sound/%1.ogg").arg(QLatin1String(name)); };
    auto numbered = [](const char *name, int n) {
        return QStringLiteral("sound/%1%2.ogg").arg(QLatin1String(name)).arg(n);
    };
    loadSound(w.reload, file("reload"));
    loadSound(w.akFire, file("akFire"));
    loadSound(w.plasmaShotgunFire, file("plasmaShotgunFire"));
    loadSound(w.rocketFire, file("rocketFire"));
    for (int i = 0; i < 3; ++i)
        loadSound(w.akHit[i], numbered("akHit", i + 1));
    loadSound(w.ionFire, file("ionFire"));
    for (int i = 0; i < 2; ++i)
        loadSound(w.flamethrowerFire[i], numbered("flamethrowerFire", i + 1));
    loadSound(w.grenadeLauncherFire, file("grenadeLauncherFire"));
    for (int i = 0; i < 2; ++i)
        loadSound(w.grenade[i], numbered("grenade", i + 1));
    loadSound(w.ionHit, file("ionHit"));
    loadSound(w.gaussFire, file("gaussFire"));
    loadSound(w.reaperFire, file("reaperFire"));
    loadSound(w.bfgFire, file("bfgFire"));
    loadSound(w.shockerFire, file("shockerFire"));
    loadSound(w.waveFire, file("waveFire"));
    loadSound(w.explosion, file("explosion"));
    loadSound(g_trooperArt.shield, file("shield"));
    loadSound(w.lighting, file("lighting"));
    loadSound(w.sword, file("sword"));
    loadSound(g_boxArt.sound, file("box"));
    for (int i = 0; i < 4; ++i)
        loadSound(g_trooperArt.manDie[i], numbered("manDie", i + 1));
    for (int i = 0; i < 4; ++i)
        loadSound(g_trooperArt.womanDie[i], numbered("womanDie", i + 1));
    // Only these ten families get death sounds, each read from sound/<family>Die.ogg.
    static const CreatureFamily dying[10] = {FamilyAlien, FamilyZombie, FamilySpider,   FamilyPtero,
                                             FamilyBat,   FamilyBug,    FamilyBrain,    FamilyFarshman,
                                             FamilySpawner, FamilyGecko};
    for (CreatureFamily f : dying)
        loadSound(g_creatureArt[f].death, QStringLiteral("sound/%1Die.ogg").arg(QLatin1String(creatureFamilyName(f))));
}

// --- the map's resources --------------------------------------------------------------------

bool loadMapResources()
{
    if (!g_effectsOn)
        return true;
    // These groups do not depend on the persons in play, so they come before the flags are filled.
    loadItemTextures();
    loadEffectTextures();
    loadSounds();
    loadGrenadeTexture();
    loadStampImages();
    // The flags are cleared and refilled on each call, so a person from the previous map drops
    // out. Without a personsInPlay hook, no person counts as in play.
    for (uint8_t &p : g_map.personInPlay)
        p = 0;
    if (g_resourceHooks.personsInPlay)
        g_resourceHooks.personsInPlay(g_map.personInPlay);
    // The guns, the person sheets below and buildStampTextures all read the flags just filled.
    loadGunTextures(g_map.personInPlay);
    loadPersonPortraits();
    for (int32_t p = 0; p < PersonFamilyCount; ++p)
        if (g_map.personInPlay[p])
            loadPersonSheet(p);
    // A creature sheet loads only when its family name appears in usedKinds.
    for (int32_t f = 0; f < CreatureFamilyCount; ++f)
        if (g_map.usedKinds.count(QString::fromLatin1(creatureFamilyName(f))))
            loadCreatureSheet(f);
    loadElementTextures();
    // Always true; a failed file only leaves its textures null.
    return true;
}

void buildStampTextures()
{
    // Must follow loadMapResources, which keeps the images and fills personInPlay and usedKinds,
    // the data that choose the stamps made here.
    g_stamps.blood = stampFrom(g_stamps.bloodImage, 2);
    g_stamps.sleeve = stampFrom(g_effectArt.sleeveImage, 2);
    g_stamps.crater = stampFrom(g_stamps.craterImage, 2);
    g_stamps.box = stampFrom(g_boxArt.image, 2);
    for (int32_t p = 0; p < PersonFamilyCount; ++p)
        if (g_map.personInPlay[p])
            g_stamps.persons[p] = stampFrom(g_personSheets.stampImage[p], 2);
    for (int32_t f = 0; f < CreatureFamilyCount; ++f) {
        if (!g_map.usedKinds.count(QString::fromLatin1(creatureFamilyName(f))))
            continue;
        // Alien, zombie and spider corpses use mode 1, like their sheets in CreatureSpecs; the
        // others use mode 2.
        const int mode = (f == FamilyAlien || f == FamilyZombie || f == FamilySpider) ? 1 : 2;
        g_creatureArt[f].corpse = stampFrom(g_creatureArt[f].stampImage, mode);
    }
}

void releaseStampTextures()
{
    // Every stamp slot is dropped, used on this map or not; an empty handle is only cleared.
    dropTargetTexture(g_stamps.blood);
    dropTargetTexture(g_stamps.sleeve);
    dropTargetTexture(g_stamps.crater);
    dropTargetTexture(g_stamps.box);
    for (GTexture &t : g_stamps.persons)
        dropTargetTexture(t);
    for (CreatureArt &art : g_creatureArt)
        dropTargetTexture(art.corpse);
}

void buildLightSprites()
{
    if (!g_effectsOn)
        return;
    LightSprites &l = g_lightSprites;
    const EffectArt &a = g_effectArt;
    // The glow is rebuilt for each map at factor 1.05 in mode 4; items and troopers then share it
    // and the 256 x 128 cone.
    l.glow = GTexture(makeGlowImage(256, 1.05f), 4);
    l.sphereWhite = stampFrom(a.sphereWhiteImage, 4);
    l.flash = stampFrom(a.lightFlashImage, 2);
    l.muzzleFlash = stampFrom(a.lightMuzzleImage, 2);
    l.ray = stampFrom(a.rayImage, 2);
    l.cone = GTexture(makeConeImage(256, 128), 4);
    g_itemArt.light = l.glow;
    g_trooperArt.light = l.glow;
    g_trooperArt.lightCone = l.cone;
}

void releaseLightSprites()
{
    // Copies first: the flag lives in the shared data.
    dropTargetTexture(g_itemArt.light);
    dropTargetTexture(g_trooperArt.light);
    dropTargetTexture(g_trooperArt.lightCone);
    LightSprites &l = g_lightSprites;
    dropTargetTexture(l.glow);
    dropTargetTexture(l.sphereWhite);
    dropTargetTexture(l.flash);
    dropTargetTexture(l.muzzleFlash);
    dropTargetTexture(l.ray);
    dropTargetTexture(l.cone);
}

void installWorldResources()
{
    // Map loading reaches the functions above only through these g_mapHooks entries.
    g_mapHooks.loadResources = loadMapResources;
    g_mapHooks.buildStampTextures = buildStampTextures;
    g_mapHooks.releaseStampTextures = releaseStampTextures;
    g_mapHooks.buildLightSprites = buildLightSprites;
    g_mapHooks.releaseLightSprites = releaseLightSprites;
}

void clearWorldResources()
{
    // Every art table returns to default values, so the next loader call sees null flags and reads
    // its files again.
    g_personSheets = PersonSheets();
    for (CreatureArt &art : g_creatureArt)
        art = CreatureArt();
    g_boxArt = BoxArt();
    g_barrelArt = BarrelArt();
    g_portraits = PortraitArt();
    g_effectArt = EffectArt();
    g_stamps = StampArt();
    g_lightSprites = LightSprites();
    g_cursorArt = CursorArt();
    g_sphereArt = SphereArt();
    g_itemArt = ItemArt();
    g_shotArt = ShotArt();
    g_weaponSounds = WeaponSounds();
    // g_trooperArt is reset field by field: its frames, light sprites and sounds.
    for (auto &person : g_trooperArt.frames)
        for (auto &set : person)
            for (GTexture &t : set)
                t = GTexture();
    g_trooperArt.light = GTexture();
    g_trooperArt.lightCone = GTexture();
    for (SoundBuffer &b : g_trooperArt.manDie)
        b = SoundBuffer();
    for (SoundBuffer &b : g_trooperArt.womanDie)
        b = SoundBuffer();
    g_trooperArt.shield = SoundBuffer();
    // The read counts start over as well.
    g_resourceReads = ResourceReads();
}
