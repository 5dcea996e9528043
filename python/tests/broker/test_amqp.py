"""The broker layer from Python, against the RabbitMQ node of the test run
(the ctest fixture `broker`, found through KVOI_BROKER_ENV)."""

import gc
import os
import shlex
import struct
import time
import uuid

import pytest

import kvoi

pytestmark = pytest.mark.skipif(not kvoi.amqp_available, reason="built without the broker layer")


@pytest.fixture(scope="module")
def broker():
    """The broker's settings: connection name, user and password."""
    path = os.environ.get("KVOI_BROKER_ENV")
    if not path:
        pytest.skip("KVOI_BROKER_ENV names no broker (run through ctest)")
    settings = {}
    with open(path) as file:
        for line in file:
            for word in shlex.split(line, comments=True):
                name, _, value = word.partition("=")
                settings[name] = value
    with open(settings["KVOI_BROKER_PASSWORD_FILE"]) as file:
        password = file.read().strip()
    return settings["KVOI_BROKER_CONNECTION"], settings["KVOI_BROKER_USER"], password


def channel_and_options(broker, connection_name=None):
    address, user, password = broker
    channel = kvoi.ChannelDefinition()
    channel.connection_name = connection_name or address
    channel.user_id = user
    options = kvoi.AmqpOptions()
    options.set_password(password)
    return channel, options


@pytest.fixture
def connection(broker):
    with kvoi.AmqpConnection() as connection:
        connection.connect(*channel_and_options(broker))
        yield connection


@pytest.fixture
def queue(connection):
    queue = kvoi.AmqpQueue()
    queue.create(connection, f"python.{uuid.uuid4().hex}", durable=False)
    return queue


def dead_letter():
    message = kvoi.Message()
    message.user_id = "bob"
    message.correlation_id = bytes(range(24))
    message.write_item(kvoi.CharacterString("order 4711"))
    header = kvoi.DeadLetterHeader()
    header.destination_queue_name = "ORDERS.IN"
    header.reason = kvoi.KVRC_FORMAT_MISMATCH
    message.write_item(header)
    return message


def test_put_and_get(queue):
    sent = dead_letter()
    queue.put(sent)
    assert queue.depth() == 1
    got = kvoi.Message()
    options = kvoi.GetMessageOptions3()
    queue.get(got, options, wait_interval=5000)
    assert got.save() == sent.save()                # descriptor and data, byte for byte
    assert options.resolved_queue_name == queue.name
    assert options.message_token != bytes(16)
    header, text = kvoi.Chain(got)
    assert (header.destination_queue_name, header.reason, str(text)) == (
        "ORDERS.IN", kvoi.KVRC_FORMAT_MISMATCH, "order 4711")
    with pytest.raises(kvoi.Error) as error:
        queue.get(kvoi.Message(), kvoi.GetMessageOptions())
    assert error.value.reason_code == kvoi.KVRC_AMQP_NO_MESSAGE


def backout_count(message):
    return struct.unpack_from("<i", message.descriptor, 96)[0]


def test_sync_point(connection, queue):
    queue.put(dead_letter(), sync_point=True)
    assert queue.depth() == 0 and connection.uncommitted_puts == 1
    connection.commit()
    options = kvoi.GetMessageOptions()
    options.sync_point_participation = True
    first = kvoi.Message()
    queue.get(first, options, 5000)
    connection.backout()                            # back on the queue, marked redelivered
    again = kvoi.Message()
    queue.get(again, options, 5000)
    assert again.save()[364:] == first.save()[364:]
    assert (backout_count(first), backout_count(again)) == (0, 1)
    connection.commit()
    assert queue.depth() == 0


def depth_becomes(queue, expected, seconds=10):
    """The broker takes a returned message back asynchronously: the queue's
    depth is read until it shows it."""
    deadline = time.monotonic() + seconds
    while queue.depth() != expected and time.monotonic() < deadline:
        time.sleep(0.05)
    return queue.depth() == expected


def test_application_buffer_too_small(queue):
    queue.put(dead_letter())
    small = kvoi.Message()
    small.use_empty_buffer(bytearray(10))
    with pytest.raises(kvoi.Error) as error:
        queue.get(small, kvoi.GetMessageOptions(), 5000)
    assert error.value.reason_code == kvoi.KVRC_AMQP_BUFFER_TOO_SMALL
    assert queue.data_length_needed == len(dead_letter().save()) - kvoi.KVMD_LENGTH
    assert depth_becomes(queue, 1)                  # the message stays on the queue


def test_no_get_into_a_viewed_message(queue):
    queue.put(dead_letter())
    message = dead_letter()
    view = message.data
    with pytest.raises(BufferError):
        queue.get(message, kvoi.GetMessageOptions(), 5000)
    view.release()
    queue.get(message, kvoi.GetMessageOptions(), 5000)


def test_queue_keeps_its_connection(broker):
    connection = kvoi.AmqpConnection()
    connection.connect(*channel_and_options(broker))
    queue = kvoi.AmqpQueue()
    queue.create(connection, f"python.{uuid.uuid4().hex}", durable=False)
    del connection
    gc.collect()
    queue.put(dead_letter())                        # the queue holds the connection
    assert queue.depth() == 1
    queue.close()
    with pytest.raises(kvoi.Error) as error:
        queue.put(dead_letter())
    assert error.value.reason_code == kvoi.KVRC_AMQP_QUEUE_NOT_OPEN


@pytest.mark.parametrize("name, reason", [
    ("127.0.0.1(1)", kvoi.KVRC_AMQP_CONNECTION_FAILED),
    ("host(port", kvoi.KVRC_AMQP_BAD_CONNECTION_NAME),
])
def test_connect_failures(broker, name, reason):
    with pytest.raises(kvoi.Error) as error:
        kvoi.AmqpConnection().connect(*channel_and_options(broker, name))
    assert error.value.reason_code == reason


def test_wrong_password_and_missing_queue(broker, connection):
    channel, options = channel_and_options(broker)
    options.set_password("wrong")
    with pytest.raises(kvoi.Error) as error:
        kvoi.AmqpConnection().connect(channel, options)
    assert error.value.reason_code == kvoi.KVRC_AMQP_NOT_AUTHORIZED
    assert "wrong" not in repr(options) and not hasattr(options, "password")
    with pytest.raises(kvoi.Error) as error:
        kvoi.AmqpQueue().open(connection, f"missing.{uuid.uuid4().hex}")
    assert error.value.reason_code == kvoi.KVRC_AMQP_QUEUE_NOT_FOUND
