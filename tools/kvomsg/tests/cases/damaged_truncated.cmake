# The demo message cut in its reference message header (file offsets 536 to
# 697): the dead-letter header still shows, then the item that failed.
kvomsg(0 ARGS demo -o demo.kvm)
damage(demo.kvm truncate 586)
kvomsg(1 GOLDEN damaged_truncated.txt
  ERR_MATCHES "demo.kvm: item 2 \\(KvoRfh\\) at data offset 172 cannot be read: reason 6114 KVRC_INSUFFICIENT_DATA \\(completion 2\\)"
  ARGS show demo.kvm)
kvomsg(1 GOLDEN damaged_truncated.json ARGS show --json demo.kvm)
