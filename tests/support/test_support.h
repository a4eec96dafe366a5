#pragma once
// Helpers shared by every test: the generated run directory, file fixtures.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace testsupport {

// The generated game run directory (fonts, textures, sounds, maps, archives).
QString runDir();
// Absolute path of a file inside the run directory.
QString runFile(const QString &relative);
// Writes bytes to path (creating parent folders); fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// Writes a zip archive holding the given (name, content) entries.
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries);
// Runs the event loop until done() holds or ms milliseconds have passed;
// whether it holds then.
bool waitFor(const std::function<bool()> &done, int ms = 5000);

} // namespace testsupport
