# What this machine lets the checks do beyond starting programs, probed once: a mount namespace of a
# process's own in which / is remounted read-only and an empty /proc is mounted (a plain chroot, whose / is
# no mount point, cannot change its propagation). A case that needs what is missing is not run, and says so.
import functools
import os
import subprocess

# A mount namespace of the checks' own: a user namespace too where they do not run as root.
UNSHARE = ("unshare", "--mount", "--propagation", "private") + (() if os.geteuid() == 0 else ("--map-root-user",))


@functools.cache
def private_mounts_problem():
    """None where a process can be given a mount namespace of its own with / remounted read-only and a
    tmpfs over /proc; else why not, as the probe's own error."""
    try:
        done = subprocess.run([*UNSHARE, "sh", "-c", "mount -o remount,bind,ro / && mount -t tmpfs none /proc"],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"unshare could not be run ({error})"
    if done.returncode != 0:
        return f"no mount namespace of a process's own ({done.stderr.strip() or f'status {done.returncode}'})"
    return None


# What a case may need, by name, and the probe that says whether this machine has it.
NEEDS = {"private mounts": private_mounts_problem}
