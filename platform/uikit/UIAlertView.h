// A modal alert: a box with a title, a wrapped message and one cancel button, centred on the screen.
// While an alert is shown every touch goes to it alone (touches outside the box do nothing) and the
// touches in progress elsewhere are cancelled; an alert shown while another is up waits its turn.
// Tapping the button (touch up inside) dismisses it and shows the next waiting alert.
// An alert without a cancel button title has no button, as on the phone, and stays until dismissed
// from code.
#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class UIAlertView : public UIView {
public:
    // The box's width and the margins and heights of its layout, in points.
    static constexpr float BoxWidth = 284;
    static constexpr float Margin = 12;
    static constexpr float TitleFontSize = 18;
    static constexpr float MessageFontSize = 16;
    static constexpr float ButtonHeight = 43;

    // Height of `text` wrapped to `width` at `fontSize`. The compositor installs one that measures with
    // its real font; the default estimates from the length of each paragraph.
    using TextMeasure = std::function<float(const std::string& text, float width, float fontSize)>;
    static void SetTextMeasure(TextMeasure measure);
    static float MeasureText(const std::string& text, float width, float fontSize);

    UIAlertView(std::string title, std::string message, std::string cancelButtonTitle);

    const std::string& Title() const { return title; }
    const std::string& Message() const { return message; }
    const std::string& CancelButtonTitle() const { return cancelButtonTitle; }
    // Null when there is no cancel button title.
    const std::shared_ptr<UIButton>& CancelButton() const { return cancelButton; }
    // Where the title and the message lie inside the box (for drawing).
    CGRect TitleFrame() const { return titleFrame; }
    CGRect MessageFrame() const { return messageFrame; }

    // Shows the alert, or queues it behind the one that is up. The alert must be held by a
    // std::shared_ptr (InvalidOperationException otherwise); the application keeps it while queued or
    // shown. Showing an alert that is shown or waiting already does nothing.
    void Show();
    void DismissWithClickedButtonIndex(int buttonIndex, bool animated);
    bool IsVisible() const;

private:
    void Layout();

    std::string title;
    std::string message;
    std::string cancelButtonTitle;
    std::shared_ptr<UIButton> cancelButton;
    CGRect titleFrame;
    CGRect messageFrame;
};

} // namespace platform
