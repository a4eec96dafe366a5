/*
 * Checks a list of GL extension names against the current Qt OpenGL context and keeps the entry
 * points of the extensions it knows. checkExtensions splits the list and asks isPresent about each
 * name. isPresent takes a version name by comparing the context's format. It takes any other name
 * when the context lists it or, for a known extension with a core version, when the context's
 * version reaches that version. A known extension also needs every one of its entry points to
 * resolve; only then are they merged into the shared map that extensionEntryPoint reads. Names
 * that fail build up in a shared string that unsupportedExtensions returns and nothing clears.
 */
#include "engine/platform_gl.h"

#include <QList>
#include <QOpenGLContext>
#include <QSet>
#include <QSurfaceFormat>
#include <cstring>
#include <map>
#include <string>

namespace {

struct ExtensionInfo {
    const char *name;
    int coreMajor; // GL version that made it core (0: never)
    int coreMinor;
    const char *const *entryPoints; // null-terminated
};

const char *const arbFramebufferObject[] = {
    "glIsFramebuffer",        "glBindFramebuffer",      "glDeleteFramebuffers",
    "glGenFramebuffers",      "glCheckFramebufferStatus", "glFramebufferTexture2D",
    "glIsRenderbuffer",       "glBindRenderbuffer",     "glDeleteRenderbuffers",
    "glGenRenderbuffers",     "glRenderbufferStorage",  "glFramebufferRenderbuffer",
    nullptr};
const char *const extFramebufferObject[] = {
    "glIsFramebufferEXT",        "glBindFramebufferEXT",      "glDeleteFramebuffersEXT",
    "glGenFramebuffersEXT",      "glCheckFramebufferStatusEXT", "glFramebufferTexture2DEXT",
    "glIsRenderbufferEXT",       "glBindRenderbufferEXT",     "glDeleteRenderbuffersEXT",
    "glGenRenderbuffersEXT",     "glRenderbufferStorageEXT",  "glFramebufferRenderbufferEXT",
    nullptr};
const char *const noEntryPoints[] = {nullptr};

// A name missing from this table is judged only by the context's own list and fetches no entry
// points; the EXT framebuffer row has core version 0, so it counts only when the context lists it.
const ExtensionInfo knownExtensions[] = {
    {"GL_ARB_framebuffer_object", 3, 0, arbFramebufferObject},
    {"GL_EXT_framebuffer_object", 0, 0, extFramebufferObject},
    {"GL_ARB_texture_non_power_of_two", 2, 0, noEntryPoints},
    {"GL_EXT_bgra", 1, 2, noEntryPoints},
};

// Only grows: a name missing in two checks appears twice.
QByteArray g_unsupported;
std::map<std::string, QFunctionPointer> g_entryPoints;

bool versionAtLeast(const QSurfaceFormat &format, int major, int minor)
{
    // For a 3.3 context, 3.0 passes on the major alone, 3.3 passes on the minor and 3.4 fails.
    return format.majorVersion() > major ||
           (format.majorVersion() == major && format.minorVersion() >= minor);
}

// "GL_VERSION_x_y": true when the name has that form; major and minor out.
bool parseVersionName(const QByteArray &name, int &major, int &minor)
{
    static const QByteArray prefix("GL_VERSION_");
    if (!name.startsWith(prefix))
        return false;
    // "GL_VERSION_2_1" leaves "2_1", which splits into "2" and "1"; "GL_VERSION_2" gives one part
    // and is refused.
    const QList<QByteArray> parts = name.mid(prefix.size()).split('_');
    if (parts.size() != 2)
        return false;
    bool okMajor = false;
    bool okMinor = false;
    major = parts[0].toInt(&okMajor);
    minor = parts[1].toInt(&okMinor);
    return okMajor && okMinor;
}

bool isPresent(QOpenGLContext *context, const QByteArray &name)
{
    const QSurfaceFormat format = context->format();
    int major = 0;
    int minor = 0;
    if (parseVersionName(name, major, minor))
        return versionAtLeast(format, major, minor);

    const ExtensionInfo *info = nullptr;
    for (const ExtensionInfo &known : knownExtensions) {
        if (name == known.name)
            info = &known;
    }
    const bool listed = context->hasExtension(name) ||
                        (info && info->coreMajor > 0 &&
                         versionAtLeast(format, info->coreMajor, info->coreMinor));
    if (!listed)
        return false;
    if (!info)
        return true; // no entry points of its own that we fetch
    // Fetched into a local map first, so that a failure partway leaves the shared map as it was.
    std::map<std::string, QFunctionPointer> fetched;
    for (const char *const *entry = info->entryPoints; *entry; ++entry) {
        const QFunctionPointer function = context->getProcAddress(*entry);
        if (!function)
            return false;
        fetched[*entry] = function;
    }
    // insert keeps any pointer already stored under a name.
    g_entryPoints.insert(fetched.begin(), fetched.end());
    return true;
}

} // namespace

bool checkExtensions(const char *names)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    // simplified turns tabs and line ends into single blanks and trims both ends, so only an empty
    // or blank list yields an empty part.
    const QList<QByteArray> list =
        QByteArray(names ? names : "").simplified().split(' ');
    bool all = true;
    for (const QByteArray &name : list) {
        if (name.isEmpty())
            continue;
        // Without a current context every non-empty name is recorded as missing.
        if (!context || !isPresent(context, name)) {
            g_unsupported += name + ' ';
            all = false;
        }
    }
    // Without a context the result is false even when the list is empty.
    return all && context;
}

QByteArray unsupportedExtensions()
{
    return g_unsupported;
}

QFunctionPointer extensionEntryPoint(const char *name)
{
    const auto it = g_entryPoints.find(name ? name : "");
    return it == g_entryPoints.end() ? nullptr : it->second;
}
