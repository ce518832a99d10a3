"""What the command-line tests of the verification modes share: the
arguments, the generated corpus, running velm-office with a clean
environment, and the table of checked rows.

The corpus is generated once per test run (`cli_harness.py --generate ROOT`,
the run's set-up step) and every test reads it through `--corpus ROOT`; a
test run by hand without `--corpus` generates its own copy under `--work`.
The modes only read the corpus: a test that needs it changed copies it into
its own work folder first."""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys

# Switches of the modes that must not leak in from the caller's environment.
MODE_SWITCHES = ("VELM_SAVE_SABOTAGE", "O5_DBG_", "NUM_ORACLE_TRACE", "VELM_CUT_DBG", "VELM_SEL_", "VELM_FMT_ORACLE_MUTANT", "VELM_UI_ORACLE_",
                 "VELM_INCR_ORACLE_", "VELM_FIND_ORACLE_", "VELM_RULER_ORACLE_", "VELM_DEFAULTS_ORACLE_", "VELM_SHEET_")


def generate(scripts, root):
    """Writes the corpus afresh into root (nothing left from an older one)."""
    if root.exists():
        shutil.rmtree(root)
    subprocess.run([sys.executable, str(scripts / "make-oracle-corpus.py"), str(root)], check=True)


class Harness:
    def __init__(self, description):
        parser = argparse.ArgumentParser(description=description)
        parser.add_argument("--exe", required=True)
        parser.add_argument("--scripts", required=True, type=pathlib.Path)
        parser.add_argument("--work", required=True, type=pathlib.Path)
        parser.add_argument("--corpus", type=pathlib.Path, help="a corpus generated already (shared, read only)")
        self.args = parser.parse_args()
        self.work = self.args.work
        if self.work.exists():
            shutil.rmtree(self.work)
        self.work.mkdir(parents=True)
        if self.args.corpus:
            self.root = self.args.corpus
            if not (self.root / "corpus" / "index.jsonl").is_file():
                sys.exit(f"no generated corpus in {self.root} (its set-up step did not run)")
        else:
            self.root = self.work / "generated"
            generate(self.args.scripts, self.root)
        self.failures = []

    def velm(self, *flags, env_extra=None, timeout=900, cwd=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith(MODE_SWITCHES)}
        env.update(env_extra or {})
        done = subprocess.run([self.args.exe, *flags], capture_output=True, text=True, env=env, timeout=timeout, cwd=cwd)
        return done.returncode, done.stdout, done.stderr

    def by_workers(self, mode):
        """Runs `mode` over the corpus with one worker and with four, checks
        that each exits 0, and gives their outputs by worker count."""
        outputs = {}
        for workers in ("1", "4"):
            code, out, err = self.velm(mode, "--root", str(self.root), "--workers", workers)
            outputs[workers] = out
            self.check(f"{mode} --workers {workers} exits 0", code == 0, out + err)
        return outputs

    def check(self, name, condition, detail=""):
        print(("ok   " if condition else "FAIL ") + name)
        if not condition:
            self.failures.append(f"{name}: {detail}")

    def finish(self):
        if self.failures:
            print("\n".join(["", "failed:"] + self.failures), file=sys.stderr)
            return 1
        return 0


if __name__ == "__main__":
    setup = argparse.ArgumentParser(description="Generates the corpus the command-line tests share.")
    setup.add_argument("--scripts", required=True, type=pathlib.Path)
    setup.add_argument("--generate", required=True, type=pathlib.Path, metavar="ROOT")
    options = setup.parse_args()
    generate(options.scripts, options.generate)
