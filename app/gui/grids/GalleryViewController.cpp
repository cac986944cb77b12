/*
 * Sets up the photo grid: photo results, the gallery runner, search on either file path, and
 * file-name tool tips.
 */
#include "grids/GalleryViewController.h"

#include "results/SvResultTypes.h"

GalleryViewController::GalleryViewController(QWidget *parent)
    : SvCollectionViewController(SvResultPhoto, SvSingleThreadTaskFactory::Gallery, parent)
{
    setObjectName(QStringLiteral("GalleryView"));
    visible()->setSearchRule(&SvCollectionViewController::pathContains);
    setShowsToolTips(true);
}
