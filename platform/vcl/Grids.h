#pragma once
// The string grid: Cells[col][row] (column first), fixed rows and columns, OnSelectCell before
// the selection moves, and cell rectangles computed from the column widths and row heights alone,
// so editors placed over a cell by pixel position land on it.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"

class QTableWidget;
class GridSelectionModel;

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

using TSelectCellEvent = std::function<void(TObject* sender, int ACol, int ARow, bool& CanSelect)>;

class TStringGrid : public TWinControl {
public:
    TStringGrid(TComponent* owner, TWinControl* parent);
    ~TStringGrid() override;

    class CellRef {
    public:
        CellRef(TStringGrid* g, int c, int r) : g_(g), c_(c), r_(r) {}
        operator std::string() const { return g_->GetCell(c_, r_); }
        std::string operator()() const { return g_->GetCell(c_, r_); }
        CellRef& operator=(const std::string& s) { g_->SetCell(c_, r_, s); return *this; }
        CellRef& operator=(const char* s) { g_->SetCell(c_, r_, s); return *this; }
        CellRef& operator=(const CellRef& o) { g_->SetCell(c_, r_, o()); return *this; }
        friend bool operator==(const CellRef& a, const std::string& b) { return a() == b; }
        friend bool operator==(const CellRef& a, const char* b) { return a() == b; }
        friend bool operator!=(const CellRef& a, const std::string& b) { return a() != b; }
        friend bool operator!=(const CellRef& a, const char* b) { return a() != b; }
        friend std::string operator+(const CellRef& a, const std::string& b) { return a() + b; }

    private:
        TStringGrid* g_;
        int c_, r_;
    };
    class Column {
    public:
        Column(TStringGrid* g, int c) : g_(g), c_(c) {}
        CellRef operator[](int row) const { return CellRef(g_, c_, row); }

    private:
        TStringGrid* g_;
        int c_;
    };
    class CellsAccess {
    public:
        explicit CellsAccess(TStringGrid* g) : g_(g) {}
        Column operator[](int col) const { return Column(g_, col); }

    private:
        TStringGrid* g_;
    };
    class SizeAccess {
    public:
        SizeAccess(TStringGrid* g, bool cols) : g_(g), cols_(cols) {}
        class Ref {
        public:
            Ref(TStringGrid* g, bool cols, int i) : g_(g), cols_(cols), i_(i) {}
            operator int() const { return cols_ ? g_->ColWidth(i_) : g_->RowHeight(i_); }
            Ref& operator=(int v)
            {
                if (cols_) g_->SetColWidth(i_, v); else g_->SetRowHeight(i_, v);
                return *this;
            }

        private:
            TStringGrid* g_;
            bool cols_;
            int i_;
        };
        Ref operator[](int i) const { return Ref(g_, cols_, i); }

    private:
        TStringGrid* g_;
        bool cols_;
    };

    CellsAccess Cells{this};
    SizeAccess ColWidths{this, true};
    SizeAccess RowHeights{this, false};
    Property<int> ColCount, RowCount, FixedCols, FixedRows, DefaultColWidth, DefaultRowHeight;
    Property<int> Col, Row;   // the selected cell; setting them moves the selection without events
    int GridLineWidth = 1;
    TSelectCellEvent OnSelectCell;

    std::string GetCell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);
    int ColWidth(int col) const;
    int RowHeight(int row) const;
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);
    // The cell's rectangle in the grid's client coordinates (unscrolled grid).
    TRect CellRect(int col, int row) const;
    // What a user's click on a cell does: OnSelectCell, then the selection moves if allowed.
    // Returns whether the selection moved.
    bool SelectCell(int col, int row);
    void SetColor(TColor color) override;

private:
    void HideInactiveSelection();
    friend class GridSelectionModel;
    void Resize(int cols, int rows);
    void ApplyCell(int col, int row);
    void ApplySizes();
    QTableWidget* table_;
    GridSelectionModel* selection_ = nullptr;
    std::vector<std::vector<std::string>> cells_;   // [col][row]
    std::vector<int> colWidths_, rowHeights_;
    int cols_ = 5, rows_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    int defaultColWidth_ = 64, defaultRowHeight_ = 24;
    int col_ = 1, row_ = 1;
    bool selecting_ = false;
};
