/*
 * Shows a modal Qt dialog with a tree of the caller's root folders, whose subfolders are read only
 * when an item is first expanded. Each item keeps its host path in FolderPathRole and a filled
 * mark in the role after it. Selecting an item enables Ok and passes its path to the caller's
 * OnSelectionChange, which may change Ok's state and the status line. At construction the dialog
 * opens the tree down to the start folder and selects it. RunFolderTreeDialog runs the dialog and
 * hands back the current item's path.
 */
#include "platform/vcl/FolderDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

class FolderTreeDialog : public QDialog {
public:
    FolderTreeDialog(QWidget* parent, const FolderBrowseCall& call) : QDialog(parent), call_(call)
    {
        setWindowTitle("Browse For Folder");
        resize(360, 420);
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(Q(call.Title), this);
        title->setWordWrap(true);
        layout->addWidget(title);
        status_ = new QLabel(this);
        // The object names let tests find the tree and the status label in the live dialog.
        status_->setObjectName(FolderStatusName);
        // The status label is always created, so Selected can set its text, but it is shown only
        // when the call asks for a status line.
        status_->setVisible(call.StatusLine);
        layout->addWidget(status_);
        tree_ = new QTreeWidget(this);
        tree_->setObjectName(FolderTreeName);
        tree_->setHeaderHidden(true);
        tree_->setRootIsDecorated(true);
        layout->addWidget(tree_, 1);
        buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons_);
        connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Fill(item); });
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) { Selected(item); });

        for (const auto& [name, host] : call.Roots) tree_->addTopLevelItem(Item(Q(name), Q(host)));
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);   // until a folder is selected
        // Selecting the start folder makes currentItemChanged run Selected, which enables Ok and
        // consults the caller as a user's selection would.
        if (!call.Start.empty()) SelectPath(Q(call.Start));
    }

    std::string Chosen() const
    {
        QTreeWidgetItem* item = tree_->currentItem();
        // With no current item the result is empty, which RunFolderTreeDialog treats as no choice.
        return item ? item->data(0, FolderPathRole).toString().toStdString() : std::string();
    }

private:
    static QTreeWidgetItem* Item(const QString& name, const QString& host)
    {
        auto* item = new QTreeWidgetItem(QStringList{name});
        item->setData(0, FolderPathRole, host);
        // The expand indicator is shown before the item's children are known; Fill removes it when
        // the folder turns out to have none.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return item;
    }

    // The subfolders of an item, listed the first time it is opened. Links are left out: the
    // tree never leads through one to a place outside its roots.
    void Fill(QTreeWidgetItem* item)
    {
        // The mark in the next role keeps a second expansion from adding the children again.
        if (item->data(0, FolderPathRole + 1).toBool()) return;
        item->setData(0, FolderPathRole + 1, true);
        QDir dir(item->data(0, FolderPathRole).toString());
        const QFileInfoList subfolders =
            dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& info : subfolders) item->addChild(Item(info.fileName(), info.absoluteFilePath()));
        // An empty folder loses its expand indicator.
        if (subfolders.isEmpty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }

    void Selected(QTreeWidgetItem* item)
    {
        QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
        ok->setEnabled(item != nullptr);
        if (!item || !call_.OnSelectionChange) return;
        // An enableOk left at -1 leaves Ok as set above, 0 disables it and any other value enables
        // it; an empty status text leaves the label unchanged.
        int enableOk = -1;
        std::string statusText;
        call_.OnSelectionChange(item->data(0, FolderPathRole).toString().toStdString(), enableOk, statusText);
        if (enableOk != -1) ok->setEnabled(enableOk != 0);
        if (!statusText.empty()) status_->setText(Q(statusText));
    }

    // Opens the tree down to a host folder below one of the roots and selects it; a folder that
    // is not there leaves the selection empty.
    void SelectPath(const QString& host)
    {
        // cleanPath drops trailing slashes and resolves dot segments: "/data/x/../y/" becomes
        // "/data/y".
        const QString target = QDir::cleanPath(host);
        QTreeWidgetItem* at = nullptr;
        for (int i = 0; i < tree_->topLevelItemCount() && !at; ++i) {
            QTreeWidgetItem* root = tree_->topLevelItem(i);
            QString rootPath = QDir::cleanPath(root->data(0, FolderPathRole).toString());
            // The appended "/" keeps a root "/data" from matching "/database"; the first root that
            // matches, in tree order, is used.
            if (target == rootPath || target.startsWith(rootPath + "/")) at = root;
        }
        if (!at) return;
        // For target "/data/a/b" under root "/data" the rest is "/a/b", giving the parts "a" and
        // "b".
        const QString rest = target.mid(QDir::cleanPath(at->data(0, FolderPathRole).toString()).size());
        for (const QString& part : rest.split('/', Qt::SkipEmptyParts)) {
            // Children are listed before matching; a part is matched by the item's text, which is
            // the folder's file name.
            Fill(at);
            QTreeWidgetItem* next = nullptr;
            for (int c = 0; c < at->childCount() && !next; ++c)
                if (at->child(c)->text(0) == part) next = at->child(c);
            // On a missing part the search stops; the folders opened so far stay open and nothing
            // is selected.
            if (!next) return;
            // Expanding emits itemExpanded, whose Fill returns at once because the item has just
            // been filled.
            at->setExpanded(true);
            at = next;
        }
        tree_->setCurrentItem(at);
        tree_->scrollToItem(at);
    }

    // Only a reference to the call is kept, so the call must outlive the dialog; in
    // RunFolderTreeDialog the dialog is a local and ends first.
    const FolderBrowseCall& call_;
    QTreeWidget* tree_;
    QLabel* status_;
    QDialogButtonBox* buttons_;
};

} // namespace

bool RunFolderTreeDialog(QWidget* parent, const FolderBrowseCall& call, std::string& folder)
{
    FolderTreeDialog dialog(parent, call);
    // On Cancel or close, `folder` is left unchanged.
    if (dialog.exec() != QDialog::Accepted) return false;
    std::string chosen = dialog.Chosen();
    // An accepted dialog without a current item also leaves `folder` unchanged and returns false.
    if (chosen.empty()) return false;
    folder = chosen;
    return true;
}
