/*
 * Opens URLs through a replaceable opener kept in a function-local static, and falls back to
 * QDesktopServices when none is set.
 */
#include "SvUrlOpener.h"

#include <QDesktopServices>

namespace {
std::function<void(const QUrl &)> &opener()
{
    static std::function<void(const QUrl &)> f;
    return f;
}
} // namespace

void SvUrlOpener::open(const QUrl &url)
{
    // Invalid URLs reach neither opener.
    if (!url.isValid())
        return;
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void SvUrlOpener::setOpener(std::function<void(const QUrl &)> f)
{
    opener() = std::move(f);
}
