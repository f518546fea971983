// The app's tests take each sound's output on the calling thread, opened there and then, with no worker
// and no wait; and a test fails when one of its sounds got a silent output, or the console said the toy
// runs without sound, which is what the real toy does when its output goes missing: unless the test is
// about silence and says so.
#pragma once

namespace apptest {

// In a test about silence, before its first sound: its sounds may get silent outputs, and the console may
// say so.
void ExpectSilentSound();

} // namespace apptest
