// The phone's hardware output volume on a desktop: the sound server's default sink, where the toy's sound
// can reach a sound server and one has answered; else a simulated volume. The audio session reads it and
// the window host's volume keys change it.
//
// "A server answers": OpenAL Soft is not held to backends that play to no one (ALSOFT_DRIVERS naming only
// null or wave, as the tests and a machine without audio output have it), and a libpulse connection to
// the default server has read the default sink's volume at least once. From then on a read that gets no
// answer within the bound (a stopped or vanished server) keeps the last value, and each later read tries
// again, connecting anew where the server went away. Until then the simulated volume stands.
#pragma once

#include <chrono>

namespace platform::HardwareVolume {

// The longest one read waits for the sound server.
constexpr std::chrono::milliseconds ServerBound{250};
// The longest one volume key's change waits for it. Far longer than a read: nobody waits for a key (it is
// the keys' worker's, and a quit gives it up), so a slow server only delays it, and a loaded one that
// answers a read late does not lose it.
constexpr std::chrono::milliseconds KeyBound{2000};
// The change of a volume up or down key.
constexpr float KeyStep = 0.125f;

// Whether the toy's sound can reach a sound server, judged from ALSOFT_DRIVERS as it is now. Read it
// once, before threads start (AudioSessionInitialize does).
bool SoundCanReachAServer();

// The volume as above, 0 while the sink is muted; takes at most ServerBound, a wait for another thread's
// read at the same time included. `tryTheServer` false gives the simulated volume.
float Read(bool tryTheServer);

// Whether a server has answered a read since the start (or the last Reset).
bool ServerAnswered();

enum class Key { Up, Down, Mute };

// A volume key: on the server's default sink once a server has answered (handed to a worker that
// finishes within KeyBound per key and never makes the caller wait; up unmutes, mute toggles the
// sink's mute), else on the simulated volume at once (mute sets 0, and a second press the volume before).
void Press(Key key);

namespace Simulation {

// Any value is taken as it stands (0 is muted; tests also use negative values and NaN). Default 1.0.
void Set(float volume);
float Get();

} // namespace Simulation

// For tests: the simulated volume back to 1.0, no server answered yet, both connections dropped. Waits
// for a key worker still running (at most its bound per key left).
void Reset();

} // namespace platform::HardwareVolume
