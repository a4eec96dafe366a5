/*
 * Hands trimmed user text to the desktop's URL opener; false for invalid or empty input.
 */
#include "engine/platform_url.h"

#include <QDesktopServices>
#include <QUrl>

bool platformOpenUrl(const QString &text)
{
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}
