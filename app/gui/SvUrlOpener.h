#ifndef SV_URLOPENER_H
#define SV_URLOPENER_H

/* Opens web pages in the default browser. A failure to open is not
 * reported. Tests and the screenshot tour replace the opener. */

#include <QUrl>

#include <functional>

class SvUrlOpener {
public:
    static void open(const QUrl &url);
    /* nullptr restores the desktop's browser. */
    static void setOpener(std::function<void(const QUrl &)> opener);
};

#endif
