#include "platform/vcl/Grids.h"

#include <algorithm>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProxyStyle>
#include <QTableWidget>

#include "platform/vcl/SharedStyle.h"

// Every change of the current cell passes here, whether it comes from a click or the keyboard,
// so the grid's OnSelectCell runs before the selection moves and can refuse it.
class GridSelectionModel : public QItemSelectionModel {
public:
    GridSelectionModel(QAbstractItemModel* model, TStringGrid* grid) : QItemSelectionModel(model), grid_(grid) {}

    // The grid goes before its table; from then on the table's own changes pass straight through.
    void Detach() { grid_ = nullptr; }

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        if (!grid_ || grid_->selecting_ || !index.isValid()) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        // A click on the cell that is already current runs OnSelectCell as well, as the class
        // library's grid does: after a read or a new connection that cell has no editor over it, and
        // the click is the user's only way to open one there.
        grid_->SelectCell(index.column(), index.row());   // moves (or refuses) the selection itself
    }

    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        // Only the grid decides what is selected: a single cell, the current one.
        if (!grid_ || grid_->selecting_) QItemSelectionModel::select(selection, command);
    }
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        if (!grid_ || grid_->selecting_) QItemSelectionModel::select(index, command);
    }

private:
    TStringGrid* grid_;
};

namespace {
// The class library's grid without in-place editing ignores typed characters. Qt's table would
// search the column for the typed text and move the selection there, so a value typed while the
// grid has the focus would carry the editor off to another parameter.
class GridTable : public QTableWidget {
public:
    void keyboardSearch(const QString&) override {}
};

// The class library's grid draws a cell's text 2 pixels in from the cell's left edge and 2 pixels
// down from its top, whatever the row's height, and the columns were sized for that. Qt's item
// views keep a focus frame's margin and a pixel more (3) at the left and centre the text in the
// row, which puts it well below the top of the editors' taller rows.
constexpr int kCellTextTop = 2;

class GridStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin) return 1;   // the text's margin is one more
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        QRect r = QProxyStyle::subElementRect(element, option, widget);
        if (element == SE_ItemViewItemText) r.setTop(r.top() + kCellTextTop);
        return r;
    }
};

QTableWidget* MakeTable()
{
    auto* t = new GridTable();
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->horizontalHeader()->setMinimumSectionSize(1);
    t->verticalHeader()->setMinimumSectionSize(1);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    t->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    t->setLineWidth(2);
    t->setWordWrap(false);
    // Texts are cut at the cell's edge as in the class library's grid, never shortened with "...".
    t->setTextElideMode(Qt::ElideNone);
    t->setStyle(SharedStyle<GridStyle>());
    // The columns are sized to the grid's width; a pixel or two of the last one may be cut
    // rather than showing a scroll bar for it.
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setAutoScroll(false);
    // The class library's grid without its tabs option is one tab stop: Tab and Shift+Tab go on to
    // the next and previous control, the arrow keys move inside it.
    t->setTabKeyNavigation(false);
    return t;
}
} // namespace

TStringGrid::TStringGrid(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, MakeTable()),
      ColCount([this] { return cols_; }, [this](const int& v) { Resize(v, rows_); }),
      RowCount([this] { return rows_; }, [this](const int& v) { Resize(cols_, v); }),
      FixedCols([this] { return fixedCols_; },
                [this](const int& v) {
                    fixedCols_ = std::clamp(v, 0, cols_);
                    Resize(cols_, rows_);
                }),
      FixedRows([this] { return fixedRows_; },
                [this](const int& v) {
                    fixedRows_ = std::clamp(v, 0, rows_);
                    Resize(cols_, rows_);
                }),
      DefaultColWidth([this] { return defaultColWidth_; },
                      [this](const int& v) {
                          defaultColWidth_ = v;
                          std::fill(colWidths_.begin(), colWidths_.end(), v);
                          ApplySizes();
                      }),
      DefaultRowHeight([this] { return defaultRowHeight_; },
                       [this](const int& v) {
                           defaultRowHeight_ = v;
                           std::fill(rowHeights_.begin(), rowHeights_.end(), v);
                           ApplySizes();
                       }),
      Col([this] { return col_; },
          [this](const int& v) {
              col_ = std::clamp(v, fixedCols_, std::max(fixedCols_, cols_ - 1));
              selecting_ = true;
              table_->setCurrentCell(row_, col_);
              selecting_ = false;
          }),
      Row([this] { return row_; },
          [this](const int& v) {
              row_ = std::clamp(v, fixedRows_, std::max(fixedRows_, rows_ - 1));
              selecting_ = true;
              table_->setCurrentCell(row_, col_);
              selecting_ = false;
          }),
      table_(static_cast<QTableWidget*>(widget_))
{
    auto* old = table_->selectionModel();
    selection_ = new GridSelectionModel(table_->model(), this);
    table_->setSelectionModel(selection_);
    delete old;
    HideInactiveSelection();
    Resize(cols_, rows_);
}

void TStringGrid::HideInactiveSelection()
{
    // Only the grid the user works in shows its selected cell: elsewhere it looks like the rest.
    QPalette p = table_->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
    table_->setPalette(p);
}

void TStringGrid::SetColor(TColor color)
{
    TWinControl::SetColor(color);
    HideInactiveSelection();
}

TStringGrid::~TStringGrid()
{
    if (selection_) selection_->Detach();
}

void TStringGrid::Resize(int cols, int rows)
{
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    cells_.resize(static_cast<size_t>(cols));
    for (auto& c : cells_) c.resize(static_cast<size_t>(rows));
    colWidths_.resize(static_cast<size_t>(cols), defaultColWidth_);
    rowHeights_.resize(static_cast<size_t>(rows), defaultRowHeight_);
    cols_ = cols;
    rows_ = rows;
    fixedCols_ = std::min(fixedCols_, cols_);
    fixedRows_ = std::min(fixedRows_, rows_);
    selecting_ = true;
    table_->setColumnCount(cols);
    table_->setRowCount(rows);
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) ApplyCell(c, r);
    col_ = std::clamp(col_, fixedCols_, std::max(fixedCols_, cols_ - 1));
    row_ = std::clamp(row_, fixedRows_, std::max(fixedRows_, rows_ - 1));
    table_->setCurrentCell(row_, col_);
    selecting_ = false;
    ApplySizes();
}

void TStringGrid::ApplyCell(int col, int row)
{
    QTableWidgetItem* item = table_->item(row, col);
    if (!item) {
        item = new QTableWidgetItem();
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        table_->setItem(row, col, item);
    }
    item->setText(QString::fromStdString(cells_[static_cast<size_t>(col)][static_cast<size_t>(row)]));
    const bool fixed = col < fixedCols_ || row < fixedRows_;
    item->setFlags(fixed ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    if (fixed) item->setBackground(table_->palette().button());
    else item->setData(Qt::BackgroundRole, QVariant());
}

void TStringGrid::ApplySizes()
{
    // A section holds its cell and the grid line after it, like the class library's grid.
    for (int c = 0; c < cols_; ++c) table_->setColumnWidth(c, colWidths_[static_cast<size_t>(c)] + GridLineWidth);
    for (int r = 0; r < rows_; ++r) table_->setRowHeight(r, rowHeights_[static_cast<size_t>(r)] + GridLineWidth);
}

std::string TStringGrid::GetCell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return std::string();
    return cells_[static_cast<size_t>(col)][static_cast<size_t>(row)];
}

void TStringGrid::SetCell(int col, int row, const std::string& text)
{
    if (col < 0 || row < 0) throw Exception("Grid index out of range");
    if (col >= cols_ || row >= rows_) return;   // the class library keeps no cell outside the grid
    cells_[static_cast<size_t>(col)][static_cast<size_t>(row)] = text;
    ApplyCell(col, row);
}

int TStringGrid::ColWidth(int col) const
{
    return col >= 0 && col < cols_ ? colWidths_[static_cast<size_t>(col)] : defaultColWidth_;
}

int TStringGrid::RowHeight(int row) const
{
    return row >= 0 && row < rows_ ? rowHeights_[static_cast<size_t>(row)] : defaultRowHeight_;
}

void TStringGrid::SetColWidth(int col, int width)
{
    if (col < 0 || col >= cols_) return;
    colWidths_[static_cast<size_t>(col)] = width;
    ApplySizes();
}

void TStringGrid::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= rows_) return;
    rowHeights_[static_cast<size_t>(row)] = height;
    ApplySizes();
}

TRect TStringGrid::CellRect(int col, int row) const
{
    TRect r;
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return r;
    for (int c = 0; c < col; ++c) r.Left += ColWidth(c) + GridLineWidth;
    for (int w = 0; w < row; ++w) r.Top += RowHeight(w) + GridLineWidth;
    r.Right = r.Left + ColWidth(col);
    r.Bottom = r.Top + RowHeight(row);
    return r;
}

bool TStringGrid::SelectCell(int col, int row)
{
    if (col < fixedCols_ || row < fixedRows_ || col >= cols_ || row >= rows_) return false;
    if (!Enabled) return false;
    bool canSelect = true;
    if (OnSelectCell) DispatchEvent([&] { OnSelectCell(this, col, row, canSelect); });
    if (!canSelect) return false;
    col_ = col;
    row_ = row;
    selecting_ = true;
    table_->setCurrentCell(row, col);
    selecting_ = false;
    return true;
}
