# Type stubs of the package kvoi (the extension kvoi._kvoi and the parts in
# Python). Texts are str (bytes are accepted where a text is set), byte
# fields bytes, integer fields int of 32 bits.
import os
from typing import Iterator, Optional, Sequence, Union


_Path = Union[str, "os.PathLike[str]"]
_Text = Union[str, bytes]
Buffer = Union[bytes, bytearray, memoryview]

__version__: str
library_version: str

class Error(Exception):
    completion_code: int
    reason_code: int
    operation: str
    reason_name: str
    reason_text: str
    completion_name: str
    # Set on the error of an item that a Chain could not read.
    offset: int
    format: str
    item: Optional["Item"]
    def __init__(self, completion_code: int, reason_code: int, operation: str = ...,
                 reason_name: str = ..., reason_text: str = ...,
                 completion_name: str = ...) -> None: ...

class FieldWidthError(Error, ValueError):
    detail: str
    def __init__(self, completion_code: int, reason_code: int, field: str,
                 detail: str) -> None: ...

def load(source: Union[_Path, Buffer], *, copy: bool = ...) -> "Message": ...
def reason_name(reason: int) -> str: ...
def reason_text(reason: int) -> str: ...
def completion_name(completion: int) -> str: ...
def white_space(character: str) -> bool: ...
def compare_text(first: _Text, second: _Text) -> int: ...

KVCC_OK: int
KVCC_WARNING: int
KVCC_FAILED: int
KVRC_NONE: int
KVRC_EMPTY_LIST_ENTRY: int
KVRC_OUT_OF_STORAGE: int
KVRC_LOCK_FAILURE: int
KVRC_TOO_MANY_USER_DATA: int
KVRC_ENCODING_NOT_NATIVE: int
KVRC_STRUCTURE_ID_MISMATCH: int
KVRC_NULL_POINTER: int
KVRC_NULL_OUTPUT_BUFFER: int
KVRC_BINARY_LENGTH_MISMATCH: int
KVRC_BUFFER_NOT_AUTOMATIC: int
KVRC_BUFFER_TOO_SMALL: int
KVRC_INSUFFICIENT_DATA: int
KVRC_DATA_TRUNCATED: int
KVRC_FORMAT_MISMATCH: int
KVRC_HEADER_LENGTH_INCONSISTENT: int
KVRC_VERSION_NOT_SUPPORTED: int
KVFMT_NONE: str
KVFMT_STRING: str
KVFMT_TRIGGER: str
KVFMT_DEAD_LETTER_HEADER: str
KVFMT_TRANSACTION_SERVER_HEADER: str
KVFMT_TRANSACTION_DATABASE_HEADER: str
KVFMT_WORK_INFORMATION_HEADER: str
KVFMT_REFERENCE_HEADER: str
KVENC_NATIVE: int
KVMD_LENGTH: int

class _Codes:
    @property
    def completion_code(self) -> int: ...
    @property
    def reason_code(self) -> int: ...
    def clear_error_codes(self) -> None: ...

class Message(_Codes):
    def __init__(self) -> None: ...
    def __buffer__(self, flags: int) -> memoryview: ...
    def copy(self) -> "Message": ...
    def __copy__(self) -> "Message": ...
    def __deepcopy__(self, memo: object) -> "Message": ...
    @staticmethod
    def set_version_supported(version: int) -> None: ...
    format: str
    def format_is(self, name: str) -> bool: ...
    encoding: int
    character_set: int
    feedback: int
    auxiliary_value: int
    version: int
    put_application_type: int
    message_id: bytes
    correlation_id: bytes
    group_id: bytes
    accounting_token: bytes
    application_id_data: str
    application_origin_data: str
    put_application_name: str
    put_date: str
    put_time: str
    reply_to_queue_manager_name: str
    reply_to_queue_name: str
    user_id: str
    descriptor: bytes
    @property
    def data(self) -> memoryview: ...
    @property
    def data_length(self) -> int: ...
    @property
    def buffer_length(self) -> int: ...
    @property
    def automatic_buffer(self) -> bool: ...
    @property
    def buffer_owner(self) -> Optional[object]: ...
    message_length: int
    data_offset: int
    def clear_message(self) -> None: ...
    def more_bytes(self, length: int) -> None: ...
    def resize_buffer(self, length: int) -> None: ...
    def write(self, data: Buffer) -> None: ...
    def read(self, length: int) -> bytes: ...
    def use_empty_buffer(self, buffer: Optional[Buffer]) -> None: ...
    def use_full_buffer(self, buffer: Buffer) -> None: ...
    def write_item(self, item: "Item") -> None: ...
    def read_item(self, item: "Item") -> None: ...
    def save(self, path: Optional[_Path] = ...) -> Optional[bytes]: ...
    def save_into(self, buffer: Buffer) -> int: ...

class MessageBytes(_Codes):
    def __init__(self) -> None: ...
    def __buffer__(self, flags: int) -> memoryview: ...
    def write(self, message: Message) -> None: ...
    def __len__(self) -> int: ...
    @property
    def length(self) -> int: ...
    def read(self, source: Buffer, message: Message) -> None: ...
    def adopt(self, source: Buffer, message: Message) -> None: ...

class Item(_Codes):
    @staticmethod
    def structure_id_is(structure_id: str, message: Message) -> bool: ...

class ByteString(Item):
    def __init__(self, data: Buffer = ...) -> None: ...
    def __buffer__(self, flags: int) -> memoryview: ...
    def set(self, data: Buffer) -> None: ...
    def clear(self) -> None: ...
    def is_null(self) -> bool: ...
    data: bytes
    @property
    def data_length(self) -> int: ...
    def __len__(self) -> int: ...
    def __eq__(self, other: object) -> bool: ...

class CharacterString(Item):
    def __init__(self, text: _Text = ...) -> None: ...
    text: str
    @property
    def length(self) -> int: ...
    @property
    def storage(self) -> int: ...
    def __len__(self) -> int: ...
    def __eq__(self, other: object) -> bool: ...
    def upper_case(self) -> "CharacterString": ...
    def find(self, pattern: _Text, offset: int = ...) -> int: ...
    def strip_leading(self, character: str) -> int: ...
    def strip_trailing(self, character: str) -> int: ...

class Trigger(Item):
    def __init__(self) -> None: ...
    queue_name: str
    process_name: str
    trigger_data: str
    application_id: str
    environment_data: str
    user_data: str
    application_type: int
    def character_form(self) -> bytes: ...

class Header(Item):
    format: str
    encoding: int
    character_set: int
    header_flags: int

class DeadLetterHeader(Header):
    def __init__(self) -> None: ...
    destination_queue_name: str
    destination_queue_manager_name: str
    put_application_name: str
    put_date: str
    put_time: str
    put_application_type: int
    reason: int

class TransactionServerHeader(Header):
    def __init__(self) -> None: ...
    version: int
    uow_control: int
    get_wait_interval: int
    link_type: int
    output_data_length: int
    facility_keep_time: int
    ads_descriptor: int
    conversational_task: int
    cursor_position: int
    @property
    def bridge_return_code(self) -> int: ...
    @property
    def bridge_completion_code(self) -> int: ...
    @property
    def bridge_reason_code(self) -> int: ...
    @property
    def task_end_status(self) -> int: ...
    @property
    def bridge_error_offset(self) -> int: ...
    authenticator: str
    reply_to_format: str
    transaction_identifier: str
    facility_like: str
    attention_identifier: str
    start_code: str
    bridge_cancel_code: str
    @property
    def function(self) -> str: ...
    @property
    def bridge_abend_code(self) -> str: ...
    @property
    def next_transaction_identifier(self) -> str: ...
    facility_token: bytes

class TransactionDatabaseHeader(Header):
    def __init__(self) -> None: ...
    logical_terminal_override: str
    message_format_services_map_name: str
    reply_to_format: str
    authenticator: str
    transaction_instance_id: bytes

class WorkInformationHeader(Header):
    def __init__(self) -> None: ...
    service_name: str
    service_step: str
    message_token: bytes

class ReferenceHeader(Header):
    def __init__(self) -> None: ...
    reference_type: str
    instance_id: bytes
    source_environment: str
    source_name: str
    destination_environment: str
    destination_name: str

class Chain(Iterator[Item]):
    def __init__(self, message: Message, offset: int = ...) -> None: ...
    def __iter__(self) -> "Chain": ...
    def __next__(self) -> Item: ...
    @property
    def message(self) -> Message: ...
    @property
    def offset(self) -> int: ...
    @property
    def length(self) -> int: ...
    @property
    def format(self) -> str: ...
    @property
    def format_known(self) -> bool: ...
    @property
    def failed(self) -> bool: ...
    @property
    def completion_code(self) -> int: ...
    @property
    def reason_code(self) -> int: ...

class _GetMessageOptions(_Codes):
    record: bytes
    @property
    def version(self) -> int: ...
    options: int
    sync_point_participation: bool
    @property
    def resolved_queue_name(self) -> str: ...
    @staticmethod
    def set_version_supported(version: int) -> None: ...

class GetMessageOptions(_GetMessageOptions):
    def __init__(self) -> None: ...

class GetMessageOptions3(_GetMessageOptions):
    def __init__(self) -> None: ...
    message_token: bytes

class ChannelDefinition(_Codes):
    def __init__(self) -> None: ...
    channel_name: str
    mode_name: str
    transaction_program_name: str
    security_exit_name: str
    security_user_data: str
    user_id: str
    password: str
    connection_name: str
    transport_type: int
    maximum_message_length: int
    heart_beat_interval: int
    @property
    def receive_exit_count(self) -> int: ...
    @property
    def send_exit_count(self) -> int: ...
    receive_exit_names: Sequence[str]
    receive_user_data: Sequence[str]
    send_exit_names: Sequence[str]
    send_user_data: Sequence[str]
