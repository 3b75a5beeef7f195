/*
 * Lays items out in a flow and keeps cells only for those that overlap the visible area.
 * computeLayout fills m_frames from the data source's counts and the item sizes; layoutSubviews
 * then returns cells that left the area to their reuse pools and asks the data source for the
 * missing ones. Reloads and batch updates edit m_visible and let that same pass fill the gaps.
 * Taps go through handleTap, which changes the selection and tells the delegate. TableView reuses
 * all of this by supplying full-width item sizes.
 */
#include "ui/CollectionView.hpp"

#include <algorithm>

namespace ui {

namespace {
// Overlap with some area: an item that only touches the visible edge is not shown.
bool overlaps(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && a.maxX() > b.minX() && a.minY() < b.maxY() && a.maxY() > b.minY();
}
}  // namespace

void CollectionViewCell::setup() {
    m_content = View::make(bounds());
    m_content->setAutoresizingMask(AutoresizingFlexibleSize);
    addSubview(m_content);
}

void CollectionViewCell::layoutSubviews() { m_content->setFrame(bounds()); }

void CollectionView::setup() {
    ScrollView::setup();
    // The view owns the recognizer, so a strong pointer in its closure would make a cycle and keep
    // both alive. weak_from_this needs a view already held by a shared pointer, which is why this
    // is not constructor work.
    std::weak_ptr<View> weak = weak_from_this();
    m_tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<CollectionView>(weak.lock()))
            self->handleTap(g);
    });
    // Taps on controls inside cells keep working.
    m_tap->setCancelsTouchesInView(false);
    addGestureRecognizer(m_tap);
}

void CollectionView::setCollectionDelegate(const std::shared_ptr<CollectionViewDelegate>& d) {
    m_collectionDelegate = d;
    // The same object also serves as the scroll view's delegate, so one call sets both roles.
    setDelegate(d);
    invalidateLayout();
}

// Takes the cell pooled last under this identifier, or makes one from the registered factory. An
// identifier without a factory gets a plain CollectionViewCell. Only a pooled cell has
// prepareForReuse called.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseId, const IndexPath&) {
    auto& pool = m_reuse[reuseId];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    std::shared_ptr<CollectionViewCell> cell;
    if (auto it = m_factories.find(reuseId); it != m_factories.end())
        cell = it->second();
    else
        cell = View::make<CollectionViewCell>();
    // The identifier decides which pool the cell returns to when it leaves the visible area.
    cell->m_reuseId = reuseId;
    return cell;
}

int CollectionView::numberOfSections() {
    auto ds = m_dataSource.lock();
    // A data source that is gone, or a negative count, reads as an empty collection.
    return ds ? std::max(0, ds->numberOfSections(*this)) : 0;
}

int CollectionView::numberOfItems(int section) {
    auto ds = m_dataSource.lock();
    return ds ? std::max(0, ds->numberOfItems(*this, section)) : 0;
}

void CollectionView::reloadData() {
    // The cells are pooled before the layout below, so the data source can dequeue them again at
    // once.
    for (auto& [ip, cell] : m_visible) {
        cell->removeFromSuperview();
        m_reuse[cell->reuseIdentifier()].push_back(cell);
    }
    m_visible.clear();
    // The selection stays when its index still exists, even if another item now has that index.
    // The section is checked first so that the data source is not asked about a section it no
    // longer has.
    if (m_selected && (m_selected->section >= numberOfSections() || m_selected->item >= numberOfItems(m_selected->section)))
        m_selected.reset();
    invalidateLayout();
    layoutIfNeeded();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& items) {
    for (auto& ip : items)
        if (auto it = m_visible.find(ip); it != m_visible.end()) {
            it->second->removeFromSuperview();
            m_reuse[it->second->reuseIdentifier()].push_back(it->second);
            m_visible.erase(it);
        }
    // The frames are kept, so sizes are not asked again; the layout pass finds these items without
    // a cell and requests new ones.
    setNeedsLayout();
}

void CollectionView::performBatchUpdates(const std::vector<IndexPath>& removed, const std::vector<IndexPath>& inserted,
                                         const std::vector<IndexPath>& reloaded) {
    ++m_batchUpdates;
    auto contains = [](const std::vector<IndexPath>& list, int section, int item) {
        return std::any_of(list.begin(), list.end(), [&](const IndexPath& ip) { return ip.section == section && ip.item == item; });
    };
    auto recycle = [this](const std::shared_ptr<CollectionViewCell>& cell) {
        cell->removeFromSuperview();
        m_reuse[cell->reuseIdentifier()].push_back(cell);
    };
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> moved;
    for (auto& [ip, cell] : m_visible) {
        if (contains(removed, ip.section, ip.item)) {
            recycle(cell);
            continue;
        }
        // The old index less the removed items before it gives its place among the items that
        // stay; the inserted items then push it along.
        int stay = ip.item;
        // Counts against the old indexes. With item 1 removed, old item 3 has place 2 among those
        // that stay.
        for (auto& r : removed)
            if (r.section == ip.section && r.item < ip.item)
                --stay;
        std::vector<int> ins;
        for (auto& i : inserted)
            if (i.section == ip.section)
                ins.push_back(i.item);
        // Inserted indexes are final positions, so they must be applied in ascending order. For
        // place 2 with inserts at 0 and 3, 0 pushes it to 3 and then 3 pushes it to 4; taken the
        // other way round, 3 would be passed over and the result would be 3.
        std::sort(ins.begin(), ins.end());
        int now = stay;
        for (int i : ins)
            if (i <= now)
                ++now;
        IndexPath to { ip.section, now };
        // Reloaded indexes are new ones, so the test comes after the move. The recycled cell
        // leaves a gap that the layout pass fills.
        if (contains(reloaded, to.section, to.item))
            recycle(cell);
        else
            moved.emplace(to, cell);
    }
    m_visible = std::move(moved);
    if (m_selected)
        m_selected.reset();
    invalidateLayout();
    layoutIfNeeded();
}

// Walks the sections in order, placing items across a line and starting a new line when the next
// does not fit. One set of code serves both directions: "along" is the scrolling axis and "across"
// the other. An empty section still takes up its insets.
void CollectionView::computeLayout() {
    m_frames.clear();
    auto delegate = m_collectionDelegate.lock();
    Size b = bounds().size;
    bool vertical = m_layout.scrollDirection == ScrollDirection::Vertical;
    const EdgeInsets& in = m_layout.sectionInset;
    double along = 0;  // extent in the scrolling direction
    int sections = numberOfSections();
    for (int s = 0; s < sections; ++s) {
        int n = numberOfItems(s);
        along += vertical ? in.top : in.left;
        double across = vertical ? in.left : in.top;
        double limit = vertical ? b.width - in.right : b.height - in.bottom;
        double lineExtent = 0;
        bool lineHasItems = false;
        for (int i = 0; i < n; ++i) {
            IndexPath ip { s, i };
            // Sizes are looked for in order: the subclass's override, the delegate, then the
            // layout's item size.
            std::optional<Size> size = itemSizeOverride(ip);
            if (!size && delegate)
                size = delegate->sizeForItem(*this, ip);
            Size sz = size.value_or(m_layout.itemSize);
            double itemAcross = vertical ? sz.width : sz.height;
            double itemAlong = vertical ? sz.height : sz.width;
            // At width 320 with items of 100 and spacing 10, the third item ends at exactly 320
            // and fits, while the fourth would end at 430 and wraps. The small allowance absorbs
            // rounding. An item wider than the limit stays alone on its line, since an empty line
            // does not wrap.
            if (lineHasItems && across + itemAcross > limit + 0.001) {
                along += lineExtent + m_layout.minimumLineSpacing;
                across = vertical ? in.left : in.top;
                lineExtent = 0;
                lineHasItems = false;
            }
            m_frames[ip] = vertical ? Rect::make(across, along, sz.width, sz.height) : Rect::make(along, across, sz.width, sz.height);
            across += itemAcross + m_layout.minimumInteritemSpacing;
            // The largest item sets how far the next line moves on; smaller ones sit at the line's
            // leading edge.
            lineExtent = std::max(lineExtent, itemAlong);
            lineHasItems = true;
        }
        along += lineExtent + (vertical ? in.bottom : in.right);
    }
    // The size across equals the bounds, so the content extends only in the scrolling direction.
    setContentSize(vertical ? Size { b.width, along } : Size { along, b.height });
    m_layoutValid = true;
    // Remembered so that a resize triggers a new layout without an explicit invalidation.
    m_layoutForSize = b;
}

// Works for items outside the visible area too; an index that does not exist gives an empty
// rectangle.
Rect CollectionView::frameForItem(const IndexPath& ip) {
    if (!m_layoutValid || !(m_layoutForSize == bounds().size))
        computeLayout();
    auto it = m_frames.find(ip);
    return it == m_frames.end() ? Rect {} : it->second;
}

void CollectionView::layoutSubviews() {
    if (!m_layoutValid || !(m_layoutForSize == bounds().size))
        computeLayout();
    // Item frames are in content coordinates, so the origin of the bounds acts as the scroll
    // position.
    Rect visible = bounds();
    // Cells that left the visible area go back to their pools.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        auto f = m_frames.find(it->first);
        if (f == m_frames.end() || !overlaps(f->second, visible)) {
            it->second->removeFromSuperview();
            m_reuse[it->second->reuseIdentifier()].push_back(it->second);
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    auto ds = m_dataSource.lock();
    if (!ds)
        return;
    auto delegate = m_collectionDelegate.lock();
    for (auto& [ip, frame] : m_frames) {
        if (!overlaps(frame, visible))
            continue;
        auto it = m_visible.find(ip);
        if (it == m_visible.end()) {
            auto cell = ds->cellForItem(*this, ip);
            // A null cell leaves the item blank; the next layout pass asks for it again.
            if (!cell)
                continue;
            // A pooled cell still carries the flag of the item it showed before, so the flag is
            // set each time.
            cell->setSelected(m_selected && *m_selected == ip);
            if (delegate)
                delegate->willDisplayCell(*this, *cell, ip);
            // Cells sit below any other subviews the owner added.
            insertSubview(cell, 0);
            it = m_visible.emplace(ip, cell).first;
        }
        // Kept cells are placed again as well, because a new layout or a batch update may have
        // moved them.
        it->second->setFrame(frame);
    }
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& ip) {
    // Pending layout runs first, so the answer reflects the current scroll position and data.
    layoutIfNeeded();
    auto it = m_visible.find(ip);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    layoutIfNeeded();
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [ip, c] : m_visible)
        out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : m_visible)
        out.push_back(ip);
    return out;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) {
    for (auto& [ip, c] : m_visible)
        if (c.get() == cell)
            return ip;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const Point& p) {
    if (!m_layoutValid)
        computeLayout();
    for (auto& [ip, f] : m_frames)
        if (f.containsPoint(p))
            return ip;
    return std::nullopt;
}

// Changes the offset on one axis only. The result is clamped to the scrollable range: in a view
// 400 high, Bottom for an item ending at 300 asks for -100, which becomes the minimum offset. None
// scrolls as scrollRectToVisible decides, without this clamp.
void CollectionView::scrollToItem(const IndexPath& ip, ScrollPosition position, bool animated) {
    Rect f = frameForItem(ip);
    Size b = bounds().size;
    Point o = contentOffset();
    switch (position) {
    case ScrollPosition::Top:
        o.y = f.minY();
        break;
    case ScrollPosition::CenteredVertically:
        o.y = f.midY() - b.height / 2;
        break;
    case ScrollPosition::Bottom:
        o.y = f.maxY() - b.height;
        break;
    case ScrollPosition::Left:
        o.x = f.minX();
        break;
    case ScrollPosition::CenteredHorizontally:
        o.x = f.midX() - b.width / 2;
        break;
    case ScrollPosition::Right:
        o.x = f.maxX() - b.width;
        break;
    case ScrollPosition::None:
        scrollRectToVisible(f, animated);
        return;
    }
    Point lo = minimumOffset(), hi = maximumOffset();
    o = { std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y) };
    setContentOffset(o, animated);
}

// An empty path clears the selection. The delegate is not told here; handleTap does that for taps.
void CollectionView::selectItem(const std::optional<IndexPath>& ip, bool animated, ScrollPosition position) {
    // The old item may have no cell if it is scrolled away; layoutSubviews sets the flag when it
    // is shown again.
    if (m_selected)
        if (auto c = cellForItem(*m_selected))
            c->setSelected(false);
    // Set before the cell is looked up, since that lookup may run a layout that makes the cell and
    // reads m_selected.
    m_selected = ip;
    if (ip) {
        if (auto c = cellForItem(*ip))
            c->setSelected(true);
        if (position != ScrollPosition::None)
            scrollToItem(*ip, position, animated);
    }
}

void CollectionView::deselectItem(const IndexPath& ip, bool) {
    if (m_selected && *m_selected == ip) {
        if (auto c = cellForItem(ip))
            c->setSelected(false);
        m_selected.reset();
    }
}

void CollectionView::handleTap(GestureRecognizer& tap) {
    if (tap.state() != GestureState::Ended || !m_allowsSelection)
        return;
    auto ip = indexPathForItemAtPoint(tap.locationInView(this));
    if (!ip)
        return;
    auto delegate = m_collectionDelegate.lock();
    // Runs while the old item is still selected, and is skipped when the selected item is tapped
    // again. didSelectItem follows once the new selection is in place, and is sent for a repeated
    // tap too.
    if (m_selected && *m_selected != *ip && delegate)
        delegate->didDeselectItem(*this, *m_selected);
    selectItem(ip, false, ScrollPosition::None);
    if (delegate)
        delegate->didSelectItem(*this, *ip);
}

void TableView::setup() {
    CollectionView::setup();
    // With no gaps, rows touch each other.
    layout().minimumLineSpacing = 0;
    layout().minimumInteritemSpacing = 0;
}

// Gives each row the full width, so a second item cannot fit on the same line. Only the height of
// the delegate's size is used. Since a size is always returned, the layout's own item size plays
// no part.
std::optional<Size> TableView::itemSizeOverride(const IndexPath& ip) {
    double h = m_rowHeight;
    if (auto d = collectionDelegate())
        if (auto s = d->sizeForItem(*this, ip))
            h = s->height;
    return Size { bounds().size.width, h };
}

}  // namespace ui
