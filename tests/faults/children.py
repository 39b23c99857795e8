"""Starting children from jobs that run in threads of one process.

A child holds a copy of every descriptor the process had open when it
forked, until it closes them on its way to exec; on a loaded machine that
can take many milliseconds. A scenario file that another job was reading
or writing at that moment stays open in the child all that time, and the
program that job runs next finds its log open in another program and
rightly stops (51 at step 3). So a job starts a child only while no other
job has a file open, and opens one only while no child is being started:
no child ever inherits one. (Open directories hold nothing the program
asks about.)
"""

import subprocess
import threading

# Held while a job has files open, and while a child is started, until it
# has exec'd: Popen returns only then.
FILES_OR_START = threading.Lock()


def start(command, **options):
    with FILES_OR_START:
        return subprocess.Popen(command, **options)


def run(command, timeout, **options):
    """subprocess.run, its output captured, with the child started as above."""
    with start(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options) as child:
        try:
            output, errors = child.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            child.kill()
            raise
    return subprocess.CompletedProcess(command, child.returncode, output, errors)
