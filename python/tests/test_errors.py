"""Every failure raises kvoi.Error with the library's codes, and leaves what
the library says it leaves."""

import struct

import pytest

import kvoi
from conftest import dead_letter


def with_version(data, version):
    data = bytearray(data)
    struct.pack_into("<i", data, 4, version)
    return data


def dlh_message(**descriptor):
    message = dead_letter()
    message.data_offset = 0
    for name, value in descriptor.items():
        setattr(message, name, value)
    return message


def read_into(item, message):
    return lambda: message.read_item(item)


def tih_record_of_version(version):
    message = kvoi.Message()
    message.write_item(kvoi.TransactionServerHeader())
    message.data[4:8] = struct.pack("<i", version)
    message.data_offset = 0
    return message


def reference_header(length_of_name=None, structure_length=None):
    """A reference header whose source name's length, or whose structure
    length, says more than the header holds."""
    header = kvoi.ReferenceHeader()
    header.source_name = "abc"
    message = kvoi.Message()
    message.write_item(header)
    if length_of_name is not None:
        message.data[72:76] = struct.pack("<i", length_of_name)    # sourceNameLength
    if structure_length is not None:
        message.data[8:12] = struct.pack("<i", structure_length)
    message.data_offset = 0
    return message


def application_buffer(size):
    message = kvoi.Message()
    message.use_empty_buffer(bytearray(size))
    return message


def full_exits(names, data):
    channel = kvoi.ChannelDefinition()
    channel.receive_exit_names = names
    channel.receive_user_data = data


def set_attribute(item, name, value):
    return lambda: setattr(item, name, value)


STRING_MESSAGE = dead_letter()
STRING_MESSAGE.data_offset = 172

# (name, the failing call, the reason)
FAILURES = [
    ("load: too short", lambda: kvoi.load(b"MD  " + bytes(100)), 6114),
    ("load: no descriptor", lambda: kvoi.load(b"XX  " + bytes(400)), 6107),
    ("load: version 3", lambda: kvoi.load(with_version(dead_letter().save(), 3)), 6128),
    ("save: version 3", lambda: _save_version_3(), 6128),
    ("header: not at a header", read_into(kvoi.DeadLetterHeader(), STRING_MESSAGE), 6107),
    ("header: encoding", read_into(kvoi.DeadLetterHeader(), dlh_message(encoding=273)), 6106),
    ("header: format", read_into(kvoi.DeadLetterHeader(), dlh_message(format="KVSTR")), 6119),
    ("header: cut short", lambda: _cut(dlh_message(), 100, kvoi.DeadLetterHeader()), 6114),
    ("string: format", read_into(kvoi.CharacterString(), dlh_message()), 6119),
    ("bytes: format", read_into(kvoi.ByteString(), dlh_message()), 6119),
    ("trigger: not a trigger", read_into(kvoi.Trigger(), dlh_message(format="KVTRIG")), 6107),
    ("transaction-server header: version 3", set_attribute(kvoi.TransactionServerHeader(),
                                                           "version", 3), 6128),
    ("transaction-server header: read version 3",
     read_into(kvoi.TransactionServerHeader(), tih_record_of_version(3)), 6128),
    ("reference header: text outside the data",
     read_into(kvoi.ReferenceHeader(), reference_header(length_of_name=1000)), 6114),
    ("reference header: length before the last text",
     read_into(kvoi.ReferenceHeader(), reference_header(structure_length=109)), 6123),
    ("application buffer: no room for a header",
     lambda: _fill(application_buffer(10), kvoi.CharacterString("0123456789"),
                   kvoi.DeadLetterHeader()), 6113),
    ("application buffer: cannot grow", set_attribute(application_buffer(10), "message_length",
                                                      11), 6112),
    ("read past the data", lambda: kvoi.Message().read(1), 6114),
    ("exit list: empty name", lambda: full_exits([""], []), 2010),
    ("exit list: more user data than exits", lambda: full_exits(["a"], ["1", "2"]), 2316),
]


def _save_version_3():
    message = dead_letter()
    message.version = 3
    message.save()


def _cut(message, length, item):
    message.message_length = length
    message.read_item(item)


def _fill(message, *items):
    for item in items:
        message.write_item(item)


@pytest.mark.parametrize("fail, reason", [case[1:] for case in FAILURES],
                         ids=[case[0] for case in FAILURES])
def test_failure_raises_its_reason(fail, reason):
    with pytest.raises(kvoi.Error) as raised:
        fail()
    error = raised.value
    assert (error.completion_code, error.reason_code) == (kvoi.KVCC_FAILED, reason)
    assert error.reason_name == kvoi.reason_name(reason) != "KVRC_UNKNOWN"
    assert error.reason_text == kvoi.reason_text(reason)
    assert error.completion_name == "KVCC_FAILED"
    assert error.reason_name in str(error) and str(reason) in str(error)


def test_failed_read_leaves_the_message():
    message = dlh_message(format="KVSTR")
    before = message.save()
    with pytest.raises(kvoi.Error):
        message.read_item(kvoi.DeadLetterHeader())
    assert message.save() == before and message.data_offset == 0
    assert (message.completion_code, message.reason_code) == (2, 6119)
    message.clear_error_codes()
    assert (message.completion_code, message.reason_code) == (0, 0)


def test_buffers_that_cannot_be_used():
    with pytest.raises(BufferError):
        kvoi.load(dead_letter().save(), copy=False)       # bytes cannot be written
    with pytest.raises(BufferError):
        kvoi.Message().use_empty_buffer(b"read only")
    with pytest.raises(TypeError):
        kvoi.load(42)
    with pytest.raises(FileNotFoundError):
        kvoi.load("/nonexistent/message.kvm")


def test_unknown_codes_have_names():
    assert kvoi.reason_name(424242) == "KVRC_UNKNOWN"
    assert kvoi.completion_name(9) == "KVCC_UNKNOWN"
    assert kvoi.reason_name(kvoi.KVRC_FORMAT_MISMATCH) == "KVRC_FORMAT_MISMATCH"
