#pragma once
// The one read-back of the window for every GL test: the application paints a
// frame now, then the window's whole surface is read once that frame is
// finished (GApplication::grabScreen). With PELTORIN_SHOTS naming a folder, a
// frame given a name is also kept there as NAME.png to look at.

#include "engine/application.h"

#include <QDir>
#include <QImage>
#include <QString>

namespace gltest {

inline QImage shownFrame(GApplication &app, const QString &name = QString())
{
    app.repaint();
    QImage image = app.grabScreen();
    const QString dir = qEnvironmentVariable("PELTORIN_SHOTS");
    if (!name.isEmpty() && !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

} // namespace gltest
