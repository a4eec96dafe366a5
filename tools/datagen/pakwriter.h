#pragma once
// Writes a ".pak" archive (a zip file) that is identical for identical input:
// entries in name order, one fixed time stamp, no comments.

#include <QByteArray>
#include <QString>
#include <map>

namespace datagen {

// Whether name can be an entry name: the game reads entry names as 8-bit
// text in the CP1251 code page.
bool isEntryName(const QString &name);

// Writes path + ".tmp" and renames it over path, so readers never see half an
// archive. Entry names are stored in CP1251. Throws Error on failure.
void writePak(const QString &path, const std::map<QString, QByteArray> &entries);

} // namespace datagen
