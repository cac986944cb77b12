/*
 * Shows contacts in a name-sorted table beside a detail pane, the two held in a horizontal
 * splitter. currentItemChanged and relabel both go through showDetail, which rebuilds detail_ from
 * ContactDetailItem::rowsOf and renders it as escaped HTML into the text browser; relabel redraws
 * the pane for the current row so the entry captions follow a language change. Search matches the
 * name or any one of the phone numbers.
 */
#include "ContactsViewController.h"

#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "results/SvResultTypes.h"
#include "views/SvViewLook.h"
#include "views/SvViewRules.h"

namespace {

const ContactInfo *contactOf(const SvDataItem &item)
{
    return dynamic_cast<const ContactInfo *>(&item);
}

std::vector<SvItemColumn> contactColumns()
{
    return {
        SvItemColumn("Name", QStringLiteral("name"),
                     [](const SvDataItem &item) {
                         const ContactInfo *contact = contactOf(item);
                         return contact ? contact->name() : QString();
                     },
                     [](const SvDataItem &item) { return QVariant(SvViewLook::contactIcon(item.isDeleted())); }),
        SvItemColumn("Phone", QString(), [](const SvDataItem &item) {
            const ContactInfo *contact = contactOf(item);
            // Shows only the first number; a non-contact, a missing list or an empty list all give
            // an empty cell.
            const QStringList numbers = contact ? contact->phoneNumber().value_or(QStringList()) : QStringList();
            return numbers.isEmpty() ? QString() : numbers.front();
        }),
    };
}

bool contactMatches(const SvDataItem &item, const QString &text)
{
    const ContactInfo *contact = contactOf(item);
    if (!contact)
        return false;
    if (SvViewRules::containsText(contact->name(), text))
        return true;
    // A missing number list is treated as empty, so such a contact matches by name only.
    const QStringList numbers = contact->phoneNumber().value_or(QStringList());
    return std::any_of(numbers.begin(), numbers.end(),
                       [&](const QString &number) { return SvViewRules::containsText(number, text); });
}

QString detailHtml(const QList<ContactDetailItem> &entries)
{
    QString html = QStringLiteral("<div style=\"font-size:14pt\">");
    for (const ContactDetailItem &entry : entries) {
        // Caption and content are both escaped, so a character such as < in a contact's data shows
        // as text instead of markup; the two colours come from SvViewLook.
        html += QStringLiteral("<span style=\"color:%1\">%2</span><br/>"
                               "<span style=\"color:%3\">%4</span><br/><br/>")
                    .arg(SvViewLook::kDetailCaption.name(), entry.type.toHtmlEscaped(),
                         SvViewLook::kDetailText.name(), entry.content.toHtmlEscaped());
    }
    return html + QStringLiteral("</div>");
}

} // namespace

ContactsViewController::ContactsViewController(QWidget *parent)
    : SvTableViewController(SvResultContact, contactColumns(), SvSortDescriptor(QStringLiteral("name"), true), parent)
{
    setObjectName(QStringLiteral("ContactsView"));
    visible()->setSearchRule(contactMatches);
    setKeepsCurrentRow(true);
    table()->setIconSize(QSize(20, 20));
    table()->setColumnWidth(0, 220);

    detailTitle_ = new QLabel;
    detailTitle_->setObjectName(QStringLiteral("contactDetailTitle"));
    // Plain text keeps a contact name from being read as markup.
    detailTitle_->setTextFormat(Qt::PlainText);
    QFont title = detailTitle_->font();
    title.setPointSize(16);
    title.setBold(true);
    detailTitle_->setFont(title);
    detailText_ = new QTextBrowser;
    detailText_->setObjectName(QStringLiteral("contactDetail"));
    // Links are not followed, so clicking one leaves the generated HTML in place.
    detailText_->setOpenLinks(false);
    detailText_->setFrameShape(QFrame::NoFrame);

    auto *detail = new QWidget;
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(12, 0, 0, 0);
    detailLayout->addWidget(detailTitle_);
    detailLayout->addWidget(detailText_, 1);

    auto *split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    split->addWidget(tablePane());
    split->addWidget(detail);
    // A 3:2 stretch shares extra width between table and detail: 500 spare pixels go 300 to the
    // table, 200 to the detail.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

void ContactsViewController::currentItemChanged(const SvDataItemPtr &item)
{
    showDetail(item);
}

void ContactsViewController::relabel()
{
    /* The captions of the entries are in the language of their making. */
    const int rows = visible()->rowCount();
    // With no rows there is nothing to redraw.
    if (rows == 0)
        return;
    const int row = currentRow();
    // An out-of-range current row falls back to the last row: with 5 rows and a current row of -1,
    // row 4 is shown.
    showDetail(visible()->itemAt(row >= 0 && row < rows ? row : rows - 1));
}

void ContactsViewController::showDetail(const SvDataItemPtr &item)
{
    const ContactInfo *contact = item ? contactOf(*item) : nullptr;
    // A null item or a non-contact clears the entries, so the pane shows an empty list.
    detail_ = contact ? ContactDetailItem::rowsOf(*contact) : QList<ContactDetailItem>();
    if (contact && !contact->name().isEmpty())
        detailTitle_->setText(contact->name());
    detailText_->setHtml(detailHtml(detail_));
}
