/*
 * Holds the category table and the screen's pure choice rules: maskOf ORs the bits of the ticked
 * boxes, and the select-all state is derived from that mask or flipped by a click.
 */
#include "SvCategoryChoice.h"

const std::array<SvCategory, 8> &SvCategoryChoice::categories()
{
    static const std::array<SvCategory, 8> table = {{
        {1, "Contacts"},
        {2, "Call History"},
        {4, "Messaging"},
        {8, "WhatsApp messages & attachments"},
        {16, "Gallery"},
        {32, "Audio"},
        {64, "Videos"},
        {128, "Documents"},
    }};
    return table;
}

unsigned SvCategoryChoice::maskOf(const std::array<bool, 8> &on)
{
    unsigned mask = 0;
    // Each entry holds a distinct bit, so no two boxes overlap; for example, boxes 0 and 2 on give
    // 1 | 4 = 5.
    for (size_t i = 0; i < on.size(); i++)
        if (on[i])
            mask |= categories()[i].bit;
    return mask;
}

Qt::CheckState SvCategoryChoice::selectAllStateFor(unsigned mask)
{
    // kAll is the OR of all eight bits, so only a full choice is Checked.
    if (mask == kAll)
        return Qt::Checked;
    if (mask == 0)
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

Qt::CheckState SvCategoryChoice::selectAllClicked(Qt::CheckState current)
{
    return current == Qt::Checked ? Qt::Unchecked : Qt::Checked;
}
