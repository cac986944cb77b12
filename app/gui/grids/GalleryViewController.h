#ifndef GALLERYVIEWCONTROLLER_H
#define GALLERYVIEWCONTROLLER_H

/* Photos in order of arrival; hovering a cell shows its file name. */

#include "grids/SvCollectionViewController.h"

class GalleryViewController : public SvCollectionViewController {
    Q_OBJECT
public:
    explicit GalleryViewController(QWidget *parent = nullptr);
};

#endif
