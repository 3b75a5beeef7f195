#pragma once
// What the stock-image and stock-video search screens share: their top-row buttons, the search
// field's look, the attribution bar over the results and a result cell filled from its record.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "media/MNTAssetGridPickerViewCell.hpp"
#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/TextField.hpp"

// A string member of a search result; empty when missing or not a string.
std::string mntStockRecordString(const nlohmann::json& record, const char* key);

// A top-row button: the localized title in the app font 16, app colour 1.
std::shared_ptr<ui::Button> mntStockTopButton(const std::string& titleKey, const std::string& testId);
// The same with its title against the left or right side, 10 points in, running tapped on a tap.
std::shared_ptr<ui::Button> mntStockTopButton(const std::string& titleKey, const std::string& testId, ui::TextAlignment side,
                                              std::function<void()> tapped);

// The field's look (app colour 1 at 0.2, corner radius 5, a 1-point border) around a text field
// whose text starts 10 points in, where the platform puts its left view.
// The search field on its rounded background, with the clear button beside it (hidden until
// there is text). The handlers answer Return, a text change and a tap on the clear button.
struct MNTStockSearchField {
    struct Handlers {
        std::function<bool()> shouldReturn;
        std::function<bool(size_t start, size_t length, const std::string& replacement)> shouldChange;
        std::function<void()> clear;
    };
    std::shared_ptr<ui::View> background;
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::Button> clearButton;
    static MNTStockSearchField make(const std::string& placeholderKey, Handlers handlers);
    // Answers by a screen's textFieldShouldReturn, textFieldShouldChange and
    // deleteKeywordButtonTapped, for as long as `screen()` still gives it.
    template <class ScreenGetter>
    static Handlers answeredBy(ScreenGetter screen) {
        return {
            [screen] {
                auto s = screen();
                return s ? s->textFieldShouldReturn() : false;
            },
            [screen](size_t start, size_t length, const std::string& replacement) {
                auto s = screen();
                return s ? s->textFieldShouldChange(start, length, replacement) : true;
            },
            [screen] {
                if (auto s = screen())
                    s->deleteKeywordButtonTapped();
            },
        };
    }
};

// "SEARCH RESULTS POWERED BY" over the service's name as a text mark, on black at 0.7; it never
// takes touches and starts hidden.
class MNTStockAttributionBar : public ui::View {
public:
    using ui::View::View;
    static constexpr double kHeight = 33;
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::shared_ptr<ui::View> m_background;
    std::shared_ptr<ui::Label> m_text;
    std::shared_ptr<ui::Label> m_logo;
};

// A result cell: its picture cleared, no video marker, duration or gradient, tagged with its row,
// then given the record's "thumbnailURL" when it arrives (unless the cell shows another row by then).
std::shared_ptr<MNTAssetGridPickerViewCell> mntStockResultCell(ui::CollectionView& cv, const char* identifier, const ui::IndexPath& ip,
                                                               const nlohmann::json& records, double thumbnailTimeoutSeconds);
