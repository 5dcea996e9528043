#!/usr/bin/python3
"""Builds a message, saves it, loads it back and walks its chain of items.

    chain_roundtrip.py [FOLDER]

The message is an order text behind a work information header behind a
dead-letter header, as a dead-letter queue would hold it. It is saved as
FOLDER/order.kvm (default: the current folder), with two more dead letters
beside it, so that dead_letters.py has a folder to read.
"""

import os
import sys

import kvoi


def dead_letter(text, queue, reason, put_time):
    message = kvoi.Message()
    message.user_id = "shop"
    message.write_item(kvoi.CharacterString(text))

    work = kvoi.WorkInformationHeader()
    work.service_name = "billing"
    work.service_step = "invoice"
    message.write_item(work)

    header = kvoi.DeadLetterHeader()
    header.destination_queue_name = queue
    header.destination_queue_manager_name = "QM.EAST"
    header.reason = reason
    header.put_application_name = "chain_roundtrip.py"
    header.put_date = "20261224"
    header.put_time = put_time
    message.write_item(header)
    return message


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "order.kvm")
    dead_letter("order 4711: 3 chairs", "ORDERS.IN", kvoi.KVRC_INSUFFICIENT_DATA,
                "13450000").save(path)
    dead_letter("order 4712", "ORDERS.IN", kvoi.KVRC_FORMAT_MISMATCH,
                "13460000").save(os.path.join(folder, "order2.kvm"))
    dead_letter("refund 17", "REFUNDS", 0, "13470000").save(os.path.join(folder, "refund.kvm"))

    message = kvoi.load(path)
    print(f"{path}: {message.message_length} bytes of data, format {message.format!r}")
    chain = kvoi.Chain(message)
    for item in chain:
        print(f"  at {chain.offset:4}: {type(item).__name__} ({chain.length} bytes)")
        if isinstance(item, kvoi.DeadLetterHeader):
            print(f"        was going to {item.destination_queue_name} on "
                  f"{item.destination_queue_manager_name}: {kvoi.reason_name(item.reason)}")
        elif isinstance(item, kvoi.WorkInformationHeader):
            print(f"        service {item.service_name.rstrip()}, step {item.service_step.rstrip()}")
        elif isinstance(item, kvoi.CharacterString):
            print(f"        {str(item)!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
