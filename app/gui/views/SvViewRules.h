#ifndef SV_VIEWRULES_H
#define SV_VIEWRULES_H

/* The rules every category view shares, apart from any widget: the
 * three-state selection of a list, the filter box's entries with their
 * counts and the mapping of a typed filter text back to an entry, and
 * the text comparison of the searches. */

#include <QString>

#include "SvResultsLogic.h"

namespace SvViewRules {

/* The filter box's entries, in order. */
enum Filter { ShowAll = 0, OnlyDeleted = 1, OnlyExisted = 2 };
constexpr int kFilterCount = 3;

/* 0 when nothing (or an empty list) is selected, 1 when everything is,
 * -1 otherwise. */
SvCheck selectionState(qsizetype selected, qsizetype total);

/* The untranslated name of a filter entry (its translation key). */
const char *filterName(int index);
/* "<translated name> (<count>)": all items, the deleted ones, the others. */
QString filterEntryText(int index, qsizetype total, qsizetype deleted);
/* The entry a typed text means: the first translated name it contains,
 * case ignored, in the order All, Deleted, Existed; ShowAll otherwise. */
int filterIndexOfText(const QString &text);

/* Whether an item passes a filter entry. */
bool passesFilter(int index, bool isDeleted);
/* "Contains", case ignored; an empty field contains no text but the
 * empty one. */
bool containsText(const QString &field, const QString &text);

} // namespace SvViewRules

#endif
