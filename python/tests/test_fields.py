"""Field values on their way in: a value that its field cannot hold is
refused with kvoi.FieldWidthError and the field keeps what it held; nothing
is ever cut."""

import pytest

import kvoi

# (class, text field, width in bytes)
TEXT_FIELDS = [
    (kvoi.Message, "format", 8),
    (kvoi.Message, "application_id_data", 32),
    (kvoi.Message, "application_origin_data", 4),
    (kvoi.Message, "put_application_name", 28),
    (kvoi.Message, "put_date", 8),
    (kvoi.Message, "put_time", 8),
    (kvoi.Message, "reply_to_queue_manager_name", 48),
    (kvoi.Message, "reply_to_queue_name", 48),
    (kvoi.Message, "user_id", 12),
    (kvoi.Trigger, "queue_name", 48),
    (kvoi.Trigger, "process_name", 48),
    (kvoi.Trigger, "trigger_data", 64),
    (kvoi.Trigger, "application_id", 256),
    (kvoi.Trigger, "environment_data", 128),
    (kvoi.Trigger, "user_data", 128),
    (kvoi.DeadLetterHeader, "format", 8),
    (kvoi.DeadLetterHeader, "destination_queue_name", 48),
    (kvoi.DeadLetterHeader, "destination_queue_manager_name", 48),
    (kvoi.DeadLetterHeader, "put_application_name", 28),
    (kvoi.DeadLetterHeader, "put_date", 8),
    (kvoi.DeadLetterHeader, "put_time", 8),
    (kvoi.TransactionServerHeader, "authenticator", 8),
    (kvoi.TransactionServerHeader, "reply_to_format", 8),
    (kvoi.TransactionServerHeader, "transaction_identifier", 4),
    (kvoi.TransactionServerHeader, "facility_like", 4),
    (kvoi.TransactionServerHeader, "attention_identifier", 4),
    (kvoi.TransactionServerHeader, "start_code", 4),
    (kvoi.TransactionServerHeader, "bridge_cancel_code", 4),
    (kvoi.TransactionDatabaseHeader, "logical_terminal_override", 8),
    (kvoi.TransactionDatabaseHeader, "message_format_services_map_name", 8),
    (kvoi.TransactionDatabaseHeader, "reply_to_format", 8),
    (kvoi.TransactionDatabaseHeader, "authenticator", 8),
    (kvoi.WorkInformationHeader, "service_name", 32),
    (kvoi.WorkInformationHeader, "service_step", 8),
    (kvoi.ReferenceHeader, "reference_type", 8),
    (kvoi.ChannelDefinition, "channel_name", 20),
    (kvoi.ChannelDefinition, "mode_name", 8),
    (kvoi.ChannelDefinition, "transaction_program_name", 64),
    (kvoi.ChannelDefinition, "security_exit_name", 128),
    (kvoi.ChannelDefinition, "security_user_data", 32),
    (kvoi.ChannelDefinition, "user_id", 12),
    (kvoi.ChannelDefinition, "password", 12),
    (kvoi.ChannelDefinition, "connection_name", 264),
]


@pytest.mark.parametrize("cls, field, width", TEXT_FIELDS,
                         ids=[f"{c.__name__}.{f}" for c, f, _ in TEXT_FIELDS])
def test_text_width(cls, field, width):
    item = cls()
    full = "W" * width
    setattr(item, field, full)
    assert getattr(item, field) == full
    for refused in ("W" * (width + 1), "é" * (width // 2) + "W"):
        with pytest.raises(kvoi.FieldWidthError) as error:
            setattr(item, field, refused)
        assert (error.value.completion_code, error.value.reason_code) == (2, 6115)
        assert isinstance(error.value, (kvoi.Error, ValueError))
        assert getattr(item, field) == full
    # The bytes are counted in UTF-8: a text of half as many 2-byte letters fits.
    setattr(item, field, "é" * (width // 2))
    assert getattr(item, field) == "é" * (width // 2)


@pytest.mark.parametrize("value, error", [
    ("a\0b", kvoi.FieldWidthError),   # the NUL would end the field's text early
    (5, TypeError),
    (None, TypeError),
])
def test_text_refused(value, error):
    header = kvoi.DeadLetterHeader()
    header.destination_queue_name = "KEPT"
    with pytest.raises(error):
        header.destination_queue_name = value
    assert header.destination_queue_name == "KEPT"


def test_undecodable_bytes_travel_unchanged():
    header = kvoi.DeadLetterHeader()
    header.destination_queue_name = b"Q\xff\xfe"
    assert header.destination_queue_name.encode("utf-8", "surrogateescape") == b"Q\xff\xfe"
    header.destination_queue_name = header.destination_queue_name
    assert header.destination_queue_name.encode("utf-8", "surrogateescape") == b"Q\xff\xfe"


@pytest.mark.parametrize("cls, field", [
    (kvoi.Message, "encoding"), (kvoi.Message, "feedback"), (kvoi.Message, "version"),
    (kvoi.Message, "put_application_type"), (kvoi.DeadLetterHeader, "reason"),
    (kvoi.TransactionServerHeader, "cursor_position"), (kvoi.Trigger, "application_type"),
    (kvoi.ChannelDefinition, "heart_beat_interval"), (kvoi.GetMessageOptions, "options"),
])
def test_int_is_32_bits(cls, field):
    item = cls()
    for value in (-2**31, 2**31 - 1):
        setattr(item, field, value)
        assert getattr(item, field) == value
    for value in (2**31, -2**31 - 1, 2**64):
        with pytest.raises(kvoi.FieldWidthError):
            setattr(item, field, value)
        assert getattr(item, field) == 2**31 - 1


# (class, byte field, width)
BYTE_FIELDS = [
    (kvoi.Message, "message_id", 24), (kvoi.Message, "correlation_id", 24),
    (kvoi.Message, "group_id", 24), (kvoi.Message, "accounting_token", 32),
    (kvoi.TransactionServerHeader, "facility_token", 8),
    (kvoi.TransactionDatabaseHeader, "transaction_instance_id", 16),
    (kvoi.WorkInformationHeader, "message_token", 16),
    (kvoi.ReferenceHeader, "instance_id", 24),
    (kvoi.GetMessageOptions3, "message_token", 16),
]


@pytest.mark.parametrize("cls, field, width", BYTE_FIELDS,
                         ids=[f"{c.__name__}.{f}" for c, f, _ in BYTE_FIELDS])
def test_byte_field_width(cls, field, width):
    item = cls()
    value = bytes(range(1, width + 1))
    setattr(item, field, bytearray(value))
    assert getattr(item, field) == value
    for wrong in (value[:-1], value + b"\1"):
        with pytest.raises(kvoi.Error) as error:
            setattr(item, field, wrong)
        assert error.value.reason_code == kvoi.KVRC_BINARY_LENGTH_MISMATCH
        assert error.value.reason_name == "KVRC_BINARY_LENGTH_MISMATCH"
        assert getattr(item, field) == value
    with pytest.raises(TypeError):
        setattr(item, field, "text")
    setattr(item, field, b"")
    assert getattr(item, field) == bytes(width)


def test_descriptor_record():
    message = kvoi.Message()
    message.user_id = "bob"
    record = message.descriptor
    assert len(record) == 364 and record[:4] == b"MD  " and record[196:199] == b"bob"
    other = kvoi.Message()
    other.descriptor = record
    assert other.user_id == "bob"
    with pytest.raises(kvoi.FieldWidthError):
        other.descriptor = record[:-1]


def test_exit_lists():
    channel = kvoi.ChannelDefinition()
    channel.receive_exit_names = ["exit.one", "exit.two"]
    channel.receive_user_data = ["data one"]
    assert channel.receive_exit_count == 2
    assert channel.receive_exit_names == ["exit.one", "exit.two"]
    assert channel.receive_user_data == ["data one", ""]
    assert channel.send_exit_names == []
    with pytest.raises(kvoi.FieldWidthError):
        channel.send_exit_names = ["x" * 129]
    with pytest.raises(kvoi.FieldWidthError):
        channel.receive_user_data = ["x" * 33]
    assert channel.receive_user_data == ["data one", ""]


def test_password_is_not_shown():
    channel = kvoi.ChannelDefinition()
    channel.password = "s3cret"
    channel.connection_name = "host(5672)"
    assert "s3cret" not in repr(channel)
    assert channel.password == "s3cret"
