"""Shared helpers of the kvoi Python suite: the kvomsg tool the messages are
compared with, and the naming rule from C++ to Python."""

import json
import os
import re
import subprocess

import pytest

import kvoi


def snake(name):
    """The Python name of a C++ getter, by the package's one rule: a word
    begins at each capital letter, a run of capitals is one word that ends
    before a capital followed by a small letter, then all is lower case."""
    words = re.findall(r"[A-Z]+(?=[A-Z][a-z0-9])|[A-Z]?[a-z0-9]+|[A-Z]+", name)
    return "_".join(word.lower() for word in words)


@pytest.fixture(scope="session")
def kvomsg():
    """Runs kvomsg with the arguments; its standard output, or, with
    show=True, the parsed JSON of `kvomsg show --json`."""
    tool = os.environ.get("KVOMSG")
    if not tool:
        pytest.skip("KVOMSG names no kvomsg (run the suite through ctest)")

    def run(*arguments, check=True):
        result = subprocess.run([tool, *map(str, arguments)], capture_output=True, text=True)
        if check and result.returncode != 0:
            raise AssertionError(f"kvomsg {' '.join(map(str, arguments))}: exit "
                                 f"{result.returncode}\n{result.stderr}")
        return result

    def show(path):
        return json.loads(run("show", "--json", path).stdout)

    run.show = show
    return run


def dead_letter(text="order 4711", **fields):
    """A message of a text behind a dead-letter header with the fields."""
    message = kvoi.Message()
    message.write_item(kvoi.CharacterString(text))
    header = kvoi.DeadLetterHeader()
    for name, value in fields.items():
        setattr(header, name, value)
    message.write_item(header)
    return message
