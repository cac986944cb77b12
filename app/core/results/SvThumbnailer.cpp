/*
 * Keeps one process-wide thumbnailer behind a mutex; the default does nothing, and current() hands
 * out a shared pointer, so a thumbnailer replaced mid-use stays alive while a caller holds it.
 */
#include "results/SvThumbnailer.h"

#include <mutex>

namespace {

std::mutex g_lock;

std::shared_ptr<SvThumbnailer> &installed()
{
    static std::shared_ptr<SvThumbnailer> thumbnailer = std::make_shared<SvThumbnailer>();
    return thumbnailer;
}

} // namespace

SvThumbnailer::~SvThumbnailer() = default;

void SvThumbnailer::makePhotoThumbnail(SvMediaItem &) {}

void SvThumbnailer::makeVideoThumbnail(SvMediaItem &) {}

std::shared_ptr<SvThumbnailer> SvThumbnailer::current()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return installed();
}

void SvThumbnailer::setCurrent(std::shared_ptr<SvThumbnailer> thumbnailer)
{
    // A null argument installs a fresh do-nothing default, so current() never returns null.
    if (!thumbnailer)
        thumbnailer = std::make_shared<SvThumbnailer>();
    std::lock_guard<std::mutex> guard(g_lock);
    installed().swap(thumbnailer);
}
