"""What the command-line tests of the verification modes share: the
arguments, the generated corpus, running velm-office with a clean
environment, and the table of checked rows."""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys

# Switches of the modes that must not leak in from the caller's environment.
MODE_SWITCHES = ("VELM_SAVE_SABOTAGE", "O5_DBG_", "NUM_ORACLE_TRACE", "VELM_CUT_DBG", "VELM_SEL_", "VELM_FMT_ORACLE_MUTANT", "VELM_UI_ORACLE_")


class Harness:
    def __init__(self, description):
        parser = argparse.ArgumentParser(description=description)
        parser.add_argument("--exe", required=True)
        parser.add_argument("--scripts", required=True, type=pathlib.Path)
        parser.add_argument("--work", required=True, type=pathlib.Path)
        self.args = parser.parse_args()
        self.work = self.args.work
        self.root = self.work / "generated"
        if self.work.exists():
            shutil.rmtree(self.work)
        subprocess.run([sys.executable, str(self.args.scripts / "make-oracle-corpus.py"), str(self.root)], check=True)
        self.failures = []

    def velm(self, *flags, env_extra=None, timeout=900, cwd=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith(MODE_SWITCHES)}
        env.update(env_extra or {})
        done = subprocess.run([self.args.exe, *flags], capture_output=True, text=True, env=env, timeout=timeout, cwd=cwd)
        return done.returncode, done.stdout, done.stderr

    def check(self, name, condition, detail=""):
        print(("ok   " if condition else "FAIL ") + name)
        if not condition:
            self.failures.append(f"{name}: {detail}")

    def finish(self):
        if self.failures:
            print("\n".join(["", "failed:"] + self.failures), file=sys.stderr)
            return 1
        return 0
