/*
 * Base of the category views: it owns the full item list model and the filter proxy over it, and
 * builds a filter bar of a combo box and a search field that drive the proxy. Filter and search
 * take effect only through doTextFilter, which rebuilds the visible list and then calls
 * filterApplied. Bulk selection changes (select all, appended items) call selectionShown for the
 * subclass, then report the full-list state to the delegate. The search field stays hidden until
 * scanOver.
 */
#include "SvCategoryViewController.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>

#include "platform/SvCommon.h"
#include "views/SvViewRules.h"

SvCategoryViewController::SvCategoryViewController(unsigned resultType, std::vector<SvItemColumn> columns,
                                                   QWidget *parent)
    : SvViewController(parent), resultType_(resultType)
{
    list_ = new SvItemListModel(std::move(columns), this);
    visible_ = new SvItemFilterProxy(list_, this);

    filterBar_ = new QWidget(this);
    filterBar_->setObjectName(QStringLiteral("filterBar"));
    filterBox_ = new QComboBox(filterBar_);
    filterBox_->setObjectName(QStringLiteral("filterBox"));
    filterBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // One empty entry per filter; refreshFilterBox writes their texts, which carry counts.
    for (int i = 0; i < SvViewRules::kFilterCount; ++i)
        filterBox_->addItem(QString());
    // activated fires only on a user's choice, not when code calls setCurrentIndex.
    connect(filterBox_, &QComboBox::activated, this, [this] { doTextFilter(); });

    searchField_ = new QLineEdit(filterBar_);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setMinimumWidth(130);
    searchField_->setMaximumWidth(260);
    auto *search = searchField_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                           QLineEdit::TrailingPosition);
    search->setObjectName(QStringLiteral("searchAction"));
    connect(search, &QAction::triggered, this, &SvCategoryViewController::doTextFilter);
    // Leaving the field applies the search only when its text differs from the applied one, so a
    // focus change alone does not rebuild the list.
    connect(searchField_, &QLineEdit::editingFinished, this, [this] {
        if (searchField_->text() != visible_->searchText())
            doTextFilter();
    });
    // Typing does not filter; only emptying the field does, and only while a search is applied.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() && !visible_->searchText().isEmpty())
            doTextFilter(); /* the clear button shows everything again */
    });
    searchField_->hide();

    auto *bar = new QHBoxLayout(filterBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(filterBox_);
    bar->addStretch(1);
    bar->addWidget(searchField_);

    refreshFilterBox();
    searchField_->setPlaceholderText(SvTr("Search"));
}

void SvCategoryViewController::appendItems(const std::vector<SvDataItemPtr> &items)
{
    // The state is compared before and after, so the delegate hears only real changes; e.g.
    // appending unselected items to a fully selected list turns the state from all to some.
    const SvCheck before = getSelectionState();
    list_->append(items);
    if (getSelectionState() != before) {
        selectionShown();
        reportSelection();
    }
}

void SvCategoryViewController::updateData()
{
    refreshFilterBox();
}

void SvCategoryViewController::selectOrUnselectAll(bool flag)
{
    list_->setAllSelected(flag);
    selectionShown();
    reportSelection();
}

std::vector<SvDataItemPtr> SvCategoryViewController::selectedItems() const
{
    std::vector<SvDataItemPtr> chosen;
    // Walks the full list, hidden items included, so the result keeps the order of arrival.
    chosen.reserve(size_t(list_->selectedCount()));
    for (const SvDataItemPtr &item : list_->items()) {
        if (item->isSelected())
            chosen.push_back(item);
    }
    return chosen;
}

void SvCategoryViewController::languageChanged()
{
    // Steps run in order: placeholder, model texts, the subclass's texts, then updateData, which
    // rewrites the filter box entries.
    searchField_->setPlaceholderText(SvTr("Search"));
    list_->retranslate();
    relabel();
    updateData();
}

void SvCategoryViewController::scanOver()
{
    searchField_->show();
}

SvCheck SvCategoryViewController::getSelectionState() const
{
    return SvViewRules::selectionState(list_->selectedCount(), list_->rowCount());
}

SvCheck SvCategoryViewController::getCurrentSelectionState() const
{
    return visible_->visibleSelectionState();
}

void SvCategoryViewController::doTextFilter()
{
    // The combo box's current index is passed as the filter index, so the box's entries must
    // follow SvViewRules' filter order.
    visible_->applyFilter(filterBox_->currentIndex(), searchField_->text());
    filterApplied();
}

void SvCategoryViewController::reportSelection()
{
    // With no delegate set, the report is dropped.
    if (categoryDelegate_)
        categoryDelegate_->selectionChanged(getSelectionState(), this);
}

void SvCategoryViewController::refreshFilterBox()
{
    // A box with no current entry (-1) is set to show all before its entries are relabelled.
    if (filterBox_->currentIndex() < 0)
        filterBox_->setCurrentIndex(SvViewRules::ShowAll);
    for (int i = 0; i < SvViewRules::kFilterCount; ++i)
        filterBox_->setItemText(i, SvViewRules::filterEntryText(i, list_->rowCount(), list_->deletedCount()));
}
