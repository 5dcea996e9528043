"""The examples run and say what they should."""

import pathlib
import subprocess
import sys

import kvoi

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def run(script, *arguments):
    return subprocess.run([sys.executable, str(EXAMPLES / script), *map(str, arguments)],
                          capture_output=True, text=True)


def plain_message():
    message = kvoi.Message()
    message.write_item(kvoi.CharacterString("not dead"))
    return message.save()


def test_chain_then_dead_letter_table(tmp_path):
    built = run("chain_roundtrip.py", tmp_path)
    assert built.returncode == 0, built.stderr
    assert "DeadLetterHeader" in built.stdout and "'order 4711: 3 chairs'" in built.stdout

    table = run("dead_letters.py", tmp_path)
    assert table.returncode == 0, table.stderr
    lines = table.stdout.splitlines()
    assert lines[0].split() == ["destination", "reason", "put", "data", "length"]
    assert lines[1].split() == ["ORDERS.IN", "KVRC_INSUFFICIENT_DATA", "20261224", "13450000",
                                "140"]
    assert len(lines) == 4

    (tmp_path / "broken.kvm").write_bytes(b"MD  ")
    (tmp_path / "plain.kvm").write_bytes(plain_message())
    table = run("dead_letters.py", tmp_path)
    assert table.returncode == 1
    assert "broken.kvm: kvoi.load: reason 6114 KVRC_INSUFFICIENT_DATA" in table.stdout
    assert "plain.kvm: no dead letter" in table.stdout
