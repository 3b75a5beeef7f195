#pragma once
// The layer over the preview player that holds one element view for every text, image and
// video-effect clip of the project: shows the elements whose clip covers the current time with
// their in and out animations, keeps at most one selected, routes touches to it, shows the
// alignment grid while it is touched, and writes drags into the clips.
#include <memory>
#include <string>
#include <vector>

#include "editor/MNTBaseElementView.hpp"
#include "editor/MNTGridView.hpp"
#include "foundation/Time.hpp"

class MNTVideoProject;
class MNTVideoPlayerElementsView;

// All messages are required.
class MNTVideoPlayerElementsViewDelegate {
public:
    virtual ~MNTVideoPlayerElementsViewDelegate() = default;
    virtual void elementsViewTappedElementView(MNTVideoPlayerElementsView& elementsView, MNTBaseElementView& elementView) = 0;
    virtual void elementsViewDoubleTappedElementView(MNTVideoPlayerElementsView& elementsView, MNTBaseElementView& elementView) = 0;
    virtual void elementsViewElementViewDraggEndedAtPoint(MNTVideoPlayerElementsView& elementsView, MNTBaseElementView& elementView,
                                                          const ui::Point& point) = 0;
    virtual void elementsViewElementViewChanged(MNTVideoPlayerElementsView& elementsView, MNTBaseElementView& elementView) = 0;
    virtual void elementsViewDeselectedAllElementViews(MNTVideoPlayerElementsView& elementsView) = 0;
};

class MNTVideoPlayerElementsView : public MNTBaseView, public MNTBaseElementViewDelegate {
public:
    using MNTBaseView::MNTBaseView;
    static std::shared_ptr<MNTVideoPlayerElementsView> initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project);

    std::shared_ptr<MNTVideoPlayerElementsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MNTVideoPlayerElementsViewDelegate> d) { m_delegate = std::move(d); }
    MNTBaseElementView* selectedElementView() const { return m_selectedElementView.lock().get(); }
    std::shared_ptr<MNTVideoProject> videoProject() const { return m_videoProject; }
    MNTGridView* gridView() const { return m_gridView.get(); }
    foundation::Time currentTime() const { return m_currentTime; }
    // The element views, bottom first (the grid left out).
    std::vector<std::shared_ptr<MNTBaseElementView>> elementViews() const;

    void setCurrentTime(const foundation::Time& t);
    // Shows the elements whose clip covers t, animated; the excluded clip's element stays shown
    // at full alpha (its timeline icon is being dragged).
    void handleElementsVisibilityExcludingClip(const std::shared_ptr<MNTClip>& excluded, const foundation::Time& t);
    void addElementView(const std::shared_ptr<MNTBaseElementView>& view);
    std::shared_ptr<MNTBaseElementView> getElementViewWithClipID(const std::string& clipID) const;
    void removeElementViewWithClipID(const std::string& clipID);
    // The clip was edited elsewhere: its element takes it again and is shrunk when it outgrew the
    // overlay, the new scale written to the clip.
    void updateElementViewWithClip(const std::shared_ptr<MNTClip>& clip);
    void makeElementViewWithClip(const std::shared_ptr<MNTClip>& clip, bool selected);
    void deselectAllElements();
    static double easingValueWithTime(double p, double start, double end, bool animateIn);
    void reScaleAndPositionElementViewsWithScale(double s);

    ui::View* hitTest(const ui::Point& point, const ui::Event* event) override;

    // From the element views.
    void elementViewTouchesBegan(MNTBaseElementView& view) override;
    void elementViewTouchesChanged(MNTBaseElementView& view) override;
    void elementViewTouchesEnded(MNTBaseElementView& view) override;
    void elementViewSelected(MNTBaseElementView& view) override;
    void elementViewDoubleTapped(MNTBaseElementView& view) override;
    void elementViewDragChangedToPoint(MNTBaseElementView& view, const ui::Point& point) override;
    void elementViewDragEndedAtPoint(MNTBaseElementView& view, const ui::Point& point) override;

    static constexpr double kGridTouchAlpha = 0.3;

private:
    std::weak_ptr<MNTBaseElementViewDelegate> asElementDelegate();
    void writeDraggedCenter(MNTBaseElementView& view, const ui::Point& point);
    void bringTextsToFront();
    template <class F>
    void tellDelegate(F&& f) {
        if (auto d = delegate())
            f(*d);
    }

    std::weak_ptr<MNTVideoPlayerElementsViewDelegate> m_delegate;
    std::weak_ptr<MNTBaseElementView> m_selectedElementView;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::shared_ptr<MNTGridView> m_gridView;
    foundation::Time m_currentTime;
};
