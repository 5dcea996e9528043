# The descriptor's encoding (offset 24) becomes 273: no header reads.
kvomsg(0 ARGS demo -o demo.kvm)
damage(demo.kvm patch 24 11010000)
kvomsg(1 GOLDEN damaged_encoding.txt
  ERR_MATCHES "item 1 \\(KvoDlh\\) at data offset 0 cannot be read: reason 6106 KVRC_ENCODING_NOT_NATIVE"
  ARGS show demo.kvm)
