"""What must hold on disk after a run that a kill stopped, and the clean run
that every such run is compared with."""

import os
import shutil
import subprocess

import children
import scenario
import tracing

RENAMES = {"rename", "renameat", "renameat2"}


class Reference:
    """A clean run of the scenario in one layout: its requests and what it leaves."""

    def __init__(self, binary, layout):
        self.binary = binary
        self.layout = layout
        runs = []
        for _ in range(2):
            with scenario.top_directory("quillmar-reference-") as top:
                directory = os.path.join(top, "work")
                layout.build(directory)
                had = scenario.log_attribute(directory, layout.log)
                run = tracing.run(binary, directory, layout.log, layout.injections())
                kept = scenario.log_attribute(directory, layout.log)
                runs.append((run, scenario.snapshot(directory), (had, kept)))
        (run, files, self.log_attribute), (again, _, _) = runs
        if run.status != 0 or run.errors or run.output:
            raise SystemExit(f"the clean run failed: status {run.status}, {run.errors!r}")
        self.requests = tracing.program_requests(run.requests)
        keys = [r.key() for r in tracing.program_requests(again.requests)]
        if keys != [r.key() for r in self.requests]:
            raise SystemExit("two clean runs made different requests: cannot number them")
        self.files = files
        self.rename = next(r.index for r in self.requests
                           if r.name in RENAMES and r.returned() == 0)
        for problem in self.unsound():
            raise SystemExit("the clean run is wrong: " + problem)

    def unsound(self):
        """The clean run against what the scenario says it must do."""
        files = self.files
        if files[self.layout.log][1] != scenario.new_log():
            yield "the new log is not the rewritten old one"
        if files[self.layout.log][2] != 0o640:
            yield "the new log lost the old one's mode"
        had, kept = self.log_attribute
        if kept != had:
            yield "the new log lost the old one's extended attribute"
        if files[scenario.JOURNAL][1] != scenario.OLD_JOURNAL + scenario.journal_additions():
            yield "the journal did not get the marked lines"
        if self.layout.temporary_log in files:
            yield "the temporary log is still there"
        for name in scenario.RECEIVED:
            # An empty file too: it is stamped, having no byte to write back.
            if name not in files or not scenario.redated(files[name]):
                yield f"{name} was not re-dated"


def journal_problems(data):
    old = scenario.OLD_JOURNAL
    if not data.startswith(old):
        return ["the journal lost its old content"]
    if not scenario.journal_additions().startswith(data[len(old):]):
        return ["the journal holds more than a prefix of the run's lines"]
    return []


def disk_problems(layout, before, after, log_may_be_new):
    """The log whole, received files and the journal sound, nothing else touched."""
    problems = []
    log = after.get(layout.log)
    if log is None:
        problems.append("the log is missing")
    elif log[:4] != before[layout.log][:4] and not (log_may_be_new and
                                                     log[1] == scenario.new_log()):
        problems.append("the log is neither the old one" +
                        (" nor the complete new one" if log_may_be_new else ""))
    for path, entry in after.items():
        if scenario.is_received(path):
            old = scenario.RECEIVED.get(path.lower()) or b""
            if entry[1] != old:
                problems.append(f"{path} does not hold its old bytes")
    journal = after.get(scenario.JOURNAL)
    problems += journal_problems(journal[1]) if journal else ["the journal is missing"]
    ours = {layout.log, layout.temporary_log, scenario.JOURNAL}
    for path in set(before) | set(after):
        if path in ours or scenario.is_received(path):
            continue
        if before.get(path) != after.get(path):
            problems.append(f"{path} was " + ("created" if path not in before else
                                              "removed" if path not in after else "changed"))
    return problems


def ends_as_clean(files, reference):
    return scenario.summary(files) == scenario.summary(reference.files)


def rerun_problems(directory, after, reference):
    """A clean run after the stopped one must end as a clean run does; the
    journal then holds what the stopped run added, then the clean run's lines
    once more unless the stopped run had already replaced the log."""
    layout = reference.layout
    done = children.run([reference.binary, layout.log], 60, cwd=directory,
                        stdin=subprocess.DEVNULL, start_new_session=True)
    if done.returncode != 0 or done.stderr or done.stdout:
        return [f"the clean run afterwards failed: {done.returncode} {done.stderr!r}"]
    final = scenario.snapshot(directory)
    problems = []
    if not ends_as_clean(final, reference):
        problems.append("the clean run afterwards ended unlike a clean run: " +
                        differences(final, reference))
    replaced = after.get(layout.log, (None, None))[1] == scenario.new_log()
    expected = after[scenario.JOURNAL][1] + (b"" if replaced else scenario.journal_additions())
    if final[scenario.JOURNAL][1] != expected:
        problems.append("the journal after the clean run afterwards is not what it should be")
    return problems


def differences(files, reference):
    a, b = scenario.summary(files), scenario.summary(reference.files)
    names = sorted(p for p in set(a) | set(b) if a.get(p) != b.get(p))
    return ", ".join(names[:5]) or "(the log's owner only)"


def scratch(top, number, layout):
    directory = os.path.join(top, f"case-{number}", "work")
    layout.build(directory)
    return directory


def remove(directory):
    shutil.rmtree(os.path.dirname(directory), ignore_errors=True)
