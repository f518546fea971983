// Colours as the phone's presets name them; plain values (components 0 to 1, not premultiplied).
#pragma once

namespace platform {

// A plain aggregate whose default value is all zeros, the same as ClearColor.
struct UIColor {
    float red = 0, green = 0, blue = 0, alpha = 0;

    static constexpr UIColor BlackColor() { return {0, 0, 0, 1}; }
    // Dark and light gray are one and two thirds in each channel, rounded to float.
    static constexpr UIColor DarkGrayColor() { return {1.0f / 3, 1.0f / 3, 1.0f / 3, 1}; }
    static constexpr UIColor GrayColor() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr UIColor LightGrayColor() { return {2.0f / 3, 2.0f / 3, 2.0f / 3, 1}; }
    static constexpr UIColor WhiteColor() { return {1, 1, 1, 1}; }
    static constexpr UIColor RedColor() { return {1, 0, 0, 1}; }
    static constexpr UIColor GreenColor() { return {0, 1, 0, 1}; }
    static constexpr UIColor BlueColor() { return {0, 0, 1, 1}; }
    static constexpr UIColor ClearColor() { return {0, 0, 0, 0}; }

    // Defaulted equality compares all four floats exactly, so a colour reached by arithmetic may
    // not equal the preset it approximates.
    friend bool operator==(const UIColor&, const UIColor&) = default;
};

} // namespace platform
