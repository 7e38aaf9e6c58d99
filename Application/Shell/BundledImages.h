#pragma once

#include <QIcon>
#include <QString>

namespace scrivloom {

// The image `name` of the application's resource folder: "Icons/<name>.svg",
// `name` holding any subfolders. A null icon when the file is missing or
// does not draw.
QIcon bundledImage(const QString& name);

// The image a palette row names: the application's own of that name, else
// the desktop theme's.
QIcon namedImage(const QString& name);

}  // namespace scrivloom
