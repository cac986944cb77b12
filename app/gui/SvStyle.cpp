/*
 * Makes the shared building blocks of the screens. Each factory creates a widget under `parent`,
 * names it and sets the "role" property that the selectors in styleSheet() match, so the look
 * comes only from the sheet once it is applied. setLinkText and highlighted build rich text and
 * escape the caller's text; centredColumn installs the layout a screen is built in.
 */
#include "SvStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "SvImages.h"

namespace SvStyle {

QString styleSheet()
{
    // Each selector keys on the "role" property the factories below set. A tab drawn disabled
    // takes the primary green.
    return QStringLiteral(
        "SvViewController { background: #FFFFFF; }"
        "QLabel[role=\"heading\"] { font-size: 22px; font-weight: 600; color: #2B2B2B; }"
        "QLabel[role=\"text\"] { font-size: 14px; color: #555555; }"
        "QLabel[role=\"link\"] { font-size: 14px; }"
        "QPushButton[role=\"primary\"] { font-size: 15px; color: #FFFFFF; background: #71C343;"
        "  border: none; border-radius: 4px; padding: 9px 34px; min-width: 90px; }"
        "QPushButton[role=\"primary\"]:hover { background: #63B236; }"
        "QPushButton[role=\"primary\"]:pressed { background: #559C2D; }"
        "QPushButton[role=\"primary\"]:disabled { background: #C9E6B8; }"
        "QPushButton[role=\"tab\"] { font-size: 13px; color: #444444; background: #F1F1F1;"
        "  border: 1px solid #DADADA; border-radius: 3px; padding: 8px 12px; }"
        "QPushButton[role=\"tab\"]:hover { background: #E6F4DD; }"
        "QPushButton[role=\"tab\"]:disabled { color: #FFFFFF; background: #71C343; border-color: #71C343; }"
        "QCheckBox { font-size: 14px; color: #333333; spacing: 8px; }");
}

namespace {
QLabel *label(const char *role, const QString &objectName, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setProperty("role", QString::fromLatin1(role));
    // Word wrap is on by default; link() turns it back off.
    l->setWordWrap(true);
    return l;
}
} // namespace

QLabel *heading(const QString &objectName, QWidget *parent)
{
    return label("heading", objectName, parent);
}

QLabel *text(const QString &objectName, QWidget *parent)
{
    QLabel *l = label("text", objectName, parent);
    // Plain text makes "<" or "&" in a translation show literally.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel *link(const QString &objectName, QWidget *parent)
{
    QLabel *l = label("link", objectName, parent);
    // Rich text is needed for the anchor, and the interaction flags let both mouse and keyboard
    // activate it.
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setCursor(Qt::PointingHandCursor);
    l->setWordWrap(false);
    return l;
}

void setLinkText(QLabel *label, const QString &text, const QColor &colour)
{
    // The href is "#", so the click reaches the label's linkActivated signal. The text is escaped
    // so markup in a translation cannot break the anchor, and name() gives "#rrggbb".
    label->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration: underline;\">%2</a>")
                       .arg(colour.name(), text.toHtmlEscaped()));
}

QPushButton *primaryButton(const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    b->setProperty("role", QStringLiteral("primary"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel *picture(const QString &objectName, const QString &image, int width, int height, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setFixedSize(width, height);
    // The pixmap is made at the label's device pixel ratio, so it stays sharp on high-density
    // screens.
    l->setPixmap(SvImages::pixmap(image, QSize(width, height), l->devicePixelRatioF()));
    return l;
}

QVBoxLayout *centredColumn(QWidget *screen, int width)
{
    // The column is created without a parent; adding it to the row layout gives it the screen as
    // its parent.
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("column"));
    column->setFixedWidth(width);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(14);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addStretch(2);
    layout->addLayout(row);
    // Stretches of 2 above and 3 below put the column a little above the middle: 100 px of spare
    // height gives 40 above and 60 below.
    layout->addStretch(3);
    return columnLayout;
}

QString buttonText(const QString &text)
{
    QString escaped = text;
    // In a button caption "&" marks a shortcut key; doubling it shows the character itself, so
    // "R&D" becomes "R&&D".
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString highlighted(const QString &text, const QString &part, const QColor &colour)
{
    // An empty part counts as not found, since indexOf would match it at 0. Only the first
    // occurrence is coloured.
    int at = part.isEmpty() ? -1 : text.indexOf(part);
    if (at < 0)
        return text.toHtmlEscaped();
    // Each piece is escaped on its own, so the positions found in the unescaped text still hold.
    return text.left(at).toHtmlEscaped() +
           QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(colour.name(), part.toHtmlEscaped()) +
           text.mid(at + part.size()).toHtmlEscaped();
}

} // namespace SvStyle
