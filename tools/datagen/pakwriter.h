#pragma once
// Writes a ".pak" archive (a zip file) that is identical for identical input:
// entries in name order, one fixed time stamp, no comments.

#include <QByteArray>
#include <QString>
#include <map>

namespace datagen {

// Writes path + ".tmp" and renames it over path, so readers never see half an
// archive. Throws Error on failure.
void writePak(const QString &path, const std::map<QString, QByteArray> &entries);

} // namespace datagen
