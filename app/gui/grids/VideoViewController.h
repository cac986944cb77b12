#ifndef VIDEOVIEWCONTROLLER_H
#define VIDEOVIEWCONTROLLER_H

/* Videos in order of arrival, each cell with its length. */

#include "grids/SvCollectionViewController.h"

class VideoViewController : public SvCollectionViewController {
    Q_OBJECT
public:
    explicit VideoViewController(QWidget *parent = nullptr);

protected:
    void doubleClicked(const SvMediaItemPtr &item) override;
};

#endif
