# A byte string with zero bytes: the first 40 bytes of a new message's
# descriptor, up to and including its blank format.
kvomsg(0 ARGS build -o plain.kvm --empty)
damage(plain.kvm truncate 40)
kvomsg(0 ARGS build -o bytes.kvm --bytes plain.kvm --dlh destinationQueueName=Q1)
kvomsg(0 OUT json ARGS show --json bytes.kvm)
expect_fields("${json}" PATH items 1 fields
  SET bytes=4d442020020000000000000008000000ffffffff0000000022020000000000002020202020202020)
kvomsg(0 GOLDEN show_kvobin.txt ARGS show bytes.kvm)

# No data at all: an empty byte string under the blank format.
kvomsg(0 ARGS build -o none.kvm --empty)
kvomsg(0 OUT json ARGS show --json none.kvm)
expect_fields("${json}" PATH items 0 fields SET bytes=)
string(JSON class GET "${json}" items 0 class)
if(NOT class STREQUAL "KvoBin")
  message(FATAL_ERROR "empty data read as ${class}, not KvoBin")
endif()
