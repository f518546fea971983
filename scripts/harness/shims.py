# Libraries preloaded into the toy to make its platform slow where a desktop can be: every OpenAL device
# open made to take a while (a sound server across a network answers so), or held until the caller lets it
# go. Compiled by cc, at run time, into the caller's folder.
import os
import subprocess

from .common import Failure

_SLOW_OPEN = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>

typedef void *(*Open)(const char *);

/* Waits the delay, then opens the device as OpenAL Soft does. */
void *alcOpenDevice(const char *name) {
    struct timespec left = {%d, %d};
    while (nanosleep(&left, &left) != 0) {
    }
    Open open = (Open)dlsym(RTLD_NEXT, "alcOpenDevice");
    return open ? open(name) : 0;
}
"""


_GATED_OPEN = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

typedef void *(*Open)(const char *);

/* Waits until the gate file exists (at most a minute), then opens the device as OpenAL Soft does. */
void *alcOpenDevice(const char *name) {
    for (int tries = 0; tries < 12000 && access("%s", F_OK) != 0; ++tries) {
        struct timespec step = {0, 5000000};
        nanosleep(&step, 0);
    }
    Open open = (Open)dlsym(RTLD_NEXT, "alcOpenDevice");
    return open ? open(name) : 0;
}
"""


def _build(folder, name, text):
    source = os.path.join(folder, name + ".c")
    library = os.path.join(folder, name + ".so")
    with open(source, "w") as file:
        file.write(text)
    built = subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", library, source, "-ldl"], capture_output=True,
                           text=True)
    if built.returncode != 0:
        raise Failure(f"cc could not build {source}: {built.stderr.strip()}")
    return library


def gated_open_library(folder, gate):
    """A library that holds each alcOpenDevice until the file `gate` exists, built in `folder`; its path,
    for LD_PRELOAD."""
    return _build(folder, "gated-open", _GATED_OPEN % gate.replace("\\", "\\\\").replace('"', '\\"'))


def slow_open_library(folder, milliseconds):
    """A library that makes each alcOpenDevice take `milliseconds` longer, built in `folder`; its path, for
    LD_PRELOAD."""
    return _build(folder, "slow-open", _SLOW_OPEN % (milliseconds // 1000, milliseconds % 1000 * 1000000))
