"""Messages of every item class between Python and kvomsg, both ways: the
bytes Python saves equal those `kvomsg build` writes for the same message,
and every field kvomsg shows of a Python message is the one Python reads from
kvomsg's file, under its snake_case name."""

import pytest

import kvoi
from conftest import snake

TOKEN8 = bytes(range(1, 9))
TOKEN16 = bytes(range(16, 32))
TOKEN24 = bytes(range(100, 124))
TOKEN32 = bytes(range(200, 232))


def text(value):
    message = kvoi.Message()
    message.write_item(kvoi.CharacterString(value))
    return message


def data(value):
    message = kvoi.Message()
    message.write_item(kvoi.ByteString(value))
    return message


def with_fields(item, **fields):
    for name, value in fields.items():
        setattr(item, name, value)
    return item


def build(data_item, *headers, **descriptor):
    """A message of the data item with the headers written in front of it in
    order (the last one first in the message), as kvomsg build does."""
    message = kvoi.Message()
    for name, value in descriptor.items():
        setattr(message, name, value)
    if data_item is not None:
        message.write_item(data_item)
    for header in headers:
        message.write_item(header)
    return message


# (name, kvomsg build arguments, the same message built in Python)
CASES = [
    ("text", ["--text", "order 4711"],
     lambda: build(kvoi.CharacterString("order 4711"))),
    ("utf8 text", ["--text", "Größe €"],
     lambda: build(kvoi.CharacterString("Größe €"))),
    ("empty", ["--empty"], lambda: build(None)),
    ("trigger", ["--trigger", "queueName=Q.INIT,processName=P1,triggerData=td,applicationType=7,"
                 "applicationId=/bin/app,environmentData=env,userData=user"],
     lambda: build(with_fields(kvoi.Trigger(), queue_name="Q.INIT", process_name="P1",
                               trigger_data="td", application_type=7,
                               application_id="/bin/app", environment_data="env",
                               user_data="user"))),
    ("descriptor", ["--text", "x", "--md",
                    "feedback=258,messageId=" + TOKEN24.hex() + ",correlationId=" + TOKEN24.hex()
                    + ",replyToQueueName=REPLY.Q,replyToQueueManagerName=QM2,userId=bob,"
                    "accountingToken=" + TOKEN32.hex() + ",applicationIdData=app,"
                    "putApplicationType=6,putApplicationName=putter,putDate=20261224,"
                    "putTime=13450000,applicationOriginData=orig,groupId=" + TOKEN24.hex()],
     lambda: build(kvoi.CharacterString("x"), feedback=258, message_id=TOKEN24,
                   correlation_id=TOKEN24, reply_to_queue_name="REPLY.Q",
                   reply_to_queue_manager_name="QM2", user_id="bob",
                   accounting_token=TOKEN32, application_id_data="app",
                   put_application_type=6, put_application_name="putter",
                   put_date="20261224", put_time="13450000", application_origin_data="orig",
                   group_id=TOKEN24)),
    ("dead-letter header", ["--text", "order", "--dlh",
                            "destinationQueueName=ORDERS.IN,destinationQueueManagerName=QM.EAST,"
                            "putApplicationType=11,putApplicationName=shop,putDate=20261224,"
                            "putTime=12000000,reason=KVRC_FORMAT_MISMATCH"],
     lambda: build(kvoi.CharacterString("order"), with_fields(
         kvoi.DeadLetterHeader(), destination_queue_name="ORDERS.IN",
         destination_queue_manager_name="QM.EAST", put_application_type=11,
         put_application_name="shop", put_date="20261224", put_time="12000000",
         reason=kvoi.KVRC_FORMAT_MISMATCH))),
    ("transaction-server header 2", ["--bytes", "{bytes}", "--tih",
                                     "UOWControl=17,getWaitInterval=-1,linkType=2,"
                                     "outputDataLength=99,facilityKeepTime=5,ADSDescriptor=3,"
                                     "conversationalTask=1,facilityToken=" + TOKEN8.hex() +
                                     ",authenticator=auth,replyToFormat=RF,"
                                     "transactionIdentifier=TX,facilityLike=FL,"
                                     "attentionIdentifier=AI,startCode=SC,bridgeCancelCode=BC,"
                                     "cursorPosition=42,headerFlags=1"],
     lambda: build(kvoi.ByteString(b"ab\0c\xff"), with_fields(
         kvoi.TransactionServerHeader(), uow_control=17, get_wait_interval=-1, link_type=2,
         output_data_length=99, facility_keep_time=5, ads_descriptor=3, conversational_task=1,
         facility_token=TOKEN8, authenticator="auth", reply_to_format="RF",
         transaction_identifier="TX", facility_like="FL", attention_identifier="AI",
         start_code="SC", bridge_cancel_code="BC", cursor_position=42, header_flags=1))),
    ("transaction-server header 1", ["--bytes", "{bytes}", "--tih", "version=1"],
     lambda: build(kvoi.ByteString(b"ab\0c\xff"),
                   with_fields(kvoi.TransactionServerHeader(), version=1))),
    ("transaction-database header", ["--text", "ims", "--hih",
                                     "logicalTerminalOverride=LTERM,"
                                     "messageFormatServicesMapName=MAP,replyToFormat=RF,"
                                     "authenticator=AUTH,transactionInstanceId=" + TOKEN16.hex()],
     lambda: build(kvoi.CharacterString("ims"), with_fields(
         kvoi.TransactionDatabaseHeader(), logical_terminal_override="LTERM",
         message_format_services_map_name="MAP", reply_to_format="RF", authenticator="AUTH",
         transaction_instance_id=TOKEN16))),
    ("work information header", ["--text", "w", "--wih",
                                 "serviceName=billing,serviceStep=step1,messageToken=" +
                                 TOKEN16.hex() + ",headerFlags=2"],
     lambda: build(kvoi.CharacterString("w"), with_fields(
         kvoi.WorkInformationHeader(), service_name="billing", service_step="step1",
         message_token=TOKEN16, header_flags=2))),
    ("reference header", ["--empty", "--rfh",
                          "referenceType=FILE,instanceId=" + TOKEN24.hex() +
                          ",sourceEnvironment=host a,sourceName=/outbox/a.txt,"
                          "destinationEnvironment=,destinationName=/inbox/" + "n" * 300],
     lambda: build(None, with_fields(
         kvoi.ReferenceHeader(), reference_type="FILE", instance_id=TOKEN24,
         source_environment="host a", source_name="/outbox/a.txt",
         destination_name="/inbox/" + "n" * 300))),
    ("every header", ["--trigger", "queueName=Q", "--rfh", "sourceName=s", "--hih", "--wih",
                      "--tih", "version=1", "--dlh", "destinationQueueName=DLQ"],
     lambda: build(with_fields(kvoi.Trigger(), queue_name="Q"),
                   with_fields(kvoi.ReferenceHeader(), source_name="s"),
                   kvoi.TransactionDatabaseHeader(), kvoi.WorkInformationHeader(),
                   with_fields(kvoi.TransactionServerHeader(), version=1),
                   with_fields(kvoi.DeadLetterHeader(), destination_queue_name="DLQ"))),
]

CLASSES = {
    "KvoStr": kvoi.CharacterString, "KvoBin": kvoi.ByteString, "KvoTrg": kvoi.Trigger,
    "KvoDlh": kvoi.DeadLetterHeader, "KvoTih": kvoi.TransactionServerHeader,
    "KvoHih": kvoi.TransactionDatabaseHeader, "KvoWih": kvoi.WorkInformationHeader,
    "KvoRfh": kvoi.ReferenceHeader,
}


def python_value(item, field):
    """The value of kvomsg's field as Python reads it, in kvomsg's JSON form
    (byte fields in hexadecimal)."""
    if isinstance(item, kvoi.ByteString) and field == "bytes":
        return bytes(item).hex()
    if field == "reasonName":                      # kvomsg names the reason code
        return kvoi.reason_name(item.reason)
    value = getattr(item, snake(field))
    return value.hex() if isinstance(value, bytes) else value


def assert_shown_as_read(shown, message):
    """Every descriptor field and every item field that kvomsg shows equals
    what Python reads of the same message."""
    for field, value in shown["descriptor"].items():
        if field != "structureId":
            assert python_value(message, field) == value, field
    chain = kvoi.Chain(message)
    items = list(chain)
    assert [type(item) for item in items] == [CLASSES[entry["class"]] for entry in shown["items"]]
    for item, entry in zip(items, shown["items"]):
        for field, value in entry["fields"].items():
            assert python_value(item, field) == value, (entry["class"], field)
    assert shown["error"] is None


@pytest.mark.parametrize("arguments, make", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_python_and_kvomsg_agree(kvomsg, tmp_path, arguments, make):
    (tmp_path / "data.bin").write_bytes(b"ab\0c\xff")
    arguments = [argument.replace("{bytes}", str(tmp_path / "data.bin")) for argument in arguments]
    built = tmp_path / "kvomsg.kvm"
    kvomsg("build", "-o", built, *arguments)

    saved = tmp_path / "python.kvm"
    make().save(saved)
    assert saved.read_bytes() == built.read_bytes()

    # kvomsg reads the Python file as Python reads kvomsg's.
    assert_shown_as_read(kvomsg.show(saved), kvoi.load(built))


@pytest.mark.parametrize("source", [bytes, bytearray, memoryview, "path"])
def test_load_and_save_every_source(tmp_path, source):
    original = build(kvoi.CharacterString("payload"),
                     with_fields(kvoi.DeadLetterHeader(), destination_queue_name="Q", reason=2053))
    saved = original.save()
    if source == "path":
        (tmp_path / "m.kvm").write_bytes(saved)
        loaded = kvoi.load(tmp_path / "m.kvm")
        again = kvoi.load(str(tmp_path / "m.kvm"), copy=False)
    else:
        loaded = kvoi.load(source(saved))
        # bytes cannot be written, so they are never used in place.
        writable = source(bytearray(saved)) if source is not bytes else bytearray(saved)
        again = kvoi.load(writable, copy=False)
    for message in (loaded, again):
        assert message.save() == saved
        header, body = kvoi.Chain(message)
        assert (header.destination_queue_name, header.reason, str(body)) == ("Q", 2053, "payload")


def test_save_into_a_buffer_and_message_bytes():
    message = build(kvoi.ByteString(b"\0" * 10), kvoi.DeadLetterHeader())
    target = bytearray(1000)
    length = message.save_into(target)
    writer = kvoi.MessageBytes()
    writer.write(message)
    assert bytes(target[:length]) == bytes(writer) == message.save()
    assert len(writer) == length == kvoi.KVMD_LENGTH + 172 + 10
    read = kvoi.Message()
    writer.read(bytes(writer), read)
    assert read.save() == message.save()


def test_file_is_replaced_whole(tmp_path):
    path = tmp_path / "m.kvm"
    path.write_bytes(b"old")
    build(kvoi.CharacterString("new")).save(path)
    assert str(kvoi.Chain(kvoi.load(path)).__next__()) == "new"
    assert [p.name for p in tmp_path.iterdir()] == ["m.kvm"]
