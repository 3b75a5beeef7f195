/*
 * Declares the collection view, its cells, and the data source and delegate that feed it. The
 * owner registers cell kinds, sets a data source and keeps it alive, since the view holds both
 * helpers weakly. During layout the view calls cellForItem for each newly visible item, and the
 * data source normally answers through dequeueReusableCell. Changes to the data are announced with
 * reloadData, reloadItems or performBatchUpdates; scrolling only requests another layout pass.
 */
#pragma once
// A collection of items laid out in a flow (rows when scrolling vertically, columns when
// scrolling horizontally), shown through reusable cells made on demand for the visible area.
// TableView is the one-column vertical form with row heights.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/ScrollView.hpp"

namespace ui {

// The address of an item, used as the key of the frame and cell maps.
struct IndexPath {
    int section { 0 };
    int item { 0 };
    int row() const { return item; }
    // Takes the item first, the reverse of the field order: make(3, 1) is section 1, item 3.
    static IndexPath make(int item, int section = 0) { return { section, item }; }
    // Compares the section, then the item, so maps keyed by it run in layout order.
    auto operator<=>(const IndexPath&) const = default;
};

class CollectionView;

// A reusable cell whose content view fills it. Owners put their views in contentView() so that
// they follow the cell's size.
class CollectionViewCell : public View {
public:
    using View::View;
    const std::string& reuseIdentifier() const { return m_reuseId; }
    View* contentView() const { return m_content.get(); }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool s) { m_selected = s; setNeedsDisplay(); }
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool h) { m_highlighted = h; setNeedsDisplay(); }
    // Called on a pooled cell just before it is handed out again; override it to clear what the
    // last item left.
    virtual void prepareForReuse() {}
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    // The collection view stamps m_reuseId on the cells it creates.
    friend class CollectionView;
    std::string m_reuseId;
    std::shared_ptr<View> m_content;
    bool m_selected { false };
    bool m_highlighted { false };
};

class CollectionViewDataSource {
public:
    // The counts are asked again on each layout computation, so they must agree with the data at
    // that moment.
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView& cv) { return 1; }
    virtual int numberOfItems(CollectionView& cv, int section) = 0;
    // Called for items that come into view without a cell. The view sets the selection and the
    // frame afterwards.
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) = 0;
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // Both selection calls come from taps, not from selectItem or deselectItem.
    virtual void didSelectItem(CollectionView& cv, const IndexPath& ip) {}
    virtual void didDeselectItem(CollectionView& cv, const IndexPath& ip) {}
    // None: the layout's item size.
    virtual std::optional<Size> sizeForItem(CollectionView& cv, const IndexPath& ip) { return std::nullopt; }
    // Called once the selection flag is set, but before the cell is in the view and has its new
    // frame.
    virtual void willDisplayCell(CollectionView& cv, CollectionViewCell& cell, const IndexPath& ip) {}
};

enum class ScrollDirection { Vertical = 0, Horizontal = 1 };
enum class ScrollPosition { None = 0, Top = 1, CenteredVertically = 2, Bottom = 4, Left = 8, CenteredHorizontally = 16, Right = 32 };

// The measures computeLayout works from. The spacings are used exactly as given: items are packed
// from the leading edge and leftover room stays at the end of the line.
struct FlowLayout {
    ScrollDirection scrollDirection { ScrollDirection::Vertical };
    Size itemSize { 50, 50 };
    // Between lines, along the scrolling direction; the inter-item spacing is between neighbours
    // on one line.
    double minimumLineSpacing { 10 };
    double minimumInteritemSpacing { 10 };
    EdgeInsets sectionInset;
};

class CollectionView : public ScrollView {
public:
    using ScrollView::ScrollView;
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

    // Edits made through this reference do not mark the frames as stale; setLayout does.
    FlowLayout& layout() { return m_layout; }
    void setLayout(const FlowLayout& layout) { m_layout = layout; invalidateLayout(); }
    void setDataSource(const std::shared_ptr<CollectionViewDataSource>& ds) { m_dataSource = ds; invalidateLayout(); }
    void setCollectionDelegate(const std::shared_ptr<CollectionViewDelegate>& d);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return m_collectionDelegate.lock(); }

    template <class T>
    void registerClass(const std::string& reuseId) {
        m_factories[reuseId] = [] { return View::make<T>(); };
    }
    // A later registration under the same identifier replaces the factory, while cells already
    // pooled under it stay in use.
    void registerFactory(const std::string& reuseId, CellFactory factory) { m_factories[reuseId] = std::move(factory); }
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseId, const IndexPath& ip);

    void reloadData();
    void reloadItems(const std::vector<IndexPath>& items);
    // One update of a single-section listing: removed items (their indexes before), inserted and
    // reloaded items (indexes after). The shown cells of items that stay keep their cells under
    // their new index; only inserted and reloaded items ask the data source again.
    void performBatchUpdates(const std::vector<IndexPath>& removed, const std::vector<IndexPath>& inserted,
                             const std::vector<IndexPath>& reloaded);
    // How many batch updates ran (a listing's owner may check its changes were not reloads).
    int batchUpdateCount() const { return m_batchUpdates; }
    int numberOfSections();
    int numberOfItems(int section);
    // The shown cell of an item, or null when it is not visible.
    std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& ip);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    // Searches the shown cells only, so a pooled cell gives no path.
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell);
    // Gives nothing for a point in the spacing or insets. The point is in content coordinates.
    std::optional<IndexPath> indexPathForItemAtPoint(const Point& point);
    Rect frameForItem(const IndexPath& ip);
    void scrollToItem(const IndexPath& ip, ScrollPosition position, bool animated);
    void selectItem(const std::optional<IndexPath>& ip, bool animated, ScrollPosition position);
    void deselectItem(const IndexPath& ip, bool animated);
    std::optional<IndexPath> indexPathForSelectedItem() const { return m_selected; }
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool a) { m_allowsSelection = a; }

    void layoutSubviews() override;

protected:
    void setup() override;
    // The frames stay valid while scrolling; the pass only swaps cells in and out.
    void didScroll() override { setNeedsLayout(); }
    // Lets a subclass fix item sizes ahead of the delegate, as TableView does.
    virtual std::optional<Size> itemSizeOverride(const IndexPath& ip) { return std::nullopt; }
    // Marks the frames stale and asks for a layout pass; the recomputation happens there or at the
    // first frame lookup.
    void invalidateLayout() {
        m_layoutValid = false;
        setNeedsLayout();
    }

private:
    void computeLayout();
    void handleTap(GestureRecognizer& tap);

    FlowLayout m_layout;
    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegate> m_collectionDelegate;
    std::map<std::string, CellFactory> m_factories;
    // Detached cells waiting for reuse, by identifier. A cell is either here or in m_visible.
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> m_reuse;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> m_visible;
    // Frames of all items, shown or not, in content coordinates.
    std::map<IndexPath, Rect> m_frames;
    bool m_layoutValid { false };
    Size m_layoutForSize;
    std::optional<IndexPath> m_selected;
    bool m_allowsSelection { true };
    int m_batchUpdates { 0 };
    std::shared_ptr<TapGestureRecognizer> m_tap;
};

class TableView : public CollectionView {
public:
    using CollectionView::CollectionView;
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double h) { m_rowHeight = h; invalidateLayout(); }

protected:
    void setup() override;
    // Uses the delegate's height for the row if it gives one, otherwise m_rowHeight.
    std::optional<Size> itemSizeOverride(const IndexPath& ip) override;

private:
    double m_rowHeight { 44 };
};

}  // namespace ui
