"""The exceptions that kvoi raises."""


class Error(Exception):
    """A failed operation of the kvoi library.

    completion_code and reason_code are the library's codes (kvoi.KVCC_*,
    kvoi.KVRC_*); reason_name and reason_text name and explain the reason,
    completion_name the completion code; operation names the call that
    failed. An item that a kvoi.Chain could not read also carries offset,
    format and item.
    """

    def __init__(self, completion_code, reason_code, operation="", reason_name="",
                 reason_text="", completion_name=""):
        self.completion_code = completion_code
        self.reason_code = reason_code
        self.operation = operation
        self.reason_name = reason_name
        self.reason_text = reason_text
        self.completion_name = completion_name
        super().__init__(completion_code, reason_code, operation)

    def __str__(self):
        return (f"{self.operation}: reason {self.reason_code} {self.reason_name} "
                f"({self.reason_text}), completion {self.completion_code} {self.completion_name}")


class FieldWidthError(Error, ValueError):
    """A value that its field cannot hold unchanged: a text longer than the
    field, a text with a NUL character, an integer beyond 32 bits. Nothing is
    cut: the field keeps its value. Its codes are those of a cut value
    (completion 2, reason 6115 KVRC_DATA_TRUNCATED)."""

    def __init__(self, completion_code, reason_code, field, detail):
        super().__init__(completion_code, reason_code, field, "KVRC_DATA_TRUNCATED",
                         "data were cut to fit", "KVCC_FAILED")
        self.detail = detail

    def __str__(self):
        return f"{self.detail} (refused, nothing was cut)"
