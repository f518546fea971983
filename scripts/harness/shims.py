# Libraries preloaded into the toy to make its platform slow where a desktop can be: every OpenAL device
# open made to take a while (a sound server across a network answers so). Compiled by cc, at run time,
# into the caller's folder.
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


def slow_open_library(folder, milliseconds):
    """A library that makes each alcOpenDevice take `milliseconds` longer, built in `folder`; its path, for
    LD_PRELOAD."""
    source = os.path.join(folder, "slow-open.c")
    library = os.path.join(folder, "slow-open.so")
    with open(source, "w") as file:
        file.write(_SLOW_OPEN % (milliseconds // 1000, milliseconds % 1000 * 1000000))
    built = subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", library, source, "-ldl"], capture_output=True,
                           text=True)
    if built.returncode != 0:
        raise Failure(f"cc could not build {source}: {built.stderr.strip()}")
    return library
