#pragma once

#include <QColor>
#include <QIcon>

class QLabel;

// The application's icons: glyphs of the Material Design icon font, drawn at the size and pixel
// ratio they are shown at, in the colour the caller gives (the theme's). When the font cannot be
// loaded the few shapes the toolkit needs most are drawn by hand instead.
namespace AppIcons {
// `remove` is the bin; `minus` the "−" of a decrease button.
enum class Kind {
    back, add, check, remove, search, close, warning, checkCircle, pending, info, empty, minus, eye, eyeOff,
    errorOutline, history,
    folderOpen, cloudDownload, contentPaste, backup, refresh, logout, pointOfSale, tableRestaurant,
    deliveryDining, inventory, sell, people, assessment, settings, notifications, error, storage,
    storefront, person, roomService, creditCard, payments, pix, lunchDining, restaurant, contentCopy, addCircle, filter, email,
    archive, unarchive, send, moreVert, edit, highlightOff, print, share, description, localShipping
};
QIcon icon(Kind kind, const QColor& color, int size = 24);
QPixmap pixmap(Kind kind, const QColor& color, int size, qreal dpr = 1.0);
// The icon of a kind by its name in the font ("delivery_dining"); a null icon when no kind has
// that name or it cannot be drawn (no font and no hand-drawn shape).
QIcon named(const QString& glyph, const QColor& color);
// Puts the icon on a label, drawn for the label's screen.
void setOn(QLabel* label, Kind kind, const QColor& color, int size);

// The font's code point of an icon by its name ("folder_open"); 0 for a name it lacks.
char32_t codepoint(const QString& name);
// The name of a kind in the font.
QString name(Kind kind);
// The icon font's family, loaded at the first call; empty when it is not available.
QString fontFamily();
// Every glyph icon the helper makes reports this prefix before its name in QIcon::name().
inline constexpr const char* namePrefix = "material:";

// An SVG asset (path relative to the assets folder) drawn at `size` px high; tinted with
// `tint` when it is valid, else in the picture's own colours. Empty when the file is missing.
// Its QIcon::name() is "svg:" and the asset's path.
QIcon svg(const QString& asset, int size, const QColor& tint = QColor());
// Puts the picture on a label, `height` px high, drawn for the label's screen.
void setSvgOn(QLabel* label, const QString& asset, int height);
}  // namespace AppIcons
