"""kvoi for Python: messages, items, headers, message bytes and the chain
reader of the kvoi library.

    import kvoi

    message = kvoi.Message()
    message.write_item(kvoi.CharacterString("order 4711"))
    header = kvoi.DeadLetterHeader()
    header.destination_queue_name = "ORDERS.IN"
    message.write_item(header)
    message.save("order.kvm")

    for item in kvoi.Chain(kvoi.load("order.kvm")):
        print(type(item).__name__)

Names: the C++ classes under English names (KvoMsg is Message, the full
table is in the README); their operations and fields in snake_case made from
the C++ names by one rule: a getter and its setter (putDate, setPutDate) are
one property (put_date); a word begins at each capital letter, and a run of
capitals is one word that ends before a capital followed by a small letter
(UOWControl is uow_control, ADSDescriptor ads_descriptor); all is then
lower case. A failed operation raises kvoi.Error.
"""

from ._error import Error, FieldWidthError
from ._kvoi import *  # noqa: F401,F403 (the library's classes and constants)
from ._kvoi import Message, library_version
from ._files import load

__version__ = library_version

# The classes present themselves as the package's own (kvoi.Message).
for _value in list(globals().values()):
    if isinstance(_value, type) and _value.__module__ == "kvoi._kvoi":
        _value.__module__ = __name__
del _value
