#ifndef SV_STYLE_H
#define SV_STYLE_H

/* The look shared by the screens: colours, and the building blocks each
 * screen is made of, so every screen has the same headings, texts, links
 * and buttons. Styles attach to object names and the "role" property. */

#include <QColor>
#include <QString>

class QLabel;
class QVBoxLayout;
class QPushButton;
class QWidget;

namespace SvStyle {

inline const QColor kLinkGreen(0x71, 0xC3, 0x43);
inline const QColor kHighlightGreen(0x8F, 0xCC, 0x52);

/* The application's style sheet. */
QString styleSheet();

QLabel *heading(const QString &objectName, QWidget *parent = nullptr);
QLabel *text(const QString &objectName, QWidget *parent = nullptr);
/* A label showing one link; `activated` is what a click does. */
QLabel *link(const QString &objectName, QWidget *parent = nullptr);
void setLinkText(QLabel *label, const QString &text, const QColor &colour = kLinkGreen);
QPushButton *primaryButton(const QString &objectName, QWidget *parent = nullptr);
QLabel *picture(const QString &objectName, const QString &image, int width, int height,
                QWidget *parent = nullptr);
/* Lays a screen out as one column of the given width, centred, a little
 * above the middle; returns the column's layout. A fixed width lets
 * wrapped texts take the height they need in every language. */
QVBoxLayout *centredColumn(QWidget *screen, int width);
/* A caption for a button or check box: "&" shows as itself. */
QString buttonText(const QString &text);
/* Rich text of `text` with `part` drawn in `colour` (the whole text plain
 * when a translation does not contain the part). */
QString highlighted(const QString &text, const QString &part, const QColor &colour);

} // namespace SvStyle

#endif
