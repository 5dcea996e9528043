"""kvoi.Chain as an iterator: items in order, and on damaged data the error
of the damaged item, after the items before it."""

import struct

import pytest

import kvoi


def chain_message():
    """A text behind a work information header behind a dead-letter header:
    the dead-letter header at offset 0, the other at 172, the text at 292."""
    message = kvoi.Message()
    message.write_item(kvoi.CharacterString("payload"))
    work = kvoi.WorkInformationHeader()
    work.service_name = "billing"
    message.write_item(work)
    dead = kvoi.DeadLetterHeader()
    dead.destination_queue_name = "DLQ"
    message.write_item(dead)
    return message


def test_items_in_order():
    message = chain_message()
    chain = kvoi.Chain(message)
    seen = []
    for item in chain:
        seen.append((type(item), chain.offset, chain.length, chain.format))
    assert seen == [
        (kvoi.DeadLetterHeader, 0, 172, "KVDEAD  "),
        (kvoi.WorkInformationHeader, 172, 120, "KVHWIH  "),
        (kvoi.CharacterString, 292, 7, "KVSTR   "),
    ]
    assert not chain.failed and chain.format_known
    assert message.data_offset == message.message_length


def test_items_outlive_the_chain():
    items = list(kvoi.Chain(chain_message()))
    assert items[0].destination_queue_name == "DLQ"
    assert items[1].service_name.rstrip() == "billing"
    assert str(items[2]) == "payload"


def test_unknown_format_is_bytes():
    message = kvoi.Message()
    message.write_item(kvoi.ByteString(b"\x01\x02"))
    message.format = "OTHER"
    chain = kvoi.Chain(message)
    (item,) = chain
    assert isinstance(item, kvoi.ByteString) and bytes(item) == b"\x01\x02"
    assert not chain.format_known


def damage(offset, value):
    message = chain_message()
    message.data[offset:offset + len(value)] = value
    return message


# (name, damaged message, where the damaged item is, its reason, items before it)
DAMAGED = [
    ("second header's structure id", lambda: damage(172, b"XXXX"), 172, 6107, 1),
    ("first header's structure id", lambda: damage(0, b"XXXX"), 0, 6107, 0),
    ("encoding handed on by the first header", lambda: damage(108, struct.pack("<i", 273)),
     172, 6106, 1),
    ("second header cut short", lambda: _cut(chain_message(), 200), 172, 6114, 1),
    ("start beyond the data", lambda: chain_message(), None, 6114, 0),
]


def _cut(message, length):
    message.message_length = length
    return message


@pytest.mark.parametrize("make, offset, reason, before", [case[1:] for case in DAMAGED],
                         ids=[case[0] for case in DAMAGED])
def test_damaged_item_stops_the_iteration(make, offset, reason, before):
    message = make()
    chain = kvoi.Chain(message, 10_000) if offset is None else kvoi.Chain(message)
    read = []
    with pytest.raises(kvoi.Error) as raised:
        for item in chain:
            read.append(item)
    error = raised.value
    assert len(read) == before
    assert (error.completion_code, error.reason_code) == (2, reason)
    assert chain.failed and chain.reason_code == reason
    if offset is not None:
        assert error.offset == offset == chain.offset
        assert isinstance(error.item, kvoi.Header)
        assert message.data_offset == offset       # the data pointer stays on the damaged item
    assert list(chain) == []                       # the iteration has ended
