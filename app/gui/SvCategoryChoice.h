#ifndef SV_CATEGORYCHOICE_H
#define SV_CATEGORYCHOICE_H

/* The category screen's choice apart from its widgets: the eight category
 * bits with their captions, the mask of the boxes that are on, and the
 * select-all box that follows them. */

#include <Qt>

#include <array>

struct SvCategory {
    unsigned bit;
    const char *caption; /* translation key */
};

class SvCategoryChoice {
public:
    static constexpr unsigned kAll = 255;
    /* In the order the boxes are shown. */
    static const std::array<SvCategory, 8> &categories();

    /* The OR of the bits of the boxes that are on (`on` in the order of
     * categories()). */
    static unsigned maskOf(const std::array<bool, 8> &on);
    /* The select-all box for a mask: on for all, off for none, else mixed. */
    static Qt::CheckState selectAllStateFor(unsigned mask);
    /* A click on the select-all box: off and mixed turn on, on turns off. */
    static Qt::CheckState selectAllClicked(Qt::CheckState current);
    /* "Next" is offered for any choice but none. */
    static bool canGoNext(unsigned mask) { return mask != 0; }
};

#endif
