# A trigger message takes its 684 bytes; what follows it belongs to no item,
# which show says without failing.
kvomsg(0 ARGS build -o trigger.kvm --trigger queueName=Q)
damage(trigger.kvm append 0102030405)
kvomsg(0 OUT text ARGS show trigger.kvm)
if(NOT text MATCHES "\n5 bytes after the application data belong to no item\n$")
  message(FATAL_ERROR "the unread bytes are not reported:\n${text}")
endif()
kvomsg(0 OUT json ARGS show --json trigger.kvm)
string(JSON unread GET "${json}" unreadBytes)
string(JSON length GET "${json}" items 0 length)
if(NOT unread EQUAL 5 OR NOT length EQUAL 684)
  message(FATAL_ERROR "unreadBytes ${unread}, trigger length ${length}")
endif()
