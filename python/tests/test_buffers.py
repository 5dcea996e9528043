"""Bytes without copies: views of a message's data, of byte strings and of
message bytes, the objects a message uses in place, and their lifetimes."""

import gc
import weakref

import pytest

import kvoi


def message_of(data):
    message = kvoi.Message()
    message.write_item(kvoi.ByteString(data))
    return message


def test_data_view_is_the_message_data():
    message = message_of(b"abcdef")
    view = message.data
    assert view.tobytes() == b"abcdef" and not view.readonly
    view[0:1] = b"X"                               # written in place
    message.data_offset = 0
    assert message.read(6) == b"Xbcdef"
    assert memoryview(message).tobytes() == b"Xbcdef"


@pytest.mark.parametrize("change", [
    lambda m: m.write_item(kvoi.DeadLetterHeader()),
    lambda m: m.write(b"more"),
    lambda m: m.more_bytes(1 << 20),
    lambda m: m.resize_buffer(1),
    lambda m: setattr(m, "message_length", 1 << 20),
    lambda m: m.use_empty_buffer(bytearray(10)),
    lambda m: kvoi.MessageBytes().read(message_of(b"x").save(), m),
])
def test_no_move_while_viewed(change):
    message = message_of(b"abcdef")
    view = message.data
    before = message.save()
    with pytest.raises(BufferError):
        change(message)
    assert message.save() == before
    view.release()
    change(message)                                # allowed again once released


def test_view_keeps_the_message_alive():
    message = message_of(b"abcdef")
    alive = weakref.ref(message)
    view = message.data
    del message
    gc.collect()
    assert alive() is not None and view.tobytes() == b"abcdef"
    view.release()
    gc.collect()
    assert alive() is None


def test_message_uses_the_object_in_place():
    source = bytearray(message_of(b"hello").save())
    message = kvoi.load(source, copy=False)
    assert not message.automatic_buffer and message.buffer_owner is source
    source[-5:] = b"HELLO"
    assert message.read(5) == b"HELLO"
    held = weakref.ref(message)
    del source
    gc.collect()
    assert message.data.tobytes() == b"HELLO"      # the message holds its buffer's object
    with pytest.raises(kvoi.Error) as error:
        message.write_item(kvoi.DeadLetterHeader())  # an application buffer cannot grow
    assert error.value.reason_code == kvoi.KVRC_BUFFER_TOO_SMALL
    message.use_empty_buffer(None)
    assert message.automatic_buffer and message.buffer_owner is None
    assert held() is message


def test_held_object_cannot_be_resized():
    source = bytearray(10)
    message = kvoi.Message()
    message.use_full_buffer(source)
    with pytest.raises(BufferError):
        source.extend(b"x")                        # the message's memory stays where it is
    message.use_empty_buffer(None)
    source.extend(b"x")


def test_byte_string_view():
    data = kvoi.ByteString(b"\0\1\2")
    view = memoryview(data)
    assert view.readonly and view.tobytes() == b"\0\1\2" and bytes(data) == b"\0\1\2"
    with pytest.raises(BufferError):
        data.set(b"other")
    view.release()
    data.set(b"other")
    assert data == b"other" and data.data == b"other" and len(data) == 5


def test_chain_hands_out_the_data_it_read():
    message = message_of(b"z" * 1000)
    chain = kvoi.Chain(message)
    (data,) = chain
    alive = weakref.ref(chain)
    del chain
    gc.collect()
    assert alive() is not None                     # the data item lives in the chain
    assert memoryview(data).tobytes() == b"z" * 1000
    del data
    gc.collect()
    assert alive() is None


def test_message_bytes_view():
    message = message_of(b"abc")
    writer = kvoi.MessageBytes()
    writer.write(message)
    view = memoryview(writer)
    assert view.tobytes() == message.save()
    with pytest.raises(BufferError):
        writer.write(message)
    view.release()
    writer.write(message)


def test_copies_are_deep():
    import copy
    message = message_of(b"abc")
    other = copy.copy(message)
    other.data[0:1] = b"X"
    assert message.data.tobytes() == b"abc"
    header = kvoi.DeadLetterHeader()
    header.destination_queue_name = "A"
    twin = copy.deepcopy(header)
    twin.destination_queue_name = "B"
    assert header.destination_queue_name == "A"
