#!/usr/bin/python3
"""Prints a table of the dead letters in a folder of saved messages.

    dead_letters.py FOLDER

For each message file (*.kvm) whose data begins with a dead-letter header:
the queue it was going to, why it was not delivered, when it was put and how
long its data are. Files that are no message, and messages that are no dead
letter, are listed below the table; the exit status is 1 when there were any.
"""

import pathlib
import sys

import kvoi


def dead_letter_row(path):
    """The row of the file's dead letter; raises kvoi.Error when the file
    holds no message, ValueError when the message is no dead letter."""
    message = kvoi.load(path)
    if not message.format_is(kvoi.KVFMT_DEAD_LETTER_HEADER):
        raise ValueError(f"no dead letter (format {message.format!r})")
    header = next(kvoi.Chain(message))
    put = f"{header.put_date} {header.put_time}".strip()
    return (header.destination_queue_name, kvoi.reason_name(header.reason) if header.reason
            else "-", put, str(message.data_length))


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    rows, problems = [], []
    for path in sorted(pathlib.Path(sys.argv[1]).glob("*.kvm")):
        try:
            rows.append(dead_letter_row(path))
        except (kvoi.Error, ValueError, OSError) as error:
            problems.append(f"{path.name}: {error}")
    heading = ("destination", "reason", "put", "data length")
    widths = [max(len(row[i]) for row in [heading, *rows]) for i in range(len(heading))]
    for row in [heading, *rows]:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
