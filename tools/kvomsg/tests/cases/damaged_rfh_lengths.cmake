# The reference message header's length (offset 8 of the header, file offset
# 544) below the end of its texts.
kvomsg(0 ARGS demo -o demo.kvm)
damage(demo.kvm patch 544 64000000)
kvomsg(1 GOLDEN damaged_rfh_length.txt ERR_MATCHES "reason 6123 KVRC_HEADER_LENGTH_INCONSISTENT"
  ARGS show demo.kvm)

# Its destination name's offset (offset 92, file offset 628) past the data.
kvomsg(0 ARGS demo -o demo.kvm)
damage(demo.kvm patch 628 ff000000)
kvomsg(1 ERR_MATCHES "item 2 \\(KvoRfh\\) at data offset 172 cannot be read: reason 6114"
  ARGS show demo.kvm)
