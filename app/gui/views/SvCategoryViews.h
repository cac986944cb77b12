#ifndef SV_CATEGORYVIEWS_H
#define SV_CATEGORYVIEWS_H

/* The category view that shows a result type's items. */

#include <QWidget>

class SvCategoryViewController;

namespace SvCategoryViews {

/* A new view for the result type; null for a type without one. */
SvCategoryViewController *create(unsigned resultType, QWidget *parent = nullptr);

} // namespace SvCategoryViews

#endif
