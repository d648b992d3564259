#pragma once
// Placeholder until the artwork lands.
#include <QIcon>
#include <QPixmap>
namespace orvel::Artwork {
inline QIcon menuIcon(int) { return {}; }
inline QIcon softKeyIcon(int) { return {}; }
inline QPixmap logo() { return {}; }
inline QIcon appIcon() { return {}; }
}
