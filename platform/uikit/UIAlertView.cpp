// Alert layout and the hand-over to the application's alert queue.
#include "platform/uikit/UIAlertView.h"

#include "platform/system/Errors.h"
#include "platform/uikit/UIApplication.h"

#include <cmath>

namespace platform {

namespace {

// The measure sits in a function-local static, so it exists on first use from any caller; while it
// holds no function, MeasureText falls back to the estimate below.
UIAlertView::TextMeasure& Measure() {
    static UIAlertView::TextMeasure measure;
    return measure;
}

} // namespace

void UIAlertView::SetTextMeasure(TextMeasure measure) {
    Measure() = std::move(measure);
}

float UIAlertView::MeasureText(const std::string& text, float width, float fontSize) {
    if (Measure()) {
        return Measure()(text, width, fontSize);
    }
    // Empty text measures zero, so Layout then leaves out the 8-point gap after an empty title.
    if (text.empty()) {
        return 0;
    }
    // About half an em per character; every paragraph starts a line.
    float perLine = std::max(1.0f, std::floor(width / (fontSize * 0.5f)));
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::size_t length = (end == std::string::npos ? text.size() : end) - start;
        // Each paragraph counts at least one line, including an empty one between two newlines or
        // after a trailing newline. For example, Layout's inner width 260 at 16 points gives
        // perLine = floor(260 / 8) = 32, so a 70-character paragraph takes ceil(70 / 32) = 3
        // lines.
        lines += std::max(1, static_cast<int>(std::ceil(static_cast<float>(length) / perLine)));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    // Lines are 1.25 em tall: the three lines above give 3 × 16 × 1.25 = 60 points.
    return static_cast<float>(lines) * fontSize * 1.25f;
}

UIAlertView::UIAlertView(std::string title, std::string message, std::string cancelButtonTitle)
    : title(std::move(title))
    , message(std::move(message))
    , cancelButtonTitle(std::move(cancelButtonTitle)) {
    SetBackgroundColor({0.1f, 0.15f, 0.35f, 0.9f});
    if (!this->cancelButtonTitle.empty()) {
        cancelButton = std::make_shared<UIButton>();
        cancelButton->SetTitle(this->cancelButtonTitle, UIControlState::Normal);
        // The button always dismisses with index 0, and DismissWithClickedButtonIndex ignores both
        // arguments.
        cancelButton->TouchUpInside().Subscribe(
            [this](UIControl&) { DismissWithClickedButtonIndex(0, true); });
        AddSubview(cancelButton);
    }
}

// Stacks the title, the message and the button from the top, starting 4 points below the margin.
// Example: title 22.5 and message 60 give y = 16 → 46.5 → 118.5 → 173.5 with the button. The box
// is then centred on a 320 × 480 screen at x = 18, y = round(153.25) = 153, and capped at 480
// points high.
void UIAlertView::Layout() {
    float inner = BoxWidth - 2 * Margin;
    float titleHeight = MeasureText(title, inner, TitleFontSize);
    float messageHeight = MeasureText(message, inner, MessageFontSize);
    float y = Margin + 4;
    titleFrame = CGRect(Margin, y, inner, titleHeight);
    y += titleHeight + (titleHeight > 0 ? 8 : 0);
    messageFrame = CGRect(Margin, y, inner, messageHeight);
    y += messageHeight + Margin;
    if (cancelButton) {
        cancelButton->SetFrame(CGRect(Margin, y, inner, ButtonHeight));
        y += ButtonHeight + Margin;
    }
    float height = std::min(y, 480.0f);
    SetFrame(CGRect((320 - BoxWidth) / 2, std::round((480 - height) / 2), BoxWidth, height));
}

void UIAlertView::Show() {
    auto self = SharedAs<UIAlertView>();
    if (!self) {
        throw InvalidOperationException("UIAlertView::Show: the alert must be held by a std::shared_ptr");
    }
    // Layout runs before queueing, so a waiting alert already has its frame when it is promoted.
    Layout();
    UIApplication::SharedApplication()->EnqueueAlert(self);
}

void UIAlertView::DismissWithClickedButtonIndex(int, bool) {
    // Removes the alert whether it is shown or waiting; an alert not held by a shared_ptr cannot
    // be in the queue, so nothing happens.
    if (auto self = SharedAs<UIAlertView>()) {
        UIApplication::SharedApplication()->RemoveAlert(self);
    }
}

bool UIAlertView::IsVisible() const {
    // Compares by identity with the application's visible alert; a queued alert is not visible.
    return UIApplication::SharedApplication()->VisibleAlert().get() == this;
}

} // namespace platform
