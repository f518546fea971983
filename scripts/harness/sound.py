# A sound server of the harness's own, as a desktop runs one: a private PulseAudio, or PipeWire with
# wireplumber and its pulse layer, each with one null sink whose monitor is recorded, that a check can stop,
# continue, kill and start again while the toy plays through it. Each keeps to a folder of its own
# (runtime, home, configuration and state folders, sockets): no user configuration, never the user's server.
import os
import signal
import socket
import subprocess
import time

from .common import START_TIMEOUT_S, Failure

PULSE_RATE = 48000
PULSE_SINK = "toy"
# How long a pactl command may take on a server that runs: far above what any machine takes.
PACTL_TIMEOUT_S = 30.0

# A server's or recorder's command is run through this: killed when the harness ends in any way (even
# SIGKILL), so that no server, stopped or not, outlives it. No preexec_fn: the harness runs cases on
# threads, where Python code between fork and exec may deadlock.
_DIE_WITH_PARENT = ("setpriv", "--pdeathsig", "KILL", "--")


def _wait_for(ready, failed, what, deadline):
    """Waits until `ready()` holds, asked every 10 ms; fails with `failed()`'s text (when it gives one) or
    at the deadline."""
    while not ready():
        problem = failed()
        if problem:
            raise Failure(problem)
        if time.monotonic() > deadline:
            raise Failure(f"{what} within {START_TIMEOUT_S:.0f} s")
        time.sleep(0.01)


def _listening(path):
    """Whether a server takes connections on the Unix socket `path`."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(path)
        except OSError:
            return False
    return True


class _Server:
    """What both servers share: the folders, the clients' environment, the toy's, the monitor's recording,
    pactl, and the processes' stops, kills and ends. A subclass starts its processes in start_server()
    and names them in `parts` (part name -> process); the pulse layer the toy talks to is "pulse"."""

    NAME = ""

    def __init__(self, folder):
        self.folder = folder
        self.runtime = os.path.join(folder, "runtime")
        self.home = os.path.join(folder, "home")
        self.state = os.path.join(folder, "state")
        self.config = os.path.join(self.home, ".config")
        for made in (self.runtime, self.home, self.state, self.config):
            os.makedirs(made, 0o700, exist_ok=True)
        self.client_config = os.path.join(folder, "client.conf")
        with open(self.client_config, "w") as conf:
            conf.write("autospawn = no\n")
        # OpenAL Soft's own configuration for the toy: the pulse driver, which must not spawn a server.
        self.alsoft_config = os.path.join(folder, "alsoft.conf")
        with open(self.alsoft_config, "w") as conf:
            conf.write("drivers = pulse\n[pulse]\nspawn-server = false\n")
        self.parts = {}
        self.recorder = None
        self.recordings = []
        self.log = open(os.path.join(folder, f"{self.NAME.lower()}.log"), "ab")
        try:
            self.start()
        except BaseException:
            self.close()
            raise

    def client_environment(self):
        """What a client of this server is started with: this server's socket and client configuration, and
        none of the harness's session (another server, a D-Bus, a display)."""
        return {"PATH": os.environ.get("PATH", os.defpath), "LANG": "C", "HOME": self.home,
                "XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": self.config,
                "XDG_STATE_HOME": self.state, "PULSE_SERVER": "unix:" + self.socket,
                "PULSE_CLIENTCONFIG": self.client_config,
                "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.folder, "no-bus")}

    def toy_environment(self, environment):
        """`environment` with the toy's sound through this server only: OpenAL Soft's pulse driver (by its
        variable and by a configuration file, so that no other file's choice applies), libpulse at this
        socket without autospawn, and this server's runtime folder as the session's."""
        environment = dict(environment)
        for name in ("ALSOFT_LOGLEVEL", "PULSE_SINK", "PULSE_PROP", "PULSE_COOKIE", "PIPEWIRE_REMOTE",
                     "PULSE_RUNTIME_PATH", "PIPEWIRE_RUNTIME_DIR"):
            environment.pop(name, None)
        environment.update(ALSOFT_DRIVERS="pulse", ALSOFT_CONF=self.alsoft_config,
                           PULSE_SERVER="unix:" + self.socket, PULSE_CLIENTCONFIG=self.client_config,
                           XDG_RUNTIME_DIR=self.runtime)
        return environment

    def spawn(self, command, environment, stdout=None):
        return subprocess.Popen([*_DIE_WITH_PARENT, *command], env=environment, stdin=subprocess.DEVNULL,
                                stdout=stdout or self.log, stderr=self.log)

    def running(self, part="pulse"):
        process = self.parts.get(part)
        return process is not None and process.poll() is None

    def start(self):
        """Starts what does not run (after a kill, a new server on the same socket) and a new recording of
        the monitor; returns once the server answers and the recording runs."""
        deadline = time.monotonic() + START_TIMEOUT_S
        self.start_server(deadline)
        log = os.path.join(self.folder, f"{self.NAME.lower()}.log")
        _wait_for(lambda: self.answers(deadline - time.monotonic()),
                  lambda: self.exited(f"(its log: {log})"), f"{self.NAME} did not answer", deadline)
        if self.recorder is not None and self.recorder.poll() is None:
            self.recorder.kill()
            self.recorder.wait()
        path = os.path.join(self.folder, f"monitor-{len(self.recordings) + 1}.raw")
        self.recordings.append(path)
        # The recording runs once parec's stream is on the server (the null sink plays silence while nothing
        # else plays; PulseAudio's null sink may hand it over in blocks of up to 2 s at first). A server
        # that has only just started may refuse the stream (PipeWire's session manager still setting up
        # the sink): parec is started again then, its message in the server's log.
        with open(path, "wb") as recording:
            while True:
                self.recorder = self.spawn(["parec", f"--device={PULSE_SINK}.monitor", "--format=s16le",
                                            f"--rate={PULSE_RATE}", "--channels=1", "--latency-msec=20", "--raw",
                                            "--client-name=recorder"], self.client_environment(), recording)
                recorder = self.recorder
                _wait_for(lambda: recorder.poll() is not None or self.recording(deadline), lambda: None,
                          "parec's stream was not on the server", deadline)
                if recorder.poll() is None:
                    return
                if time.monotonic() > deadline:
                    raise Failure(f"parec exited at start with status {recorder.returncode} (its messages: {log})")
                # Not at once again: a refusal comes back in a few milliseconds.
                time.sleep(0.05)

    def recording(self, deadline):
        """Whether the server lists a recording stream (parec's) now."""
        try:
            done = subprocess.run(["pactl", "list", "short", "source-outputs"], env=self.client_environment(),
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=max(deadline - time.monotonic(), 0.1))
        except subprocess.TimeoutExpired:
            return False
        return done.returncode == 0 and bool(done.stdout.strip())

    def exited(self, detail):
        for name, process in self.parts.items():
            if process.poll() is not None:
                return f"{self.NAME}'s {name} exited at start with status {process.returncode} {detail}"
        return None

    def answers(self, timeout):
        """Whether the server answers `pactl info` within `timeout` seconds, with its sink there."""
        try:
            done = subprocess.run(["pactl", "list", "short", "sinks"], env=self.client_environment(),
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=max(timeout, 0.1))
        except subprocess.TimeoutExpired:
            return False
        return done.returncode == 0 and PULSE_SINK in done.stdout.split()

    def pactl(self, *arguments):
        """Runs pactl on the server; fails with its message when it fails or outlasts PACTL_TIMEOUT_S."""
        try:
            done = subprocess.run(["pactl", *arguments], env=self.client_environment(), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=PACTL_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            raise Failure(f"pactl {' '.join(arguments)} did not finish within {PACTL_TIMEOUT_S:.0f} s")
        if done.returncode != 0:
            raise Failure(f"pactl {' '.join(arguments)} failed: {done.stderr.strip()}")
        return done.stdout

    def stop(self, part="pulse"):
        """Stops a part of the server (SIGSTOP): its socket stays, and nothing it serves is answered."""
        self.parts[part].send_signal(signal.SIGSTOP)

    def cont(self):
        for process in self.parts.values():
            if process.poll() is None:
                process.send_signal(signal.SIGCONT)

    def kill(self, part=None):
        """Kills a part of the server (every part, and the recorder, when None)."""
        chosen = [self.parts[part]] if part else [*self.parts.values(), self.recorder]
        for process in chosen:
            if process is not None and process.poll() is None:
                process.send_signal(signal.SIGCONT)
                process.kill()
        for process in chosen:
            if process is not None:
                process.wait()

    def samples(self, index=-1):
        """The recording of the `index`th start (the last one by default) so far, as signed 16-bit samples."""
        with open(self.recordings[index], "rb") as recording:
            data = recording.read()
        return memoryview(data[:len(data) // 2 * 2]).cast("h")

    def close(self):
        self.cont()
        self.kill()
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class SoundServer(_Server):
    """A PulseAudio in `folder`: a null sink (PULSE_SINK) at PULSE_RATE, its own socket, runtime, home and
    state folders, no system or user configuration (no default script, an empty daemon configuration, a
    client configuration without autospawn), and no D-Bus. Its one part is "pulse"."""

    NAME = "PulseAudio"

    def __init__(self, folder):
        os.makedirs(folder, 0o700, exist_ok=True)
        self.socket = os.path.join(folder, "native")
        self.daemon_config = os.path.join(folder, "daemon.conf")
        open(self.daemon_config, "w").close()
        super().__init__(folder)

    def start_server(self, deadline):
        if self.running():
            return
        environment = dict(self.client_environment(), PULSE_RUNTIME_PATH=self.runtime,
                           PULSE_STATE_PATH=self.state, PULSE_CONFIG=self.daemon_config)
        del environment["PULSE_SERVER"]
        # As root PulseAudio warns and runs.
        self.parts["pulse"] = self.spawn(
            ["pulseaudio", "-n", "--daemonize=no", "--system=no", "--use-pid-file=no", "--exit-idle-time=-1",
             "--disallow-exit", "--realtime=no", "--high-priority=no", "--log-target=stderr",
             "--log-level=warning",
             f"--load=module-null-sink sink_name={PULSE_SINK} rate={PULSE_RATE}",
             f"--load=module-native-protocol-unix socket={self.socket} auth-anonymous=1 auth-cookie-enabled=0"],
            environment)


# PipeWire's null sink, made by the daemon from a configuration fragment; and wireplumber without the
# device monitors, which find nothing on a machine without sound hardware. Its Bluetooth monitor also
# watches logind's seats, and wireplumber ends (status 70) where there are none (a chroot, a container).
_PIPEWIRE_SINK = """context.objects = [
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = "%s"
            node.description = "The harness's null sink"
            media.class = Audio/Sink
            audio.position = [ MONO ]
            audio.rate = %d
            object.linger = true
            monitor.channel-volumes = true
        }
    }
]
""" % (PULSE_SINK, PULSE_RATE)
_WIREPLUMBER_QUIET = """alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
"""
_WIREPLUMBER_NO_BLUETOOTH = "bluez_monitor.enabled = false\n"


class PipeWireServer(_Server):
    """PipeWire in `folder`, as most desktops run it: `pipewire` (the graph, part "graph"), `wireplumber`
    (its session manager, on a private D-Bus session bus, part "session") and `pipewire-pulse` (the pulse
    layer libpulse talks to, part "pulse"), with a null sink from a pipewire.conf.d fragment in the private
    configuration folder. start() after a kill starts the parts that no longer run (all three where the
    graph went)."""

    NAME = "PipeWire"

    def __init__(self, folder):
        self.socket = os.path.join(folder, "runtime", "pulse", "native")
        self.bus = None
        super().__init__(folder)

    def client_environment(self):
        environment = super().client_environment()
        environment["PIPEWIRE_RUNTIME_DIR"] = self.runtime
        if self.bus is not None:
            environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.folder, "bus")
        return environment

    def start_server(self, deadline):
        if self.bus is None:
            for folder, name, text in (("pipewire/pipewire.conf.d", "toy-sink.conf", _PIPEWIRE_SINK),
                                       ("wireplumber/main.lua.d", "60-toy-no-devices.lua", _WIREPLUMBER_QUIET),
                                       ("wireplumber/bluetooth.lua.d", "60-toy-no-bluetooth.lua",
                                        _WIREPLUMBER_NO_BLUETOOTH)):
                os.makedirs(os.path.join(self.config, folder), exist_ok=True)
                with open(os.path.join(self.config, folder, name), "w") as conf:
                    conf.write(text)
        address = os.path.join(self.folder, "bus")
        if not self.running("bus"):
            if os.path.exists(address):
                os.remove(address)
            self.bus = self.parts["bus"] = self.spawn(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog", f"--address=unix:path={address}"],
                self.client_environment())
            _wait_for(lambda: os.path.exists(address), lambda: self.exited(""), "dbus-daemon made no socket",
                      deadline)
        environment = self.client_environment()
        del environment["PULSE_SERVER"]
        if not self.running("graph"):
            for part in ("session", "pulse"):
                if part in self.parts:
                    self.kill(part)
                    del self.parts[part]
            self.parts["graph"] = self.spawn(["pipewire"], environment)
            # A killed graph leaves its socket behind: the new one is there once it takes connections.
            socket_path = os.path.join(self.runtime, "pipewire-0")
            _wait_for(lambda: _listening(socket_path), lambda: self.exited(""), "pipewire took no connection",
                      deadline)
        if not self.running("session"):
            self.parts["session"] = self.spawn(["wireplumber"], environment)
        if not self.running("pulse"):
            self.parts["pulse"] = self.spawn(["pipewire-pulse"], environment)
