"""Another AMQP client for the mapping tests: Debian's python3 with pika.

    pika_client.py HOST PORT USER PASSWORD_FILE get QUEUE
        gets one message and prints its properties, one "name=value" a line
        (headers as header.NAME=value, bytes in hexadecimal), then body=HEX
    pika_client.py HOST PORT USER PASSWORD_FILE publish QUEUE
        publishes one text message with the properties the test expects back
    pika_client.py HOST PORT USER PASSWORD_FILE publish-odd QUEUE
        publishes one with kvoi's headers as another client might get them
        wrong: a descriptor of 100 bytes, and a message id of 30 characters
Exit status 0, or 1 when the queue is empty, 2 on any other failure.
"""
import sys

import pika


def show(value):
    if isinstance(value, bytes):
        return "hex:" + value.hex()
    return str(value)


def main():
    host, port, user, password_file, action, queue = sys.argv[1:7]
    with open(password_file) as f:
        password = f.read().strip()
    parameters = pika.ConnectionParameters(
        host, int(port), credentials=pika.PlainCredentials(user, password))
    connection = pika.BlockingConnection(parameters)
    channel = connection.channel()
    if action == "get":
        method, properties, body = channel.basic_get(queue, auto_ack=True)
        if method is None:
            return 1
        for name in ("message_id", "correlation_id", "reply_to", "expiration", "priority",
                     "delivery_mode", "timestamp", "content_type", "app_id"):
            value = getattr(properties, name)
            if value is not None:
                print("%s=%s" % (name, show(value)))
        for name, value in sorted((properties.headers or {}).items()):
            print("header.%s=%s" % (name, show(value)))
        print("body=" + body.hex())
    elif action == "publish":
        channel.confirm_delivery()
        properties = pika.BasicProperties(
            message_id="order-1234", correlation_id="ab" * 24, reply_to="REPLY.HERE",
            expiration="1550", priority=3, delivery_mode=2, timestamp=1798234245,
            content_type="text/plain", app_id="pika-sender")
        channel.basic_publish("", queue, "hello from pika".encode(), properties, mandatory=True)
    elif action == "publish-odd":
        channel.confirm_delivery()
        properties = pika.BasicProperties(
            message_id="x" * 30, headers={
                "kvoi-descriptor": b"MD  " + bytes(96), "kvoi-format": "KVSTR",
                "kvoi-encoding": 273, "kvoi-character-set": 1208})
        channel.basic_publish("", queue, b"odd", properties, mandatory=True)
    connection.close()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # the test prints what went wrong
        print("error=%r" % (error,))
        sys.exit(2)
