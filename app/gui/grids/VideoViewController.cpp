/*
 * Builds the video grid on the collection controller with the video result type and the Videos
 * runner index; search uses pathContains, and a double-click only repaints the grid.
 */
#include "grids/VideoViewController.h"

#include "grids/SvGridView.h"
#include "results/SvResultTypes.h"

VideoViewController::VideoViewController(QWidget *parent)
    : SvCollectionViewController(SvResultVideo, SvSingleThreadTaskFactory::Videos, parent)
{
    setObjectName(QStringLiteral("VideoView"));
    visible()->setSearchRule(&SvCollectionViewController::pathContains);
}

void VideoViewController::doubleClicked(const SvMediaItemPtr &)
{
    /* No preview: the length may have been measured meanwhile. */
    grid()->viewport()->update();
}
